// The manual pages and the README against the programs' own tables: every
// command, option, exit code and setting the programs have is named there, and
// the pages name no command or exit code the programs do not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "app/AppOptions.h"
#include "cli/CliHelp.h"
#include "platform/Settings.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// KZ_TEST_SOURCE_DIR, when set, wins over the KZ_SOURCE_DIR fixed at build time, so a test that is
// already built can read another source tree.
std::string Source(const std::string& relative) {
    const char* root = std::getenv("KZ_TEST_SOURCE_DIR");
    return testsupport::ReadFile(fs::path(root ? root : KZ_SOURCE_DIR) / relative);
}

// The page as plain text: "\-" is a hyphen, "\(dq" a quote, font changes go.
std::string ManPage(const std::string& name) {
    // The tests look for plain names, so `\fB\-\-help\fR` has to become `--help` first. A font
    // change left in would also defeat whole-word matching: in `\fBlist` the letter before `list`
    // is a B, which NamesWord takes for part of a longer name.
    std::string text = Source("packaging/" + name);
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    return std::regex_replace(text, std::regex(R"(\\\(dq)"), "\"");
}

// The lines of the section ".SH <title>", up to the next section.
std::vector<std::string> Section(const std::string& page, const std::string& title) {
    std::vector<std::string> lines;
    std::istringstream in(page);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Each line starting with .SH sets `inside` afresh: a matching heading, quoted or not,
        // opens the section and the next different one closes it. Heading lines are not collected,
        // and a title the page lacks gives an empty result.
        if (line.rfind(".SH", 0) == 0) inside = line == ".SH " + title || line == ".SH \"" + title + "\"";
        else if (inside) lines.push_back(line);
    }
    return lines;
}

// The words of the line after each ".TP" (the item's head), without font macros and quotes.
std::vector<std::vector<std::string>> ItemHeads(const std::vector<std::string>& section) {
    std::vector<std::vector<std::string>> heads;
    // The bound keeps the head line in range: a .TP on the last line is skipped, and an empty
    // section gives no pass, where `size() - 1` would wrap round.
    for (size_t i = 0; i + 1 < section.size(); ++i) {
        if (section[i] != ".TP") continue;
        std::istringstream words(section[i + 1]);
        std::vector<std::string> head;
        for (std::string word; words >> word;) {
            // A word starting with a dot is the macro, not part of the name, so `.B "show" ID`
            // gives the head {show, ID}.
            if (word[0] == '.') continue;
            word.erase(std::remove(word.begin(), word.end(), '"'), word.end());
            if (!word.empty()) head.push_back(word);
        }
        // An item without words is still added, as an empty head, so that the caller can notice
        // it.
        heads.push_back(head);
    }
    return heads;
}

// `word` stands in `text` on its own: not inside a longer name or option.
bool NamesWord(const std::string& text, const std::string& word) {
    // Hyphen and underscore count as name characters, so `--all` is not found inside
    // `--all-users`. The cast is needed because std::isalnum is undefined for negative char
    // values, which the bytes of UTF-8 text can be.
    const auto isNamePart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
    // A rejected hit does not end the search. In `--all-users, --all` the hit at 0 fails because a
    // hyphen follows it, and the hit at 13 passes because it ends the text.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool before = at == 0 || !isNamePart(text[at - 1]);
        const bool after = at + word.size() == text.size() || !isNamePart(text[at + word.size()]);
        if (before && after) return true;
    }
    return false;
}

// The newline after each line keeps the last word of one line from running into the first of the
// next, which NamesWord would then miss.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Every option of the command-line program: each command's and the global ones.
std::set<std::string> CliOptionNames() {
    // A set, so an option that several commands share is checked and reported once.
    std::set<std::string> names;
    for (const CliCommandHelp& entry : CliCommandTable())
        for (const CliOptionHelp& option : entry.options) names.insert(option.name);
    for (const CliOptionHelp& option : CliGlobalOptions()) names.insert(option.name);
    return names;
}

TEST(Docs, TheExitCodeTableHoldsEveryCodeTheProgramHas) {
    const std::string header = Source("src/outcome/ExitCode.h");
    ASSERT_FALSE(header.empty());
    std::set<int> declared, described;
    // The header is read as text, so a code counts as declared only where its kExit name is
    // followed by `=` and a decimal number; `kExitSample = 3` yields 3.
    const std::regex value(R"(\bkExit\w+\s*=\s*(\d+))");
    for (std::sregex_iterator it(header.begin(), header.end(), value), end; it != end; ++it)
        declared.insert(std::stoi((*it)[1]));
    for (const CliExitCodeHelp& exit : CliExitCodeTable()) {
        EXPECT_TRUE(described.insert(exit.code).second) << "exit code " << exit.code << " is described twice";
        EXPECT_STRNE(exit.meaning, "") << exit.code;
    }
    // Comparing whole sets catches both directions: a code without a description and a description
    // without a code.
    EXPECT_EQ(described, declared) << "CliHelp.cpp's exit code table and ExitCode.h differ";
}

