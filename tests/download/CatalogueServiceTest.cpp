// The catalogue requests against the stand-in service and its demo catalogue.
#include <gtest/gtest.h>

#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "service/demo/DemoCatalogue.h"
#include "service/testing/RunningService.h"

namespace {

class CatalogueService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(svc.Start()) << svc.error();
        platform::Settings::Set(svc.Settings());
        CAppData::GetInstance().Reset();
        CAppData::GetInstance().InitHeroTagIds();
    }
    void TearDown() override { CAppData::GetInstance().Reset(); }

    service::testing::RunningService svc;
    CDownloadModule engine;
};

TEST_F(CatalogueService, StartUpSequenceFillsTheStore) {
    CAppData& app = CAppData::GetInstance();
    engine.LoadGameInfo();
    EXPECT_EQ(app.m_nGameId, service::kDemoGameId);
    EXPECT_EQ(app.m_strPkgId, "11256");

    engine.LoadTags("1");
    engine.LoadTags("2");
    EXPECT_FALSE(app.m_setCategoryTags.empty());
    EXPECT_EQ(app.m_setHeroTags.size(), service::DemoTabTags().size());
    EXPECT_EQ(app.m_setHeroTags.count(TagInfo{u"", 60}), 0u);

    const size_t toolCount = svc.catalogue().tools.size();
    EXPECT_EQ(engine.LoadAllTools().size(), toolCount);
    EXPECT_EQ(app.m_mapTileTools.size(), toolCount);

    std::vector<ToolInfo> first = engine.QueryToolPage(1, "", "");
    EXPECT_EQ(first.size(), 8u);
    EXPECT_EQ(app.m_nPageCount, static_cast<int32_t>((toolCount + 7) / 8));
    engine.QueryToolPage(1, "46", "");
    EXPECT_EQ(app.m_nPageCount, 1);
}

TEST_F(CatalogueService, StartGameDataFillsThePackageMap) {
    CAppData& app = CAppData::GetInstance();
    engine.LoadGameInfo();
    engine.QueryStartGameData("1010,1007,1003");
    ASSERT_EQ(app.m_mapPluginInfo.size(), 3u);
    EXPECT_EQ(app.m_mapPluginInfo[1007].name, "补丁包_1007");
    EXPECT_EQ(app.m_mapPluginInfo[1003].downloadUrl, svc.catalogueUrl() + "/files/packages/kz_1003.zip");

    ASSERT_TRUE(svc.SetFault("badjson@/front/userTool/startGameData"));
    engine.QueryStartGameData("1003");
    EXPECT_TRUE(app.m_mapPluginInfo.empty());
}

}  // namespace
