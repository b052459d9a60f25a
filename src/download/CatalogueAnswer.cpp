#include "download/CatalogueAnswer.h"

#include <cstring>

#include "catalogue/JsonFields.h"
#include "platform/TextCodec.h"

void CatalogueAnswer::Deleter::operator()(cJSON* p) const { cJSON_Delete(p); }

namespace {

// Brings every string value of the tree into the ANSI code page. The answer is
// parsed as UTF-8 first: converted before parsing, a GBK trail byte 0x5C would
// read as a JSON escape.
void ConvertStrings(cJSON* item, platform::Utf8ToAnsiConverter& converter) {
    for (; item; item = item->next) {
        if (cJSON_IsString(item) && item->valuestring) {
            std::string converted = converter.Convert(item->valuestring);
            if (converted != item->valuestring) cJSON_SetValuestring(item, converted.c_str());
        }
        ConvertStrings(item->child, converter);
    }
}

}  // namespace

CatalogueAnswer::CatalogueAnswer(const std::string& body, Strings strings) {
    m_root.reset(jsonfields::Parse(body.c_str(), std::strlen(body.c_str()) + 1));
    if (!m_root) return;
    if (strings == Strings::kConverted) {
        platform::Utf8ToAnsiConverter converter;
        ConvertStrings(m_root->child, converter);
    }
    const cJSON* code = cJSON_GetObjectItem(m_root.get(), "code");
    const cJSON* data = cJSON_GetObjectItem(m_root.get(), "data");
    if (!data || !cJSON_IsNumber(code) || jsonfields::IntegerPart(code->valuedouble) != 200) return;
    m_data = data;
}
