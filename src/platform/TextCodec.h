#pragma once
// Conversions between the ANSI code page, UTF-16 and UTF-8, through iconv.
// The ANSI code page is a setting: by default the locale's charset, e.g. "CP936".
// Encoding: a character the target cannot hold becomes "?". Decoding: an invalid
// byte sequence becomes U+FFFD. An unknown code page gives the empty text.
#include <string>
#include <string_view>

namespace platform {

// Sets the ANSI code page (an iconv charset name); empty means the locale's charset.
void SetAnsiCodePage(std::string_view name);
// True when `name` can serve as the ANSI code page: empty (the locale's
// charset), or a charset iconv converts both ways that keeps ASCII as it is
// (which every conversion here relies on; "UTF-16" does not).
bool IsUsableCodePage(const std::string& name);
// The charset in use, e.g. "UTF-8" or "CP936".
std::string AnsiCodePage();
// The charset named by LC_ALL, LC_CTYPE or LANG; "UTF-8" when they name none.
std::string LocaleCharset();

std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);

// Any charset to UTF-16 and back; empty text when the charset is unknown.
std::u16string DecodeText(std::string_view text, const std::string& charset);
std::string EncodeText(std::u16string_view text, const std::string& charset);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// UTF-8 to the ANSI code page, many texts with one pair of iconv descriptors
// (a catalogue answer converts thousands of fields). Same rules as
// WideToAnsi(Utf8ToWide(text)); when the code page is UTF-8, valid text is
// returned as it is without iconv. Not shared between threads.
class Utf8ToAnsiConverter {
public:
    Utf8ToAnsiConverter();
    ~Utf8ToAnsiConverter();
    Utf8ToAnsiConverter(const Utf8ToAnsiConverter&) = delete;
    Utf8ToAnsiConverter& operator=(const Utf8ToAnsiConverter&) = delete;

    std::string Convert(std::string_view text);

private:
    void* m_toWide;  // iconv_t, opened on first need
    void* m_toAnsi;
    std::string m_codePage;
    bool m_ansiIsUtf8;
};

}  // namespace platform
