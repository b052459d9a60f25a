/*
 * Turns a CatalogueModel into JSON text in a file and back, using cJSON trees as the middle step.
 * Saving builds one tree from the model, prints it and then opens the file; loading parses the
 * text, fills a fresh model and hands it over only once it holds at least one game and one tool.
 * The writing helpers and the reading code share nothing but the spelling of the keys, so a field
 * added or renamed on one side needs the same change on the other.
 */
#include "service/CatalogueModel.h"

#include <fstream>
#include <sstream>

#include "service/Json.h"

namespace service {

namespace {

// The returned node belongs to the caller until cJSON_AddItemToArray hangs it into the tree, which
// then frees it. cJSON copies the strings, so the record need not outlive the node.
cJSON* GameToJson(const GameRecord& game) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddNumberToObject(item, "gameId", game.gameId);
    cJSON_AddStringToObject(item, "gameAlias", game.gameAlias.c_str());
    cJSON_AddStringToObject(item, "gameName", game.gameName.c_str());
    cJSON_AddStringToObject(item, "pkgId", game.pkgId.c_str());
    return item;
}

cJSON* TagToJson(const TagRecord& tag) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddNumberToObject(item, "tagId", tag.tagId);
    cJSON_AddStringToObject(item, "tagName", tag.tagName.c_str());
    cJSON_AddNumberToObject(item, "tagType", tag.tagType);
    return item;
}

cJSON* ToolToJson(const ToolRecord& tool) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddNumberToObject(item, "toolInfoId", tool.toolInfoId);
    cJSON_AddNumberToObject(item, "gameId", tool.gameId);
    cJSON_AddNumberToObject(item, "toolTagId", tool.toolTagId);
    // The array is attached to the item as it is created, so it is filled in place and needs no
    // release of its own. The same holds for the plugin object below.
    cJSON* tags = cJSON_AddArrayToObject(item, "tagIds");
    for (int tagId : tool.tagIds) cJSON_AddItemToArray(tags, cJSON_CreateNumber(tagId));
    cJSON_AddStringToObject(item, "toolUrl", tool.toolUrl.c_str());
    cJSON_AddStringToObject(item, "toolName", tool.toolName.c_str());
    cJSON_AddStringToObject(item, "toolIconUrl", tool.toolIconUrl.c_str());
    cJSON_AddStringToObject(item, "picUrl", tool.picUrl.c_str());
    cJSON_AddStringToObject(item, "toolTitle", tool.toolTitle.c_str());
    cJSON_AddNumberToObject(item, "score", tool.score);
    cJSON_AddNumberToObject(item, "count", tool.count);
    cJSON_AddNumberToObject(item, "size", tool.size);
    cJSON_AddStringToObject(item, "conflictToolInfoId", tool.conflictToolInfoId.c_str());
    cJSON* plugin = cJSON_AddObjectToObject(item, "plugin");
    cJSON_AddStringToObject(plugin, "downloadPath", tool.plugin.downloadPath.c_str());
    cJSON_AddStringToObject(plugin, "version", tool.plugin.version.c_str());
    cJSON_AddStringToObject(plugin, "forceUpdate", tool.plugin.forceUpdate.c_str());
    cJSON_AddStringToObject(plugin, "name", tool.plugin.name.c_str());
    cJSON_AddStringToObject(plugin, "toolType", tool.plugin.toolType.c_str());
    cJSON_AddStringToObject(plugin, "gameVersion", tool.plugin.gameVersion.c_str());
    return item;
}

