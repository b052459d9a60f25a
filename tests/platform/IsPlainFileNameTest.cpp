/*
 * Runs a table of names through `IsPlainFileName`: separators, dot names, drive prefixes and
 * control characters are refused, other text is accepted.
 */
#include "platform/IsPlainFileName.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/TextCodec.h"

namespace {

TEST(IsPlainFileName, TakesOnePlainNameAndRefusesWaysOutAndControlCharacters) {
    // The names are UTF-8 bytes, so the code page must match: C2 9B has to be read as the single
    // character U+009B.
    platform::SetAnsiCodePage("UTF-8");
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"kz_1001", true},
        {"补丁包_1007", true},
        {"icon 1.png", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"..\\x", false},
        {"C:x", false},
        {"a\x1b]0;owned\x07", false},  // OSC: a terminal title
        {"a\x1b[2J", false},           // CSI: clear screen
        {"tab\there", false},
        {"del\x7f", false},
        {"c1\xc2\x9b", false},         // U+009B, the one-byte CSI
        {"nbsp\xc2\xa0", true},        // U+00A0 is text
    };
    for (const auto& c : cases) EXPECT_EQ(platform::IsPlainFileName(c.name), c.plain) << c.name;
    platform::SetAnsiCodePage("");
}

}  // namespace
