/*
 * Converts text between the ANSI code page, UTF-16 and UTF-8, with UTF-16LE bytes as the form
 * iconv reads or writes on the wide side. Run drives iconv and hands input it cannot convert to a
 * callback; DecodeWith and EncodeWith supply that callback and pack or unpack the 16-bit units.
 * The shared state is the code page name, which is copied out under a mutex. A new name therefore
 * reaches later calls, while a Utf8ToAnsiConverter keeps the one it was built with.
 */
#include "platform/TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

std::mutex g_codePageLock;
std::string g_codePage;  // empty: the locale's charset

// iconv descriptor owned for one conversion.
class Iconv {
public:
    // iconv_open takes the target charset first, then the source.
    Iconv(const std::string& to, const std::string& from)
        : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (ok()) iconv_close(m_cd);
    }
    // A copy would close the same descriptor twice.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Naming the byte order keeps iconv from writing a byte order mark, which would show up as an
// extra character.
constexpr char kUtf16[] = "UTF-16LE";

// Converts `in` with `cd`, calling `onBad` for input iconv cannot take.
// `onBad(in, left, out)` writes a replacement and returns how many input bytes to skip.
template <typename OnBad>
std::string Run(iconv_t cd, std::string_view input, OnBad onBad) {
    std::string out;
    // Only a first guess, as E2BIG below enlarges it; the 16 gives very short inputs room too.
    out.resize(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    size_t used = 0;
    while (inLeft > 0) {
        // Worked out anew on each pass, because a resize may have moved the buffer.
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        // Counted before the result is looked at: iconv may have written good output before it
        // stopped at an error.
        used = out.size() - dstLeft;
        if (rc != static_cast<size_t>(-1)) break;
        // iconv has already moved `in` past what it converted, so the next pass goes on from there
        // with a larger buffer.
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ is an invalid or unconvertible sequence, EINVAL one cut off at the end of the
        // input. Another error drops the whole result.
        if (errno != EILSEQ && errno != EINVAL) return {};
        std::string replacement;
        size_t skip = onBad(in, inLeft, replacement);
        // A skip of 0 would loop forever, and one above `inLeft` would wrap the unsigned count.
        if (skip == 0 || skip > inLeft) skip = inLeft;
        in += skip;
        inLeft -= skip;
        out.resize(std::max(out.size(), used + replacement.size() + 16));
        out.replace(used, replacement.size(), replacement);
        used += replacement.size();
    }
    out.resize(used);
    return out;
}

std::string ResolveCharset(const std::string& name) {
    return name.empty() ? LocaleCharset() : name;
}

}  // namespace

void SetAnsiCodePage(std::string_view name) {
    std::lock_guard<std::mutex> guard(g_codePageLock);
    g_codePage = std::string(name);
}

std::string AnsiCodePage() {
    std::lock_guard<std::mutex> guard(g_codePageLock);
    // While no name is set, the locale variables are read again on each call.
    return ResolveCharset(g_codePage);
}

std::string LocaleCharset() {
    // The first variable that is not empty decides, even if it names no charset: LC_ALL=C gives
    // "UTF-8" whatever LANG holds. "de_DE.ISO-8859-15@euro" gives "ISO-8859-15".
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(var);
        if (!value || !*value) continue;
        std::string locale(value);
        size_t dot = locale.find('.');
        if (dot == std::string::npos) return "UTF-8";
        std::string charset = locale.substr(dot + 1);
        size_t at = charset.find('@');
        if (at != std::string::npos) charset.resize(at);
        return charset.empty() ? "UTF-8" : charset;
    }
    return "UTF-8";
}

namespace {

std::u16string DecodeWith(iconv_t cd, std::string_view text) {
    std::string bytes = Run(cd, text, [](const char*, size_t, std::string& rep) {
        rep.assign("\xFD\xFF", 2);  // U+FFFD, little-endian
        // Skipping a single byte lets decoding resume at the next possible character; several bad
        // bytes in a row can each give a U+FFFD.
        return size_t{1};
    });
    std::u16string result(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return result;
}

std::string EncodeWith(iconv_t cd, std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        // Low byte first, to match kUtf16 on a host of either byte order: U+4E2D becomes 2D 4E.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return Run(cd, bytes, [](const char* in, size_t left, std::string& rep) {
        rep = "?";
        // A whole surrogate pair is one character.
        if (left >= 4) {
            unsigned high = static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8);
            unsigned low = static_cast<unsigned char>(in[2]) | (static_cast<unsigned char>(in[3]) << 8);
            // D83D DE00 thus gives one "?" where the target lacks the character; a lone surrogate
            // is skipped by itself as two bytes.
            if (high >= 0xD800 && high < 0xDC00 && low >= 0xDC00 && low < 0xE000) return size_t{4};
        }
        return size_t{2};
    });
}

