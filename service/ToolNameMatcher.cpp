#include "service/ToolNameMatcher.h"

#include "platform/TextCodec.h"

namespace service {

ToolNameMatcher::ToolNameMatcher(std::string_view searchText) {
    m_readings.emplace_back(searchText);
    if (searchText.empty()) return;
    std::u16string wide = platform::DecodeText(searchText, "CP936");
    // Bytes that are not CP936 decode with U+FFFD; such a reading can only mislead.
    if (wide.empty() || wide.find(u'\uFFFD') != std::u16string::npos) return;
    std::string utf8 = platform::WideToUtf8(wide);
    if (utf8 != searchText) m_readings.push_back(std::move(utf8));
}

bool ToolNameMatcher::Matches(std::string_view toolName) const {
    for (const auto& reading : m_readings)
        if (toolName.find(reading) != std::string_view::npos) return true;
    return false;
}

}  // namespace service
