// The six catalogue requests against a loopback server that records each form
// body and answers with what the test gives.
#include <curl/curl.h>

#include <functional>
#include <map>
#include <mutex>

#include "state/CAppData.h"
#include "catalogue/HttpsFixture.h"
#include "download/CDownloadModule.h"
#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"

namespace {

// Points the download module at a local HTTPS server whose routes give back the text a test has
// set for their path and note what was sent. A test calls Answer, runs one of the engine's
// requests, then looks at its result, at LastRequest and at the store. The store, the settings and
// the code page are shared by the whole process, so SetUp and TearDown bring the store and the
// code page back between tests.
class CatalogueRequests : public HttpsFixture {
protected:
    void SetUp() override {
        // The base class comes first, as the routes are added to its `server`. They are all in
        // place before Start, and the settings take the server's origin only after it.
        HttpsFixture::SetUp();
        CAppData::GetInstance().Reset();
        CAppData::GetInstance().InitHeroTagIds();
        for (const char* path : {"/front/gameInfo/list", "/front/tag/list", "/front/toolInfo/list",
                                 "/front/toolInfo/listAll", "/front/userTool/startGameData"}) {
            // `path` is captured by value: it is the loop's variable and gone when the handler
            // runs, while the literal it points to stays valid.
            server->server().Post(path, [this, path](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard<std::mutex> guard(lock);
                // The request is noted before the answer goes out, so LastRequest is up to date as
                // soon as the engine's call returns.
                requests.emplace_back(path, req.body);
                res.status = status;
                // A path with no answer set gets an empty body, which the engine cannot use; the
                // test of the form bodies runs on that.
                res.set_content(answers[path], "application/json");
            });
        }
        // This one is a GET, so its two query parameters are joined with a bar to fit the same
        // record: "JsonpCallBack|777". The `status` member does not apply to it.
        server->server().Get("/queryGamePath.htm", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> guard(lock);
            requests.emplace_back("/queryGamePath.htm", req.get_param_value("callback") + "|" + req.get_param_value("GameId"));
            res.set_content(answers["/queryGamePath.htm"], "text/javascript");
        });
        ASSERT_TRUE(server->Start());
        PointAt(server->origin());
    }
    void TearDown() override {
        CAppData::GetInstance().Reset();
        // Some tests switch to CP936, and the code page would otherwise stay in force for the next
        // one.
        platform::SetAnsiCodePage("");
        HttpsFixture::TearDown();
    }
    // Starts from a copy of the current settings, so that only the two addresses change. It also
    // works on an engine that already exists: tests move it to a dead port between two requests.
    void PointAt(const std::string& origin) {
        platform::Settings settings = platform::Settings::Get();
        settings.catalogue_url = origin;
        settings.gamepath_url = origin;
        platform::Settings::Set(settings);
    }
    // The text stays in force for its path until it is replaced, so repeated requests get the same
    // answer.
    void Answer(const std::string& path, const std::string& json) {
        std::lock_guard<std::mutex> guard(lock);
        answers[path] = json;
    }
    std::pair<std::string, std::string> LastRequest() {
        std::lock_guard<std::mutex> guard(lock);
        // Before the first request this is a pair of empty strings, so a comparison fails cleanly
        // where back() on an empty vector would be undefined.
        return requests.empty() ? std::pair<std::string, std::string>() : requests.back();
    }
    // Keeps order and repeats, which the tests rely on to tell the returned list from the maps
    // that hold each id once.
    static std::vector<int32_t> Ids(const std::vector<ToolInfo>& tools) {
        std::vector<int32_t> ids;
        for (const ToolInfo& tool : tools) ids.push_back(tool.toolInfoId);
        return ids;
    }

    CDownloadModule engine;  // never started: requests do not touch the queue
    // Guards `answers` and `requests`, which the server's handlers use on its threads while the
    // test runs on its own.
    std::mutex lock;
    std::map<std::string, std::string> answers;
    std::vector<std::pair<std::string, std::string>> requests;
    // Sent with each POST answer, whatever its body says, so that a test can let the two disagree.
    int status = 200;
};

