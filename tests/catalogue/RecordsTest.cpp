/*
 * Checks how catalogue records are filled from parsed JSON, with literal texts and no network.
 * Each FromJson reads members by key and leaves the default where a member is missing or has the
 * wrong type, so a malformed record gives a partly filled object and not an error. ToolInfo also
 * derives values, such as a scaled score, a size divided by 1024 and a set of conflicting ids.
 * Text is covered in both directions between UTF-8, UTF-16 and the ANSI code page.
 */
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/JsonFields.h"
#include "catalogue/PluginInfo.h"
#include "catalogue/TagInfo.h"
#include "catalogue/ToolInfo.h"
#include "platform/TextCodec.h"

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The caller owns the tree and it is freed with the pointer. Malformed text gives a null pointer,
// which is why the table tests assert on it before reading.
JsonPtr Parse(const char* text) { return JsonPtr(cJSON_Parse(text), cJSON_Delete); }

// Derived values here: score 45 / 10 = 4.5, size 2048 / 1024 = 2.0, the icon name is what follows
// the last slash, and "12,7,,12" becomes {7, 12} because the gap is skipped and the repeat merges
// in the set.
TEST(ToolInfo, ReadsEveryFieldWithItsConversion) {
    auto json = Parse(R"({"toolInfoId":17,"toolTagId":42,"toolUrl":"u","toolName":"n",
        "toolIconUrl":"/a/b/icon_12.png","picUrl":"p","toolTitle":"t","score":45,"count":9,
        "size":2048,"conflictToolInfoId":"12,7,,12"})");
    ToolInfo tool = ToolInfo::FromJson(json.get());
    EXPECT_EQ(tool.toolInfoId, 17);
    EXPECT_EQ(tool.toolTagId, 42);
    EXPECT_EQ(tool.toolUrl, "u");
    EXPECT_EQ(tool.toolName, "n");
    EXPECT_EQ(tool.picUrl, "p");
    EXPECT_EQ(tool.toolTitle, "t");
    EXPECT_EQ(tool.iconFileName, "icon_12.png");
    EXPECT_DOUBLE_EQ(tool.score, 4.5);
    EXPECT_EQ(tool.count, 9);
    EXPECT_DOUBLE_EQ(tool.size, 2.0);
    EXPECT_EQ(tool.conflictToolInfoIds, (std::set<int32_t>{7, 12}));
}

