// kzdnfbox --help and --version need no display: with neither DISPLAY nor
// QT_QPA_PLATFORM they print and end with 0 before any window exists.
#include <gtest/gtest.h>

#include "app/AppOptions.h"
#include "cli/CliProcess.h"
#include "support/TempDir.h"

namespace {

TEST(WindowHelp, HelpAndVersionPrintWithoutADisplay) {
    testsupport::TempDir dir;
    const std::map<std::string, std::string> noDisplay = {{"HOME", (dir / "home").string()}, {"PATH", "/usr/bin:/bin"}};
    const ProcessResult version = RunProcess(KZ_PROGRAM_EXE, {"--version"}, noDisplay, dir.path());
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, std::string("kzdnfbox ") + ProgramVersion() + "\n");
    EXPECT_EQ(version.err, "");
    for (const char* help : {"--help", "-h"}) {
        const ProcessResult usage = RunProcess(KZ_PROGRAM_EXE, {help}, noDisplay, dir.path());
        EXPECT_EQ(usage.exitCode, 0) << usage.err;
        EXPECT_EQ(usage.out, AppUsageText());
        EXPECT_EQ(usage.err, "") << "no Qt platform was looked for";
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "home" / ".local")) << "nothing was made or logged";
}

}  // namespace
