/*
 * Holds the command, option and exit code tables of the command line and turns them into usage
 * text. The tables are function-local statics handed out by reference, so the lookups, the
 * parser's command names and the printed help read the same rows. Text is built from small pieces:
 * Column pads one line, OptionLine and CommandLines apply it to table rows, and CliUsageText and
 * CliCommandUsageText join the results. The order of the rows is the order of the printed help,
 * and it also decides which row a lookup finds first.
 */
#include "cli/CliHelp.h"

#include "cli/CliExitCode.h"
#include "platform/Settings.h"

#ifndef KZ_VERSION
// Stands in when the build defines no KZ_VERSION, so the program still compiles and has something
// to print.
#define KZ_VERSION "unknown"
#endif

namespace {

// Shared by the rows of the commands that take it, so its wording in the help is changed here
// once.
const CliOptionHelp kOffline = {"--offline", "", "use only the answers the answer cache holds; ask the service nothing"};
const CliOptionHelp kNoCache = {"--no-cache", "", "never read or write the answer cache"};

// "  --tab CAPTION" padded to the column of the meanings.
std::string Column(const std::string& left, const char* meaning) {
    // The meanings start at column 34. "tags [--offline | --no-cache]" has 29 characters, 31 with
    // the indent, and so gets 3 spaces.
    constexpr size_t kWidth = 34;
    std::string line = "  " + left;
    // A left part of 34 characters or more gets its meaning on the next line, at the same column.
    // "export [FILE] [--offline | --no-cache]" makes 40 with the indent and wraps; this also keeps
    // kWidth - line.size(), an unsigned value, from going below zero.
    line += line.size() < kWidth ? std::string(kWidth - line.size(), ' ') : "\n" + std::string(kWidth, ' ');
    return line + meaning + "\n";
}

// Adds two spaces to Column's own two, so options sit four deep under their command while their
// meanings keep the common column: "--tab CAPTION" fills 17 characters and gets 17 spaces.
std::string OptionLine(const CliOptionHelp& option) {
    std::string left = option.name;
    // Looks at the first character, so a switch must have "" as its argument; a null pointer would
    // be read through here. The same holds for the synopsis of a command.
    if (*option.argument) left += std::string(" ") + option.argument;
    return Column("  " + left, option.meaning);
}

// One command's block in the full usage: its name and synopsis with the meaning, then a line for
// each option in table order.
std::string CommandLines(const CliCommandHelp& entry) {
    std::string left = entry.name;
    if (*entry.synopsis) left += std::string(" ") + entry.synopsis;
    std::string text = Column(left, entry.meaning);
    for (const CliOptionHelp& option : entry.options) text += OptionLine(option);
    return text;
}

}  // namespace