TEST(Docs, TheCliManualPageNamesEveryCommandOptionExitCodeAndSetting) {
    const std::string page = ManPage("kzdnfbox-cli.1");
    ASSERT_FALSE(page.empty());

    std::set<std::string> commandWords;
    for (const CliCommandHelp& entry : CliCommandTable()) commandWords.insert(entry.name);
    std::set<std::string> described;
    for (const auto& head : ItemHeads(Section(page, "COMMANDS"))) {
        ASSERT_FALSE(head.empty());
        // Command names may have one or two words, so the two-word form is tried first; if the
        // table lacks it, the first word is the name and the rest are taken as arguments. A head
        // of one word leaves `twoWords` empty.
        const std::string twoWords = head.size() > 1 ? head[0] + " " + head[1] : "";
        const std::string name = commandWords.count(twoWords) ? twoWords : head[0];
        EXPECT_TRUE(commandWords.count(name)) << "the page describes a command the program does not have: " << name;
        described.insert(name);
    }
    for (const std::string& name : commandWords) EXPECT_TRUE(described.count(name)) << "command " << name;

    // Options and settings may be named anywhere on the page, and only in this direction: an extra
    // option on the page does not fail the test.
    for (const std::string& option : CliOptionNames()) EXPECT_TRUE(NamesWord(page, option)) << "option " << option;

    std::set<int> codes;
    // Each item head in this section must start with a number; an empty head makes at() throw and
    // a word makes stoi throw, either of which fails the test.
    for (const auto& head : ItemHeads(Section(page, "EXIT STATUS"))) codes.insert(std::stoi(head.at(0)));
    std::set<int> table;
    for (const CliExitCodeHelp& exit : CliExitCodeTable()) table.insert(exit.code);
    EXPECT_EQ(codes, table) << "EXIT STATUS and the program's exit codes differ";

    for (const std::string& key : platform::Settings::Keys()) EXPECT_TRUE(NamesWord(page, key)) << "setting " << key;
}

TEST(Docs, TheWindowManualPageNamesEveryOptionAndTheLog) {
    const std::string page = ManPage("kzdnfbox.1");
    ASSERT_FALSE(page.empty());
    // Only the OPTIONS section is searched, so an option mentioned elsewhere on the page does not
    // count as documented.
    const std::string options = Joined(Section(page, "OPTIONS"));
    for (const CliOptionHelp& option : AppOptionTable()) EXPECT_TRUE(NamesWord(options, option.name)) << option.name;
    EXPECT_NE(page.find("kzdnfbox/kzdnfbox.log"), std::string::npos);
    EXPECT_TRUE(NamesWord(page, "KZDNFBOX_DEBUG"));
}

TEST(Docs, TheReadmeNamesEveryCommandOptionExitCodeAndSetting) {
    const std::string readme = Source("README.md");
    ASSERT_FALSE(readme.empty());
    for (const CliCommandHelp& entry : CliCommandTable()) {
        // The opening backquote must stand right before the name, and a closing one or a blank
        // right after it, so both `name` and `name ARG` count.
        const std::string quoted = std::string("`") + entry.name;
        const bool named = readme.find(quoted + "`") != std::string::npos || readme.find(quoted + " ") != std::string::npos;
        EXPECT_TRUE(named) << "command " << entry.name;
    }
    for (const std::string& option : CliOptionNames()) EXPECT_TRUE(NamesWord(readme, option)) << "option " << option;
    for (const CliOptionHelp& option : AppOptionTable()) EXPECT_TRUE(NamesWord(readme, option.name)) << option.name;
    for (const CliExitCodeHelp& exit : CliExitCodeTable()) {
        // The row must start a line and the code must fill its first cell: the pattern for 1 does
        // not match a row for 10.
        const std::regex row("\\n\\| " + std::to_string(exit.code) + " \\|");
        EXPECT_TRUE(std::regex_search(readme, row)) << "exit code " << exit.code << " has no row";
    }
    for (const std::string& key : platform::Settings::Keys())
        EXPECT_NE(readme.find("`" + key + "`"), std::string::npos) << "setting " << key;
    EXPECT_NE(readme.find("kzdnfbox/kzdnfbox.log"), std::string::npos);
}

TEST(Docs, HelpPrintsTheWholeTable) {
    const std::string usage = CliUsageText();
    for (const CliCommandHelp& entry : CliCommandTable()) EXPECT_TRUE(NamesWord(usage, entry.name)) << entry.name;
    for (const std::string& option : CliOptionNames()) EXPECT_TRUE(NamesWord(usage, option)) << option;
    // Two blanks before the number and one after it keep code 1 from being found in the entry for
    // 10.
    for (const CliExitCodeHelp& exit : CliExitCodeTable())
        EXPECT_NE(usage.find("  " + std::to_string(exit.code) + " "), std::string::npos) << exit.code;
    for (const std::string& key : platform::Settings::Keys()) EXPECT_TRUE(NamesWord(usage, key)) << key;
    const std::string window = AppUsageText();
    for (const CliOptionHelp& option : AppOptionTable()) EXPECT_TRUE(NamesWord(window, option.name)) << option.name;
}

}  // namespace
