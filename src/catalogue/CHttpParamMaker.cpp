#include "catalogue/CHttpParamMaker.h"

void CHttpParamMaker::AddParam(const std::string& name, const std::string& value) {
    m_params.emplace_back(name, value);
}

void CHttpParamMaker::AddParam(const std::string& name, int32_t value) {
    m_params.emplace_back(name, std::to_string(value));
}

std::string CHttpParamMaker::GetParamString() const {
    std::string text;
    for (const auto& [name, value] : m_params) text += name + "=" + value + "&";
    if (!text.empty() && text.back() == '&') text.pop_back();
    return text;
}