TEST(ToolInfo, ConversionEdgeCases) {
    struct Row {
        const char* json;
        double score, size;
        int32_t id;
        const char* iconFileName;
    };
    // Score is cut to an integer before the division, so 4.9 becomes 4 and then 0.4. Ids lose
    // their fraction toward zero (-3.7 gives -3) and 1e12 is held at INT32_MAX. An icon address
    // with no slash, or with nothing after the last one, gives an empty file name. Numbers written
    // as strings are ignored.
    const Row rows[] = {
        {R"({"score":4.9,"size":1})", 0.4, 0.0009765625, 0, ""},
        {R"({"score":-15})", -1.5, 0, 0, ""},
        {R"({"toolInfoId":"17","toolIconUrl":"icon.png"})", 0, 0, 0, ""},
        {R"({"toolInfoId":17.9,"toolIconUrl":""})", 0, 0, 17, ""},
        {R"({"toolInfoId":-3.7,"toolIconUrl":"http://h/x/"})", 0, 0, -3, ""},
        {R"({"toolInfoId":1e12})", 0, 0, INT32_MAX, ""},
        {R"({"TOOLINFOID":5,"ToolIconUrl":"a/b.png"})", 0, 0, 5, "b.png"},
        {R"({"score":"45","size":"2048"})", 0, 0, 0, ""},
    };
    for (const auto& row : rows) {
        auto json = Parse(row.json);
        ASSERT_TRUE(json) << row.json;
        ToolInfo tool = ToolInfo::FromJson(json.get());
        EXPECT_DOUBLE_EQ(tool.score, row.score) << row.json;
        EXPECT_DOUBLE_EQ(tool.size, row.size) << row.json;
        EXPECT_EQ(tool.toolInfoId, row.id) << row.json;
        EXPECT_EQ(tool.iconFileName, row.iconFileName) << row.json;
    }
}

// Neither side is converted: the string "3" does not become a count, and the number 5 does not
// become a one-entry conflict list.
TEST(ToolInfo, KeysMatchWithoutCaseAndWrongTypesKeepDefaults) {
    auto json = Parse(R"({"TOOLNAME":"x","count":"3","conflictToolInfoId":5})");
    ToolInfo tool = ToolInfo::FromJson(json.get());
    EXPECT_EQ(tool.toolName, "x");
    EXPECT_EQ(tool.count, 0);
    EXPECT_TRUE(tool.conflictToolInfoIds.empty());
}

// One walk over the members must find what the JSON library's lookup finds:
// the first member whose key matches without regard to case, whatever its type.
TEST(ToolInfo, MembersAreFoundAsTheLibraryLooksThemUp) {
    // The first matching key decides even when its type is wrong: in the first row toolName is 5,
    // so the name stays empty although TOOLNAME holds "x". Other rows cover keys one letter too
    // long or short, a nested object whose members must not leak out, and roots that are not
    // objects.
    const char* rows[] = {
        R"({"toolName":5,"TOOLNAME":"x","count":3,"Count":4})",
        R"({"TOOLNAME":"x","toolName":"y","count":"3","COUNT":4})",
        R"({"toolNameX":"x","toolNam":"y","coun":1,"counts":2,"":3})",
        R"({"inner":{"toolName":"x","count":1},"toolname":"z"})",
        R"(["toolName","count"])",
        R"("toolName")",
        R"({"tOoLtItLe":"t","TOOLTAGID":4,"toolTagID":5,"SIZE":10,"size":20,"Score":"1","score":30})",
        R"({"conflictToolInfoId":"1,2","CONFLICTTOOLINFOID":"3","picurl":"p","PICURL":"q"})",
    };
    for (const char* row : rows) {
        auto json = Parse(row);
        ASSERT_TRUE(json) << row;
        ToolInfo tool = ToolInfo::FromJson(json.get());
        // These start at the same values as a new ToolInfo, so a member that neither way of
        // reading finds still compares equal.
        std::string name, title, pic, conflicts;
        int32_t count = 0, tagId = 0, score = 0;
        double size = 0;
        jsonfields::ReadString(json.get(), "toolName", name);
        jsonfields::ReadString(json.get(), "toolTitle", title);
        jsonfields::ReadString(json.get(), "picUrl", pic);
        jsonfields::ReadString(json.get(), "conflictToolInfoId", conflicts);
        jsonfields::ReadInt(json.get(), "count", count);
        jsonfields::ReadInt(json.get(), "toolTagId", tagId);
        jsonfields::ReadInt(json.get(), "score", score);
        jsonfields::ReadDouble(json.get(), "size", size);
        EXPECT_EQ(tool.toolName, name) << row;
        EXPECT_EQ(tool.toolTitle, title) << row;
        EXPECT_EQ(tool.picUrl, pic) << row;
        EXPECT_EQ(tool.conflictToolInfoIds, ToolInfo::ParseConflictList(conflicts)) << row;
        EXPECT_EQ(tool.count, count) << row;
        EXPECT_EQ(tool.toolTagId, tagId) << row;
        // The reference applies the scaling by hand: the score is read as an integer and divided
        // by 10, while the size stays a double.
        EXPECT_DOUBLE_EQ(tool.score, score / 10.0) << row;
        EXPECT_DOUBLE_EQ(tool.size, size / 1024) << row;
    }
}

// With a converter every text is taken from UTF-8 into the ANSI code page, by
// the same rules as the conversion through UTF-16; without one, as it is.
TEST(ToolInfo, TextsAreConvertedGivenAConverter) {
    const char* json = R"({"toolName":"鬼剑士 😀","toolTitle":"誠意之作","toolUrl":"https://h/补丁",
        "toolIconUrl":"/图/icon_é.png","picUrl":"","conflictToolInfoId":"１,2"})";
    // CP936 cannot hold every character used here, so it covers replacement; UTF-8 as the code
    // page covers text that should come through whole.
    for (const char* codePage : {"CP936", "UTF-8"}) {
        platform::SetAnsiCodePage(codePage);
        auto parsed = Parse(json);
        ASSERT_TRUE(parsed);
        // Built after the code page is switched and anew for each round, so nothing from the
        // previous page can carry over.
        platform::Utf8ToAnsiConverter converter;
        ToolInfo tool = ToolInfo::FromJson(parsed.get(), &converter);
        auto ansi = [](const char* utf8) { return platform::WideToAnsi(platform::Utf8ToWide(utf8)); };
        EXPECT_EQ(tool.toolName, ansi("鬼剑士 😀")) << codePage;
        EXPECT_EQ(tool.toolTitle, ansi("誠意之作")) << codePage;
        EXPECT_EQ(tool.toolUrl, ansi("https://h/补丁")) << codePage;
        EXPECT_EQ(tool.toolIconUrl, ansi("/图/icon_é.png")) << codePage;
        EXPECT_EQ(tool.iconFileName, ansi("icon_é.png")) << codePage;
        EXPECT_EQ(tool.picUrl, "") << codePage;
        // The first digit is a full-width one, which does not count as a number and reads as 0;
        // the plain 2 reads normally.
        EXPECT_EQ(tool.conflictToolInfoIds, (std::set<int32_t>{0, 2})) << codePage;
        EXPECT_EQ(ToolInfo::FromJson(parsed.get()).toolName, "鬼剑士 😀") << codePage;
    }
    platform::SetAnsiCodePage("CP936");
    platform::Utf8ToAnsiConverter converter;
    // Three characters take two bytes each, and the emoji becomes a single question mark although
    // it is two units in UTF-16.
    EXPECT_EQ(ToolInfo::FromJson(Parse(R"({"toolName":"鬼剑士😀"})").get(), &converter).toolName,
              "\xB9\xED\xBD\xA3\xCA\xBF?");
    platform::SetAnsiCodePage("");
}