TEST_F(CatalogueRequests, FormBodiesCarryTheFieldsInOrder) {
    // Set by hand, and it lasts through all rows: the game list request in the first row gets an
    // empty answer, which leaves the id as it was.
    CAppData::GetInstance().m_nGameId = 7;
    // The bodies show three rules. Fields keep a fixed order, and an empty tag or name leaves its
    // field out altogether. In a name only the characters that would upset the form are escaped:
    // "a&b=c+d%" becomes "a%26b%3Dc%2Bd%25", while a blank and Chinese text go as they are. The
    // commas in toolInfoIds are not escaped either.
    struct Row {
        std::function<void()> call;
        const char* path;
        std::string body;
    } rows[] = {
        {[&] { engine.LoadGameInfo(); }, "/front/gameInfo/list", ""},
        {[&] { engine.LoadTags("1"); }, "/front/tag/list", "type=1"},
        {[&] { engine.LoadTags("2"); }, "/front/tag/list", "type=2"},
        {[&] { engine.LoadAllTools(); }, "/front/toolInfo/list", "gameId=7"},
        {[&] { engine.QueryToolPage(2, "", ""); }, "/front/toolInfo/list", "gameId=7&isPage=true&pageSize=8&page=2"},
        {[&] { engine.QueryToolPage(1, "45", "x y&z"); }, "/front/toolInfo/list",
         "gameId=7&isPage=true&pageSize=8&page=1&tagId=45&toolName=x y%26z"},
        {[&] { engine.QueryToolPage(1, "", "a&b=c+d%"); }, "/front/toolInfo/list",
         "gameId=7&isPage=true&pageSize=8&page=1&toolName=a%26b%3Dc%2Bd%25"},
        {[&] { engine.QueryToolPage(3, "", "剑"); }, "/front/toolInfo/list",
         "gameId=7&isPage=true&pageSize=8&page=3&toolName=剑"},
        {[&] { engine.QueryToolsByTags("", ""); }, "/front/toolInfo/listAll", "gameId=7"},
        {[&] { engine.QueryToolsByTags("3", ""); }, "/front/toolInfo/listAll", "gameId=7&tagId1=3"},
        {[&] { engine.QueryToolsByTags("", "44"); }, "/front/toolInfo/listAll", "gameId=7&tagId2=44"},
        {[&] { engine.QueryToolsByTags("3", "44"); }, "/front/toolInfo/listAll", "gameId=7&tagId1=3&tagId2=44"},
        {[&] { engine.QueryStartGameData("3,1,2"); }, "/front/userTool/startGameData", "gameId=7&toolInfoIds=3,1,2"},
    };
    for (const Row& row : rows) {
        row.call();
        EXPECT_EQ(LastRequest(), std::make_pair(std::string(row.path), row.body)) << row.body;
    }
    // Each call sends exactly one request; a retry or an extra query would raise the count above
    // the 13 rows.
    EXPECT_EQ(requests.size(), std::size(rows));
}

TEST_F(CatalogueRequests, PageCountComesFromPageInfoOfAGoodAnswerOnly) {
    CAppData& app = CAppData::GetInstance();
    // The rows share one page count and depend on their order: the first sets 3, the second cuts
    // 9.8 to 9, and the 9 must then survive the six rows after it. The last sets 1 and shows how
    // lenient the reader is: blanks before the JSON, text after it, keys in another case and a
    // code of 200.9 are all accepted.
    struct Row {
        std::string answer;
        std::vector<int32_t> ids;
        int32_t pageCount;
    } rows[] = {
        {R"({"code":200,"data":[],"pageInfo":{"pages":3}})", {}, 3},
        {R"({"code":200,"data":[{"toolInfoId":5},{"toolInfoId":2}],"pageInfo":{"pages":9.8}})", {5, 2}, 9},
        {R"({"code":200,"data":[{"toolInfoId":1}]})", {1}, 9},                 // no pageInfo: kept
        {R"({"code":200,"data":[],"pageInfo":{"pages":"4"}})", {}, 9},          // not a number: kept
        {R"({"code":"200","data":[{"toolInfoId":1}],"pageInfo":{"pages":2}})", {}, 9},  // code as text fails
        {R"({"code":500,"data":[],"pageInfo":{"pages":2}})", {}, 9},
        {R"({"code":200,"pageInfo":{"pages":2}})", {}, 9},                      // no data: fails
        {"not json", {}, 9},
        {R"(  {"CODE":200.9,"Data":[{"toolInfoId":6}],"PageInfo":{"Pages":1}} trailing)", {6}, 1},
    };
    for (const Row& row : rows) {
        Answer("/front/toolInfo/list", row.answer);
        // The ids and the page count are checked apart because they can part ways: an answer
        // without pageInfo still delivers its tools and leaves the count alone.
        EXPECT_EQ(Ids(engine.QueryToolPage(1, "", "")), row.ids) << row.answer;
        EXPECT_EQ(app.m_nPageCount, row.pageCount) << row.answer;
    }
}

