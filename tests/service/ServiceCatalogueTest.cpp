// The catalogue, file, page and game-path answers over real HTTPS.
#include <algorithm>
#include <set>

#include "platform/TextCodec.h"
#include "service/HttpsCall.h"
#include "service/ServiceTestEnvironment.h"
#include "service/demo/DemoCatalogue.h"

namespace servicetest {
namespace {

using CatalogueTest = SharedServiceTest;

// Ids of the demo tools that carry `tagId`, in catalogue order.
std::vector<int> ToolsWithTag(int tagId) {
    // Built from a newly made demo model, not from an answer, so the expected ids are independent
    // of the service under test.
    std::vector<int> ids;
    for (const auto& tool : service::MakeDemoModel().tools)
        if (std::count(tool.tagIds.begin(), tool.tagIds.end(), tagId)) ids.push_back(tool.toolInfoId);
    return ids;
}

TEST_F(CatalogueTest, GameListHoldsTheDnfGameWithItsIds) {
    HttpsResult result = Post(Url("/front/gameInfo/list"), "");
    ASSERT_EQ(result.rc, CURLE_OK);
    EXPECT_EQ(result.status, 200);
    JsonDoc doc(result.body);
    ASSERT_EQ(doc.Code(), 200);
    const cJSON* first = cJSON_GetArrayItem(doc["data"], 0);
    EXPECT_STREQ(cJSON_GetObjectItem(first, "gameAlias")->valuestring, "DNF_CN");
    EXPECT_EQ(cJSON_GetObjectItem(first, "gameId")->valueint, service::kDemoGameId);
    EXPECT_STREQ(cJSON_GetObjectItem(first, "pkgId")->valuestring, "11256");
}

TEST_F(CatalogueTest, TagListAnswersTheAskedTypeAndEveryTabCaptionHasAnAdmittedTag) {
    JsonDoc heroes(Post(Url("/front/tag/list"), "type=2").body);
    ASSERT_EQ(heroes.Code(), 200);
    std::set<std::string> names;
    const cJSON* tag = nullptr;
    cJSON_ArrayForEach(tag, heroes["data"]) {
        EXPECT_EQ(cJSON_GetObjectItem(tag, "tagType")->valueint, 2);
        const int id = cJSON_GetObjectItem(tag, "tagId")->valueint;
        // Only ids from 42 to 55 and from 71 to 73 count. A caption whose tag lies outside these
        // ranges is therefore missing from the set and fails below.
        if ((id >= 42 && id <= 55) || (id >= 71 && id <= 73)) names.insert(cJSON_GetObjectItem(tag, "tagName")->valuestring);
    }
    for (const char* caption : {"热门补丁", "绅士最爱", "搞笑补丁", "界面补丁", "鬼剑士", "神枪手", "格斗家", "魔法师",
                                "圣职者", "暗夜使者", "守护者", "魔枪士", "枪剑士", "黑暗武士", "缔造者"})
        EXPECT_TRUE(names.count(caption)) << caption;

    JsonDoc categories(Post(Url("/front/tag/list"), "type=1").body);
    // Expects exactly four tags, each of type 1; a missing type would show up as -1.
    EXPECT_EQ(categories.DataInts("tagType"), std::vector<int>(4, 1));
    JsonDoc all(Post(Url("/front/tag/list"), "").body);
    // Without a type, the list must be longer than the hero tags and the four categories together,
    // so it also holds tags of some further type.
    EXPECT_GT(all.DataInts("tagId").size(), heroes.DataInts("tagId").size() + 4);
}

TEST_F(CatalogueTest, WholeListHoldsEveryToolWithTheRecordFields) {
    JsonDoc doc(Post(Url("/front/toolInfo/list"), "gameId=1").body);
    ASSERT_EQ(doc.Code(), 200);
    EXPECT_GE(doc.DataInts("toolInfoId").size(), 60u);
    // Page information belongs to paged answers only; the whole list comes without it.
    EXPECT_EQ(doc["pageInfo"], nullptr);
    const cJSON* tool = cJSON_GetArrayItem(doc["data"], 0);
    for (const char* key : {"toolUrl", "toolName", "toolIconUrl", "picUrl", "toolTitle", "conflictToolInfoId"})
        EXPECT_TRUE(cJSON_IsString(cJSON_GetObjectItem(tool, key))) << key;
    for (const char* key : {"toolInfoId", "toolTagId", "score", "count", "size"})
        EXPECT_TRUE(cJSON_IsNumber(cJSON_GetObjectItem(tool, key))) << key;
    // Another game, or game id 0 before the game list was read, has no tools.
    EXPECT_TRUE(JsonDoc(Post(Url("/front/toolInfo/list"), "gameId=0").body).DataInts("toolInfoId").empty());
}

// Fetches every page in turn and compares the joined ids with the unpaged list. Equality proves
// that no tool is lost, repeated or moved at a page boundary.
TEST_F(CatalogueTest, PagedListCutsPagesAndCountsThem) {
    const std::vector<int> all = JsonDoc(Post(Url("/front/toolInfo/list"), "gameId=1").body).DataInts("toolInfoId");
    // Rounds up to whole pages of 8: 64 tools give 71 / 8 = 8 pages, while 65 give 72 / 8 = 9.
    const int pages = static_cast<int>((all.size() + 7) / 8);
    std::vector<int> joined;
    // Goes one page past the end, which must be answered with no tools but the same page count.
    for (int page = 1; page <= pages + 1; ++page) {
        JsonDoc doc(Post(Url("/front/toolInfo/list"),
                         "gameId=1&isPage=true&pageSize=8&page=" + std::to_string(page)).body);
        ASSERT_EQ(doc.Code(), 200);
        EXPECT_EQ(doc.Pages(), pages);
        std::vector<int> ids = doc.DataInts("toolInfoId");
        EXPECT_LE(ids.size(), 8u);
        if (page > pages) {
            EXPECT_TRUE(ids.empty());
        }
        joined.insert(joined.end(), ids.begin(), ids.end());
    }
    EXPECT_EQ(joined, all);
    // Page 0 (a page button whose caption is not a number) is answered, empty.
    JsonDoc zero(Post(Url("/front/toolInfo/list"), "gameId=1&isPage=true&pageSize=8&page=0").body);
    EXPECT_EQ(zero.Code(), 200);
    EXPECT_TRUE(zero.DataInts("toolInfoId").empty());
}

// One paged query. The expected ids are those of the requested page alone, while pages counts all
// matches.
struct FilterCase {
    const char* name;
    std::string body;
    std::vector<int> expected;
    int pages;
};

TEST_F(CatalogueTest, PagedListFiltersByTagAndName) {
    const std::vector<int> popular = ToolsWithTag(42);
    // The first page holds at most 8 ids; the minimum keeps the range valid if fewer tools carry
    // the tag.
    const std::vector<int> firstPopular(popular.begin(), popular.begin() + std::min<size_t>(8, popular.size()));
    // The same name in code page 936, since the service has to find it in either encoding. An
    // empty conversion would turn the case into an unfiltered query, so the test stops there.
    const std::string gbk = platform::EncodeText(platform::Utf8ToWide("鬼剑士"), "CP936");
    ASSERT_FALSE(gbk.empty());
    // A tag and a name must both match, an empty filter counts as no filter, and a query without
    // matches has 0 pages, not 1. The bodies go out unescaped, so raw Chinese text, blanks and
    // brackets must reach the filter intact.
    const FilterCase cases[] = {
        {"tag", "gameId=1&isPage=true&pageSize=8&page=1&tagId=42", firstPopular,
         static_cast<int>((popular.size() + 7) / 8)},
        {"utf8 name", "gameId=1&isPage=true&pageSize=8&page=1&toolName=鬼剑士", {1017, 1018, 1019, 1020}, 1},
        {"cp936 name", "gameId=1&isPage=true&pageSize=8&page=1&toolName=" + gbk, {1017, 1018, 1019, 1020}, 1},
        {"tag and name", "gameId=1&isPage=true&pageSize=8&page=1&tagId=46&toolName=武器", {1019}, 1},
        {"empty filters", "gameId=1&isPage=true&pageSize=8&page=1&tagId=&toolName=",
         {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008}, 9},
        {"no match", "gameId=1&isPage=true&pageSize=8&page=1&toolName=不存在的补丁", {}, 0},
        {"name with blanks and brackets", "gameId=1&isPage=true&pageSize=8&page=1&toolName=光效 (合集)", {1062}, 1},
    };
    for (const auto& row : cases) {
        JsonDoc doc(Post(Url("/front/toolInfo/list"), row.body).body);
        ASSERT_EQ(doc.Code(), 200) << row.name;
        EXPECT_EQ(doc.DataInts("toolInfoId"), row.expected) << row.name;
        EXPECT_EQ(doc.Pages(), row.pages) << row.name;
    }
}

TEST_F(CatalogueTest, ListAllFiltersByOneOrTwoTags) {
    // Returns the ids in the order of the answer, so the comparisons below check the order as well
    // as the membership.
    auto ids = [&](const std::string& body) {
        return JsonDoc(Post(Url("/front/toolInfo/listAll"), body).body).DataInts("toolInfoId");
    };
    EXPECT_EQ(ids("gameId=1").size(), service::MakeDemoModel().tools.size());
    EXPECT_EQ(ids("gameId=1&tagId1=46"), ToolsWithTag(46));
    const std::vector<int> category = ToolsWithTag(1);
    std::vector<int> both;
    // Builds the intersection in catalogue order, the order expected of the service. It must not
    // be empty, or two empty lists would pass as a match.
    for (int id : ToolsWithTag(46))
        if (std::count(category.begin(), category.end(), id)) both.push_back(id);
    ASSERT_FALSE(both.empty());
    EXPECT_EQ(ids("gameId=1&tagId1=46&tagId2=1"), both);
    // The second tag has to work alone too, without tagId1.
    EXPECT_EQ(ids("gameId=1&tagId2=1"), ToolsWithTag(1));
}

TEST_F(CatalogueTest, StartGameDataListsThePackagesInRequestOrderWithAbsoluteAddresses) {
    // Asking for 1017 before 1005 shows that the request order is kept, not the catalogue order.
    // The empty item and the unknown id 4242 are skipped without an error, which leaves two
    // packages.
    JsonDoc doc(Post(Url("/front/userTool/startGameData"), "gameId=1&toolInfoIds=1017,1005,,4242").body);
    ASSERT_EQ(doc.Code(), 200);
    const cJSON* plugins = cJSON_GetObjectItem(doc["data"], "pluginInfos");
    ASSERT_EQ(cJSON_GetArraySize(plugins), 2);
    const cJSON* first = cJSON_GetArrayItem(plugins, 0);
    EXPECT_EQ(cJSON_GetObjectItem(first, "toolInfoId")->valueint, 1017);
    EXPECT_STREQ(cJSON_GetObjectItem(first, "name")->valuestring, "补丁包_1017");
    for (const char* key : {"version", "forceUpdate", "toolType", "gameVersion"})
        EXPECT_TRUE(cJSON_IsString(cJSON_GetObjectItem(first, key))) << key;
    const std::string url = cJSON_GetObjectItem(first, "downloadUrl")->valuestring;
    EXPECT_EQ(url, svc().catalogueUrl() + "/files/packages/kz_1017.zip");

    HttpsResult zip = Get(url);
    ASSERT_EQ(zip.rc, CURLE_OK);
    EXPECT_EQ(zip.status, 200);
    // A ZIP archive with entries begins with this 4-byte local header signature, so the address
    // really leads to an archive and not to an error page.
    EXPECT_EQ(zip.body.substr(0, 4), std::string("PK\x03\x04", 4));
}

TEST_F(CatalogueTest, IconAddressesAreRelativeAndServePngPictures) {
    JsonDoc doc(Post(Url("/front/toolInfo/list"), "gameId=1").body);
    const cJSON* tool = cJSON_GetArrayItem(doc["data"], 3);
    const std::string icon = cJSON_GetObjectItem(tool, "toolIconUrl")->valuestring;
    ASSERT_EQ(icon.substr(0, 1), "/");
    // The record holds only a path, so the service address has to be put in front before fetching.
    HttpsResult png = Get(Url(icon));
    ASSERT_EQ(png.rc, CURLE_OK);
    EXPECT_EQ(png.status, 200);
    EXPECT_EQ(png.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(CatalogueTest, GamePathQueryAnswersJsonpOnItsOwnPort) {
    HttpsResult known = Get(svc().gamePathUrl() + "/queryGamePath.htm?callback=JsonpCallBack&GameId=11256");
    ASSERT_EQ(known.rc, CURLE_OK);
    EXPECT_EQ(known.body.rfind("JsonpCallBack({", 0), 0u) << known.body;
    EXPECT_EQ(known.body.back(), ')');
    // Takes the JSON between the brackets of the call, from the first brace up to the final
    // bracket. For "cb({})" the brace is at 3 and the size is 6, so 6 - 3 - 1 = 2 characters
    // remain: "{}".
    JsonDoc inner(known.body.substr(known.body.find('{'), known.body.size() - known.body.find('{') - 1));
    ASSERT_TRUE(inner);
    EXPECT_STREQ(cJSON_GetObjectItem(inner.root.get(), "GamePath")->valuestring,
                 "C:\\Program Files (x86)\\地下城与勇士\\DNF.exe");

    // An unknown game is no error: the answer has the usual shape with an empty path.
    HttpsResult unknown = Get(svc().gamePathUrl() + "/queryGamePath.htm?callback=cb&GameId=1");
    EXPECT_NE(unknown.body.find("\"GamePath\":\"\""), std::string::npos) << unknown.body;
    // The callback name is repeated in the answer as script, so one that contains brackets must be
    // refused.
    HttpsResult hostile = Get(svc().gamePathUrl() + "/queryGamePath.htm?callback=alert(1)&GameId=11256");
    EXPECT_EQ(hostile.status, 400);
    // The catalogue port does not answer the game-path query, and the other way round.
    EXPECT_EQ(Get(Url("/queryGamePath.htm?callback=cb&GameId=11256")).status, 404);
}

TEST_F(CatalogueTest, PlaceholderPagesAreServed) {
    for (const char* page : {"/pages/group.html", "/pages/tutorial.html", "/pages/product.html"}) {
        HttpsResult result = Get(Url(page));
        EXPECT_EQ(result.status, 200) << page;
        EXPECT_NE(result.body.find("<html>"), std::string::npos) << page;
    }
}

// Sends malformed requests one after another to the same running service, so each case also shows
// that the ones before it did no lasting harm.
TEST_F(CatalogueTest, BadRequestsGetCleanErrorsAndTheServiceGoesOn) {
    // The binary body is given its length of 9, five characters and four raw bytes, because a
    // plain literal would end at the zero byte. The long name has 1100000 characters, more than
    // the 1048576 bytes of 1 MiB. The encoded slash keeps the dots inside one path segment, so the
    // client sends them unchanged.
    const struct {
        const char* name;
        bool post;
        std::string path;
        std::string body;
        long status;
    } cases[] = {
        {"unknown path", true, "/front/nothing", "", 404},
        {"GET on a POST path", false, "/front/tag/list", "", 404},
        {"game id not a number", true, "/front/toolInfo/list", "gameId=abc", 400},
        {"game id missing", true, "/front/toolInfo/list", "isPage=true", 400},
        {"page size zero", true, "/front/toolInfo/list", "gameId=1&isPage=true&pageSize=0&page=1", 400},
        {"page size huge", true, "/front/toolInfo/list", "gameId=1&isPage=true&pageSize=99999999999&page=1", 400},
        {"negative page", true, "/front/toolInfo/list", "gameId=1&isPage=true&pageSize=8&page=-2", 400},
        {"tag id with junk", true, "/front/toolInfo/listAll", "gameId=1&tagId1=4x", 400},
        {"ids with junk", true, "/front/userTool/startGameData", "gameId=1&toolInfoIds=1001,x", 400},
        {"ids missing", true, "/front/userTool/startGameData", "gameId=1", 400},
        {"binary body", true, "/front/tag/list", std::string("type=\xff\xfe\x00\x01", 9), 400},
        {"body over 1 MiB", true, "/front/toolInfo/list", "gameId=1&toolName=" + std::string(1100000, 'a'), 413},
        {"file name with dots", false, "/files/packages/..%2Fcatalogue.json", "", 404},
        {"missing file", false, "/files/icons/none.png", "", 404},
    };
    for (const auto& row : cases) {
        HttpsRequest request;
        request.url = Url(row.path);
        request.post = row.post;
        request.body = row.body;
        HttpsResult result = Fetch(request);
        // An error status must arrive as a complete HTTP answer; a dropped connection would fail
        // here.
        EXPECT_EQ(result.rc, CURLE_OK) << row.name;
        EXPECT_EQ(result.status, row.status) << row.name;
        // The other errors repeat their status as the code in a JSON body. For an oversized body
        // only the status is checked.
        if (row.status != 413) {
            EXPECT_EQ(JsonDoc(result.body).Code(), row.status) << row.name << ": " << result.body;
        }
    }
    // An ordinary request must still succeed after all the bad ones.
    EXPECT_EQ(JsonDoc(Post(Url("/front/gameInfo/list"), "").body).Code(), 200);
}

}  // namespace
}  // namespace servicetest
