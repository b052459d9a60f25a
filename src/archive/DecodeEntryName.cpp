#include "archive/DecodeEntryName.h"

#include "platform/TextCodec.h"

namespace {

bool IsUtf8CodePage() {
    std::string page = platform::AnsiCodePage();
    for (char& c : page)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return page == "UTF-8" || page == "UTF8";
}

bool HasReplacement(std::u16string_view text) {
    return text.find(u'\uFFFD') != std::u16string_view::npos;
}

}  // namespace

std::u16string DecodeEntryName(std::string_view bytes, bool utf8) {
    if (utf8) return platform::Utf8ToWide(bytes);
    std::u16string name = platform::AnsiToWide(bytes);
    if (!HasReplacement(name) || !IsUtf8CodePage()) return name;
    std::u16string chinese = platform::DecodeText(bytes, "GB18030");
    return chinese.empty() || HasReplacement(chinese) ? name : chinese;
}
