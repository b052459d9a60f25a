/*
 * Turns the argument words into a CliOptions or one error text, without running anything. The
 * first word that is not --verbose picks the command, and each later word is accepted only if that
 * command takes it. Small predicates say which commands take ids, one id, --all or the cache
 * switches, and both the word loop and the final checks use them. Rules that concern several
 * words, such as ids against --all, are tested after the loop, and a request for help skips them.
 */
#include "cli/CliOptions.h"

#include <charconv>

#include "cli/CliHelp.h"

namespace {

// Accepts the text only if all of it is a number that fits int32_t: "12x", "+5", " 5" and
// 2147483648 fail. "-5" passes, so callers must check the sign or range themselves.
bool ParseInt(const std::string& text, int32_t& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// Digits only and no limit on length. ParseIdList adds the range check through ParseInt; a tag id
// stays text and gets none here.
bool IsDecimalId(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The commands that ask the catalogue service, and so may use the answer cache.
bool UsesCatalogue(CliCommand command) {
    // Also decides who may be given --offline and --no-cache: for a command not listed here they
    // are unexpected arguments.
    return command == CliCommand::Tags || command == CliCommand::Page || command == CliCommand::Apply ||
           command == CliCommand::Export || command == CliCommand::Import;
}

CliCommand CommandOf(const std::string& word) {
    // Option-like words in the command's place are handled first, since the command table has no
    // rows for them.
    if (word == "--help" || word == "-h") return CliCommand::Help;
    if (word == "--version") return CliCommand::Version;
    return CliCommandNamed(word);
}

bool IsHelpWord(const std::string& word) { return word == "--help" || word == "-h"; }

// The commands that take a list of tool ids.
bool TakesIds(CliCommand command) {
    // Verify is listed here but not in TakesAll: its ids may be left out, so it needs no --all.
    switch (command) {
        case CliCommand::Apply:
        case CliCommand::Remove:
        case CliCommand::Verify:
        case CliCommand::Repair:
        case CliCommand::Update: return true;
        default: return false;
    }
}

// The commands that take one tool id.
bool TakesOneId(CliCommand command) {
    return command == CliCommand::Prefer || command == CliCommand::Pin || command == CliCommand::Unpin ||
           command == CliCommand::Rollback;
}

// The commands that take --all in place of the ids.
bool TakesAll(CliCommand command) {
    return command == CliCommand::Remove || command == CliCommand::Repair || command == CliCommand::Update;
}

}  // namespace

bool ParseIdList(const std::string& text, std::vector<int32_t>& ids) {
    // "12,7,30" gives 12, 7 and 30 in that order, and duplicates are kept. On failure the ids read
    // before the bad item stay in the list, so use it only when the result is true.
    ids.clear();
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int32_t id = 0;
        // Both tests are needed: the first refuses a sign and an empty item, as in "12,,7" or
        // "12,", the second a number too large for int32_t.
        if (!IsDecimalId(item) || !ParseInt(item, id)) return false;
        ids.push_back(id);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// Starts from fresh options, so nothing is left from an earlier call. After a false result options
// may be half filled and only error counts.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error) {
    options = CliOptions();
    size_t i = 0;
    for (; i < args.size() && args[i] == "--verbose"; ++i) options.verbose = true;
    if (i == args.size()) {
        error = "no command given";
        return false;
    }
    options.command = CommandOf(args[i]);
    if (options.command == CliCommand::None) {
        error = "unknown command \"" + args[i] + "\"";
        return false;
    }
    std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
    // Takes the next word whatever it looks like, so "--search --offline" searches for
    // "--offline". It moves the caller's index on, which keeps the loop from reading the value as
    // an option.
    auto value = [&](size_t& k, std::string& target) {
        if (k + 1 >= rest.size()) {
            error = "option " + rest[k] + " needs a value";
            return false;
        }
        target = rest[++k];
        return true;
    };
    bool haveIds = false;
    // The first matching branch wins, and a word no branch takes is an error. The branches read
    // options.command anew each time, because "help CMD" changes it midway.
    for (size_t k = 0; k < rest.size(); ++k) {
        const std::string& word = rest[k];
        std::string text;
        if (word == "--verbose") {
            options.verbose = true;
        } else if (IsHelpWord(word)) {
            // The loop goes on, so a wrong word after --help is still reported.
            options.help = true;
        } else if (options.command == CliCommand::Help && !options.help && CliCommandNamed(word) != CliCommand::None) {
            // "help CMD" is "CMD --help".
            options.command = CliCommandNamed(word);
            // The words that follow are judged as that command's own: "help page --offline"
            // parses, "help page tags" does not.
            options.help = true;
        } else if (options.command == CliCommand::Page && word == "--tab") {
            if (!value(k, options.tab)) return false;
        } else if (options.command == CliCommand::Page && word == "--tag") {
            if (!value(k, options.tagId)) return false;
            if (!IsDecimalId(options.tagId)) {
                error = "--tag needs a decimal tag id";
                return false;
            }
        } else if (options.command == CliCommand::Page && word == "--search") {
            if (!value(k, options.search)) return false;
        } else if (options.command == CliCommand::Page && word == "--page") {
            if (!value(k, text)) return false;
            // ParseInt lets 0 and negative numbers through, so the lower bound is tested here.
            if (!ParseInt(text, options.page) || options.page < 1) {
                error = "--page needs a number from 1 on";
                return false;
            }
        } else if (UsesCatalogue(options.command) && word == "--offline") {
            options.offline = true;
        } else if (UsesCatalogue(options.command) && word == "--no-cache") {
            options.noCache = true;
        } else if (options.command == CliCommand::Cache && word == "clear" && !options.clearCache) {
            // Accepted once; a second "clear" falls through to the unexpected argument error.
            options.clearCache = true;
        } else if (options.command == CliCommand::Clear && word == "--yes") {
            options.confirmed = true;
        } else if (options.command == CliCommand::Apply && word == "--deploy") {
            options.deploy = true;
        } else if (TakesAll(options.command) && word == "--all") {
            options.all = true;
        } else if (options.command == CliCommand::Import && word == "--replace") {
            options.replace = true;
        } else if (options.command == CliCommand::Import && word == "--dry-run") {
            options.dryRun = true;
        } else if ((options.command == CliCommand::Export || options.command == CliCommand::Import) &&
                   options.target.empty() && !word.empty() && word.rfind("--", 0) != 0) {
            // A share code or a file name; which one is for the reader to tell.
            options.target = word;
        } else if ((TakesIds(options.command) || TakesOneId(options.command)) && !haveIds && word.rfind("--", 0) != 0) {
            // Only one word may hold ids, so "12 7" fails at the 7 while "12,7" is read as a list.
            haveIds = true;
            if (!ParseIdList(word, options.ids)) {
                error = "the selection must be tool ids joined by \",\" (for example 12,7,30)";
                return false;
            }
            if (TakesOneId(options.command) && options.ids.size() != 1) {
                error = "give one tool id";
                return false;
            }
        } else {
            error = "unexpected argument \"" + word + "\"";
            return false;
        }
    }
    // A command's help runs nothing, so what the command itself needs is not asked for.
    if (options.help || options.command == CliCommand::Help) return true;
    // Equal flags mean that both or neither were given, and exactly one is required. Without this,
    // a bare "remove" would go through with nothing selected.
    if (TakesAll(options.command) && options.command != CliCommand::Verify && haveIds == options.all) {
        const std::string name = options.command == CliCommand::Remove   ? "remove needs the tool ids of the patches to take out"
                                 : options.command == CliCommand::Repair ? "repair needs the tool ids of the patches to repair"
                                                                          : "update needs the tool ids of the patches to update";
        error = options.all ? "give either the tool ids or --all, not both" : name + " (see the status command), or --all";
        return false;
    }
    if (TakesOneId(options.command) && !haveIds) {
        error = "give the tool id of a deployed patch (see the status command)";
        return false;
    }
    if (options.command == CliCommand::Import && options.target.empty()) {
        error = "import needs a share code or the name of a set file (see the export command)";
        return false;
    }
    if (options.offline && options.noCache) {
        error = "give either --offline or --no-cache, not both";
        return false;
    }
    // Tested by content, so a --tab with an empty value counts as not given.
    if (options.command == CliCommand::Page && !options.tab.empty() && !options.tagId.empty()) {
        error = "give either --tab or --tag, not both";
        return false;
    }
    // Apply and verify can arrive here with no ids, so the code that runs them has to handle an
    // empty list.
    return true;
}