// Built on the first call and never changed afterwards, so references and pointers into it stay
// valid while the program runs. A command may have several rows, as Cache has; its main form must
// come first, because FindCliCommand returns the first match. A new command needs a row here, or
// CliCommandNamed will not know its word.
const std::vector<CliCommandHelp>& CliCommandTable() {
    static const std::vector<CliCommandHelp> table = {
        {CliCommand::Tags, "tags", "[--offline | --no-cache]", "list the category and hero class tags",
         {kOffline, kNoCache}},
        {CliCommand::Page, "page", "[--tab CAPTION | --tag ID] [--search TEXT] [--page N] [--offline | --no-cache]",
         "show one page of the catalogue",
         {{"--tab", "CAPTION", "the tab with this caption"},
          {"--tag", "ID", "the tag with this decimal id"},
          {"--search", "TEXT", "only the tools whose names contain TEXT"},
          {"--page", "N", "the page, from 1"},
          kOffline,
          kNoCache}},
        {CliCommand::Apply, "apply", "IDS [--deploy] [--offline | --no-cache]",
         "download and install the tools IDS (decimal ids joined by \",\", e.g. 1002,1003)",
         {{"--deploy", "", "also place their NPK files in the game's ImagePacks2"}, kOffline, kNoCache}},
        {CliCommand::Status, "status", "",
         "list the patches placed in the game, their versions and pins, and each file: in the game or covered by which patch",
         {}},
        {CliCommand::Remove, "remove", "IDS | --all",
         "take those patches' files out of the game, putting back what lies under each (a patch below or the game's own)",
         {{"--all", "", "every deployed patch: run it before uninstalling the program"}}},
        {CliCommand::Verify, "verify", "[IDS]",
         "read every deployed file and kept copy against the ledger: intact, missing or changed (13 when not all intact)",
         {}},
        {CliCommand::Repair, "repair", "IDS | --all",
         "put missing or changed deployed files back from the kept copies or the package, checked by SHA-256",
         {{"--all", "", "every deployed patch"}}},
        {CliCommand::Prefer, "prefer", "ID", "put that patch's files on top of every file it shares with other patches", {}},
        {CliCommand::Updates, "updates", "", "ask the catalogue which deployed patches have another version: old -> new", {}},
        {CliCommand::Update, "update", "IDS | --all",
         "install the new versions and switch each patch's files in the game in one step; pinned patches stay",
         {{"--all", "", "every deployed patch that is not pinned"}}},
        {CliCommand::Rollback, "rollback", "ID", "put the patch's previous version back, without the service", {}},
        {CliCommand::Pin, "pin", "ID", "keep that patch at its version when updating every patch", {}},
        {CliCommand::Unpin, "unpin", "ID", "let update --all update that patch again", {}},
        {CliCommand::Clear, "clear", "[--yes]", "delete the applied !!!KZ_ files from the game's ImagePacks2",
         {{"--yes", "", "really delete; without it nothing is deleted"}}},
        {CliCommand::Info, "info", "",
         "show the folders, the game folder, the machine kind, the proxy and every setting with where it came from", {}},
        {CliCommand::Cache, "cache", "",
         "show the answer cache's place, size, answer count and its oldest and newest answers", {}},
        {CliCommand::Cache, "cache clear", "", "empty the answer cache", {}},
        {CliCommand::Export, "export", "[FILE] [--offline | --no-cache]",
         "print the deployed patch set as a share code (one line to pass on); with FILE also write it as a set file",
         {kOffline, kNoCache}},
        {CliCommand::Import, "import", "CODE|FILE [--replace] [--dry-run] [--offline | --no-cache]",
         "take over a patch set from a share code or a set file: show the plan, then install and deploy it",
         {{"--replace", "", "also take out the deployed patches the set does not hold (default: keep them, below)"},
          {"--dry-run", "", "show the plan and change nothing"},
          kOffline,
          kNoCache}},
        {CliCommand::Help, "help", "[COMMAND]", "show this usage, or one command's", {}},
    };
    return table;
}

// These rows only feed the help text. The parser handles the words themselves in its own code, so
// a new row here does not make an option work.
const std::vector<CliOptionHelp>& CliGlobalOptions() {
    static const std::vector<CliOptionHelp> options = {
        {"--verbose", "", "also show the program's diagnostic lines on stderr (as KZDNFBOX_DEBUG=1 does)"},
        {"--help", "", "show the usage; after a command, that command's usage"},
        {"--version", "", "show the program's version"},
    };
    return options;
}

// Rows are printed in this order, without sorting. A code missing here can still be returned by a
// command, but the usage would not explain it.
const std::vector<CliExitCodeHelp>& CliExitCodeTable() {
    static const std::vector<CliExitCodeHelp> table = {
        {kExitOk, "success"},
        {kExitUsage, "bad usage"},
        {kExitServiceUnreachable, "no answer from the catalogue service (not reached, a proxy, its front, a login page)"},
        {kExitServiceAnswer, "an answer the program cannot use"},
        {kExitNothingSelected, "nothing selected"},
        {kExitGameRunning, "the game (DNF.exe) is running"},
        {kExitInstallFailed, "a package could not be downloaded or installed"},
        {kExitGameNotFound, "the game folder was not found"},
        {kExitNotConfirmed, "clear without --yes"},
        {kExitBadSelection, "unknown or conflicting tools"},
        {kExitClearIncomplete, "some patch files could not be deleted"},
        {kExitDeployFailed, "a package could not be placed in the game"},
        {kExitRemoveIncomplete, "some deployed files are missing or changed (verify), or could not be put back (remove)"},
        {kExitLedgerDamaged, "the deploy ledger cannot be read"},
        {kExitNoImagePacks, "clear: the game folder has no ImagePacks2 folder"},
        {kExitOfflineCache, "done, but with answers from the cache (--offline, or its \"offline:\" line names why)"},
        {kExitCacheUnusable, "cache: the answer cache cannot be opened or emptied"},
        {kExitCertificateUntrusted, "the catalogue service's certificate is not trusted, or ca_file cannot be read"},
        {kExitNotHttps, "the catalogue service's address, or a redirect, is not https://"},
        {kExitSetPartly, "import: not all of the set was taken over (patches skipped or at another version, named)"},
        {kExitSetUnreadable, "import: the share code or set file cannot be read"},
    };
    return table;
}

