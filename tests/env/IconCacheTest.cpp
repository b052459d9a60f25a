// The icon cache against the stand-in service: the first showing of a page
// queues the missing icons, the engine fetches them, and from then on the
// files are loaded from the cache.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "env/CIconCache.h"
#include "env/EngineEventPump.h"
#include "platform/FileExists.h"
#include "env/LocalFolders.h"
#include "platform/NativePath.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "service/testing/RunningService.h"
#include "support/FakeMachine.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Stands in for the toolkit's image decoder: a PNG's size from its header.
class PngPicture : public IBitmap {
public:
    PngPicture(int w, int h) : m_w(w), m_h(h) {}
    int Width() const override { return m_w; }
    int Height() const override { return m_h; }

private:
    int m_w, m_h;
};

// Reads four bytes, highest first: 00 00 01 00 gives 256. The cast keeps bytes from 0x80 up from
// turning negative where char is signed. The caller must make sure that at + 4 bytes exist.
int BigEndian(const std::string& bytes, size_t at) {
    int value = 0;
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

class IconCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_service = new service::testing::RunningService;
        ASSERT_TRUE(s_service->Start()) << s_service->error();
    }
    static void TearDownTestSuite() { delete s_service; }

    void SetUp() override {
        // The settings must point at the service before the catalogue is loaded from it. CAppData
        // is reset before the folders and tools are filled in, so the reset cannot wipe them.
        platform::Settings::Set(s_service->Settings());
        machine = std::make_unique<testsupport::FakeMachine>();
        CAppData::GetInstance().Reset();
        fs::create_directory(dir / "bin");
        PrepareLocalFolders(dir / "bin", dir / "data");
        idle.LoadGameInfo();
        idle.LoadAllTools();
        ASSERT_GE(CAppData::GetInstance().m_mapTileTools.size(), 8u);
    }
    void TearDown() override {
        CAppData::GetInstance().Reset();
        machine.reset();
        platform::Settings::Set(platform::Settings::Defaults());
    }

    CIconCache::ImageLoader Loader() {
        return [this](const std::u16string& path, CIconCache::PictureBound bound) -> IBitmapPtr {
            ++loads;
            bounds.push_back({bound.width, bound.height});
            const std::string bytes = ReadFile(NativePath(path));
            if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return nullptr;
            return std::make_shared<PngPicture>(BigEndian(bytes, 16), BigEndian(bytes, 20));
        };
    }
    std::vector<ToolInfo> FirstTools(size_t count) const {
        std::vector<ToolInfo> tools;
        for (const auto& [id, tool] : CAppData::GetInstance().m_mapTileTools) {
            if (tools.size() == count) break;
            tools.push_back(tool);
        }
        return tools;
    }
    std::u16string IconFile(const ToolInfo& tool) const {
        return CAppData::GetInstance().m_strIconDir + platform::AnsiToWide(tool.iconFileName);
    }
    // Adds a catalogue tool with the given icon address.
    ToolInfo AddTool(int32_t id, const std::string& iconUrl) {
        ToolInfo tool;
        tool.toolInfoId = id;
        tool.toolIconUrl = iconUrl;
        tool.iconFileName = iconUrl.substr(iconUrl.rfind('/') + 1);
        CAppData::GetInstance().m_mapTileTools[id] = tool;
        return tool;
    }

    static inline service::testing::RunningService* s_service = nullptr;
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::FakeMachine> machine;
    CDownloadModule idle;  // never started: what is queued stays countable
    int loads = 0;
    std::vector<std::pair<int, int>> bounds;  // asked of the loader, in order
};

}  // namespace

TEST_F(IconCacheTest, FirstShowQueuesThenTheCacheServes) {
    const std::vector<ToolInfo> page = FirstTools(3);
    CIconCache queueOnly(Loader(), idle);
    queueOnly.ShowTools(page);
    EXPECT_EQ(idle.task_count(), 3u);
    EXPECT_TRUE(CAppData::GetInstance().m_mapToolIcons.empty());

    // The same page through a running engine: downloads, then the completion step.
    CDownloadModule engine;
    EngineEventPump pump;
    CIconCache cache(Loader(), engine);
    std::vector<bool> loaded;
    pump.onSuccess = [&](const std::string& kind, int32_t id) {
        if (kind == "1") loaded.push_back(cache.OnIconDownloaded(id));
    };
    engine.start();
    cache.ShowTools(page);
    ASSERT_TRUE(pump.PumpUntil([&] { return loaded.size() == 3; }));
    EXPECT_EQ(loaded, std::vector<bool>(3, true));
    EXPECT_TRUE(pump.progress.empty()) << "pictures send no progress";
    for (const ToolInfo& tool : page) {
        EXPECT_TRUE(FileExists(IconFile(tool)));
        ASSERT_TRUE(CAppData::GetInstance().m_mapToolIcons.count(tool.toolInfoId));
        EXPECT_GT(CAppData::GetInstance().m_mapToolIcons.Find(tool.toolInfoId)->Width(), 0);
    }

    // Showing the page again (a new run: the map starts empty) loads every icon
    // from the cache and queues nothing.
    CAppData::GetInstance().m_mapToolIcons.clear();
    queueOnly.ShowTools(page);
    EXPECT_EQ(idle.task_count(), 3u);
    EXPECT_EQ(CAppData::GetInstance().m_mapToolIcons.size(), 3u);
}

