// The catalogue requests of CDownloadModule, each in three steps: build the
// request (UI thread), post it (any thread, with a client of its own), read the
// reply: write the operation's debugger line and, when the answer passes the
// checks of CatalogueAnswer, read it into CAppData or the returned list. A
// failed request leaves the store unchanged (the package map is emptied when
// its request is built). The whole operations chain the three on m_client.
// A reader that finds an answer usable keeps it in the answer cache, if the
// engine has one, on the thread that reads it; the debugger lines, requests and
// their order are the same with a cache and without.
#include <cjson/cJSON.h>
#include <curl/curl.h>

#include <optional>
#include <string>
#include <thread>

#include "state/CAppData.h"
#include "cache/AnswerFallBack.h"
#include "cache/CAnswerCache.h"
#include "catalogue/CHttpParamMaker.h"
#include "catalogue/JsonFields.h"
#include "catalogue/PluginInfo.h"
#include "catalogue/StreamedAnswer.h"
#include "catalogue/TagInfo.h"
#include "download/CDownloadModule.h"
#include "download/CatalogueAnswer.h"
#include "catalogue/GamePathQuery.h"
#include "outcome/OutcomeWords.h"
#include "platform/DebugOutput.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"

namespace {

constexpr char kPathGameInfo[] = "/front/gameInfo/list";
constexpr char kPathTags[] = "/front/tag/list";
constexpr char kPathTools[] = "/front/toolInfo/list";
constexpr char kPathToolsByTags[] = "/front/toolInfo/listAll";
constexpr char kPathStartGameData[] = "/front/userTool/startGameData";

constexpr char kLabelAllTap[] = "GetAllTap返回值:";
constexpr char kLabelModsInfoByTap[] = "GetModsInfoByTap返回值:";

constexpr int32_t kPageSize = 8;
constexpr int32_t kTagTypeCategory = 1;
constexpr int32_t kTagTypeHero = 2;

void AddIfNotEmpty(CHttpParamMaker& params, const char* name, const std::string& value) {
    if (!value.empty()) params.AddParam(name, value);
}

// Tool answers are parsed as sent; only the fields a record keeps are converted.
constexpr CatalogueAnswer::Strings kToolStrings = CatalogueAnswer::Strings::kAsSent;

std::vector<ToolInfo> ReadTools(const cJSON* data) {
    platform::Utf8ToAnsiConverter converter;
    std::vector<ToolInfo> tools;
    CatalogueAnswer::ForEach(data, [&](const cJSON* item) { tools.push_back(ToolInfo::FromJson(item, &converter)); });
    return tools;
}

}  // namespace

CatalogueReply CDownloadModule::PostCatalogue(CHttpClient& client, const CatalogueRequest& request) {
    CatalogueReply reply;
    const std::string base = platform::Settings::Get().catalogue_url;
    reply.rc = client.Post(base + request.path, request.form, reply.body);
    reply.responseCode = client.responseCode;
    reply.request = request;
    reply.service = CAnswerCache::ServiceKey(base);
    reply.outcome = client.outcome;
    return reply;
}

CatalogueReply CDownloadModule::PostCatalogue(const CatalogueRequest& request) {
    m_bAnswerUsable = false;
    m_bAnswerFromCache = false;
    if (m_eCacheUse == CacheUse::kOnly) {
        CatalogueReply reply;
        reply.request = request;
        reply.service = CAnswerCache::ServiceKey(platform::Settings::Get().catalogue_url);
        // Nothing is sent: a request never answered fails as if unreachable.
        if (!AnswerFromCache(reply)) reply.rc = CURLE_COULDNT_CONNECT;
        return reply;
    }
    CatalogueReply reply;
    if (!TakeAhead(request, reply)) reply = PostCatalogue(m_client, request);
    if (m_eCacheUse == CacheUse::kFallBack && IsServiceUnreachable(reply.outcome)) AnswerFromCache(reply);
    return reply;
}

void CDownloadModule::PostAhead(const std::vector<CatalogueRequest>& requests) {
    m_ahead.clear();
    if (m_eCacheUse == CacheUse::kOnly) return;
    m_ahead.resize(requests.size());
    std::vector<std::thread> posts;
    for (size_t i = 0; i < requests.size(); ++i)
        posts.emplace_back([this, i, &requests] {
            m_ahead[i].reply = PostCatalogue(m_ahead[i].client, requests[i]);
        });
    for (std::thread& post : posts) post.join();
}

