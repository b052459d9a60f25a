#pragma once
// Where kzdnfbox-cli writes: results on stdout, progress and messages on
// stderr, so that its data can be piped alone. Unless
// verbose, the program's debugger lines (which also go to stderr) are silenced
// by pointing descriptor 2 at /dev/null; the console keeps its own copy of the
// real stderr for its messages. Every line is written as inert text: control
// characters other than the line breaks between lines never reach the terminal.
#include <cstdio>
#include <string>
#include <string_view>

class CliConsole {
public:
    explicit CliConsole(bool verbose);
    ~CliConsole();
    CliConsole(const CliConsole&) = delete;
    CliConsole& operator=(const CliConsole&) = delete;

    void Out(const std::string& utf8);    // one line on stdout
    void Error(const std::string& utf8);  // "kzdnfbox-cli: <text>" on stderr
    void Note(const std::string& utf8);   // a line on stderr
    // Progress: rewrites the current stderr line (terminals) or writes a line.
    void Status(const std::string& utf8);
    void EndStatus();
    bool IsTerminal() const { return m_terminal; }  // stderr is a terminal

    // Catalogue texts are held in the ANSI code page; the terminal wants UTF-8.
    static std::string FromAnsi(const std::string& ansi);
    static std::string FromWide(const std::u16string& wide);

    // Text from the catalogue, a package or the disk as plain text: control
    // characters (below 0x20, 0x7F) and bytes that are not UTF-8 become "\x1b",
    // C1 controls (U+0080..U+009F) become "\u009b", so that a name can never
    // move the cursor, clear the screen or retitle the window.
    static std::string EscapeForTerminal(std::string_view utf8);

private:
    FILE* m_err = nullptr;
    bool m_ownErr = false;
    bool m_terminal = false;
    bool m_statusOpen = false;
};