TEST_F(CatalogueRequests, StatusIsLoggedButNeverTested) {
    status = 500;
    // The HTTP status says 500 and the body says 200; the body decides. The repeated id shows that
    // the returned list is not made unique.
    Answer("/front/toolInfo/listAll", R"({"code":200,"data":[{"toolInfoId":4},{"toolInfoId":4}]})");
    platform::DebugOutputCapture capture;
    EXPECT_EQ(Ids(engine.QueryToolsByTags("", "")), (std::vector<int32_t>{4, 4}));
    // The line holds two numbers: the transfer result, 0 for success, and the HTTP status.
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"GetModsInfoByTap返回值:0 状态码 = 500"});
}

TEST_F(CatalogueRequests, TransportFailureLeavesEverythingAndLogsTheCode) {
    CAppData& app = CAppData::GetInstance();
    // Values the requests could overwrite are set first, so that leaving them alone can be told
    // from resetting them.
    app.m_nPageCount = 5;
    app.m_nGameId = 3;
    // Nothing is expected to listen on port 1 of the loopback address, so the connection is
    // refused before any HTTP status exists, hence the 0 in the expected line.
    PointAt("https://127.0.0.1:1");
    platform::DebugOutputCapture capture;
    EXPECT_TRUE(engine.QueryToolPage(1, "", "").empty());
    EXPECT_TRUE(engine.LoadAllTools().empty());
    engine.LoadGameInfo();
    EXPECT_EQ(app.m_nPageCount, 5);
    EXPECT_EQ(app.m_nGameId, 3);
    EXPECT_TRUE(app.m_mapTileTools.empty());
    std::string expected = "GetAllTap返回值:" + std::to_string(CURLE_COULDNT_CONNECT) + " 状态码 = 0";
    // Three requests but two lines: the page query and the whole catalogue write the same one, and
    // the game list writes none.
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{expected, expected}));
}

TEST_F(CatalogueRequests, GameInfoTakesTheFirstExactAlias) {
    CAppData& app = CAppData::GetInstance();
    // Only the third entry counts: the first differs in case, the second is another game, and the
    // fourth has the right alias but comes later. Its id 17.6 is cut to 17, not rounded.
    Answer("/front/gameInfo/list", R"({"code":200,"data":[
        {"gameAlias":"dnf_cn","gameId":1,"pkgId":"lower"},
        {"gameAlias":"LOL","gameId":2,"pkgId":"other"},
        {"gameAlias":"DNF_CN","gameId":17.6,"pkgId":"11256"},
        {"gameAlias":"DNF_CN","gameId":18,"pkgId":"second"}]})");
    platform::DebugOutputCapture capture;
    engine.LoadGameInfo();
    EXPECT_EQ(app.m_nGameId, 17);
    EXPECT_EQ(app.m_strPkgId, "11256");
    EXPECT_TRUE(capture.Lines().empty()) << "this request writes no line";

    app.m_nGameId = 0;
    app.m_strPkgId = "kept";
    // The alias matches but both values have the wrong type, the id as text and the package id as
    // a number. Neither is converted, and the fields keep what they held.
    Answer("/front/gameInfo/list", R"({"code":200,"data":[{"gameAlias":"DNF_CN","gameId":"9","pkgId":5}]})");
    engine.LoadGameInfo();
    EXPECT_EQ(app.m_nGameId, 0);
    EXPECT_EQ(app.m_strPkgId, "kept");
}

