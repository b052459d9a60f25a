/*
 * Turns the text of a Wine registry file into a tree of keys and values, and back. Parse joins
 * continued lines, and ReadLine handles each result by its first character, with the current key
 * carried from line to line; an unreadable line marks the content damaged and reading goes on.
 * Format walks the tree and picks for each value a notation that ReadData turns back into the same
 * type and bytes. A change to the escapes or notations on one side therefore needs its match on
 * the other.
 */
#include "platform/RegFileFormat.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "platform/TextCodec.h"

namespace platform {

namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads an escaped text from `pos` up to the unescaped `end`; `pos` ends after it.
std::optional<std::u16string> ReadEscaped(std::u16string_view line, size_t& pos, char16_t end) {
    // The caller has already stepped over the opening delimiter. Text that runs out before `end`,
    // or right after a backslash, gives nullopt.
    std::u16string out;
    while (pos < line.size()) {
        char16_t c = line[pos++];
        if (c == end) return out;
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (pos >= line.size()) return std::nullopt;
        char16_t e = line[pos++];
        switch (e) {
            case u'a': out += u'\a'; break;
            case u'b': out += u'\b'; break;
            case u'e': out += u'\x1b'; break;
            case u'f': out += u'\f'; break;
            case u'n': out += u'\n'; break;
            case u'r': out += u'\r'; break;
            case u't': out += u'\t'; break;
            case u'v': out += u'\v'; break;
            case u'x': {
                unsigned value = 0;
                int digits = 0;
                // Takes at most four digits, so the value fits one UTF-16 unit. Fewer are accepted
                // when another character follows: "\x41g" gives "A" and then "g".
                while (digits < 4 && pos < line.size() && HexDigit(line[pos]) >= 0) {
                    value = value * 16 + HexDigit(line[pos++]);
                    ++digits;
                }
                if (digits == 0) return std::nullopt;
                out += static_cast<char16_t>(value);
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    unsigned value = e - u'0';
                    // Up to three octal digits in all: "\101" runs 1, 8, 65 and gives "A".
                    for (int i = 0; i < 2 && pos < line.size() && line[pos] >= u'0' && line[pos] <= u'7'; ++i)
                        value = value * 8 + (line[pos++] - u'0');
                    out += static_cast<char16_t>(value);
                } else {
                    out += e;  // \\ \" \[ \] and any other escaped character
                }
        }
    }
    return std::nullopt;
}

std::string Utf16Bytes(std::u16string_view text, bool withNul) {
    std::string bytes;
    for (char16_t c : text) {
        // Low byte first, as registry data stores UTF-16: "A" becomes 41 00.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    if (withNul) bytes.append(2, '\0');
    return bytes;
}

std::optional<std::string> ReadHexBytes(std::u16string_view text) {
    std::string bytes;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == u',' || text[pos] == u' ') {
            ++pos;
            continue;
        }
        // A byte needs exactly two digits: "01,ff" gives two bytes, while "1,ff" fails at the
        // comma. Empty text is valid and gives empty data.
        if (pos + 1 >= text.size() || HexDigit(text[pos]) < 0 || HexDigit(text[pos + 1]) < 0)
            return std::nullopt;
        bytes += static_cast<char>(HexDigit(text[pos]) * 16 + HexDigit(text[pos + 1]));
        pos += 2;
    }
    return bytes;
}

std::optional<unsigned> ReadHexNumber(std::u16string_view text, size_t maxDigits) {
    // The callers pass 8 as the limit, which keeps the value within 32 bits.
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    unsigned value = 0;
    for (char16_t c : text) {
        if (HexDigit(c) < 0) return std::nullopt;
        value = value * 16 + HexDigit(c);
    }
    return value;
}

