#include "download/CatalogueAnswer.h"

#include "app/CAppData.h"
#include "catalogue/JsonFields.h"

void CatalogueAnswer::Deleter::operator()(cJSON* p) const { cJSON_Delete(p); }

CatalogueAnswer::CatalogueAnswer(const std::string& body) {
    std::string text = CAppData::Utf8ToAnsi(body);
    m_root.reset(cJSON_Parse(text.c_str()));
    if (!m_root) return;
    const cJSON* code = cJSON_GetObjectItem(m_root.get(), "code");
    const cJSON* data = cJSON_GetObjectItem(m_root.get(), "data");
    if (!data || !cJSON_IsNumber(code) || jsonfields::IntegerPart(code->valuedouble) != 200) return;
    m_data = data;
}
