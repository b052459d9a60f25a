/*
 * Checks the process-wide CAppData object: its empty start, tag lookup, text conversion, id-keyed
 * records and plugin names. The tests fill its public members directly, then read them back or
 * call the lookups that work on them. GetInstance hands every test the same object, so the fixture
 * resets it before and after each one and no test depends on what ran earlier.
 */
#include "state/CAppData.h"

#include <gtest/gtest.h>

#include "platform/TextCodec.h"

namespace {

class AppData : public ::testing::Test {
protected:
    void SetUp() override { CAppData::GetInstance().Reset(); }
    void TearDown() override {
        CAppData::GetInstance().Reset();
        // The static conversions follow this setting, so a test that changed it must not pass its
        // code page on to the next.
        platform::SetAnsiCodePage("");
    }
};

TEST_F(AppData, StartsEmptyAndIsOneInstance) {
    CAppData& data = CAppData::GetInstance();
    EXPECT_EQ(&data, &CAppData::GetInstance());
    EXPECT_EQ(data.m_nPageCount, 0);
    EXPECT_EQ(data.m_nGameId, 0);
    EXPECT_TRUE(data.m_mapTileTools.empty());
    EXPECT_TRUE(data.m_strGameDir.empty());
}

TEST_F(AppData, HeroTagIdsAreTheTwoRanges) {
    CAppData& data = CAppData::GetInstance();
    data.InitHeroTagIds();
    std::set<int32_t> expected = {71, 72, 73};
    // 42 to 55 adds 14 ids to the three above, which makes the 17 checked below.
    for (int id = 42; id <= 55; ++id) expected.insert(id);
    EXPECT_EQ(data.m_setHeroTagIds, expected);
    EXPECT_EQ(data.m_setHeroTagIds.size(), 17u);
}

TEST_F(AppData, GetTagIdByNameSearchesHeroTagsOnly) {
    CAppData& data = CAppData::GetInstance();
    // Two tags share a name and 50 is listed before 44, so the answer 44 cannot come from
    // insertion order.
    data.m_setHeroTags = {TagInfo{u"鬼剑士", 50}, TagInfo{u"格斗家", 43}, TagInfo{u"鬼剑士", 44},
                          TagInfo{u"负", -5}};
    data.m_setCategoryTags = {TagInfo{u"热门补丁", 3}};
    struct Row {
        std::u16string name;
        std::string id;
    };
    const Row rows[] = {
        {u"鬼剑士", "44"},   // the smaller id of two equal names
        {u"格斗家", "43"},
        {u"负", "-5"},
        {u"热门补丁", ""},   // a category tag never matches
        {u"鬼剑", ""},       // exact length
        {u"", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(data.GetTagIdByName(row.name), row.id);
}

TEST_F(AppData, AnsiAndUtf8ConversionsUnderEachCodePage) {
    platform::SetAnsiCodePage("CP936");
    EXPECT_EQ(CAppData::AnsiToUtf8("\xB9\xED\xBD\xA3\xCA\xBF"), "鬼剑士");
    EXPECT_EQ(CAppData::Utf8ToAnsi("鬼剑士"), "\xB9\xED\xBD\xA3\xCA\xBF");
    EXPECT_EQ(CAppData::Utf8ToAnsi("\xE0\xB8\x81!"), "?!");  // Thai has no GBK form
    EXPECT_EQ(CAppData::AnsiToUtf8(""), "");
    // The explicit length keeps the NUL inside the string; the conversion then stops there and
    // drops the rest.
    EXPECT_EQ(CAppData::AnsiToUtf8(std::string("ab\0cd", 5)), "ab");
    platform::SetAnsiCodePage("UTF-8");
    EXPECT_EQ(CAppData::AnsiToUtf8("鬼剑士"), "鬼剑士");
    EXPECT_EQ(CAppData::Utf8ToAnsi(std::string("x\0y", 3)), "x");
}

TEST_F(AppData, MapsKeepTheFirstRecordOfAnId) {
    CAppData& data = CAppData::GetInstance();
    ToolInfo first, second;
    first.toolInfoId = second.toolInfoId = 7;
    first.toolName = "first";
    second.toolName = "second";
    data.m_mapTileTools.emplace(first.toolInfoId, first);
    // emplace leaves an existing key alone, where assigning through operator[] would replace the
    // first record.
    data.m_mapTileTools.emplace(second.toolInfoId, second);
    EXPECT_EQ(data.m_mapTileTools.at(7).toolName, "first");
}

TEST_F(AppData, PluginNameIsReadUnderTheLock) {
    CAppData& data = CAppData::GetInstance();
    {
        // The block ends the guard before the lookups below, which could otherwise wait for a lock
        // this thread still holds.
        auto guard = data.LockPluginInfo();
        data.m_mapPluginInfo[3].name = "pkg";
    }
    EXPECT_EQ(data.PluginName(3), "pkg");
    EXPECT_EQ(data.PluginName(4), "");
}

}  // namespace
