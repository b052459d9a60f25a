/*
 * Answers the catalogue requests as JSON, built from records held in memory. Respond chooses a
 * handler by path; the handler decodes the form body, checks its fields, filters the model's
 * records and adds them to an envelope of `code`, `msg` and `data`. A malformed or missing
 * required field ends the handler early with a 400 answer, and the JsonPtr frees any tree begun by
 * then. The handlers only read the model and keep nothing between requests, so their order does
 * not matter.
 */
#include "service/CatalogueAnswers.h"

#include <algorithm>

#include "service/FormBody.h"
#include "service/Json.h"
#include "service/ToolNameMatcher.h"

namespace service {

namespace {

constexpr int kDefaultPageSize = 8;

// The returned item has no owner yet: the caller must add it to an array, which then frees it with
// the tree. The tags in tagIds are not sent, although the filters use them.
cJSON* ToolAnswer(const ToolRecord& tool) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddNumberToObject(item, "toolInfoId", tool.toolInfoId);
    cJSON_AddNumberToObject(item, "gameId", tool.gameId);
    cJSON_AddNumberToObject(item, "toolTagId", tool.toolTagId);
    cJSON_AddStringToObject(item, "toolUrl", tool.toolUrl.c_str());
    cJSON_AddStringToObject(item, "toolName", tool.toolName.c_str());
    cJSON_AddStringToObject(item, "toolIconUrl", tool.toolIconUrl.c_str());
    cJSON_AddStringToObject(item, "picUrl", tool.picUrl.c_str());
    cJSON_AddStringToObject(item, "toolTitle", tool.toolTitle.c_str());
    cJSON_AddNumberToObject(item, "score", tool.score);
    cJSON_AddNumberToObject(item, "count", tool.count);
    cJSON_AddNumberToObject(item, "size", tool.size);
    cJSON_AddStringToObject(item, "conflictToolInfoId", tool.conflictToolInfoId.c_str());
    return item;
}

// Takes over the tree, which is freed on return, after its text has been printed.
Answer Success(JsonPtr root) {
    return {200, PrintJson(root.get())};
}

// The caller adds `data` afterwards, so it follows `code` and `msg` in the printed text.
JsonPtr SuccessRoot() {
    JsonPtr root(cJSON_CreateObject());
    cJSON_AddNumberToObject(root.get(), "code", 200);
    cJSON_AddStringToObject(root.get(), "msg", "success");
    return root;
}

bool HasTag(const ToolRecord& tool, int tagId) {
    return std::find(tool.tagIds.begin(), tool.tagIds.end(), tagId) != tool.tagIds.end();
}

// Reads an optional integer field; false (and an error answer) when it is malformed.
bool ReadOptionalInt(const FormBody& form, const char* name, std::optional<int>& value, Answer& error) {
    bool valid = true;
    // True does not mean that the field was sent: an absent one also passes and leaves `value`
    // empty. A handler that requires the field tests `value` itself, as ToolList does for gameId.
    value = form.GetInt(name, valid);
    if (valid) return true;
    error = ErrorAnswer(400, std::string("bad ") + name);
    return false;
}

// An empty value counts as absent: the program leaves a filter out, others send it empty.
bool ReadOptionalFilter(const FormBody& form, const char* name, std::optional<int>& value, Answer& error) {
    // Only filters get this leniency: "tagId=" means no tag filter, while an empty gameId still
    // goes to the strict reader.
    std::optional<std::string> text = form.Get(name);
    if (text && text->empty()) {
        value.reset();
        return true;
    }
    return ReadOptionalInt(form, name, value, error);
}

}  // namespace

// The status is given twice, as the HTTP status and as `code` in the body, so the two agree.
Answer ErrorAnswer(int status, const std::string& message) {
    JsonPtr root(cJSON_CreateObject());
    cJSON_AddNumberToObject(root.get(), "code", status);
    cJSON_AddStringToObject(root.get(), "msg", message.c_str());
    return {status, PrintJson(root.get())};
}

CatalogueAnswers::CatalogueAnswers(const CatalogueModel& model, std::string origin)
    : m_model(model), m_origin(std::move(origin)) {}

// Names the same paths as Respond. A path added to one must be added to the other, or Respond
// answers 404 for a path accepted here.
bool CatalogueAnswers::IsCataloguePath(std::string_view path) {
    return path == "/front/gameInfo/list" || path == "/front/tag/list" || path == "/front/toolInfo/list" ||
           path == "/front/toolInfo/listAll" || path == "/front/userTool/startGameData";
}