// Another alias of UTF-8 is not recognised here, which costs just the shortcut in Convert: the
// text then goes through iconv.
bool IsUtf8Name(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name == "UTF-8" || name == "UTF8";
}

// Resets the conversion state left by an earlier text.
void ResetState(iconv_t cd) { iconv(cd, nullptr, nullptr, nullptr, nullptr); }

}  // namespace

bool IsUsableCodePage(const std::string& name) {
    if (name.empty()) return true;
    if (!Iconv(kUtf16, name).ok() || !Iconv(name, kUtf16).ok()) return false;
    // The round trip compares bytes, so a charset with two-byte letters such as UTF-16 fails
    // although iconv knows it.
    const std::string ascii = "key = Value_09 #~";
    const std::u16string wide(ascii.begin(), ascii.end());
    return EncodeText(wide, name) == ascii && DecodeText(ascii, name) == wide;
}

std::u16string DecodeText(std::string_view text, const std::string& charset) {
    if (text.empty()) return {};
    Iconv cd(kUtf16, charset);
    // The caller cannot tell an unknown charset from empty input by the result.
    if (!cd.ok()) return {};
    return DecodeWith(cd.get(), text);
}

std::string EncodeText(std::u16string_view text, const std::string& charset) {
    if (text.empty()) return {};
    Iconv cd(charset, kUtf16);
    if (!cd.ok()) return {};
    return EncodeWith(cd.get(), text);
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned min = 0;
        unsigned value = 0;
        // C0 and C1 could only begin overlong forms, and F5 upwards would exceed U+10FFFF. For E4
        // B8 AD, `value` goes 4, 0x138, 0x4E2D.
        if (c >= 0xC2 && c <= 0xDF) length = 2, min = 0x80, value = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, min = 0x800, value = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, min = 0x10000, value = c & 0x07;
        else return false;
        // Must come before the loop, which reads up to `length` bytes without a further bounds
        // check.
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3F);
        }
        // `min` catches overlong forms the lead byte allows: E0 80 80 gives 0, below 0x800. F4 90
        // 80 80 gives 0x110000 and fails the upper bound.
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// The pointer value -1 is also what iconv_open returns on failure, so "not opened" and "failed"
// look alike, and a failed open is tried again by the next Convert that needs it.
Utf8ToAnsiConverter::Utf8ToAnsiConverter()
    : m_toWide(reinterpret_cast<void*>(-1)), m_toAnsi(reinterpret_cast<void*>(-1)), m_codePage(AnsiCodePage()),
      m_ansiIsUtf8(IsUtf8Name(m_codePage)) {}

Utf8ToAnsiConverter::~Utf8ToAnsiConverter() {
    if (m_toWide != reinterpret_cast<void*>(-1)) iconv_close(static_cast<iconv_t>(m_toWide));
    if (m_toAnsi != reinterpret_cast<void*>(-1)) iconv_close(static_cast<iconv_t>(m_toAnsi));
}

std::string Utf8ToAnsiConverter::Convert(std::string_view text) {
    if (text.empty()) return {};
    bool ascii = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    // Every code page we accept keeps ASCII as it is.
    if (ascii || (m_ansiIsUtf8 && IsValidUtf8(text))) return std::string(text);
    // Reached for non-ASCII text that cannot be returned as it is. Invalid UTF-8 comes here even
    // when the code page is UTF-8, so that its bad bytes are replaced.
    if (m_toWide == reinterpret_cast<void*>(-1)) m_toWide = iconv_open(kUtf16, "UTF-8");
    if (m_toAnsi == reinterpret_cast<void*>(-1)) m_toAnsi = iconv_open(m_codePage.c_str(), kUtf16);
    if (m_toWide == reinterpret_cast<void*>(-1) || m_toAnsi == reinterpret_cast<void*>(-1)) return {};
    ResetState(static_cast<iconv_t>(m_toWide));
    ResetState(static_cast<iconv_t>(m_toAnsi));
    return EncodeWith(static_cast<iconv_t>(m_toAnsi), DecodeWith(static_cast<iconv_t>(m_toWide), text));
}

// The code page is looked up on each call, so two calls may use different ones if SetAnsiCodePage
// runs between them.
std::u16string AnsiToWide(std::string_view text) { return DecodeText(text, AnsiCodePage()); }
std::string WideToAnsi(std::u16string_view text) { return EncodeText(text, AnsiCodePage()); }
std::u16string Utf8ToWide(std::string_view text) { return DecodeText(text, "UTF-8"); }
std::string WideToUtf8(std::u16string_view text) { return EncodeText(text, "UTF-8"); }

}  // namespace platform
