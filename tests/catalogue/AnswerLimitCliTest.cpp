// kzdnfbox-cli against a catalogue service whose answer never ends: the answer
// is cut at max_answer_mb, the refusal is named on the command's line and its
// exit code is the one for an unusable answer, and the program's peak memory
// stays near the limit. Addresses print without their user and password.
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <map>

#include "HttpsFixture.h"
#include "cli/CliProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kChunk = 64 * 1024;
// The limit the program runs with, and the most an answer may ever send: a lost
// limit fails the test instead of filling the machine.
constexpr long kLimitMb = 4;
constexpr size_t kEndlessCap = 512u * 1024 * 1024;

struct CliRun {
    ProcessResult result;
    long peakKb = 0;  // the program's peak resident memory
};

class AnswerLimitCli : public HttpsFixture {
protected:
    void SetUp() override {
        HttpsFixture::SetUp();
        fs::create_directories(dir / "bin");
        fs::copy_file(KZ_CLI_EXE, dir / "bin" / "kzdnfbox-cli");
        server->server().Post("/front/gameInfo/list", [this](const httplib::Request&, httplib::Response& res) {
            if (!endless) {
                res.set_content("{\"code\":500}", "application/json");
                return;
            }
            res.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
                static const std::string chunk(kChunk, ' ');
                if (offset == 0) return sink.write("{\"code\":200,\"data\":[", 20);
                if (offset >= kEndlessCap || stop) return false;
                sentBytes = offset;
                return sink.write(chunk.data(), chunk.size());
            });
        });
        ASSERT_TRUE(server->Start());
    }
    void TearDown() override {
        stop = true;
        HttpsFixture::TearDown();
    }
    std::map<std::string, std::string> Environment() const {
        return {
            {"HOME", (dir / "home").string()},
            {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_DATA_HOME", (dir / "data").string()},
            {"XDG_STATE_HOME", (dir / "state").string()},
            {"PATH", "/usr/bin:/bin"},
            {"LANG", "C.UTF-8"},
            {"KZDNFBOX_CATALOGUE_URL", "https://user:secret@localhost:" + std::to_string(server->port())},
            {"KZDNFBOX_CA_FILE", s_pki->caCert.string()},
            {"KZDNFBOX_REPORTS", "off"},
            {"KZDNFBOX_GAME_DIR", (dir / "game").string()},
            {"KZDNFBOX_MAX_ANSWER_MB", std::to_string(kLimitMb)},
        };
    }
    CliRun RunCli(const std::vector<std::string>& args) {
        StartedProcess started = StartProcess(dir / "bin" / "kzdnfbox-cli", args, Environment(), dir.path(), "cli");
        CliRun run;
        if (started.pid < 0) return run;
        int status = 0;
        struct rusage usage {};
        wait4(started.pid, &status, 0, &usage);
        if (WIFEXITED(status)) run.result.exitCode = WEXITSTATUS(status);
        run.result.out = testsupport::ReadFile(started.outFile);
        run.result.err = testsupport::ReadFile(started.errFile);
        run.peakKb = usage.ru_maxrss;
        return run;
    }
    std::string Origin(const std::string& userPart) const {
        return "https://" + userPart + "localhost:" + std::to_string(server->port());
    }

    testsupport::TempDir dir;
    std::atomic<bool> endless{true};
    std::atomic<bool> stop{false};
    std::atomic<size_t> sentBytes{0};
};

TEST_F(AnswerLimitCli, AnEndlessAnswerIsCutAtTheLimitAndNamedWithItsExitCode) {
    endless = false;
    const CliRun small = RunCli({"tags"});
    ASSERT_EQ(small.result.exitCode, 4) << small.result.err;
    EXPECT_EQ(small.result.err.find("max_answer_mb"), std::string::npos) << "a small bad answer is not a limit";

    endless = true;
    const CliRun cut = RunCli({"--verbose", "tags"});
    EXPECT_EQ(cut.result.exitCode, 4) << cut.result.err;
    const std::string cause = "the answer is larger than " + std::to_string(kLimitMb) + " MB (max_answer_mb)";
    EXPECT_NE(cut.result.err.find("the catalogue service did not name the game (HTTP status 200): " + cause + "\n"),
              std::string::npos)
        << cut.result.err;
    EXPECT_NE(cut.result.err.find(cause + ": " + Origin("***@") + "/front/gameInfo/list\n"), std::string::npos)
        << "the debugger line names it too";
    EXPECT_EQ(cut.result.err.find("secret"), std::string::npos) << cut.result.err;
    EXPECT_LT(sentBytes.load(), kEndlessCap) << "the program stopped reading";
    // The answer text is the only thing that grows: at most the limit, and
    // as much again while the text moves to a larger buffer.
    const long growthKb = cut.peakKb - small.peakKb;
    RecordProperty("peak_rss_kb", std::to_string(cut.peakKb));
    RecordProperty("baseline_rss_kb", std::to_string(small.peakKb));
    EXPECT_LT(growthKb, 2 * kLimitMb * 1024 + 16 * 1024) << "peak " << cut.peakKb << " KB, baseline " << small.peakKb;
}

TEST_F(AnswerLimitCli, InfoShowsTheCatalogueAddressWithoutItsPassword) {
    endless = false;
    const CliRun info = RunCli({"info"});
    ASSERT_EQ(info.result.exitCode, 0) << info.result.err;
    EXPECT_NE(info.result.out.find("catalogue:      " + Origin("***@") + "\n"), std::string::npos) << info.result.out;
    EXPECT_EQ(info.result.out.find("secret"), std::string::npos);
    EXPECT_EQ(info.result.err.find("secret"), std::string::npos);
}

}  // namespace