bool CDownloadModule::TakeAhead(const CatalogueRequest& request, CatalogueReply& reply) {
    for (auto it = m_ahead.begin(); it != m_ahead.end(); ++it) {
        if (it->reply.request.path != request.path || it->reply.request.form != request.form) continue;
        reply = std::move(it->reply);
        m_client = it->client;
        m_ahead.erase(it);
        return true;
    }
    return false;
}

void CDownloadModule::SetAnswerCache(CAnswerCache* cache, CacheUse use) {
    m_pAnswerCache = cache;
    m_eCacheUse = cache ? use : CacheUse::kOff;
}

// The cached answer stands for the one that did not come: no HTTP status, since
// nothing was received now.
bool CDownloadModule::AnswerFromCache(CatalogueReply& reply) {
    if (!m_pAnswerCache || !::AnswerFromCache(*m_pAnswerCache, reply)) return false;
    m_bAnswerFromCache = true;
    if (m_offlineCause.ok()) m_offlineCause = reply.outcome;
    if (m_nOldestCachedMs == 0 || reply.cachedAtMs < m_nOldestCachedMs) m_nOldestCachedMs = reply.cachedAtMs;
    return true;
}

void CDownloadModule::KeepAnswer(CAnswerCache* cache, const CatalogueReply& reply) {
    if (cache) KeepInCache(*cache, reply);
}

void CDownloadModule::KeepAnswer(const CatalogueReply& reply) const {
    if (m_eCacheUse != CacheUse::kOff) KeepAnswer(m_pAnswerCache, reply);
}

void CDownloadModule::LogStatus(const char* label, const CatalogueReply& reply) {
    std::string line = std::string(label) + std::to_string(reply.rc) + " 状态码 = " + std::to_string(reply.responseCode);
    platform::OutputDebugStringA(CAppData::Utf8ToAnsi(line));
}

// The requests: built on the UI thread, since they read the game id.

CatalogueRequest CDownloadModule::GameInfoRequest() { return {kPathGameInfo, CHttpParamMaker().GetParamString()}; }

CatalogueRequest CDownloadModule::TagsRequest(const std::string& type) {
    CHttpParamMaker params;
    params.AddParam("type", type);
    return {kPathTags, params.GetParamString()};
}

CatalogueRequest CDownloadModule::AllToolsRequest() { return AllToolsRequest(CAppData::GetInstance().m_nGameId); }

CatalogueRequest CDownloadModule::AllToolsRequest(int32_t gameId) {
    CHttpParamMaker params;
    params.AddParam("gameId", gameId);
    return {kPathTools, params.GetParamString()};
}

CatalogueRequest CDownloadModule::ToolPageRequest(int32_t page, const std::string& tagId, const std::string& toolName) {
    return ToolPageRequest(CAppData::GetInstance().m_nGameId, page, tagId, toolName);
}

CatalogueRequest CDownloadModule::ToolPageRequest(int32_t gameId, int32_t page, const std::string& tagId,
                                                  const std::string& toolName) {
    CHttpParamMaker params;
    params.AddParam("gameId", gameId);
    params.AddParam("isPage", "true");
    params.AddParam("pageSize", kPageSize);
    params.AddParam("page", page);
    AddIfNotEmpty(params, "tagId", tagId);
    AddIfNotEmpty(params, "toolName", toolName);
    return {kPathTools, params.GetParamString()};
}

CatalogueRequest CDownloadModule::ToolsByTagsRequest(const std::string& tagId1, const std::string& tagId2) {
    CHttpParamMaker params;
    params.AddParam("gameId", CAppData::GetInstance().m_nGameId);
    AddIfNotEmpty(params, "tagId1", tagId1);
    AddIfNotEmpty(params, "tagId2", tagId2);
    return {kPathToolsByTags, params.GetParamString()};
}

CatalogueRequest CDownloadModule::StartGameDataRequest(const std::string& toolInfoIds) {
    CAppData& app = CAppData::GetInstance();
    {
        // Emptied before anything is sent: a failed request leaves no packages.
        auto guard = app.LockPluginInfo();
        app.m_mapPluginInfo.clear();
    }
    CHttpParamMaker params;
    params.AddParam("gameId", app.m_nGameId);
    params.AddParam("toolInfoIds", toolInfoIds);
    return {kPathStartGameData, params.GetParamString()};
}

// The readers: the debugger line, then the answer into CAppData or the list.

