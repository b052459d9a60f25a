#pragma once
// The demo catalogue as the stand-in service holds it: what the generator writes
// into catalogue.json and what the catalogue routes answer from.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace service {

struct GameRecord {
    int gameId = 0;
    std::string gameAlias;
    std::string gameName;
    std::string pkgId;
};

struct TagRecord {
    int tagId = 0;
    std::string tagName;  // UTF-8
    int tagType = 0;      // 1 category, 2 theme or hero class
};

// The downloadable package of a tool. `downloadPath` is a path on the service;
// answers turn it into an absolute address on the service's own origin.
struct PluginRecord {
    std::string downloadPath;
    std::string version;
    std::string forceUpdate;
    std::string name;  // package folder and archive name, UTF-8
    std::string toolType;
    std::string gameVersion;
};

struct ToolRecord {
    int toolInfoId = 0;
    int gameId = 0;
    int toolTagId = 0;        // the tool's main tag
    std::vector<int> tagIds;  // every tag a filter may find it by (includes toolTagId)
    std::string toolUrl;
    std::string toolName;  // UTF-8
    std::string toolIconUrl;
    std::string picUrl;
    std::string toolTitle;
    int score = 0;     // as the service sends it: 45 means 4.5
    int count = 0;
    double size = 0;   // kilobytes
    std::string conflictToolInfoId;  // comma list as sent
    PluginRecord plugin;
};

struct CatalogueModel {
    std::vector<GameRecord> games;
    std::vector<TagRecord> tags;
    std::vector<ToolRecord> tools;
    // Game id of the game-path query -> the launcher path it answers.
    std::map<std::string, std::string> gamePaths;

    const ToolRecord* FindTool(int toolInfoId) const;
};

// Reads catalogue.json; false with a message in `error` when it is missing or malformed.
bool LoadCatalogue(const std::filesystem::path& file, CatalogueModel& model, std::string& error);
// Writes catalogue.json; false when the file cannot be written.
bool SaveCatalogue(const std::filesystem::path& file, const CatalogueModel& model);

}  // namespace service
