#include "catalogue/CHttpParamMaker.h"

namespace {

// Only the bytes that would change the form's meaning are escaped; every other
// byte (blanks, UTF-8, CP936) goes out as the caller holds it.
bool ChangesTheForm(unsigned char c) { return c == '&' || c == '=' || c == '+' || c == '%' || c < 0x20 || c == 0x7F; }

std::string Escape(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (!ChangesTheForm(c)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
    return out;
}

}  // namespace

void CHttpParamMaker::AddParam(const std::string& name, const std::string& value) {
    m_params.emplace_back(name, value);
}

void CHttpParamMaker::AddParam(const std::string& name, int32_t value) {
    m_params.emplace_back(name, std::to_string(value));
}

std::string CHttpParamMaker::GetParamString() const {
    std::string text;
    for (const auto& [name, value] : m_params) text += Escape(name) + "=" + Escape(value) + "&";
    if (!text.empty() && text.back() == '&') text.pop_back();
    return text;
}
