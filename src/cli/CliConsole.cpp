/*
 * Turns text into terminal-proof lines and keeps stdout and stderr in step. Text for the console
 * passes through EscapeForTerminal, which walks it one UTF-8 sequence at a time; Out, Error and
 * Note split it into lines first, Status does not. On a terminal, Status leaves its line open and
 * records that in m_statusOpen, so the other writers call EndStatus before they print. The
 * constructor decides which stream m_err is, and the destructor closes it only if the constructor
 * opened it.
 */
#include "cli/CliConsole.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/IsPlainFileName.h"
#include "platform/TextCodec.h"

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` (no
// overlong forms, surrogates or code points past U+10FFFF), with its code
// point; 0 when it is not one.
size_t Utf8Sequence(std::string_view text, char32_t& codePoint) {
    // `text` must not be empty, as the first byte is read before any size check.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    // The lead byte's high bits give the length; a continuation byte (10xxxxxx) or a byte from
    // 0xF8 up matches no pattern and gives 0.
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || length > text.size()) return 0;
    // The shift leaves the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3, 0x07 for
    // 4. The bytes C3 A9 start with 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. C0 AF decodes to
    // 0x2F, below 0x80, so this overlong form is refused.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

std::string Hex(const char* prefix, unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%0*x", prefix, digits, value);
    return text;
}

// Each line of `text` escaped, the line breaks between them kept.
std::string InertLines(std::string_view text) {
    // The text is cut at '\n' before escaping, because EscapeForTerminal would turn the break
    // itself into "\x0a". Text ending in a break keeps it, followed by an empty last line.
    std::string lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        lines += CliConsole::EscapeForTerminal(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return lines;
        lines += '\n';
        start = end + 1;
    }
}

}  // namespace

std::string CliConsole::EscapeForTerminal(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t codePoint = 0;
        size_t length = Utf8Sequence(utf8.substr(i), codePoint);
        // Only one byte is given up, so decoding resumes at the very next one: C3 followed by "A"
        // becomes "\xc3A", and the "A" is not lost.
        if (length == 0) {
            text += Hex("\\x", static_cast<unsigned char>(utf8[i]), 2);
            ++i;
            continue;
        }
        if (!platform::IsControlCharacter(codePoint)) text.append(utf8, i, length);
        else if (codePoint < 0x80) text += Hex("\\x", codePoint, 2);
        else text += Hex("\\u", codePoint, 4);
        i += length;
    }
    return text;
}

// isatty must look at descriptor 2 before the body points it at /dev/null, which is no terminal.
CliConsole::CliConsole(bool verbose) : m_err(stderr), m_terminal(isatty(STDERR_FILENO) == 1) {
    if (verbose) return;
    // Anything still buffered has to leave while descriptor 2 is the real stderr; after dup2 it
    // would vanish.
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // If either descriptor is missing, nothing is redirected: messages still go to stderr, with
    // the diagnostic lines showing among them.
    if (saved < 0 || null < 0) {
        if (saved >= 0) close(saved);
        if (null >= 0) close(null);
        return;
    }
    FILE* err = fdopen(saved, "w");
    if (!err) {
        close(saved);
        close(null);
        return;
    }
    // Redirected last, once the stream over the saved copy exists, so that no failure above can
    // leave the console without an output. Descriptor 2 then refers to /dev/null by itself, and
    // `null` can be closed.
    dup2(null, STDERR_FILENO);
    close(null);
    m_err = err;
    m_ownErr = true;
}

CliConsole::~CliConsole() {
    EndStatus();
    std::fflush(stdout);
    // Closes the duplicate only; the process's stderr is left open, and descriptor 2 is not
    // pointed back.
    if (m_ownErr) std::fclose(m_err);
}

void CliConsole::Out(const std::string& utf8) {
    EndStatus();
    std::fprintf(stdout, "%s\n", InertLines(utf8).c_str());
}

void CliConsole::Error(const std::string& utf8) {
    EndStatus();
    // Results still buffered in stdout go out first, so that the message follows them when both
    // streams end in the same place.
    std::fflush(stdout);
    std::fprintf(m_err, "kzdnfbox-cli: %s\n", InertLines(utf8).c_str());
    std::fflush(m_err);
}

void CliConsole::Note(const std::string& utf8) {
    EndStatus();
    std::fflush(stdout);
    std::fprintf(m_err, "%s\n", InertLines(utf8).c_str());
    std::fflush(m_err);
}

void CliConsole::Status(const std::string& utf8) {
    std::fflush(stdout);
    if (m_terminal) {
        // "\r" returns to the first column and ESC [K erases the rest of the row. The sequence is
        // in the format string, so it is not escaped as the text is. A line break in the text
        // becomes "\x0a", which keeps the status on the one row that the next call rewrites.
        std::fprintf(m_err, "\r\033[K%s", EscapeForTerminal(utf8).c_str());
        m_statusOpen = true;
    } else {
        std::fprintf(m_err, "%s\n", EscapeForTerminal(utf8).c_str());
    }
    std::fflush(m_err);
}

void CliConsole::EndStatus() {
    // Output that is not a terminal does not set the flag, since Status has already ended its line
    // there.
    if (!m_statusOpen) return;
    std::fprintf(m_err, "\n");
    std::fflush(m_err);
    m_statusOpen = false;
}

std::string CliConsole::FromAnsi(const std::string& ansi) {
    return platform::WideToUtf8(platform::AnsiToWide(ansi));
}

std::string CliConsole::FromWide(const std::u16string& wide) { return platform::WideToUtf8(wide); }
