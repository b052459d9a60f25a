// kzdnfbox-cli --help, --version and CMD --help as a user runs them: printed on
// stdout from the one table of commands, with exit 0, in any environment.
#include <gtest/gtest.h>

#include "CliProcess.h"
#include "cli/CliExitCode.h"
#include "cli/CliHelp.h"
#include "support/TempDir.h"

namespace {

class CliHelp : public ::testing::Test {
protected:
    ProcessResult Run(const std::vector<std::string>& args) {
        // No settings, no display, a home of its own: help needs none of them.
        return RunProcess(KZ_CLI_EXE, args, {{"HOME", (dir / "home").string()}, {"PATH", "/usr/bin:/bin"}}, dir.path());
    }
    testsupport::TempDir dir;
};

TEST_F(CliHelp, VersionAndHelpPrintTheTableAndEndWithZero) {
    const ProcessResult version = Run({"--version"});
    EXPECT_EQ(version.exitCode, kExitOk);
    EXPECT_EQ(version.out, std::string("kzdnfbox-cli ") + ProgramVersion() + "\n");
    EXPECT_EQ(version.err, "");

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}}) {
        const ProcessResult help = Run(args);
        EXPECT_EQ(help.exitCode, kExitOk) << args[0];
        EXPECT_EQ(help.out, CliUsageText()) << args[0];
        EXPECT_EQ(help.err, "") << args[0];
    }
}

TEST_F(CliHelp, EveryCommandHasItsOwnHelpThatRunsNothing) {
    for (const CliCommandHelp& entry : CliCommandTable()) {
        const std::string word = std::string(entry.name).substr(0, std::string(entry.name).find(' '));
        // "remove --help" without ids and "clear --help" without --yes are still help.
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{word, "--help"}, {"help", word}, {"--verbose", word, "-h"}}) {
            const ProcessResult help = Run(args);
            EXPECT_EQ(help.exitCode, kExitOk) << word;
            EXPECT_EQ(help.out, CliCommandUsageText(entry.command)) << word;
            EXPECT_NE(help.out.find(entry.meaning), std::string::npos) << word;
            for (const CliOptionHelp& option : entry.options)
                EXPECT_NE(help.out.find(option.name), std::string::npos) << word << " " << option.name;
            EXPECT_EQ(help.err, "") << word;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "home" / ".local" / "share")) << "help made no folders";
}

TEST_F(CliHelp, AWrongCommandLinePointsAtHelp) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"bogus"}, {"tags", "--bogus"}, {"help", "bogus"}, {"tags", "--version"}}) {
        const ProcessResult wrong = Run(args);
        EXPECT_EQ(wrong.exitCode, kExitUsage);
        EXPECT_EQ(wrong.out, "");
        EXPECT_NE(wrong.err.find("kzdnfbox-cli --help"), std::string::npos) << wrong.err;
    }
}

}  // namespace