TEST_F(CatalogueRequests, TagsGoWhereTheirOwnTypeSays) {
    CAppData& app = CAppData::GetInstance();
    // The list mixes types on purpose. Type 1 goes to the category tags, where the second tag with
    // id 3 is dropped. Type 2 goes to the hero tags, but only for admitted ids, so 44 and 71 get
    // in and 60 does not. Type 3 and a missing type go nowhere.
    std::string answer = R"({"code":200,"data":[
        {"tagId":3,"tagName":"时装","tagType":1},
        {"tagId":3,"tagName":"duplicate","tagType":1},
        {"tagId":44,"tagName":"鬼剑士","tagType":2},
        {"tagId":60,"tagName":"not admitted","tagType":2},
        {"tagId":71,"tagName":"守护者","tagType":2},
        {"tagId":8,"tagName":"other type","tagType":3},
        {"tagId":9,"tagName":"no type"}]})";
    Answer("/front/tag/list", answer);
    platform::DebugOutputCapture capture;
    // Asks for type 2 and still fills the category tags, since the argument shapes only the
    // request and each tag is sorted by its own tagType.
    engine.LoadTags("2");
    ASSERT_EQ(app.m_setCategoryTags.size(), 1u);
    EXPECT_EQ(app.m_setCategoryTags.begin()->tagName, u"时装");
    std::vector<int32_t> heroIds;
    for (const TagInfo& tag : app.m_setHeroTags) heroIds.push_back(tag.tagId);
    EXPECT_EQ(heroIds, (std::vector<int32_t>{44, 71}));
    // Unlike the tool requests, which log a result and a status, this one logs the body itself.
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{answer}) << "the answer is logged as received";
}

TEST_F(CatalogueRequests, AllToolsFillBothMapsAndKeepTheFirstOfAnId) {
    CAppData& app = CAppData::GetInstance();
    Answer("/front/toolInfo/list", R"({"code":200,"data":[
        {"toolInfoId":2,"toolName":"first"},{"toolInfoId":1,"toolName":"one"},{"toolInfoId":2,"toolName":"again"}]})");
    platform::DebugOutputCapture capture;
    // The returned list has all three entries in the order of the answer; only the maps drop the
    // repeated id.
    EXPECT_EQ(Ids(engine.LoadAllTools()), (std::vector<int32_t>{2, 1, 2}));
    // The sizes are settled before the lookups below, because operator[] would add an empty tool
    // for an id that is missing.
    ASSERT_EQ(app.m_mapTileTools.size(), 2u);
    EXPECT_EQ(app.m_mapTileTools[2].toolName, "first");
    EXPECT_EQ(app.m_mapListTools[2].toolName, "first");
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"GetAllTap返回值:0 状态码 = 200"});
}

// The window reads the whole catalogue in two steps: parsed off the UI thread,
// then stored; the maps and the debugger line end as the whole operation leaves them.
TEST_F(CatalogueRequests, AllToolsParsedThenStoredKeepTheFirstOfAnIdAndWhatWasStored) {
    CAppData& app = CAppData::GetInstance();
    platform::SetAnsiCodePage("CP936");
    Answer("/front/toolInfo/list", R"({"code":200,"data":[
        {"toolInfoId":2,"toolName":"first"},{"toolInfoId":1,"toolName":"one"},
        {"toolInfoId":2,"toolName":"again"},{"toolInfoId":3,"toolName":"鬼剑士"}]})");
    // First step: the static functions send and parse with nothing but the client and the reply,
    // and the result is held in a local map until it is stored.
    const CatalogueReply reply = CDownloadModule::PostCatalogue(engine.m_client, CDownloadModule::AllToolsRequest());
    std::map<int32_t, ToolInfo> parsed = CDownloadModule::ParseAllTools(reply);
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[2].toolName, "first");
    // Three characters at two bytes each in GBK; as UTF-8 they would take nine bytes.
    EXPECT_EQ(parsed[3].toolName, "\xB9\xED\xBD\xA3\xCA\xBF") << "texts in the ANSI code page";

    // Puts id 1 into the tile map ahead of the answer, to see whether storing overwrites it.
    app.m_mapTileTools[1].toolName = "stored before";
    platform::DebugOutputCapture capture;
    // Second step: fills both maps and writes the line that LoadAllTools writes. The capture
    // starts only after the parsing, so the line is known to come from here.
    engine.StoreAllTools(reply, parsed);
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"GetAllTap返回值:0 状态码 = 200"});
    // Id 1 was there already and keeps its text; ids 2 and 3 are added, which makes three.
    ASSERT_EQ(app.m_mapTileTools.size(), 3u);
    EXPECT_EQ(app.m_mapTileTools[1].toolName, "stored before");
    EXPECT_EQ(app.m_mapTileTools[2].toolName, "first");
    // Read with at(), which throws for a missing id; operator[] would create two empty tools that
    // compare equal.
    EXPECT_EQ(app.m_mapListTools.at(3).toolName, app.m_mapTileTools.at(3).toolName);

    // A broken answer parses to nothing and leaves the maps as they were.
    Answer("/front/toolInfo/list", R"({"code":200,"data":[{"toolInfoId":9},)");
    const CatalogueReply broken = CDownloadModule::PostCatalogue(engine.m_client, CDownloadModule::AllToolsRequest());
    std::map<int32_t, ToolInfo> none = CDownloadModule::ParseAllTools(broken);
    EXPECT_TRUE(none.empty());
    // Storing still takes the reply of a failed parse; with an empty map it adds nothing and
    // removes nothing.
    engine.StoreAllTools(broken, none);
    EXPECT_EQ(app.m_mapTileTools.size(), 3u);
    EXPECT_EQ(app.m_mapTileTools.count(9), 0u);
}

