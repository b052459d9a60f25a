#include "cli/CliOptions.h"

#include <charconv>

namespace {

bool ParseInt(const std::string& text, int32_t& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool IsDecimalId(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The commands that ask the catalogue service, and so may use the answer cache.
bool UsesCatalogue(CliCommand command) {
    return command == CliCommand::Tags || command == CliCommand::Page || command == CliCommand::Apply;
}

CliCommand CommandOf(const std::string& word) {
    if (word == "tags") return CliCommand::Tags;
    if (word == "page") return CliCommand::Page;
    if (word == "apply") return CliCommand::Apply;
    if (word == "clear") return CliCommand::Clear;
    if (word == "info") return CliCommand::Info;
    if (word == "status") return CliCommand::Status;
    if (word == "remove") return CliCommand::Remove;
    if (word == "cache") return CliCommand::Cache;
    if (word == "help" || word == "--help" || word == "-h") return CliCommand::Help;
    return CliCommand::None;
}

}  // namespace

bool ParseIdList(const std::string& text, std::vector<int32_t>& ids) {
    ids.clear();
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int32_t id = 0;
        if (!IsDecimalId(item) || !ParseInt(item, id)) return false;
        ids.push_back(id);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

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
    auto value = [&](size_t& k, std::string& target) {
        if (k + 1 >= rest.size()) {
            error = "option " + rest[k] + " needs a value";
            return false;
        }
        target = rest[++k];
        return true;
    };
    bool haveIds = false;
    for (size_t k = 0; k < rest.size(); ++k) {
        const std::string& word = rest[k];
        std::string text;
        if (word == "--verbose") {
            options.verbose = true;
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
            if (!ParseInt(text, options.page) || options.page < 1) {
                error = "--page needs a number from 1 on";
                return false;
            }
        } else if (UsesCatalogue(options.command) && word == "--offline") {
            options.offline = true;
        } else if (UsesCatalogue(options.command) && word == "--no-cache") {
            options.noCache = true;
        } else if (options.command == CliCommand::Cache && word == "clear" && !options.clearCache) {
            options.clearCache = true;
        } else if (options.command == CliCommand::Clear && word == "--yes") {
            options.confirmed = true;
        } else if (options.command == CliCommand::Apply && word == "--deploy") {
            options.deploy = true;
        } else if (options.command == CliCommand::Remove && word == "--all") {
            options.all = true;
        } else if ((options.command == CliCommand::Apply || options.command == CliCommand::Remove) && !haveIds &&
                   word.rfind("--", 0) != 0) {
            haveIds = true;
            if (!ParseIdList(word, options.ids)) {
                error = "the selection must be tool ids joined by \",\" (for example 12,7,30)";
                return false;
            }
        } else {
            error = "unexpected argument \"" + word + "\"";
            return false;
        }
    }
    if (options.command == CliCommand::Remove && haveIds == options.all) {
        error = options.all ? "give either the tool ids or --all, not both"
                            : "remove needs the tool ids of the patches to take out (see the status command), or --all";
        return false;
    }
    if (options.offline && options.noCache) {
        error = "give either --offline or --no-cache, not both";
        return false;
    }
    if (options.command == CliCommand::Page && !options.tab.empty() && !options.tagId.empty()) {
        error = "give either --tab or --tag, not both";
        return false;
    }
    return true;
}

const char* CliUsage() {
    return "usage: kzdnfbox-cli [--verbose] <command> [options]\n"
           "  tags                                  list the category and hero class tags\n"
           "  page [--tab CAPTION | --tag ID] [--search TEXT] [--page N]\n"
           "                                        show one page of the catalogue\n"
           "  apply IDS [--deploy]                  download and install the tools IDS (e.g. 12,7,30);\n"
           "                                        --deploy also places them in the game's ImagePacks2\n"
           "  clear [--yes]                         delete the applied !!!KZ_ files from the game\n"
           "                                        (nothing is deleted without --yes)\n"
           "  info                                  show the folders, the game folder and the machine kind\n"
           "  status                                list the patches placed in the game and their files' state\n"
           "  remove IDS | --all                    take those patches' files (or every deployed patch's)\n"
           "                                        out of the game, restoring what they replaced\n"
           "  cache                                 show the answer cache's place, size, answer count and\n"
           "                                        the times of its oldest and newest answers\n"
           "  cache clear                           empty the answer cache\n"
           "  --offline                             tags, page, apply: use only the answers the cache holds\n"
           "  --no-cache                            tags, page, apply: never use the answer cache\n"
           "  --verbose                             also show the program's diagnostic lines\n"
           "The service addresses come from kzdnfbox.conf or KZDNFBOX_* variables. When the service\n"
           "cannot be reached, tags, page and apply show the cache's last answers, say so on stderr\n"
           "and exit with 16.\n";
}
