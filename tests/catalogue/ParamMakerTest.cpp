/*
 * Fixes the exact text that CHttpParamMaker builds from name and value pairs. Pairs keep the order
 * of the AddParam calls, and a repeated name is kept twice.
 */
#include <gtest/gtest.h>

#include "catalogue/CHttpParamMaker.h"

namespace {

TEST(CHttpParamMaker, JoinsPairsInOrderEscapingOnlyWhatChangesTheForm) {
    struct Row {
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string text;
    };
    // Escaped are &, =, +, % and control characters, each of which a form parser could misread:
    // a&b=c+d becomes a%26b%3Dc%2Bd. Spaces and bytes above 0x7F pass unchanged. An empty value
    // still leaves its name and the equals sign.
    const Row rows[] = {
        {{}, ""},
        {{{"gameId", "7"}, {"isPage", "true"}}, "gameId=7&isPage=true"},
        {{{"gameId", "7"}, {"isPage", "true"}, {"pageSize", "8"}, {"page", "2"}},
         "gameId=7&isPage=true&pageSize=8&page=2"},
        {{{"tagId", ""}}, "tagId="},
        {{{"a", "x&"}}, "a=x%26"},
        {{{"toolName", "a&b=c+d%e\t\x7F"}}, "toolName=a%26b%3Dc%2Bd%25e%09%7F"},
        {{{"toolName", "a b=c&d"}, {"toolName", "\xE9\xAC\xBC"}}, "toolName=a b%3Dc%26d&toolName=\xE9\xAC\xBC"},
    };
    for (const auto& row : rows) {
        CHttpParamMaker maker;
        for (const auto& [name, value] : row.pairs) maker.AddParam(name, value);
        EXPECT_EQ(maker.GetParamString(), row.text);
    }
}

TEST(CHttpParamMaker, IntegersAreWrittenInDecimal) {
    CHttpParamMaker maker;
    maker.AddParam("a", -3);
    maker.AddParam("b", 0);
    // The lowest value has no positive counterpart in 32 bits, so formatting by negating first
    // would overflow.
    maker.AddParam("c", INT32_MIN);
    EXPECT_EQ(maker.GetParamString(), "a=-3&b=0&c=-2147483648");
}

TEST(CHttpParamMaker, LongTextsAreKeptWhole) {
    CHttpParamMaker maker;
    std::string value(20000, 'x');
    maker.AddParam("toolInfoIds", value);
    // A second pair after the long one shows that the text is neither cut nor closed early.
    maker.AddParam("gameId", 7);
    EXPECT_EQ(maker.GetParamString(), "toolInfoIds=" + value + "&gameId=7");
}

}  // namespace
