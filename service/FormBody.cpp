/*
 * Turns a raw form body into decoded name/value pairs in their sent order. The constructor splits
 * the text into views and decodes each half into its own string, so nothing refers to the caller's
 * buffer afterwards. Lookups scan those pairs, and integer reads pass the found text to the strict
 * decimal parser.
 */
#include "service/FormBody.h"

#include <charconv>

namespace service {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string DecodeFormText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // The first digit is the high half: "%4a" gives 4 * 16 + 10 = 74, the letter J.
            // Decoded bytes are not scanned again, so "%2541" becomes "%41".
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);  // a stray "%" stays as it is
        }
    }
    return out;
}

FormBody::FormBody(std::string_view body) {
    while (!body.empty()) {
        size_t end = body.find('&');
        std::string_view pair = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        if (pair.empty()) continue;
        // Splitting precedes decoding, so an encoded "%3D" or "%26" stays part of its name or
        // value.
        size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            m_pairs.emplace_back(DecodeFormText(pair), std::string());
        else
            m_pairs.emplace_back(DecodeFormText(pair.substr(0, eq)), DecodeFormText(pair.substr(eq + 1)));
    }
}

std::optional<std::string> FormBody::Get(std::string_view name) const {
    for (const auto& [key, value] : m_pairs)
        if (key == name) return value;
    return std::nullopt;
}

std::optional<int> FormBody::GetInt(std::string_view name, bool& valid) const {
    // An absent name leaves `valid` true; a present but empty value makes it false.
    valid = true;
    std::optional<std::string> text = Get(name);
    if (!text) return std::nullopt;
    std::optional<int> number = ParseDecimal(*text);
    valid = number.has_value();
    return number;
}

std::optional<int> ParseDecimal(std::string_view text) {
    // The longest int, "-2147483648", has 11 characters.
    if (text.empty() || text.size() > 11) return std::nullopt;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') return std::nullopt;
    int value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // Requiring `ptr` at the end rejects "12a", where from_chars stops after 12.
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

}  // namespace service