TEST_F(IconCacheTest, BrokenCachedFilesAreFetchedAgain) {
    const std::vector<ToolInfo> page = FirstTools(2);
    // A transfer cut short left an empty file; an error page was saved as the other.
    WriteFile(NativePath(IconFile(page[0])), "");
    WriteFile(NativePath(IconFile(page[1])), "<html>404</html>");
    CIconCache queueOnly(Loader(), idle);
    // Both files fail to load, so each is deleted and its tool queued, which gives two tasks.
    queueOnly.ShowTools(page);
    EXPECT_EQ(idle.task_count(), 2u) << "both are queued again";
    EXPECT_FALSE(FileExists(IconFile(page[0])));
    EXPECT_TRUE(CAppData::GetInstance().m_mapToolIcons.empty());

    // The picture fetched again is broken too: it is not fetched a third time
    // this run, however often its page is shown.
    WriteFile(NativePath(IconFile(page[1])), "not a picture");
    // This failed completion is what marks the second tool as given up for this cache object.
    EXPECT_FALSE(queueOnly.OnIconDownloaded(page[1].toolInfoId));
    queueOnly.ShowTools(page);
    queueOnly.ShowTools(page);
    // Two tasks from the first showing, plus one for the first tool in each of the two later
    // showings. The second tool adds none.
    EXPECT_EQ(idle.task_count(), 4u) << "only the first, still missing, is asked for again";
    EXPECT_TRUE(CAppData::GetInstance().m_mapToolIcons.empty());

    // A download that brings something undecodable the first time is dropped, not kept.
    const std::vector<ToolInfo> next = FirstTools(3);
    // The third tool is new to this cache, so this is its first failure, and the bad file must be
    // removed straight away.
    WriteFile(NativePath(IconFile(next[2])), "not a picture");
    EXPECT_FALSE(queueOnly.OnIconDownloaded(next[2].toolInfoId));
    EXPECT_FALSE(FileExists(IconFile(next[2])));
}

TEST_F(IconCacheTest, LoadedPicturesAreNotReplaced) {
    ToolInfo tool = FirstTools(1)[0];
    WriteFile(NativePath(IconFile(tool)), "not a png");
    CIconCache cache(Loader(), idle);
    cache.ShowTools({tool});
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(CAppData::GetInstance().m_mapToolIcons.empty()) << "an undecodable file gives no picture";
    EXPECT_EQ(idle.task_count(), 1u) << "an undecodable file is fetched again";

    WriteFile(NativePath(IconFile(tool)), "not a png");
    auto kept = std::make_shared<PngPicture>(1, 1);
    CAppData::GetInstance().m_mapToolIcons.Insert(tool.toolInfoId, tool.iconFileName, kept);
    cache.ShowTools({tool});
    EXPECT_TRUE(cache.OnIconDownloaded(tool.toolInfoId));
    EXPECT_EQ(CAppData::GetInstance().m_mapToolIcons.Find(tool.toolInfoId), kept);
}

TEST_F(IconCacheTest, NamesThatLeaveTheFolderAreSkipped) {
    // The names these addresses leave are a path with backslashes, one with a drive colon, two
    // dots, two empty ones and a single dot. None may be joined to the icon folder.
    const std::vector<ToolInfo> tools = {
        AddTool(9001, "/img/..\\..\\x.png"), AddTool(9002, "/img/c:x.png"), AddTool(9003, "/img/.."),
        AddTool(9004, "/img/"),               AddTool(9005, ""),             AddTool(9006, "/img/."),
    };
    // A name smuggled in past the address split.
    ToolInfo slash = AddTool(9007, "/img/ok.png");
    // AddTool cuts at the last slash and so can never produce such a name. The changed tool is
    // stored again because OnIconDownloaded gets just an id and has to find the name in the
    // catalogue.
    slash.iconFileName = "../ok.png";
    CAppData::GetInstance().m_mapTileTools[9007] = slash;
    ToolInfo unknown;
    unknown.toolInfoId = 424242;  // not in the catalogue
    std::vector<ToolInfo> page = tools;
    page.push_back(slash);
    page.push_back(unknown);

    CIconCache cache(Loader(), idle);
    cache.ShowTools(page);
    EXPECT_EQ(idle.task_count(), 0u);
    for (const ToolInfo& tool : page) EXPECT_FALSE(cache.OnIconDownloaded(tool.toolInfoId));
    // No load was even tried, so the names are refused before the disk is touched.
    EXPECT_EQ(loads, 0);
}

