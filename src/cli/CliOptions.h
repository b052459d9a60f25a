#pragma once
// The command line of kzdnfbox-cli: [--verbose] <command> [options], or
// --help / --version. CliHelp.h holds the table of commands and options.
#include <cstdint>
#include <string>
#include <vector>

enum class CliCommand {
    None, Help, Version, Tags, Page, Apply, Clear, Info, Status, Remove, Cache,
    Verify, Repair, Prefer, Pin, Unpin, Updates, Update, Rollback, Export, Import,
};

struct CliOptions {
    CliCommand command = CliCommand::None;
    bool verbose = false;     // the program's debugger lines also on stderr
    bool help = false;        // CMD --help, help CMD: that command's usage, nothing run
    std::string tab;          // a tab caption (UTF-8)
    std::string tagId;        // a tag id in decimal
    std::string search;       // search text (UTF-8)
    int32_t page = 1;
    std::vector<int32_t> ids; // the selection, in the order given
    bool confirmed = false;   // clear --yes
    bool deploy = false;      // apply --deploy
    bool all = false;         // remove, repair, update --all: every deployed patch
    bool offline = false;     // --offline: answers only from the answer cache
    bool noCache = false;     // --no-cache: the answer cache is not used
    bool clearCache = false;  // cache clear
    std::string target;       // export FILE; import CODE|FILE
    bool replace = false;     // import --replace: the set alone stays in the game
    bool dryRun = false;      // import --dry-run: the plan only
};

// False with a message in `error` for an unknown command or option, a missing
// or malformed value, or a selection that is not a list of decimal ids.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error);

// "12,7,30" -> {12, 7, 30}. False for an empty list, an empty item, a non-digit
// or a value outside 32 bits.
bool ParseIdList(const std::string& text, std::vector<int32_t>& ids);