// The data after "=": a quoted text, str(N):"text", dword:, hex: or hex(N):.
std::optional<RegValue> ReadData(std::u16string_view data) {
    RegValue value;
    size_t pos = 0;
    auto readText = [&](uint32_t type) -> std::optional<RegValue> {
        // Expects `pos` just after the opening quote. Only blanks may follow the closing one.
        auto text = ReadEscaped(data, pos, u'"');
        if (!text || data.substr(pos).find_first_not_of(u" \t") != std::u16string_view::npos)
            return std::nullopt;
        value.type = type;
        // Quoted texts are written without their final NUL, so it is added back here; AsQuotedText
        // removes it on the way out.
        value.data = Utf16Bytes(*text, true);
        return value;
    };
    if (data.starts_with(u"\"")) {
        pos = 1;
        return readText(1);
    }
    if (data.starts_with(u"str(")) {
        size_t close = data.find(u"):\"");
        auto type = close == std::u16string_view::npos ? std::nullopt : ReadHexNumber(data.substr(4, close - 4), 8);
        if (!type) return std::nullopt;
        // Steps over the three characters found above: in str(2):"abc" the ")" is at 5, the type
        // is the "2" before it, and the text starts at 8.
        pos = close + 3;
        return readText(*type);
    }
    if (data.starts_with(u"dword:")) {
        auto number = ReadHexNumber(data.substr(6), 8);
        if (!number) return std::nullopt;
        value.type = 4;
        // Stored low byte first: dword:00000001 becomes 01 00 00 00.
        for (int i = 0; i < 4; ++i) value.data += static_cast<char>((*number >> (8 * i)) & 0xFF);
        return value;
    }
    std::u16string_view bytes;
    if (data.starts_with(u"hex:")) {
        value.type = 3;
        bytes = data.substr(4);
    } else if (data.starts_with(u"hex(")) {
        size_t close = data.find(u"):");
        auto type = close == std::u16string_view::npos ? std::nullopt : ReadHexNumber(data.substr(4, close - 4), 8);
        if (!type) return std::nullopt;
        value.type = *type;
        bytes = data.substr(close + 2);
    } else {
        return std::nullopt;
    }
    auto raw = ReadHexBytes(bytes);
    if (!raw) return std::nullopt;
    value.data = *raw;
    return value;
}

// Wine writes its files in ASCII with escapes; only other bytes need the decoder.
std::u16string Widen(std::string_view raw) {
    for (unsigned char c : raw)
        if (c >= 0x80) return Utf8ToWide(raw);
    return std::u16string(raw.begin(), raw.end());
}

// Calls `onLine` for each line, joining lines continued with a final "\" (long hex values).
template <typename OnLine>
void ForEachLogicalLine(std::string_view text, OnLine onLine) {
    std::u16string pending;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        start = end + 1;
        // Only a continuation has pending text; its indentation is dropped, so that "hex:01,\"
        // followed by "  02" joins to "hex:01,02".
        if (!pending.empty()) {
            size_t first = raw.find_first_not_of(" \t");
            raw = first == std::string_view::npos ? std::string_view() : raw.substr(first);
        }
        pending += Widen(raw);
        // Only value lines continue, so a key line or comment ending in a backslash stays on its
        // own. The test looks at the joined text, which keeps its first character, so a value may
        // span many lines.
        if (!pending.empty() && pending.back() == u'\\' &&
            (pending.starts_with(u"\"") || pending.starts_with(u"@"))) {
            pending.pop_back();
            continue;
        }
        onLine(pending);
        pending.clear();
    }
    // The text ended while a continuation was expected; what has been joined is still handed over.
    if (!pending.empty()) onLine(pending);
}

bool ReadLine(std::u16string_view line, RegFileContent& content, RegKeyNode*& key) {
    if (line.empty() || line[0] == u';') return true;
    if (line[0] == u'#') {
        // Other "#" lines are accepted but not kept, so Format does not write them back.
        if (line == u"#arch=win64") content.is64Bit = true;
        return true;
    }
    if (line[0] == u'[') {
        size_t pos = 1;
        auto path = ReadEscaped(line, pos, u']');
        // Whatever follows the "]" is ignored. A broken path clears the key, so that the values
        // below it are refused instead of landing in the previous key.
        key = path ? &content.tree.AddKey(*path) : nullptr;
        return key != nullptr;
    }
    if (!key) return false;
    RegValue value;
    size_t pos = 0;
    if (line[0] == u'@') {
        // "@" is the key's default value; its name stays empty, which Format turns back into "@".
        pos = 1;
    } else if (line[0] == u'"') {
        pos = 1;
        auto name = ReadEscaped(line, pos, u'"');
        if (!name) return false;
        value.name = *name;
    } else {
        return false;
    }
    if (pos >= line.size() || line[pos] != u'=') return false;
    auto data = ReadData(line.substr(pos + 1));
    if (!data) return false;
    // ReadData returns a value without a name, so the name is moved in before the value is stored.
    data->name = std::move(value.name);
    RegistryTree::SetValue(*key, *data);
    return true;
}

