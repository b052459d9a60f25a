// Catalogue text reaches the terminal as text: control characters and broken
// UTF-8 are written as escapes, everything else as it is.
#include <gtest/gtest.h>

#include "cli/CliConsole.h"

namespace {

TEST(CliConsoleTest, EscapeForTerminal) {
    struct Row {
        std::string text;
        std::string shown;
    } rows[] = {
        {"plain name 1.0", "plain name 1.0"},
        {"鬼剑士 补丁 ✓ 😀", "鬼剑士 补丁 ✓ 😀"},  // two, three and four byte forms
        {"", ""},
        {"a\\b", "a\\b"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},  // OSC: retitles the window
        {"\x1b[2J", "\\x1b[2J"},                     // clears the screen
        {"line\nbreak\r\ttab", "line\\x0abreak\\x0d\\x09tab"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"\xc2\x9b" "31m", "\\u009b31m"},  // C1 CSI, one character in UTF-8
        {"\xc2\x80\xc2\x9f\xc2\xa0", "\\u0080\\u009f\xc2\xa0"},  // C1's edges; U+00A0 is text
        {"\x9b" "2J", "\\x9b2J"},  // a lone C1 byte is not UTF-8
        {"\xc3", "\\xc3"},         // cut short at the end
        {"\xe4\xb8" "x", "\\xe4\\xb8x"},
        {"\xc0\xaf", "\\xc0\\xaf"},              // an overlong "/"
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},     // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\xff\xfe", "\\xff\\xfe"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CliConsole::EscapeForTerminal(row.text), row.shown) << row.shown;
        // Escaped text is left as it is: printing twice changes nothing.
        EXPECT_EQ(CliConsole::EscapeForTerminal(row.shown), row.shown) << row.shown;
    }
}

}  // namespace