TEST_F(CatalogueRequests, StartGameDataReplacesThePackageMapAndEmptiesItOnFailure) {
    CAppData& app = CAppData::GetInstance();
    // Three packages for two ids: the second entry with id 9 must not replace the first, so the
    // map ends up with two.
    std::string good = R"({"code":200,"data":{"pluginInfos":[
        {"toolInfoId":9,"name":"pkg9","downloadUrl":"https://h/p/pkg9.zip"},
        {"toolInfoId":4,"name":"pkg4"},{"toolInfoId":9,"name":"dup"}]}})";
    Answer("/front/userTool/startGameData", good);
    platform::DebugOutputCapture capture;
    engine.QueryStartGameData("9,4");
    ASSERT_EQ(app.m_mapPluginInfo.size(), 2u);
    EXPECT_EQ(app.m_mapPluginInfo[9].name, "pkg9");
    EXPECT_EQ(app.m_mapPluginInfo[9].downloadUrl, "https://h/p/pkg9.zip");
    EXPECT_EQ(app.m_mapPluginInfo[4].name, "pkg4");
    // The whole answer is logged as received, as for the tags.
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{good});

    // Three ways to fail: a code other than 200, data without pluginInfos, and text that is not
    // JSON. The first carries a readable package, which must not be taken over.
    for (const char* failing : {R"({"code":201,"data":{"pluginInfos":[{"toolInfoId":1,"name":"x"}]}})",
                                R"({"code":200,"data":{}})", "{broken"}) {
        Answer("/front/userTool/startGameData", good);
        engine.QueryStartGameData("9,4");
        ASSERT_EQ(app.m_mapPluginInfo.size(), 2u) << "refilled, so that the failure has something to empty";
        Answer("/front/userTool/startGameData", failing);
        engine.QueryStartGameData("9,4");
        EXPECT_TRUE(app.m_mapPluginInfo.empty()) << failing;
    }
    Answer("/front/userTool/startGameData", good);
    engine.QueryStartGameData("9,4");
    // An answer that never arrives empties the map too. The tool maps and the page count behave
    // differently and keep their contents on a failed transfer.
    PointAt("https://127.0.0.1:1");
    engine.QueryStartGameData("9,4");
    EXPECT_TRUE(app.m_mapPluginInfo.empty()) << "transport failure";
}

TEST_F(CatalogueRequests, AnswersAreHeldInTheAnsiCodePage) {
    platform::SetAnsiCodePage("CP936");
    Answer("/front/toolInfo/listAll", R"({"code":200,"data":[{"toolInfoId":1,"toolName":"剑魂"}]})");
    std::vector<ToolInfo> tools = engine.QueryToolsByTags("", "");
    ASSERT_EQ(tools.size(), 1u);
    // The answer arrives as UTF-8, so six bytes for the two characters have become four.
    EXPECT_EQ(tools[0].toolName, "\xBD\xA3\xBB\xEA");  // GBK bytes of the name
}