std::string Escape(std::u16string_view text, std::u16string_view alsoEscape) {
    std::u16string out;
    for (char16_t c : text) {
        // `alsoEscape` holds the delimiters of the surrounding text, quotes or brackets, which
        // would otherwise end it early on reading.
        if (c == u'\\' || alsoEscape.find(c) != std::u16string_view::npos) {
            out += u'\\';
            out += c;
        } else if (c == u'\n') {
            out += u"\\n";
        } else if (c == u'\r') {
            out += u"\\r";
        } else if (c == u'\t') {
            out += u"\\t";
        } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c < 0xE000)) {
            char buf[8];
            // Always four digits, so that a hex digit after it is not swallowed: character 1
            // followed by "2" is written "\x00012" and reads back as two characters.
            std::snprintf(buf, sizeof buf, "\\x%04x", static_cast<unsigned>(c));
            for (const char* p = buf; *p; ++p) out += static_cast<char16_t>(*p);
        } else {
            out += c;
        }
    }
    return WideToUtf8(out);
}

// REG_SZ-like data that reads back as the same bytes from a quoted text.
std::optional<std::u16string> AsQuotedText(const RegValue& value) {
    const std::string& d = value.data;
    if (d.size() < 2 || d.size() % 2 != 0) return std::nullopt;
    std::u16string text;
    for (size_t i = 0; i < d.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(d[i]) | (static_cast<unsigned char>(d[i + 1]) << 8));
    // Reading adds exactly one NUL, so data without a final NUL, or with another one inside,
    // cannot be quoted and goes out as hex.
    if (text.back() != u'\0') return std::nullopt;
    text.pop_back();
    if (text.find(u'\0') != std::u16string::npos) return std::nullopt;
    return text;
}

std::string FormatData(const RegValue& value) {
    char buf[32];
    if ((value.type == 1 || value.type == 2 || value.type == 7) && AsQuotedText(value)) {
        std::string quoted = "\"" + Escape(*AsQuotedText(value), u"\"") + "\"";
        if (value.type == 1) return quoted;
        std::snprintf(buf, sizeof buf, "str(%x):", static_cast<unsigned>(value.type));
        return buf + quoted;
    }
    // A type 4 value of another length is written as hex(4): instead, which keeps its bytes as
    // they are.
    if (value.type == 4 && value.data.size() == 4) {
        unsigned number = 0;
        // Starts from the last byte, the highest: 01 00 00 00 gives 00000001.
        for (int i = 3; i >= 0; --i) number = number * 256 + static_cast<unsigned char>(value.data[i]);
        std::snprintf(buf, sizeof buf, "dword:%08x", number);
        return buf;
    }
    std::string out;
    if (value.type == 3) {
        out = "hex:";
    } else {
        std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(value.type));
        out = buf;
    }
    // Empty data leaves just the prefix, which reads back as empty data.
    for (size_t i = 0; i < value.data.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", static_cast<unsigned char>(value.data[i]));
        out += buf;
    }
    return out;
}

}  // namespace

RegFileContent RegFileFormat::Parse(std::string_view text) {
    RegFileContent content;
    RegKeyNode* key = nullptr;
    bool first = true;
    ForEachLogicalLine(text, [&](std::u16string_view line) {
        // The header counts only as the first line and must match in full.
        if (first && line == std::u16string(kHeader.begin(), kHeader.end())) {
            first = false;
            return;
        }
        if (first) content.damaged = true;  // no header: read what can be read
        first = false;
        if (!ReadLine(line, content, key)) content.damaged = true;
    });
    // Still set only when there was no line at all, so an empty text is damaged too.
    if (first) content.damaged = true;
    return content;
}

std::string RegFileFormat::Format(const RegistryTree& tree, bool is64Bit) {
    std::string out = std::string(kHeader) + "\n";
    if (is64Bit) out += "#arch=win64\n";
    // Keys without values are written as well, so they survive a round trip.
    for (const auto& [folded, node] : tree.Keys()) {
        out += "\n[" + Escape(node.path, u"[]") + "]\n";
        for (const auto& [name, value] : node.values) {
            out += value.name.empty() ? std::string("@") : "\"" + Escape(value.name, u"\"") + "\"";
            out += "=" + FormatData(value) + "\n";
        }
    }
    return out;
}

}  // namespace platform
