/*
 * Checks conversion between UTF-16 text and bytes in a selectable code page, together with the
 * UTF-8 conversions. The code page is process-wide state: the conversion functions take no such
 * argument and use what SetAnsiCodePage set last. A test therefore selects first and converts
 * second, and the fixture resets the choice afterwards.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class CodePage : public ::testing::Test {
protected:
    // Runs after failed tests too, so a code page chosen in one test does not carry over into the
    // next.
    void TearDown() override { SetAnsiCodePage(""); }
};

struct Row {
    const char* codePage;
    std::u16string wide;
    std::string ansi;
};

TEST_F(CodePage, RoundTripsUnderEachCodePage) {
    const Row rows[] = {
        {"UTF-8", u"鬼剑士", "\xE9\xAC\xBC\xE5\x89\x91\xE5\xA3\xAB"},
        {"CP936", u"鬼剑士", "\xB9\xED\xBD\xA3\xCA\xBF"},
        {"CP936", u"1、", "1\xA1\xA2"},
        {"UTF-8", u"1、", "1\xE3\x80\x81"},
        {"CP936", u"abc", "abc"},
    };
    for (const auto& row : rows) {
        SetAnsiCodePage(row.codePage);
        EXPECT_EQ(WideToAnsi(row.wide), row.ansi) << row.codePage;
        EXPECT_EQ(AnsiToWide(row.ansi), row.wide) << row.codePage;
    }
}

TEST_F(CodePage, UnrepresentableCharactersBecomeQuestionMarks) {
    SetAnsiCodePage("CP936");
    // The literal is split because a hex escape takes in all hex digits that follow, and b is one.
    EXPECT_EQ(WideToAnsi(u"a\u00E9b"), "a\xA8\xA6" "b");  // é exists in GBK
    EXPECT_EQ(WideToAnsi(u"x\u0E01y"), "x?y");           // Thai does not
    EXPECT_EQ(WideToAnsi(u"\U0001F600!"), "?!");          // one pair, one "?"
    SetAnsiCodePage("ISO-8859-1");
    EXPECT_EQ(WideToAnsi(u"鬼a"), "?a");
}

TEST_F(CodePage, EmptyAndFailedConversionsGiveEmptyText) {
    EXPECT_EQ(WideToAnsi(u""), "");
    EXPECT_EQ(AnsiToWide(""), u"");
    SetAnsiCodePage("NO-SUCH-CHARSET");
    EXPECT_EQ(AnsiToWide("abc"), u"");
    EXPECT_EQ(WideToAnsi(u"abc"), "");
}

TEST_F(CodePage, InvalidUtf8BecomesReplacementCharacter) {
    EXPECT_EQ(Utf8ToWide("a\xFF" "b"), u"a\uFFFDb");
    // E9 AC begins a three-byte character. Each leftover byte yields its own U+FFFD, so two come
    // out, not one.
    EXPECT_EQ(Utf8ToWide("a\xE9\xAC"), u"a\uFFFD\uFFFD");  // cut-off sequence at the end
}

TEST(CodePageName, UsableWhenIconvConvertsBothWaysAndKeepsAscii) {
    // iconv knows UTF-16, UTF-32 and UCS-2, but they store an ASCII letter in more than one byte,
    // so they do not qualify.
    const std::pair<const char*, bool> rows[] = {
        {"", true},       {"UTF-8", true},   {"utf8", true},    {"CP936", true},  {"GBK", true},
        {"ISO-8859-1", true}, {"BOGUS", false}, {"UTF-16", false}, {"UTF-32", false}, {"UCS-2", false},
    };
    for (const auto& [name, usable] : rows) EXPECT_EQ(IsUsableCodePage(name), usable) << name;
}

TEST_F(CodePage, DefaultFollowsTheLocale) {
    SetAnsiCodePage("");
    EXPECT_EQ(AnsiCodePage(), LocaleCharset());
}

TEST(Utf8, WideRoundTrip) {
    std::u16string text = u"地下城与勇士 \U0001F600";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
}

}  // namespace