namespace {

// The game's entry of a game list answer: the first one named "DNF_CN".
struct GameEntry {
    std::optional<int32_t> gameId;
    std::optional<std::string> pkgId;
};

GameEntry FindGameEntry(const CatalogueReply& reply, bool* usable = nullptr) {
    GameEntry entry;
    if (reply.rc != 0) return entry;
    CatalogueAnswer answer(reply.body);
    if (!answer) return entry;
    if (usable) *usable = true;
    bool found = false;
    CatalogueAnswer::ForEach(answer.data(), [&](const cJSON* item) {
        if (found) return;
        const cJSON* alias = cJSON_GetObjectItem(item, "gameAlias");
        if (!cJSON_IsString(alias) || std::string(alias->valuestring) != "DNF_CN") return;
        found = true;
        const cJSON* gameId = cJSON_GetObjectItem(item, "gameId");
        if (cJSON_IsNumber(gameId)) entry.gameId = jsonfields::IntegerPart(gameId->valuedouble);
        const cJSON* pkgId = cJSON_GetObjectItem(item, "pkgId");
        if (cJSON_IsString(pkgId)) entry.pkgId = pkgId->valuestring;
    });
    return entry;
}

}  // namespace

void CDownloadModule::ReadGameInfo(const CatalogueReply& reply) {
    bool usable = false;
    GameEntry entry = FindGameEntry(reply, &usable);
    if (usable) KeepAnswer(reply);
    CAppData& app = CAppData::GetInstance();
    if (entry.gameId) app.m_nGameId = *entry.gameId;
    if (entry.pkgId) app.m_strPkgId = std::move(*entry.pkgId);
}

int32_t CDownloadModule::GameIdIn(const CatalogueReply& reply, int32_t current) {
    return FindGameEntry(reply).gameId.value_or(current);
}

void CDownloadModule::ReadTags(const CatalogueReply& reply) {
    // The answer as received is UTF-8: logged so, not read as the code page.
    platform::OutputDebugStringUtf8(reply.body);
    if (reply.rc != 0) return;
    CatalogueAnswer answer(reply.body);
    if (!answer) return;
    KeepAnswer(reply);
    CAppData& app = CAppData::GetInstance();
    // Each tag's own type decides where it goes, whatever type was asked for.
    CatalogueAnswer::ForEach(answer.data(), [&](const cJSON* item) {
        TagInfo tag = TagInfo::FromJson(item);
        int32_t tagType = TagInfo::TypeFromJson(item);
        if (tagType == kTagTypeCategory) app.m_setCategoryTags.insert(tag);
        else if (tagType == kTagTypeHero && app.m_setHeroTagIds.count(tag.tagId)) app.m_setHeroTags.insert(tag);
    });
}

std::vector<ToolInfo> CDownloadModule::ReadAllTools(const CatalogueReply& reply) {
    LogStatus(kLabelAllTap, reply);
    if (reply.rc != 0) return {};
    platform::Utf8ToAnsiConverter converter;
    std::vector<ToolInfo> tools;
    // The largest answer: read element by element, never held as one tree.
    StreamedAnswer answer(reply.body, [&](const cJSON* item) { tools.push_back(ToolInfo::FromJson(item, &converter)); });
    if (!answer) return {};
    KeepAnswer(reply);
    // The list map names the same records.
    std::map<int32_t, ToolInfo>& stored = CAppData::GetInstance().m_mapTileTools;
    for (const ToolInfo& tool : tools) stored.try_emplace(tool.toolInfoId, tool);
    return tools;
}

std::map<int32_t, ToolInfo> CDownloadModule::ParseAllTools(const CatalogueReply& reply, CAnswerCache* cache) {
    std::map<int32_t, ToolInfo> tools;
    if (reply.rc != 0) return tools;
    platform::Utf8ToAnsiConverter converter;
    StreamedAnswer answer(reply.body, [&](const cJSON* item) {
        ToolInfo tool = ToolInfo::FromJson(item, &converter);
        // The catalogue comes in id order, so the end is the right hint.
        tools.try_emplace(tools.end(), tool.toolInfoId, std::move(tool));
    });
    if (!answer) tools.clear();
    else KeepAnswer(cache, reply);
    return tools;
}

void CDownloadModule::StoreAllTools(const CatalogueReply& reply, std::map<int32_t, ToolInfo>& tools) {
    LogStatus(kLabelAllTap, reply);
    std::map<int32_t, ToolInfo>& stored = CAppData::GetInstance().m_mapTileTools;
    // Moves the records' nodes; an id already stored keeps its record.
    if (stored.empty()) stored.swap(tools);
    else stored.merge(tools);
}

