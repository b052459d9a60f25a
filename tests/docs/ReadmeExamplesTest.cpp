// The README's examples run as written: every "kzdnfbox-cli ..." line of its
// fenced blocks and every `bash scripts/run ARGS` (which runs kzdnfbox-cli ARGS
// when there is no display), in the README's order, against the stand-in service,
// with a home, a game and a Wine prefix of their own. A line may end with
// "# exits with N" when N is what it is to show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "cli/CliProcess.h"
#include "service/testing/RunningService.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Example {
    std::string line;  // as the README has it
    std::vector<std::string> args;
    int exitCode = 0;
};

// Words split at blanks; "..." keeps blanks inside one word.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

Example MakeExample(const std::string& line, const std::string& args) {
    Example example{line, {}, 0};
    std::string command = args;
    const size_t comment = args.find('#');
    if (comment != std::string::npos) {
        std::smatch code;
        const std::string note = args.substr(comment);
        if (std::regex_search(note, code, std::regex(R"(exits with (\d+))"))) example.exitCode = std::stoi(code[1]);
        command = args.substr(0, comment);
    }
    example.args = Words(command);
    return example;
}

std::vector<Example> ReadmeExamples() {
    const char* root = std::getenv("KZ_TEST_SOURCE_DIR");
    std::istringstream readme(testsupport::ReadFile(fs::path(root ? root : KZ_SOURCE_DIR) / "README.md"));
    std::vector<Example> examples;
    const std::regex script(R"(`bash scripts/run ([^`]+)`)");
    bool fenced = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            continue;
        }
        if (fenced && line.rfind("kzdnfbox-cli ", 0) == 0) {
            examples.push_back(MakeExample(line, line.substr(13)));
            continue;
        }
        for (std::sregex_iterator it(line.begin(), line.end(), script), end; it != end; ++it)
            examples.push_back(MakeExample((*it)[0], (*it)[1]));
    }
    return examples;
}

TEST(ReadmeExamples, RunAsWritten) {
    service::testing::RunningService svc;
    ASSERT_TRUE(svc.Start()) << svc.error();
    testsupport::TempDir dir;
    // The program in a folder of its own, and a Wine prefix whose registry names
    // C:\Games\DNF, with its ImagePacks2, as the game folder.
    fs::create_directories(dir / "bin");
    fs::copy_file(KZ_CLI_EXE, dir / "bin" / "kzdnfbox-cli");
    fs::create_directories(dir / "prefix" / "drive_c" / "Games" / "DNF" / "ImagePacks2");
    fs::create_directories(dir / "prefix" / "dosdevices");
    fs::create_directory_symlink("../drive_c", dir / "prefix" / "dosdevices" / "c:");
    testsupport::WriteFile(dir / "prefix" / "user.reg",
                           "WINE REGISTRY Version 2\n#arch=win64\n\n[Software\\\\Tencent\\\\DNF] 1\n"
                           "\"InstallPath\"=\"C:\\\\Games\\\\DNF\"\n");
    const platform::Settings s = svc.Settings();
    const std::map<std::string, std::string> env = {
        {"HOME", (dir / "home").string()},
        {"PATH", "/usr/bin:/bin"},
        {"LANG", "C.UTF-8"},
        {"KZDNFBOX_CATALOGUE_URL", s.catalogue_url},
        {"KZDNFBOX_GAMEPATH_URL", s.gamepath_url},
        {"KZDNFBOX_REPORT_HOST", s.report_host},
        {"KZDNFBOX_SIGNING_KEY", s.signing_key},
        {"KZDNFBOX_CA_FILE", s.ca_file},
        {"KZDNFBOX_WINEPREFIX", (dir / "prefix").string()},
    };

    const std::vector<Example> examples = ReadmeExamples();
    ASSERT_GE(examples.size(), 8u) << "the README's examples were not found";
    for (const Example& example : examples) {
        const ProcessResult run = RunProcess(dir / "bin" / "kzdnfbox-cli", example.args, env, dir.path());
        EXPECT_EQ(run.exitCode, example.exitCode) << example.line << "\n" << run.out << run.err;
        EXPECT_FALSE(run.out.empty() && run.err.empty()) << example.line << ": every example shows something";
    }
}

}  // namespace
