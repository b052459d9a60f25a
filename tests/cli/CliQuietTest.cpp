// kzdnfbox-cli is quiet by default: its data on stdout, its messages on stderr,
// and the program's diagnostic lines only in the log file, unless --verbose or
// KZDNFBOX_DEBUG=1 asks for them on stderr as well.
#include <gtest/gtest.h>

#include "CliProcess.h"
#include "service/testing/RunningService.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The raw answer the program notes for each catalogue request.
constexpr char kDebugLine[] = "{\"code\":200,\"msg\":\"success\",\"data\":[{\"tagId\":1,";

// Each test gets its own running service and its own temp folder. The home and XDG folders all lie
// in that folder, so a run neither reads nor changes the user's files.
class CliQuiet : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(svc.Start()) << svc.error();
        // A copy, so that the program's folder tree lands in the test's folder.
        fs::create_directories(dir / "bin");
        fs::copy_file(KZ_CLI_EXE, Program());
    }
    fs::path Program() const { return dir / "bin" / "kzdnfbox-cli"; }

    // Leaves out XDG_STATE_HOME and KZDNFBOX_DEBUG, so a test sees the defaults for both unless it
    // passes them in.
    std::map<std::string, std::string> Environment(const std::map<std::string, std::string>& extra) const {
        const platform::Settings s = svc.Settings();
        std::map<std::string, std::string> env = {
            {"HOME", (dir / "home").string()},
            {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_DATA_HOME", (dir / "data").string()},
            {"XDG_CACHE_HOME", (dir / "cache").string()},
            {"PATH", "/usr/bin:/bin"},
            {"LANG", "C.UTF-8"},
            {"KZDNFBOX_CATALOGUE_URL", s.catalogue_url},
            {"KZDNFBOX_CA_FILE", s.ca_file},
            {"KZDNFBOX_REPORTS", "false"},
            {"KZDNFBOX_REGISTRY_FILE", (dir / "own.reg").string()},
        };
        // Assignment and not insert, so that a test's value replaces a default of the same name.
        for (const auto& [key, value] : extra) env[key] = value;
        return env;
    }

    service::testing::RunningService svc;
    testsupport::TempDir dir;
};

// Runs one command under each way of asking, and checks both streams and the log after each run.
// The debug line must be in the log in every row; only its copy on stderr depends on the switch.
TEST_F(CliQuiet, DiagnosticLinesGoToTheLogAndToStderrOnlyWhenAsked) {
    // Where the log goes while XDG_STATE_HOME is unset: the .local/state folder below HOME.
    const fs::path homeLog = dir / "home" / ".local" / "state" / "kzdnfbox" / "kzdnfbox.log";
    const fs::path stateLog = dir / "state" / "kzdnfbox" / "kzdnfbox.log";
    struct Row {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        bool onStderr;
        fs::path log;
    } rows[] = {
        {"quiet by default", {"tags"}, {}, false, homeLog},
        {"--verbose", {"--verbose", "tags"}, {}, true, homeLog},
        {"--verbose after the command", {"tags", "--verbose"}, {}, true, homeLog},
        {"KZDNFBOX_DEBUG=1", {"tags"}, {{"KZDNFBOX_DEBUG", "1"}}, true, homeLog},
        {"KZDNFBOX_DEBUG=0", {"tags"}, {{"KZDNFBOX_DEBUG", "0"}}, false, homeLog},
        {"XDG_STATE_HOME", {"tags"}, {{"XDG_STATE_HOME", (dir / "state").string()}}, false, stateLog},
    };
    for (const Row& row : rows) {
        // Both places are emptied before each row, so a line found in the log was written by this
        // row's run and not by an earlier one.
        fs::remove_all(dir / "home" / ".local" / "state");
        fs::remove_all(dir / "state");
        const ProcessResult run = RunProcess(Program(), row.args, Environment(row.env), dir.path());
        ASSERT_EQ(run.exitCode, 0) << row.what << run.err;
        EXPECT_NE(run.out.find("鬼剑士"), std::string::npos) << row.what << ": the data on stdout";
        EXPECT_EQ(run.out.find(kDebugLine), std::string::npos) << row.what;
        // Compares two truth values, so it fails both when the line is missing although asked for
        // and when it shows up unasked.
        EXPECT_EQ(run.err.find(kDebugLine) != std::string::npos, row.onStderr) << row.what << run.err;
        if (!row.onStderr) {
            // Stricter than the check above: a quiet run that succeeds prints nothing at all on
            // stderr.
            EXPECT_EQ(run.err, "") << row.what;
        }
        const std::string log = testsupport::ReadFile(row.log);
        EXPECT_NE(log.find(kDebugLine), std::string::npos) << row.what << ": " << row.log << "\n" << log;
        EXPECT_NE(log.find(" kzdnfbox-cli["), std::string::npos) << row.what << log;
    }
}

TEST_F(CliQuiet, AnUnwritableLogCostsNothingButItsLines) {
    // A plain file in the folder's place makes creating state/kzdnfbox fail for root as well,
    // which removed write permission would not do.
    testsupport::WriteFile(dir / "state", "a file where the state folder should be");
    const ProcessResult run =
        RunProcess(Program(), {"tags"}, Environment({{"XDG_STATE_HOME", (dir / "state").string()}}), dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("鬼剑士"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

// Piped, the data stands alone on stdout: the progress bar of an apply goes to
// stderr with the messages.
TEST_F(CliQuiet, ProgressGoesToStderrAndTheResultToStdout) {
    const ProcessResult run = RunProcess(Program(), {"apply", "1002,1003"}, Environment({}), dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("[#"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ImagePacks2"), std::string::npos) << "where the files are, on stdout: " << run.out;
    // Twenty filled cells in a row, so the bar has to get that far and not merely appear.
    EXPECT_NE(run.err.find("[####################"), std::string::npos) << run.err;
}

}  // namespace