Answer CatalogueAnswers::Respond(std::string_view path, std::string_view body) const {
    if (path == "/front/gameInfo/list") return GameList();
    if (path == "/front/tag/list") return TagList(body);
    if (path == "/front/toolInfo/list") return ToolList(body);
    if (path == "/front/toolInfo/listAll") return ToolListAll(body);
    if (path == "/front/userTool/startGameData") return StartGameData(body);
    return ErrorAnswer(404, "not found");
}

Answer CatalogueAnswers::GameList() const {
    JsonPtr root = SuccessRoot();
    cJSON* data = cJSON_AddArrayToObject(root.get(), "data");
    for (const auto& game : m_model.games) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddNumberToObject(item, "gameId", game.gameId);
        cJSON_AddStringToObject(item, "gameAlias", game.gameAlias.c_str());
        cJSON_AddStringToObject(item, "gameName", game.gameName.c_str());
        cJSON_AddStringToObject(item, "pkgId", game.pkgId.c_str());
        cJSON_AddItemToArray(data, item);
    }
    return Success(std::move(root));
}

Answer CatalogueAnswers::TagList(std::string_view body) const {
    FormBody form(body);
    std::optional<int> type;
    Answer error;
    if (!ReadOptionalFilter(form, "type", type, error)) return error;
    JsonPtr root = SuccessRoot();
    cJSON* data = cJSON_AddArrayToObject(root.get(), "data");
    for (const auto& tag : m_model.tags) {
        // Without a type, tags of all types are listed.
        if (type && tag.tagType != *type) continue;
        cJSON* item = cJSON_CreateObject();
        cJSON_AddNumberToObject(item, "tagId", tag.tagId);
        cJSON_AddStringToObject(item, "tagName", tag.tagName.c_str());
        cJSON_AddNumberToObject(item, "tagType", tag.tagType);
        cJSON_AddItemToArray(data, item);
    }
    return Success(std::move(root));
}

Answer CatalogueAnswers::ToolList(std::string_view body) const {
    FormBody form(body);
    std::optional<int> gameId, tagId, pageSize, page;
    Answer error;
    // The chain stops at the first malformed field, so the error names that one: with both tagId
    // and page malformed, the answer is "bad tagId".
    if (!ReadOptionalInt(form, "gameId", gameId, error) || !ReadOptionalFilter(form, "tagId", tagId, error) ||
        !ReadOptionalInt(form, "pageSize", pageSize, error) || !ReadOptionalInt(form, "page", page, error))
        return error;
    if (!gameId) return ErrorAnswer(400, "gameId missing");
    // Only the exact text "true" turns paging on; "1" or "TRUE" gives the unpaged list.
    const bool paged = form.Get("isPage").value_or("") == "true";
    const int size = pageSize.value_or(kDefaultPageSize);
    const int pageNumber = page.value_or(1);
    // Out-of-range values matter only when paging; the unpaged list ignores them. The lower bound
    // also keeps the page count below from dividing by zero.
    if (paged && (size < 1 || size > kMaxPageSize)) return ErrorAnswer(400, "bad pageSize");
    if (paged && pageNumber < 0) return ErrorAnswer(400, "bad page");
    ToolNameMatcher matcher(form.Get("toolName").value_or(""));

    std::vector<const ToolRecord*> found;
    for (const auto& tool : m_model.tools) {
        if (tool.gameId != *gameId) continue;
        // The tag and name filters belong to paging: an unpaged request gets all tools of the game
        // even if it sends them.
        if (paged && tagId && !HasTag(tool, *tagId)) continue;
        if (paged && !matcher.Matches(tool.toolName)) continue;
        // Keeps pointers into the model instead of copies, so the model must not change while the
        // answer is built.
        found.push_back(&tool);
    }
    JsonPtr root = SuccessRoot();
    cJSON* data = cJSON_AddArrayToObject(root.get(), "data");
    if (!paged) {
        for (const ToolRecord* tool : found) cJSON_AddItemToArray(data, ToolAnswer(*tool));
        return Success(std::move(root));
    }
    const long long total = static_cast<long long>(found.size());
    // Rounds up: 17 tools at 8 per page give 24 / 8 = 3 pages, and no tools give 7 / 8 = 0.
    const long long pages = (total + size - 1) / size;
    // Computed in long long because a large page number times the size can exceed an int. Page 3
    // of size 8 starts at index 16.
    const long long first = (static_cast<long long>(pageNumber) - 1) * size;
    // Page 0 is accepted but lists nothing: `first` would be -8, and the test on pageNumber ends
    // the loop at once. A page past the end is empty too, and both still get a pageInfo.
    for (long long i = std::max(first, 0LL); pageNumber >= 1 && i < total && i < first + size; ++i)
        cJSON_AddItemToArray(data, ToolAnswer(*found[static_cast<size_t>(i)]));
    cJSON* pageInfo = cJSON_AddObjectToObject(root.get(), "pageInfo");
    cJSON_AddNumberToObject(pageInfo, "page", pageNumber);
    cJSON_AddNumberToObject(pageInfo, "pageSize", size);
    cJSON_AddNumberToObject(pageInfo, "pages", static_cast<double>(pages));
    cJSON_AddNumberToObject(pageInfo, "total", static_cast<double>(total));
    return Success(std::move(root));
}

