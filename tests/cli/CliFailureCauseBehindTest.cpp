// The causes a player behind real fronts and proxies meets, named by the
// command line with their exit codes: nginx in front (HTTP/2, gzip) passing
// the service on or answering 502/503/504 or a login page, tinyproxy as the
// https_proxy, a redirect to http://, and the answer cache, which stands in
// only for the service it kept answers of and only when it was not reached,
// saying why.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "CliProcess.h"
#include "service/testing/RunningService.h"
#include "support/NginxFront.h"
#include "support/TempDir.h"
#include "support/TestHttpsServer.h"
#include "support/TestPki.h"
#include "support/TinyProxy.h"

namespace fs = std::filesystem;

namespace {

// These exit codes are written as plain numbers instead of being taken from the program's own
// header, so a code that changes its number fails here.
constexpr int kExitUnreachable = 3;
constexpr int kExitOfflineCache = 16;
constexpr int kExitCertificateUntrusted = 18;
constexpr int kExitNotHttps = 19;

// gtest builds a new fixture for each TEST_F, so each test starts with its own service, folders
// and empty answer cache. Within one test the runs share those folders: what one run keeps in the
// cache, a later run can find, which is why several tests depend on the order of their runs or
// pass --no-cache.
class CliFailureCauseBehind : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp, and gtest then does not run the test body, so the tests can
    // rely on a started service and existing certificates.
    void SetUp() override {
        ASSERT_TRUE(svc.Start()) << svc.error();
        fs::create_directories(dir / "bin");
        // The program runs from a copy inside the temporary folder because apply writes its output
        // beside the executable; run from the build folder, it would leave files there.
        fs::copy_file(KZ_CLI_EXE, dir / "bin" / "kzdnfbox-cli");
        ASSERT_TRUE(testsupport::MakePki(dir / "front-pki", frontPki, "KZ Front CA"));
        // The program trusts the front's authority and the service's (its files are its own).
        testsupport::WriteFile(dir / "trusted.pem",
                               testsupport::ReadFile(frontPki.caCert) + testsupport::ReadFile(svc.caFile()));
    }
    // Starts from the settings of the running service and replaces the address only when one is
    // given, so Settings() asks the service directly while Settings(front.origin() + "/dead") goes
    // through a front. The CA file is replaced in both cases by the joined one, since the front
    // and the service have certificates from different authorities.
    platform::Settings Settings(const std::string& catalogueUrl = {}) {
        platform::Settings settings = svc.Settings();
        if (!catalogueUrl.empty()) settings.catalogue_url = catalogueUrl;
        settings.ca_file = (dir / "trusted.pem").string();
        return settings;
    }
    // Builds the environment in layers where a later assignment wins: the base folders, then one
    // variable per setting, then the two paths fixed below, then the caller's extra entries. A
    // test can therefore override a setting or add a proxy variable for a single run.
    ProcessResult Run(const platform::Settings& settings, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& extra = {}) {
        std::map<std::string, std::string> env = {
            {"HOME", (dir / "home").string()},         {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_DATA_HOME", (dir / "data").string()}, {"XDG_CACHE_HOME", (dir / "cache").string()},
            {"XDG_STATE_HOME", (dir / "state").string()}, {"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}};
        platform::Settings copy = settings;
        for (const std::string& key : platform::Settings::Keys()) {
            std::string upper = key;
            // Each key becomes an upper-case variable with a prefix: ca_file is passed as
            // KZDNFBOX_CA_FILE. The cast to unsigned char is needed because toupper is undefined
            // for negative char values.
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            env["KZDNFBOX_" + upper] = *copy.Field(key);
        }
        // Set after the loop so that these two replace whatever the settings carried, which keeps
        // the prefix and the registry file inside the temporary folder.
        env["KZDNFBOX_WINEPREFIX"] = (dir / "prefix").string();
        env["KZDNFBOX_REGISTRY_FILE"] = (dir / "own.reg").string();
        // Applied last, so {"KZDNFBOX_REPORTS", "off"} replaces the value that came from the
        // settings.
        for (const auto& [key, value] : extra) env[key] = value;
        return RunProcess(dir / "bin" / "kzdnfbox-cli", args, env, dir.path());
    }

    service::testing::RunningService svc;
    testsupport::TempDir dir;
    // Filled by MakePki in SetUp with files below dir, and handed to each front or HTTPS server
    // that a test starts.
    testsupport::PkiFiles frontPki;
};

// The three commands reach further in turn: tags needs only the lists, page also asks for a page,
// and apply also asks for packages. The first word of each serves as the trace label, so no entry
// may be empty.
const std::vector<std::vector<std::string>> kCommands = {{"tags"}, {"page"}, {"apply", "1003"}};

TEST_F(CliFailureCauseBehind, ANginxFrontPassesTheServiceOnOrIsNamedWithItsAnswer) {
    // GTEST_SKIP returns from the test body, so a machine without nginx reports a skipped test and
    // not a failed one.
    if (!testsupport::NginxFront::Available()) GTEST_SKIP() << "nginx is not installed (bash scripts/setup)";
    testsupport::NginxFront front(frontPki, svc.catalogueUrl());
    ASSERT_TRUE(front.Start()) << front.error();
    // The closing newline is part of the expected text, so the message has to end there with
    // nothing added to the line.
    const std::string later = ": the service behind it does not answer for now, try again later\n";
    struct Row {
        const char* path;
        int exit;
        std::string message;  // a part of stderr; empty: it works
    };
    // Each path is appended to the front's origin to form the catalogue address, and so picks one
    // behaviour of the front. Only the first row reaches the service.
    const Row rows[] = {
        {"/svc", 0, ""},
        {"/dead", kExitUnreachable, "the catalogue service cannot be reached: the service's front answered 502 Bad Gateway" + later},
        {"/busy", kExitUnreachable,
         "the catalogue service cannot be reached: the service's front answered 503 Service Unavailable" + later},
        {"/slow", kExitUnreachable, "the catalogue service cannot be reached: the service's front answered 504 Gateway Timeout" + later},
        {"/portal", kExitUnreachable,
         "the catalogue service cannot be reached: an HTML page came instead of the service's answer (a network login "
         "page?)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        for (const auto& args : kCommands) {
            SCOPED_TRACE(args[0]);
            // The cache stays on here. The /svc row succeeds first, yet the later rows must end
            // with 3 and not 16, because answers kept for one address do not stand in for another,
            // even on the same host.
            ProcessResult r = Run(Settings(front.origin() + row.path), args, {{"KZDNFBOX_REPORTS", "off"}});
            EXPECT_EQ(r.exitCode, row.exit) << r.err;
            if (row.message.empty()) {
                EXPECT_FALSE(r.out.empty());
                // Protocol, path and status are sought as one string, so a fallback to HTTP/1.1 or
                // a request that lost its /svc prefix fails although the command itself worked.
                EXPECT_NE(front.AccessLog().find("HTTP/2.0 /svc/front/gameInfo/list 200"), std::string::npos)
                    << "spoken over HTTP/2: " << front.AccessLog();
            } else {
                EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
            }
        }
    }
}

// The front fails a later request only: the command that needs it says so, exit 3.
TEST_F(CliFailureCauseBehind, AFrontFailingALaterRequestIsNamedByTheCommandThatNeedsIt) {
    if (!testsupport::NginxFront::Available()) GTEST_SKIP() << "nginx is not installed (bash scripts/setup)";
    testsupport::NginxFront front(frontPki, svc.catalogueUrl());
    ASSERT_TRUE(front.Start()) << front.error();
    const std::string busy = "the catalogue service cannot be reached: the service's front answered 503 Service Unavailable";
    struct Row {
        const char* path;
        std::vector<std::string> args;
        int exit;
    };
    // The paths differ in which request gets the 503. With /busy-pages the lists still work, so
    // tags ends with 0 while page and apply fail; with /busy-packages a page works too and only
    // apply fails.
    const Row rows[] = {
        {"/busy-pages", {"tags"}, 0},
        {"/busy-pages", {"page", "--page", "2"}, kExitUnreachable},
        {"/busy-pages", {"apply", "1003"}, kExitUnreachable},
        {"/busy-packages", {"page"}, 0},
        {"/busy-packages", {"apply", "1003"}, kExitUnreachable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " " + row.args[0]);
        std::vector<std::string> args = row.args;
        // Rows with the same path share an address and a cache folder, so answers kept by a
        // successful row could otherwise stand in for a later one and change its result.
        args.push_back("--no-cache");
        ProcessResult r = Run(Settings(front.origin() + row.path), args, {{"KZDNFBOX_REPORTS", "off"}});
        EXPECT_EQ(r.exitCode, row.exit) << r.err;
        // Compares two truth values: the 503 text must be present when the row expects a failure
        // and absent when it expects success, so a working command may not mention it either.
        EXPECT_EQ(r.err.find(busy) != std::string::npos, row.exit != 0) << r.err;
    }
}

TEST_F(CliFailureCauseBehind, AProxyIsTakenFromTheEnvironmentAndNamedWithItsAnswer) {
    if (!testsupport::TinyProxy::Available()) GTEST_SKIP() << "tinyproxy is not installed (bash scripts/setup)";
    testsupport::TinyProxy proxy;
    ASSERT_TRUE(proxy.Start()) << proxy.error();
    testsupport::TinyProxy refusing({1});  // tunnels to port 1 only
    ASSERT_TRUE(refusing.Start()) << refusing.error();
    // Nothing listens on this loopback port, so connecting to it is refused at once. The same
    // string is the proxy setting and part of the expected message.
    const std::string dead = "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort());
    struct Row {
        const char* variable;
        std::string proxy;
        int exit;
        std::string message;
    };
    // The message must name the variable exactly as it was set, in lower or upper case, so the
    // user knows which one to change. A proxy that cannot be reached and one that answers with a
    // refusal get different texts but the same exit code 3.
    const Row rows[] = {
        {"https_proxy", proxy.address(), 0, ""},
        {"ALL_PROXY", proxy.address(), 0, ""},
        {"https_proxy", dead, kExitUnreachable,
         "the catalogue service cannot be reached: the proxy " + dead + " (https_proxy) cannot be reached (connection "
         "refused), so " + svc.catalogueUrl() + " cannot be either\n"},
        {"HTTPS_PROXY", refusing.address(), kExitUnreachable,
         "the catalogue service cannot be reached: the proxy " + refusing.address() + " (HTTPS_PROXY) refused the "
         "connection to " + svc.catalogueUrl() + ": it answered 403 Forbidden\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.variable) + "=" + row.proxy);
        for (const auto& args : kCommands) {
            SCOPED_TRACE(args[0]);
            // Without the cache: the proxy's own words, not an offline line.
            std::vector<std::string> uncached = args;
            uncached.push_back("--no-cache");
            ProcessResult r = Run(Settings(), uncached, {{row.variable, row.proxy}, {"KZDNFBOX_REPORTS", "off"}});
            EXPECT_EQ(r.exitCode, row.exit) << r.err;
            if (!row.message.empty()) {
                EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
            }
        }
    }
    // info names the proxy the requests take, without its password.
    ProcessResult info = Run(Settings(), {"info"}, {{"HTTPS_PROXY", "http://user:pw@127.0.0.1:3128"}});
    // The part user:pw is shown as ***, so neither name nor password is printed. Only this line is
    // checked, not the exit code, as the test starts no proxy on port 3128.
    EXPECT_NE(info.out.find("proxy:          http://***@127.0.0.1:3128 (HTTPS_PROXY)\n"), std::string::npos) << info.out;
    // no_proxy names the service: it is asked directly, past a dead proxy.
    ProcessResult direct = Run(Settings(), {"tags"}, {{"https_proxy", dead}, {"no_proxy", "localhost"}});
    // Exit 0 shows that the service itself answered: through the dead proxy the run would end with
    // 3, or with 16 if cached answers stood in.
    EXPECT_EQ(direct.exitCode, 0) << direct.err;
}

TEST_F(CliFailureCauseBehind, ARedirectToHttpIsRefusedAndItsTargetNamed) {
    testsupport::TestHttpsServer redirecting(frontPki);
    // Matches a POST to any path and keeps that path in the target, so the expected message ends
    // in /front/gameInfo/list, the first request of all three commands.
    redirecting.server().Post(".*", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect("http://127.0.0.1:1" + req.path, 302);
    });
    ASSERT_TRUE(redirecting.Start());
    for (const auto& args : kCommands) {
        SCOPED_TRACE(args[0]);
        ProcessResult r = Run(Settings(redirecting.origin()), args);
        // A program that followed the redirect would try port 1 and report a failed connection, so
        // exit 19 also shows that it stopped before connecting.
        EXPECT_EQ(r.exitCode, kExitNotHttps) << r.err;
        EXPECT_NE(r.err.find("the catalogue service cannot be asked: a redirect from " + redirecting.origin() +
                             " to the http:// address http://127.0.0.1:1/front/gameInfo/list was refused (only https:// "
                             "is followed)\n"),
                  std::string::npos)
            << r.err;
    }
}

// The cache says why it stands in, never hides a cause that is not "offline",
// and never answers for a service it holds no answers of.
TEST_F(CliFailureCauseBehind, TheCacheStandsInOnlyForItsServiceWhenUnreachableAndSaysWhy) {
    // Has to come first: it fills the cache with this service's answers and gives the output that
    // the rows below are compared with.
    ProcessResult online = Run(Settings(), {"tags"});
    ASSERT_EQ(online.exitCode, 0) << online.err;
    const std::string dead = "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort());
    // Only ca_file differs, so the address is still the one the cache holds answers for. The row
    // thus shows that a failure of trust is reported even though cached answers exist.
    platform::Settings unreadableCa = Settings();
    unreadableCa.ca_file = (dir / "no-such-ca.pem").string();
    struct Row {
        const char* name;
        platform::Settings settings;
        std::map<std::string, std::string> env;
        int exit;
        std::string message;
        bool tagsShown;
    };
    // The first message stops after "showing answers from " because what follows depends on when
    // the answers were kept. The last row uses an address that was never asked, so the cache has
    // nothing for it and the plain exit 3 remains.
    const Row rows[] = {
        {"proxy down", Settings(), {{"https_proxy", dead}}, kExitOfflineCache,
         "offline: the proxy " + dead + " (https_proxy) cannot be reached (connection refused), so " + svc.catalogueUrl() +
             " cannot be either; showing answers from ",
         true},
        {"ca_file unreadable", unreadableCa, {}, kExitCertificateUntrusted,
         "the catalogue service cannot be trusted: the CA file " + unreadableCa.ca_file +
             " of the setting ca_file cannot be read (check ca_file)",
         false},
        {"another service never visited", Settings("https://127.0.0.1:1"), {}, kExitUnreachable,
         "the catalogue service cannot be reached: connection refused by https://127.0.0.1:1\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProcessResult r = Run(row.settings, {"tags"}, row.env);
        EXPECT_EQ(r.exitCode, row.exit) << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
        // Output equal to the online run must occur exactly when tagsShown is true, so the check
        // also fails if cached tags appear beside an error.
        EXPECT_EQ(r.out == online.out, row.tagsShown) << r.out;
        if (!row.tagsShown) {
            EXPECT_EQ(r.err.find("showing answers from"), std::string::npos) << "no cached answer is shown: " << r.err;
        }
    }
}

}  // namespace