// A linear search that stops at the first row, so Cache gives "cache" and not "cache clear".
// Commands without a row, such as None and Version, give nullptr, which the caller has to expect.
const CliCommandHelp* FindCliCommand(CliCommand command) {
    for (const CliCommandHelp& entry : CliCommandTable())
        if (entry.command == command) return &entry;
    return nullptr;
}

// Compares the whole name, case included. The "cache clear" row does not match the word "cache";
// the parser takes "cache" first and treats "clear" as a word that follows it.
CliCommand CliCommandNamed(const std::string& word) {
    for (const CliCommandHelp& entry : CliCommandTable())
        if (word == entry.name) return entry.command;
    return CliCommand::None;
}

// Joins all three tables and the setting keys into one string; nothing is printed here, so the
// caller chooses the stream.
std::string CliUsageText() {
    std::string text = "usage: kzdnfbox-cli [--verbose] COMMAND [options]\n"
                       "       kzdnfbox-cli COMMAND --help | --help | --version\n\ncommands:\n";
    for (const CliCommandHelp& entry : CliCommandTable()) text += CommandLines(entry);
    text += "\noptions of every command:\n";
    for (const CliOptionHelp& option : CliGlobalOptions()) text += OptionLine(option);
    text += "\nexit codes:\n";
    for (const CliExitCodeHelp& exit : CliExitCodeTable()) {
        const std::string code = std::to_string(exit.code);
        // Right-aligns the code in four columns: 0 gets three spaces, 13 gets two. The subtraction
        // is unsigned, so a code must not be longer than four characters.
        text += std::string(4 - code.size(), ' ') + code + "  " + exit.meaning + "\n";
    }
    text += "\nsettings (kzdnfbox.conf \"key = value\", or the variable KZDNFBOX_<KEY>):\n ";
    // Counts the columns used on the current line. It starts at 1 because the heading's text
    // already ends with a line break and one space.
    size_t width = 1;
    for (const std::string& key : platform::Settings::Keys()) {
        // The added 1 is the space before the key. With 67 columns used, a key of 10 characters
        // reaches 78 and still fits; with 68 it would reach 79 and moves to a new line, where the
        // count starts at 1 again.
        if (width + key.size() + 1 > 78) {
            text += "\n ";
            width = 1;
        }
        text += " " + key;
        width += key.size() + 1;
    }
    return text + "\n";
}

// Walks the whole table instead of using FindCliCommand, because Cache has two rows and both
// belong in its help. A command without a row gives an empty string.
std::string CliCommandUsageText(CliCommand command) {
    std::string text;
    for (const CliCommandHelp& entry : CliCommandTable()) {
        if (entry.command != command) continue;
        // Only the first form carries "usage: "; later ones get seven spaces in its place, so that
        // the program names line up.
        text += text.empty() ? "usage: kzdnfbox-cli " : "       kzdnfbox-cli ";
        text += entry.name;
        if (*entry.synopsis) text += std::string(" ") + entry.synopsis;
        text += std::string("\n  ") + entry.meaning + "\n";
        for (const CliOptionHelp& option : entry.options) text += OptionLine(option);
    }
    return text;
}

// The macro must expand to a string literal: the pointer is then valid for the whole run and
// nobody has to free it.
const char* ProgramVersion() { return KZ_VERSION; }