// Reads back the keys ToolToJson writes. The record is returned by value and keeps no pointer into
// the tree.
ToolRecord ToolFromJson(const cJSON* item) {
    ToolRecord tool;
    tool.toolInfoId = JsonInt(item, "toolInfoId");
    tool.gameId = JsonInt(item, "gameId");
    tool.toolTagId = JsonInt(item, "toolTagId");
    const cJSON* tag = nullptr;
    // With no "tagIds" the lookup gives null and the loop runs zero times, leaving the list empty.
    cJSON_ArrayForEach(tag, cJSON_GetObjectItemCaseSensitive(item, "tagIds")) {
        // Entries that are not numbers are dropped: [7, "8", 9] loads as 7 and 9.
        if (cJSON_IsNumber(tag)) tool.tagIds.push_back(tag->valueint);
    }
    tool.toolUrl = JsonString(item, "toolUrl");
    tool.toolName = JsonString(item, "toolName");
    tool.toolIconUrl = JsonString(item, "toolIconUrl");
    tool.picUrl = JsonString(item, "picUrl");
    tool.toolTitle = JsonString(item, "toolTitle");
    tool.score = JsonInt(item, "score");
    tool.count = JsonInt(item, "count");
    // The size is a double in the record, hence JsonNumber here and JsonInt for the whole numbers.
    tool.size = JsonNumber(item, "size");
    tool.conflictToolInfoId = JsonString(item, "conflictToolInfoId");
    const cJSON* plugin = cJSON_GetObjectItemCaseSensitive(item, "plugin");
    tool.plugin.downloadPath = JsonString(plugin, "downloadPath");
    tool.plugin.version = JsonString(plugin, "version");
    tool.plugin.forceUpdate = JsonString(plugin, "forceUpdate");
    tool.plugin.name = JsonString(plugin, "name");
    tool.plugin.toolType = JsonString(plugin, "toolType");
    tool.plugin.gameVersion = JsonString(plugin, "gameVersion");
    return tool;
}

}  // namespace

// Scans in list order, so the first of two tools with the same id wins; null when none matches.
// The pointer leads into `tools` and dies when that vector grows or is replaced, as LoadCatalogue
// does.
const ToolRecord* CatalogueModel::FindTool(int toolInfoId) const {
    for (const auto& tool : tools)
        if (tool.toolInfoId == toolInfoId) return &tool;
    return nullptr;
}

bool SaveCatalogue(const std::filesystem::path& file, const CatalogueModel& model) {
    JsonPtr root(cJSON_CreateObject());
    cJSON* games = cJSON_AddArrayToObject(root.get(), "games");
    for (const auto& game : model.games) cJSON_AddItemToArray(games, GameToJson(game));
    cJSON* tags = cJSON_AddArrayToObject(root.get(), "tags");
    for (const auto& tag : model.tags) cJSON_AddItemToArray(tags, TagToJson(tag));
    cJSON* tools = cJSON_AddArrayToObject(root.get(), "tools");
    for (const auto& tool : model.tools) cJSON_AddItemToArray(tools, ToolToJson(tool));
    cJSON* paths = cJSON_AddObjectToObject(root.get(), "gamePaths");
    // Game ids become object keys. The map is sorted, so the same model gives the same order in
    // the file.
    for (const auto& [gameId, path] : model.gamePaths) cJSON_AddStringToObject(paths, gameId.c_str(), path.c_str());
    // Printing comes before the file is opened: if it fails, an existing catalogue is left as it
    // was. The text is a heap buffer that must go back through cJSON_free.
    char* printed = cJSON_Print(root.get());
    if (!printed) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << printed << '\n';
    cJSON_free(printed);
    // A failed open ends here too, since writing to an unopened stream leaves it in a failed
    // state.
    return static_cast<bool>(out);
}

// Works on a local model, so the caller's `model` is untouched whenever this returns false.
bool LoadCatalogue(const std::filesystem::path& file, CatalogueModel& model, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    JsonPtr root = ParseJson(text.str());
    // Also false for a null root, so one test covers a missing tree and a valid document of
    // another kind, such as an array.
    if (!cJSON_IsObject(root.get())) {
        error = file.string() + " is not a JSON object";
        return false;
    }
    CatalogueModel loaded;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root.get(), "games")) {
        // Filled by position: the order must follow the members of GameRecord. Swapping two of the
        // strings would still compile.
        loaded.games.push_back({JsonInt(item, "gameId"), JsonString(item, "gameAlias"),
                                JsonString(item, "gameName"), JsonString(item, "pkgId")});
    }
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root.get(), "tags")) {
        loaded.tags.push_back({JsonInt(item, "tagId"), JsonString(item, "tagName"), JsonInt(item, "tagType")});
    }
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root.get(), "tools")) {
        loaded.tools.push_back(ToolFromJson(item));
    }
    // The loop macro walks the members of an object as well; item->string is the key. Values that
    // are not strings are skipped, and a repeated key keeps its last value.
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root.get(), "gamePaths")) {
        if (cJSON_IsString(item) && item->string) loaded.gamePaths[item->string] = item->valuestring;
    }
    // Tags and game paths may be missing, games and tools may not.
    if (loaded.games.empty() || loaded.tools.empty()) {
        error = file.string() + " holds no games or no tools";
        return false;
    }
    model = std::move(loaded);
    return true;
}

}  // namespace service