TEST_F(IconCacheTest, SharedFileNameIsOneCachedFile) {
    ToolInfo first = AddTool(9101, "/files/icons/tool_1001.png");
    ToolInfo second = AddTool(9102, "/other/path/tool_1001.png");
    CIconCache cache(Loader(), idle);
    cache.ShowTools({first, second});
    // Tasks are counted by tool, not by file, so one shared name still gives two downloads.
    EXPECT_EQ(idle.task_count(), 2u);
    // A real icon from the service's data is put in place of a finished download, because the
    // loader needs a valid PNG header.
    WriteFile(NativePath(IconFile(first)), ReadFile(s_service->dataDir() / "files" / "icons" / "tool_1001.png"));
    EXPECT_TRUE(cache.OnIconDownloaded(9101));
    EXPECT_TRUE(cache.OnIconDownloaded(9102)) << "the second tool shows the first one's file";
}

TEST_F(IconCacheTest, IconsDecodeAtTheTilesSizeAndAShownFileIsMarkedShown) {
    const std::vector<ToolInfo> page = FirstTools(2);
    const std::string png = ReadFile(s_service->dataDir() / "files" / "icons" / "tool_1001.png");
    for (const ToolInfo& tool : page) {
        WriteFile(NativePath(IconFile(tool)), png);
        fs::last_write_time(NativePath(IconFile(tool)), fs::file_time_type::clock::now() - std::chrono::hours(24));
    }
    CIconCache cache(Loader(), idle);
    cache.ShowTools({page[0]});
    cache.SetIconBound({220, 165});
    cache.ShowTools({page[1]});
    ToolInfo detailed = page[0];
    detailed.picUrl = "/files/icons/tool_1001.png";
    WriteFile(NativePath(CAppData::GetInstance().m_strPictureDir + u"tool_1001.png"), png);
    EXPECT_NE(cache.DetailPicture(detailed, [](IBitmapPtr) {}), nullptr);
    EXPECT_EQ(bounds, (std::vector<std::pair<int, int>>{{0, 0}, {220, 165}, {0, 0}}))
        << "the file's own size until the tiles' is known; details always at their own";
    for (const ToolInfo& tool : page)
        EXPECT_GT(fs::last_write_time(NativePath(IconFile(tool))), fs::file_time_type::clock::now() - std::chrono::minutes(1))
            << "shown now: the last to leave the folder";
}

TEST_F(IconCacheTest, ThePageShownOnceMoreComesBackFromItsFiles) {
    std::vector<ToolInfo> first = FirstTools(4), second = FirstTools(8);
    second.erase(second.begin(), second.begin() + 4);
    const std::string png = ReadFile(s_service->dataDir() / "files" / "icons" / "tool_1001.png");
    for (const ToolInfo& tool : FirstTools(8)) WriteFile(NativePath(IconFile(tool)), png);
    CIconCache cache(Loader(), idle);
    auto& icons = CAppData::GetInstance().m_mapToolIcons;
    icons.SetBound(0);
    cache.ShowTools(first);
    cache.ShowTools(first);
    EXPECT_EQ(loads, 4) << "a page shown twice is decoded once";
    cache.ShowTools(second);
    EXPECT_EQ(icons.size(), 4u);
    for (const ToolInfo& tool : first) EXPECT_FALSE(icons.count(tool.toolInfoId));
    cache.ShowTools(first);
    EXPECT_EQ(loads, 12);
    for (const ToolInfo& tool : first) EXPECT_TRUE(icons.count(tool.toolInfoId));
    EXPECT_EQ(idle.task_count(), 0u) << "nothing is fetched again";
}

TEST(IconSourceUrlTest, CompletesRelativeAddresses) {
    platform::Settings settings = platform::Settings::Defaults();
    settings.catalogue_url = "https://catalogue.example";
    platform::Settings::Set(settings);
    struct Row {
        const char* icon;
        const char* url;
    } rows[] = {
        {"/img/a/7.png", "https://catalogue.example/img/a/7.png"},
        {"img/7.png", "https://catalogue.exampleimg/7.png"},  // no separator is added
        {"https://cdn.example/7.png", "https://cdn.example/7.png"},
        {"http://cdn.example/7.png", "http://cdn.example/7.png"},
        {"HTTP://cdn.example/7.png", "https://catalogue.exampleHTTP://cdn.example/7.png"},
        {"htt", "https://catalogue.examplehtt"},
    };
    for (const Row& row : rows) EXPECT_EQ(CIconCache::IconSourceUrl(row.icon), row.url) << row.icon;
    platform::Settings::Set(platform::Settings::Defaults());
}