// The log shows the answers as the window does, also under CP936.
TEST_F(CatalogueRequests, AnswersAreLoggedInUtf8UnderAnyCodePage) {
    platform::SetAnsiCodePage("CP936");
    const std::string tags = R"({"code":200,"data":[{"tagId":46,"tagName":"鬼剑士","tagType":2}]})";
    const std::string packages = R"({"code":200,"data":{"pluginInfos":[{"toolInfoId":1,"name":"补丁包_1"}]}})";
    Answer("/front/tag/list", tags);
    Answer("/front/userTool/startGameData", packages);
    platform::DebugOutputCapture capture;
    engine.LoadTags("2");
    engine.QueryStartGameData("1");
    EXPECT_TRUE(capture.Contains(tags)) << "the tags answer, readable";
    EXPECT_TRUE(capture.Contains(packages)) << "the package answer, readable";
}

TEST_F(CatalogueRequests, NamesWhoseGbkBytesEndInABackslashSurviveTheCodePage) {
    // 誠, 謀 and 淺 have the GBK trail byte 0x5C ("\\"): converted before
    // parsing, they would escape the closing quote and break the answer.
    platform::SetAnsiCodePage("CP936");
    // The first name ends in such a character right before its closing quote, and the second is
    // followed by another field, so a swallowed quote would cost a tool or a title.
    Answer("/front/toolInfo/listAll",
           R"({"code":200,"data":[{"toolInfoId":1,"toolName":"誠"},{"toolInfoId":2,"toolName":"謀淺","toolTitle":"t"}]})");
    std::vector<ToolInfo> tools = engine.QueryToolsByTags("", "");
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0].toolName, platform::EncodeText(u"誠", "CP936"));
    // Confirms the premise: if the stored name did not end in a backslash, the test would no
    // longer cover the case it is meant for.
    EXPECT_EQ(tools[0].toolName.back(), '\\');
    EXPECT_EQ(tools[1].toolName, platform::EncodeText(u"謀淺", "CP936"));
    // The field after the second name is read as well, so parsing went on correctly past its
    // closing quote.
    EXPECT_EQ(tools[1].toolTitle, "t");
}

TEST_F(CatalogueRequests, OnlyHttpsAddressesAreAsked) {
    platform::DebugOutputCapture capture;
    for (const char* origin : {"http://127.0.0.1:1", "file:///tmp", "ftp://127.0.0.1"}) {
        PointAt(origin);
        EXPECT_TRUE(engine.QueryToolsByTags("", "").empty());
        // The code stays 0 because no HTTP response was received.
        EXPECT_EQ(engine.m_client.responseCode, 0);
        bool named = false;
        // One capture collects the lines of all three rounds, so the search includes the origin; a
        // line about an earlier address cannot satisfy a later one.
        for (const std::string& line : capture.Lines()) named = named || line.find(std::string(origin) + "/front/") != std::string::npos;
        EXPECT_TRUE(named) << "the refused address is named: " << origin;
    }
}

TEST_F(CatalogueRequests, GamePathQueryGoesThroughTheSameClient) {
    // Inside the raw string the double backslashes are JSON escapes, so the path has single ones.
    // The wrapper call is stripped and the program's name cut off, which leaves the folder
    // D:\Games\DNF.
    Answer("/queryGamePath.htm", R"(JsonpCallBack({"GamePath":"D:\\Games\\DNF\\DNF.exe"}))");
    EXPECT_EQ(engine.QueryGamePath(""), u"D:\\Games\\DNF");
    // The first call sends 11256 as the game id, the second the id it is given; the callback name
    // is the same in both.
    EXPECT_EQ(LastRequest().second, "JsonpCallBack|11256");
    // Read from the engine's own client, which shows that this query went through it like the
    // catalogue requests.
    EXPECT_EQ(engine.m_client.responseCode, 200);
    engine.QueryGamePath("777");
    EXPECT_EQ(LastRequest().second, "JsonpCallBack|777");
}

}  // namespace
