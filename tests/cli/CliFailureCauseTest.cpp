// Every catalogue command says why the service failed it, with the exit code
// of that cause: the program runs as a user runs it, against the stand-in
// service with its faults, an untrusted certificate and a refused port.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "CliProcess.h"
#include "service/testing/RunningService.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// These tests carry their own numbers, so a changed exit code in the program shows up here as a
// failure.
constexpr int kExitUnreachable = 3;
constexpr int kExitServiceAnswer = 4;
constexpr int kExitCertificateUntrusted = 18;

class CliFailureCause : public ::testing::Test {
protected:
    // The program runs as a copy inside the temporary folder, so what it writes beside its own
    // file stays there too. GoogleTest builds a new fixture for each test, so the copy never meets
    // an older one.
    void SetUp() override {
        fs::create_directories(dir / "bin");
        fs::copy_file(KZ_CLI_EXE, dir / "bin" / "kzdnfbox-cli");
    }
    // Settings reach the program as environment variables, one for each name in Settings::Keys():
    // catalogue_url becomes KZDNFBOX_CATALOGUE_URL. Field() is dereferenced unchecked, so it must
    // find every name that Keys() lists.
    ProcessResult Run(platform::Settings settings, const std::vector<std::string>& args) {
        std::map<std::string, std::string> env = {
            {"HOME", (dir / "home").string()},         {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_DATA_HOME", (dir / "data").string()}, {"XDG_CACHE_HOME", (dir / "cache").string()},
            {"PATH", "/usr/bin:/bin"},                  {"LANG", "C.UTF-8"}};
        for (const std::string& key : platform::Settings::Keys()) {
            std::string upper = key;
            // toupper is undefined for negative values other than EOF, hence the cast through
            // unsigned char where char is signed.
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            env["KZDNFBOX_" + upper] = *settings.Field(key);
        }
        // These two come after the loop so that they replace whatever the settings held: the
        // prefix and the registry file are in the temporary folder whatever a test passes in.
        env["KZDNFBOX_WINEPREFIX"] = (dir / "prefix").string();
        env["KZDNFBOX_REGISTRY_FILE"] = (dir / "own.reg").string();
        return RunProcess(dir / "bin" / "kzdnfbox-cli", args, env, dir.path());
    }

    // All runs of one test share this folder, so files left in home, data or cache by one run are
    // there for the next.
    testsupport::TempDir dir;
};

TEST_F(CliFailureCause, EachCauseHasItsMessageAndExitCode) {
    service::testing::RunningService svc;
    ASSERT_TRUE(svc.Start()) << svc.error();
    service::testing::RunningServiceOptions untrustedOptions;
    untrustedOptions.untrustedCert = true;
    service::testing::RunningService untrusted(untrustedOptions);
    ASSERT_TRUE(untrusted.Start()) << untrusted.error();

    struct Row {
        const char* name;
        std::function<void(platform::Settings&)> setUp;
        std::string fault;  // on the stand-in service, while the row runs
        int exitCode;
        std::string message;  // a part of stderr
    };
    // The lambdas hold references to both services and to the fixture, and the messages are joined
    // right here, so both services must be started before this table is built.
    const Row rows[] = {
        {"refused", [](platform::Settings& s) { s.catalogue_url = "https://127.0.0.1:1"; }, "", kExitUnreachable,
         "the catalogue service cannot be reached: connection refused by https://127.0.0.1:1\n"},
        // ".invalid" never resolves (RFC 6761).
        {"host not found", [](platform::Settings& s) { s.catalogue_url = "https://kzdnfbox-test.invalid"; }, "",
         kExitUnreachable, "the host of https://kzdnfbox-test.invalid was not found\n"},
        {"untrusted certificate", [&](platform::Settings& s) { s.catalogue_url = untrusted.catalogueUrl(); }, "",
         kExitCertificateUntrusted, "is not trusted (set ca_file)\n"},
        {"missing CA file", [&](platform::Settings& s) { s.ca_file = (dir / "no-such-ca.pem").string(); }, "",
         kExitCertificateUntrusted, "ca_file"},
        {"HTTP status", [&](platform::Settings& s) { s.catalogue_url = svc.catalogueUrl() + "/elsewhere"; }, "",
         kExitServiceAnswer, "the catalogue service did not name the game: the service answered HTTP status 404\n"},
        {"unreadable answer", nullptr, "badjson@/front/gameInfo/list", kExitServiceAnswer,
         "the catalogue service did not name the game (HTTP status 200): the answer of " + svc.catalogueUrl() +
             " cannot be read\n"},
        {"cut answer", nullptr, "cut@/front/gameInfo/list", kExitServiceAnswer, "broke off"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row changes a fresh copy, so the address or CA file of one row does not leak into
        // the next.
        platform::Settings settings = svc.Settings();
        // Rows that need only a fault have no setUp, and calling an empty std::function would
        // throw.
        if (row.setUp) row.setUp(settings);
        // Faults sit on the service that the rows share, so the last row's fault has to go first.
        // The new one is set once and must hold for all three commands.
        svc.ClearFaults();
        if (!row.fault.empty()) {
            ASSERT_TRUE(svc.SetFault(row.fault));
        }
        // The first element spells out its type because the list's element type is deduced from
        // it; the bare braces after it could not give one.
        for (std::vector<std::string> args : {std::vector<std::string>{"tags"}, {"page"}, {"apply", "1003"}}) {
            ProcessResult r = Run(settings, args);
            EXPECT_EQ(r.exitCode, row.exitCode) << args[0] << "\n" << r.err;
            EXPECT_NE(r.err.find(row.message), std::string::npos) << args[0] << "\n" << r.err;
        }
    }
}

TEST_F(CliFailureCause, APageThatCannotBeReadSaysSo) {
    service::testing::RunningService svc;
    ASSERT_TRUE(svc.Start()) << svc.error();
    // Only the tool list is broken. The game list still answers, so the run gets past the step
    // that the table above breaks and fails on the page itself.
    ASSERT_TRUE(svc.SetFault("badjson@/front/toolInfo/list"));
    ProcessResult r = Run(svc.Settings(), {"page"});
    EXPECT_EQ(r.exitCode, kExitServiceAnswer);
    EXPECT_NE(r.err.find("the catalogue service sent no usable page (HTTP status 200): the answer of " +
                         svc.catalogueUrl() + " cannot be read\n"),
              std::string::npos)
        << r.err;
}

// The address as a user writes it: a trailing slash, or http://.
TEST_F(CliFailureCause, TheAddressIsTakenAsWrittenOrRefusedWithItsReason) {
    service::testing::RunningService svc;
    ASSERT_TRUE(svc.Start()) << svc.error();
    platform::Settings settings = svc.Settings();
    settings.catalogue_url = svc.catalogueUrl() + "//";
    ProcessResult slash = Run(settings, {"tags"});
    EXPECT_EQ(slash.exitCode, 0) << slash.err;
    EXPECT_NE(slash.out.find("category tags:"), std::string::npos) << slash.out;

    settings.catalogue_url = "http" + svc.catalogueUrl().substr(5);
    ProcessResult plain = Run(settings, {"tags"});
    EXPECT_NE(plain.exitCode, 0);
    EXPECT_NE(plain.err.find("is not an https:// address"), std::string::npos) << plain.err;
}

}  // namespace