// Each item is read like atoi: leading spaces and a sign are accepted, reading stops at the first
// other character (3abc gives 3), and no digits at all gives 0. Empty items add nothing, and too
// large a number is held at INT32_MAX.
TEST(ToolInfo, ConflictListParsing) {
    struct Row {
        const char* text;
        std::set<int32_t> ids;
    };
    const Row rows[] = {
        {"", {}},
        {"5", {5}},
        {"5, 6", {5, 6}},
        {",5,,6,", {5, 6}},
        {"12,7,,12", {7, 12}},
        {"x", {0}},
        {"3abc,-4,+8", {-4, 3, 8}},
        {"99999999999", {INT32_MAX}},
    };
    for (const auto& row : rows) EXPECT_EQ(ToolInfo::ParseConflictList(row.text), row.ids) << row.text;
}

// Unlike strings, JSON booleans do count as numbers here: true reads as 1 for both id and type.
// The type is not part of the record and is read by a separate call.
TEST(TagInfo, ReadsNameIdAndType) {
    struct Row {
        const char* json;
        std::u16string name;
        int32_t id, type;
    };
    const Row rows[] = {
        {R"({"tagId":42,"tagName":"abc","tagType":2})", u"abc", 42, 2},
        {R"({"tagId":true,"tagName":5,"tagType":true})", u"", 1, 1},
        {R"({"tagId":"42","tagType":"2"})", u"", 0, 0},
        {R"({"TAGID":7.8,"TagType":1})", u"", 7, 1},
    };
    for (const auto& row : rows) {
        auto json = Parse(row.json);
        TagInfo tag = TagInfo::FromJson(json.get());
        EXPECT_EQ(tag.tagName, row.name) << row.json;
        EXPECT_EQ(tag.tagId, row.id) << row.json;
        EXPECT_EQ(TagInfo::TypeFromJson(json.get()), row.type) << row.json;
    }
}

TEST(TagInfo, NameIsWidenedFromTheAnsiCodePage) {
    platform::SetAnsiCodePage("CP936");
    // The parser passes these bytes on without checking that they are UTF-8. FromJson then widens
    // them by the code page, so the JSON must already be in that code page when it is given to
    // TagInfo.
    auto json = Parse("{\"tagName\":\"\xB9\xED\xBD\xA3\xCA\xBF\"}");  // 鬼剑士 in GBK
    EXPECT_EQ(TagInfo::FromJson(json.get()).tagName, u"鬼剑士");
    platform::SetAnsiCodePage("");
}

// Ordering looks at the id alone, so inserting a second tag with id 3 is ignored even though its
// name differs, and iteration runs from the lowest id up.
TEST(TagInfo, SetKeepsTheFirstOfEqualIds) {
    std::set<TagInfo> tags;
    tags.insert(TagInfo{u"first", 3});
    tags.insert(TagInfo{u"second", 3});
    tags.insert(TagInfo{u"low", 1});
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags.begin()->tagName, u"low");
    EXPECT_EQ(std::next(tags.begin())->tagName, u"first");
}

// The text fields accept only JSON strings: version 2 and toolType true leave both empty. The id
// is still read as a number, and forceUpdate stays the text "0", not a flag.
TEST(PluginInfo, ReadsStringsOnly) {
    auto json = Parse(R"({"toolInfoId":3,"downloadUrl":"https://h/p.zip","version":2,
        "forceUpdate":"0","name":"pkg","toolType":true,"gameVersion":"g"})");
    PluginInfo plugin = PluginInfo::FromJson(json.get());
    EXPECT_EQ(plugin.toolInfoId, 3);
    EXPECT_EQ(plugin.downloadUrl, "https://h/p.zip");
    EXPECT_EQ(plugin.version, "");
    EXPECT_EQ(plugin.forceUpdate, "0");
    EXPECT_EQ(plugin.name, "pkg");
    EXPECT_EQ(plugin.toolType, "");
    EXPECT_EQ(plugin.gameVersion, "g");
}

}  // namespace
