/*
 * Turns attribute text into booleans, integers, lists and geometry. The parsers build on each
 * other: SplitTrim cuts at the separator, ParseInt reads each part, and ParseIntList feeds
 * ParseRect4 and ParseSize2. The numeric parsers write their output as the last step, which keeps
 * it unchanged on failure.
 */
#include "toolkit/core/AttrParse.h"

#include <cctype>
#include <charconv>

namespace soui {

// The result is a view into the caller's text and must not outlive it. The casts are needed
// because isspace is undefined for negative char values.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Empty parts are kept and there is always at least one: "a,,b" gives "a", "", "b", and empty text
// gives one empty part.
std::vector<std::string> SplitTrim(std::string_view text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t pos = text.find(sep, start);
        parts.emplace_back(Trim(text.substr(start, pos == std::string_view::npos ? pos : pos - start)));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return parts;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool ParseBool(std::string_view text) {
    text = Trim(text);
    // Only the exact text "0" counts as the false number; "00" is true.
    return !(text == "0" || EqualsNoCase(text, "false"));
}

bool ParseInt(std::string_view text, int& out) {
    text = Trim(text);
    if (text.empty()) return false;
    bool negative = false;
    std::string_view digits = text;
    if (digits.front() == '-' || digits.front() == '+') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    // Needs a digit after the prefix: a bare "0x" stays decimal and fails below at the 'x'.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    long long value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The whole text must be consumed, so "12px" fails instead of giving 12.
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
    if (negative) value = -value;
    // The upper limit is that of 32 unsigned bits, so full-width hex values fit; "0xFFFFFFFF" is
    // stored as -1.
    if (value < -2147483648LL || value > 4294967295LL) return false;
    out = static_cast<int>(static_cast<long long>(static_cast<int>(value)));
    return true;
}

bool ParseIntList(std::string_view text, std::vector<int>& out) {
    // Collected aside, because one bad or empty part, as in "1,,2", fails the whole list.
    std::vector<int> values;
    for (const auto& part : SplitTrim(text, ',')) {
        int v = 0;
        if (!ParseInt(part, v)) return false;
        values.push_back(v);
    }
    out = std::move(values);
    return true;
}

bool ParseRect4(std::string_view text, CRect& out) {
    std::vector<int> v;
    if (!ParseIntList(text, v)) return false;
    // Three values, or more than four, match no form and are refused.
    if (v.size() == 1) out = {v[0], v[0], v[0], v[0]};
    else if (v.size() == 2) out = {v[0], v[1], v[0], v[1]};
    else if (v.size() == 4) out = {v[0], v[1], v[2], v[3]};
    else return false;
    return true;
}

bool ParseSize2(std::string_view text, CSize& out) {
    std::vector<int> v;
    if (!ParseIntList(text, v) || v.size() != 2) return false;
    out = {v[0], v[1]};
    return true;
}

}  // namespace soui