std::vector<ToolInfo> CDownloadModule::ReadToolPage(const CatalogueReply& reply) {
    m_bAnswerUsable = false;
    LogStatus(kLabelAllTap, reply);
    if (reply.rc != 0) return {};
    CatalogueAnswer answer(reply.body, kToolStrings);
    if (!answer) return {};
    m_bAnswerUsable = true;
    KeepAnswer(reply);
    std::vector<ToolInfo> tools = ReadTools(answer.data());
    const cJSON* pageInfo = cJSON_GetObjectItem(answer.root(), "pageInfo");
    const cJSON* pages = pageInfo ? cJSON_GetObjectItem(pageInfo, "pages") : nullptr;
    if (cJSON_IsNumber(pages)) CAppData::GetInstance().m_nPageCount = jsonfields::IntegerPart(pages->valuedouble);
    return tools;
}

std::vector<ToolInfo> CDownloadModule::ReadToolsByTags(const CatalogueReply& reply) {
    LogStatus(kLabelModsInfoByTap, reply);
    if (reply.rc != 0) return {};
    CatalogueAnswer answer(reply.body, kToolStrings);
    if (!answer) return {};
    KeepAnswer(reply);
    return ReadTools(answer.data());
}

void CDownloadModule::ReadStartGameData(const CatalogueReply& reply) {
    // The answer as received is UTF-8: logged so, not read as the code page.
    platform::OutputDebugStringUtf8(reply.body);
    if (reply.rc != 0) return;
    CatalogueAnswer answer(reply.body);
    if (!answer) return;
    KeepAnswer(reply);
    // Read outside the lock, publish under it: the worker only waits for the swap.
    std::map<int32_t, PluginInfo> packages;
    CatalogueAnswer::ForEach(cJSON_GetObjectItem(answer.data(), "pluginInfos"), [&](const cJSON* item) {
        PluginInfo plugin = PluginInfo::FromJson(item);
        if (m_eCacheUse != CacheUse::kOff && reply.cachedAtMs == 0) m_pAnswerCache->StorePackage(reply.service, plugin);
        packages.emplace(plugin.toolInfoId, std::move(plugin));
    });
    CAppData& app = CAppData::GetInstance();
    auto guard = app.LockPluginInfo();
    app.m_mapPluginInfo.swap(packages);
}

// The whole operations, on the calling thread with m_client.

void CDownloadModule::LoadGameInfo() { ReadGameInfo(PostCatalogue(GameInfoRequest())); }

void CDownloadModule::LoadTags(const std::string& type) { ReadTags(PostCatalogue(TagsRequest(type))); }

std::vector<ToolInfo> CDownloadModule::LoadAllTools() { return ReadAllTools(PostCatalogue(AllToolsRequest())); }

std::vector<ToolInfo> CDownloadModule::QueryToolPage(int32_t page, const std::string& tagId,
                                                     const std::string& toolName) {
    return ReadToolPage(PostCatalogue(ToolPageRequest(page, tagId, toolName)));
}

std::vector<ToolInfo> CDownloadModule::QueryToolsByTags(const std::string& tagId1, const std::string& tagId2) {
    return ReadToolsByTags(PostCatalogue(ToolsByTagsRequest(tagId1, tagId2)));
}

void CDownloadModule::QueryStartGameData(const std::string& toolInfoIds) {
    CatalogueRequest request = StartGameDataRequest(toolInfoIds);
    ReadStartGameData(PostCatalogue(request));
}

namespace {

// The game-path answer's key: its path and query, without the service's origin.
CatalogueRequest GamePathRequest(const std::string& url) {
    const size_t query = url.find('?');
    const size_t path = url.rfind('/', query);
    if (query == std::string::npos || path == std::string::npos) return {url, ""};
    return {url.substr(path, query - path), url.substr(query + 1)};
}

}  // namespace

std::u16string CDownloadModule::QueryGamePath(const std::string& gameId) {
    if (m_eCacheUse == CacheUse::kOff) return ::QueryGamePath(m_client, gameId);
    const std::string url = GamePathQueryUrl(gameId);
    const CatalogueRequest request = GamePathRequest(url);
    CatalogueReply reply;
    reply.request = request;
    reply.service = CAnswerCache::ServiceKey(platform::Settings::Get().gamepath_url);
    if (m_eCacheUse == CacheUse::kOnly) {
        return AnswerFromCache(reply) ? GameFolderFromAnswer(reply.body) : std::u16string();
    }
    reply.rc = m_client.Get(url, reply.body);
    reply.outcome = m_client.outcome;
    if (reply.rc == 0) {
        std::u16string folder = GameFolderFromAnswer(reply.body);
        if (!folder.empty()) KeepAnswer(reply);
        return folder;
    }
    if (m_eCacheUse == CacheUse::kFallBack && IsServiceUnreachable(reply.outcome) && AnswerFromCache(reply))
        return GameFolderFromAnswer(reply.body);
    return {};
}
