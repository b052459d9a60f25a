#pragma once
// The command line of kzdnfbox-cli:
//   kzdnfbox-cli [--verbose] <command> [options]
//   tags                                   list the tag sets
//   page [--tab CAPTION|--tag ID] [--search TEXT] [--page N]
//   apply IDS [--deploy]                   IDS: tool ids joined by ","
//   clear [--yes]                          delete the applied "!!!KZ_" files
//   info                                   folders, game folder, cafe client
//   status                                 what is deployed in the game
//   remove IDS|--all                       take those patches (or every one) out of the game
//   cache [clear]                          the answer cache's place and size; empty it
// tags, page and apply also take --offline (answers only from the cache) or
// --no-cache (the cache neither read nor written).
#include <cstdint>
#include <string>
#include <vector>

enum class CliCommand { None, Help, Tags, Page, Apply, Clear, Info, Status, Remove, Cache };

struct CliOptions {
    CliCommand command = CliCommand::None;
    bool verbose = false;     // keep the program's debugger lines on stderr
    std::string tab;          // a tab caption (UTF-8)
    std::string tagId;        // a tag id in decimal
    std::string search;       // search text (UTF-8)
    int32_t page = 1;
    std::vector<int32_t> ids; // the selection, in the order given
    bool confirmed = false;   // clear --yes
    bool deploy = false;      // apply --deploy
    bool all = false;         // remove --all: every deployed patch
    bool offline = false;     // --offline: answers only from the answer cache
    bool noCache = false;     // --no-cache: the answer cache is not used
    bool clearCache = false;  // cache clear
};

// False with a message in `error` for an unknown command or option, a missing
// or malformed value, or a selection that is not a list of decimal ids.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error);

// "12,7,30" -> {12, 7, 30}. False for an empty list, an empty item, a non-digit
// or a value outside 32 bits.
bool ParseIdList(const std::string& text, std::vector<int32_t>& ids);

const char* CliUsage();