Answer CatalogueAnswers::ToolListAll(std::string_view body) const {
    FormBody form(body);
    std::optional<int> gameId, tagId1, tagId2;
    Answer error;
    if (!ReadOptionalInt(form, "gameId", gameId, error) || !ReadOptionalFilter(form, "tagId1", tagId1, error) ||
        !ReadOptionalFilter(form, "tagId2", tagId2, error))
        return error;
    if (!gameId) return ErrorAnswer(400, "gameId missing");
    JsonPtr root = SuccessRoot();
    cJSON* data = cJSON_AddArrayToObject(root.get(), "data");
    for (const auto& tool : m_model.tools) {
        if (tool.gameId != *gameId) continue;
        // A tool must carry both tags when both are given; a tag left out does not restrict the
        // list.
        if ((tagId1 && !HasTag(tool, *tagId1)) || (tagId2 && !HasTag(tool, *tagId2))) continue;
        cJSON_AddItemToArray(data, ToolAnswer(tool));
    }
    return Success(std::move(root));
}

Answer CatalogueAnswers::StartGameData(std::string_view body) const {
    FormBody form(body);
    std::optional<int> gameId;
    Answer error;
    if (!ReadOptionalInt(form, "gameId", gameId, error)) return error;
    std::optional<std::string> ids = form.Get("toolInfoIds");
    if (!gameId) return ErrorAnswer(400, "gameId missing");
    // Only an absent list is refused. An empty one passes, skips the loop and gives an empty
    // pluginInfos.
    if (!ids) return ErrorAnswer(400, "toolInfoIds missing");

    JsonPtr root = SuccessRoot();
    // Here `data` is an object that holds the array, unlike the plain array of the other answers.
    cJSON* data = cJSON_AddObjectToObject(root.get(), "data");
    cJSON* plugins = cJSON_AddArrayToObject(data, "pluginInfos");
    std::string_view rest = *ids;
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        // Without a comma the length is npos, which takes the whole remainder. "12,,7" yields 12,
        // an empty item that is skipped, and 7.
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (item.empty()) continue;
        std::optional<int> id = ParseDecimal(item);
        // A malformed id rejects the whole request, while a well-formed one that is unknown or
        // belongs to another game is left out below, so the answer can hold fewer entries than
        // were asked for.
        if (!id) return ErrorAnswer(400, "bad toolInfoIds");
        const ToolRecord* tool = m_model.FindTool(*id);
        if (!tool || tool->gameId != *gameId) continue;
        cJSON* plugin = cJSON_CreateObject();
        cJSON_AddNumberToObject(plugin, "toolInfoId", tool->toolInfoId);
        // Nothing is put between the two parts, so the path must bring its own leading slash.
        cJSON_AddStringToObject(plugin, "downloadUrl", (m_origin + tool->plugin.downloadPath).c_str());
        cJSON_AddStringToObject(plugin, "version", tool->plugin.version.c_str());
        cJSON_AddStringToObject(plugin, "forceUpdate", tool->plugin.forceUpdate.c_str());
        cJSON_AddStringToObject(plugin, "name", tool->plugin.name.c_str());
        cJSON_AddStringToObject(plugin, "toolType", tool->plugin.toolType.c_str());
        cJSON_AddStringToObject(plugin, "gameVersion", tool->plugin.gameVersion.c_str());
        cJSON_AddItemToArray(plugins, plugin);
    }
    return Success(std::move(root));
}

}  // namespace service
