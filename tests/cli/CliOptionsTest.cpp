/*
 * Checks the command-line parser by direct calls, without starting the program or a service.
 * Tables of argument lists go through ParseIdList and ParseCliOptions, which return whether the
 * input was taken and hand back the values or an error text through reference parameters. The last
 * test takes its arguments from the help table instead, so an option that the table lists but the
 * parser refuses makes it fail.
 */
#include <gtest/gtest.h>

#include "cli/CliHelp.h"
#include "cli/CliOptions.h"

namespace {

// Ids are unsigned decimal numbers separated by single commas. Empty items, spaces, signs and
// letters make the whole list fail, and the largest id is the int32_t limit: 2147483647 is taken
// and 2147483648 refused.
TEST(CliOptionsTest, IdLists) {
    struct Row {
        const char* text;
        bool ok;
        std::vector<int32_t> ids;
    } rows[] = {
        {"12,7,30", true, {12, 7, 30}}, {"5", true, {5}},       {"", false, {}},
        {"1,,2", false, {}},            {"1,2,", false, {}},    {" 1", false, {}},
        {"-3", false, {}},              {"1a", false, {}},      {"2147483647", true, {2147483647}},
        {"2147483648", false, {}},
    };
    for (const Row& row : rows) {
        std::vector<int32_t> ids;
        EXPECT_EQ(ParseIdList(row.text, ids), row.ok) << row.text;
        // The ids are compared only after success, so the test sets no rule for what the vector
        // holds after a refused list.
        if (row.ok) {
            EXPECT_EQ(ids, row.ids) << row.text;
        }
    }
}

// The command column is compared only in rows that parse; in refused rows it merely shows which
// command was meant, and the parser has to supply an error text instead.
TEST(CliOptionsTest, CommandsAndTheirOptions) {
    struct Row {
        std::vector<std::string> args;
        bool ok;
        CliCommand command;
    } rows[] = {
        {{"tags"}, true, CliCommand::Tags},
        {{"--verbose", "info"}, true, CliCommand::Info},
        {{"page", "--tab", "鬼剑士", "--search", "x", "--page", "3"}, true, CliCommand::Page},
        {{"page", "--tab", "a", "--tag", "4"}, false, CliCommand::Page},
        {{"page", "--tag", "x4"}, false, CliCommand::Page},
        {{"page", "--page", "0"}, false, CliCommand::Page},
        {{"page", "--search"}, false, CliCommand::Page},
        {{"apply", "3,4"}, true, CliCommand::Apply},
        {{"apply"}, true, CliCommand::Apply},  // nothing selected is the command's own failure
        {{"apply", "3", "4"}, false, CliCommand::Apply},
        {{"clear", "--yes"}, true, CliCommand::Clear},
        {{"apply", "3", "--deploy"}, true, CliCommand::Apply},
        {{"apply", "--deploy", "3"}, true, CliCommand::Apply},
        {{"page", "--deploy"}, false, CliCommand::Page},
        {{"status"}, true, CliCommand::Status},
        {{"status", "3"}, false, CliCommand::Status},
        {{"remove", "3,4"}, true, CliCommand::Remove},
        {{"remove"}, false, CliCommand::Remove},
        {{"remove", "3", "--deploy"}, false, CliCommand::Remove},
        {{"remove", "--all"}, true, CliCommand::Remove},
        {{"remove", "--all", "3"}, false, CliCommand::Remove},
        {{"remove", "3", "--all"}, false, CliCommand::Remove},
        {{"status", "--all"}, false, CliCommand::Status},
        {{"tags", "--yes"}, false, CliCommand::Tags},
        {{}, false, CliCommand::None},
        {{"--help"}, true, CliCommand::Help},
        {{"--version"}, true, CliCommand::Version},
        {{"--verbose", "--version"}, true, CliCommand::Version},
        {{"tags", "--version"}, false, CliCommand::Tags},
        {{"help", "nothing"}, false, CliCommand::Help},
        {{"export"}, true, CliCommand::Export},
        {{"export", "set.json"}, true, CliCommand::Export},
        {{"export", "a.json", "b.json"}, false, CliCommand::Export},
        {{"export", "--replace"}, false, CliCommand::Export},
        {{"import"}, false, CliCommand::Import},
        {{"import", "KZSET1.x.y", "--replace", "--dry-run"}, true, CliCommand::Import},
        {{"import", "--dry-run", "set.json"}, true, CliCommand::Import},
        {{"import", "KZSET1.x.y", "set.json"}, false, CliCommand::Import},
        {{"import", "--deploy", "set.json"}, false, CliCommand::Import},
    };
    for (const Row& row : rows) {
        // Fresh options for each row, so a flag set by one command line cannot carry over into the
        // next.
        CliOptions options;
        std::string error;
        bool ok = ParseCliOptions(row.args, options, error);
        std::string joined;
        for (const auto& a : row.args) joined += a + " ";
        EXPECT_EQ(ok, row.ok) << joined << error;
        if (ok) {
            EXPECT_EQ(options.command, row.command) << joined;
        } else {
            EXPECT_FALSE(error.empty()) << joined;
        }
    }
    // The table above checks only acceptance and the command, so these calls check the parsed
    // values too. Values with spaces arrive as one argument and must be kept whole.
    CliOptions options;
    std::string error;
    ASSERT_TRUE(ParseCliOptions({"page", "--tab", "鬼剑士", "--search", "x y", "--page", "3"}, options, error));
    EXPECT_EQ(options.tab, "鬼剑士");
    EXPECT_EQ(options.search, "x y");
    EXPECT_EQ(options.page, 3);
    // The options object is used again from the page call, so only the fields that this import
    // sets are checked.
    ASSERT_TRUE(ParseCliOptions({"import", "--replace", "--dry-run", "my set.json"}, options, error));
    EXPECT_EQ(options.target, "my set.json");
    EXPECT_TRUE(options.replace);
    EXPECT_TRUE(options.dryRun);
}

// Every option the table names is taken by its command (with a value where the
// table names one), and CMD --help / help CMD ask for that command's help and
// nothing else, even where the command itself would refuse what is missing.
TEST(CliOptionsTest, TheTableAndTheParserAgree) {
    for (const CliCommandHelp& entry : CliCommandTable()) {
        const std::string name = entry.name;
        // Table names may carry an argument after the command word, so the text up to the first
        // space is taken. For a name without a space, find gives npos and substr returns the whole
        // name.
        const std::string word = name.substr(0, name.find(' '));
        for (const CliOptionHelp& option : entry.options) {
            std::vector<std::string> args = {word, option.name};
            // An empty argument text in the table marks an option that takes no value. For the
            // others "3" serves as a number or as text, except for --tab, which gets a tab name.
            if (*option.argument) args.push_back(option.name == std::string("--tab") ? "鬼剑士" : "3");
            if (word == "apply") args.push_back("3");
            // Import is refused without a set to read, so one is added here; otherwise each of its
            // options would seem to be rejected.
            if (word == "import") args.push_back("KZSET1.x.00000000");
            CliOptions options;
            std::string error;
            EXPECT_TRUE(ParseCliOptions(args, options, error)) << name << " " << option.name << ": " << error;
            EXPECT_EQ(options.command, entry.command) << name;
        }
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{word, "--help"}, {"help", word}, {word, "-h"}, {"--help", word}}) {
            CliOptions options;
            std::string error;
            ASSERT_TRUE(ParseCliOptions(args, options, error)) << args[0] << " " << args[1] << ": " << error;
            EXPECT_EQ(options.command, entry.command) << args[0] << " " << args[1];
            // The help flag must be set whenever another command's help is asked for. The help
            // command is let off, because asking for it is already a request for help.
            EXPECT_EQ(options.help || entry.command == CliCommand::Help, true) << args[0] << " " << args[1];
        }
    }
}

}  // namespace
