// The program as a whole: one instance per session (a second start asks the
// first to show its window and ends with 0), and a start against the service.
#include <map>

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <pugixml.hpp>
#include <sys/stat.h>

#include "MainWndFixture.h"
#include "app/CSingleInstance.h"

namespace mainwndtest {
namespace {

namespace fs = std::filesystem;

class AppStartTest : public MainWndTest {
protected:
    void SetUp() override {
        MainWndTest::SetUp();
        m_runtime = m_dirs.path() / "runtime";
        fs::create_directories(m_runtime);
        ::chmod(m_runtime.c_str(), 0700);
        // A copy of the program, so that its folder tree lands in the test's folder.
        fs::create_directories(m_dirs.path() / "bin");
        m_program = m_dirs.path() / "bin" / "kzdnfbox";
        fs::copy_file(KZ_PROGRAM_EXE, m_program);
    }

    // The program with a private environment: runtime, configuration, data,
    // cache and state folders, registry and Wine prefix of this test, the
    // service's settings.
    QProcessEnvironment ProgramEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        auto set = [&env](const char* key, const std::string& value) { env.insert(key, QString::fromStdString(value)); };
        set("XDG_RUNTIME_DIR", m_runtime.string());
        set("HOME", (m_dirs.path() / "home").string());
        set("XDG_CONFIG_HOME", (m_dirs.path() / "config").string());
        set("XDG_DATA_HOME", (m_dirs.path() / "data").string());
        // The answer cache, the log and the kept selection stay out of the user's folders.
        set("XDG_CACHE_HOME", (m_dirs.path() / "cache").string());
        set("XDG_STATE_HOME", (m_dirs.path() / "state").string());
        set("QT_QPA_PLATFORM", "offscreen");
        const platform::Settings& s = platform::Settings::Get();
        set("KZDNFBOX_CATALOGUE_URL", s.catalogue_url);
        set("KZDNFBOX_GAMEPATH_URL", s.gamepath_url);
        set("KZDNFBOX_REPORT_HOST", s.report_host);
        set("KZDNFBOX_SIGNING_KEY", s.signing_key);
        set("KZDNFBOX_CA_FILE", s.ca_file);
        set("KZDNFBOX_REGISTRY_FILE", (m_dirs.path() / "registry.reg").string());
        set("KZDNFBOX_WINEPREFIX", (m_dirs.path() / "prefix").string());
        return env;
    }

    // Starts the program and waits for its end; -1 when it did not end in time.
    int RunProgram(int ms, const std::map<QString, QString>& extra = {}) {
        QProcess process;
        QProcessEnvironment env = ProgramEnvironment();
        for (const auto& [key, value] : extra) env.insert(key, value);
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(m_program.string()), {});
        if (!process.waitForStarted()) return -2;
        if (!WaitFor([&] { return process.state() == QProcess::NotRunning; }, ms)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
    }

    // A hidden window that plays the first instance's main window.
    std::unique_ptr<soui::SHostWnd> MakeWindow() {
        pugi::xml_document doc;
        doc.load_string("<SOUI width=\"200\" height=\"100\"><root colorBkgnd=\"#232324\"/></SOUI>");
        auto wnd = std::make_unique<soui::SHostWnd>();
        wnd->CreateFromXml(doc.document_element());
        return wnd;
    }

    fs::path m_runtime;
    fs::path m_program;
};

// The request a second start sends: the launcher's tokens travel when they
// are tokens; what is not a token never reaches the window system.
TEST(ShowRequestTest, CarriesTheLaunchersTokensAndNothingElse) {
    const std::string longToken(600, 'a');
    struct Row {
        std::string line;
        bool isRequest;
        std::string xdg, x11;
    };
    const Row rows[] = {
        {"show\n", true, "", ""},
        {"show", true, "", ""},
        {"show xdg=abc123\n", true, "abc123", ""},
        {"show x11=host;12;0_TIME4242\n", true, "", "host;12;0_TIME4242"},
        {"show xdg=t1 x11=s2\n", true, "t1", "s2"},
        {"show xdg=\n", true, "", ""},
        {"show xdg=" + longToken + "\n", true, "", ""},
        {"show xdg=a\"b x11=ok\n", true, "", "ok"},
        {"show other=1 xdg=t\n", true, "t", ""},
        {"showx\n", false, "", ""},
        {"hide\n", false, "", ""},
        {"show  xdg=t\n", true, "t", ""},
        {"", false, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        auto tokens = CSingleInstance::ParseShowRequest(row.line);
        ASSERT_EQ(tokens.has_value(), row.isRequest);
        if (!tokens) continue;
        EXPECT_EQ(tokens->xdg, row.xdg);
        EXPECT_EQ(tokens->x11, row.x11);
    }
    // Round trip, and a value that is no token is not sent.
    EXPECT_EQ(CSingleInstance::ShowRequest({}), "show\n");
    EXPECT_EQ(CSingleInstance::ShowRequest({"t1", "id;1_TIME9"}), "show xdg=t1 x11=id;1_TIME9\n");
    EXPECT_EQ(CSingleInstance::ShowRequest({"bad token", "ok"}), "show x11=ok\n");
    auto back = CSingleInstance::ParseShowRequest(CSingleInstance::ShowRequest({"t1", "id;1_TIME9"}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->xdg, "t1");
    EXPECT_EQ(back->x11, "id;1_TIME9");
}

TEST(StartupIdTimeTest, TheTimeAtTheEndOfAStartupId) {
    struct Row {
        const char* id;
        uint32_t time;
    };
    const Row rows[] = {{"openbox;1;2_TIME123456", 123456u}, {"x_TIME1_TIME77", 77u}, {"no-time", 0u},
                        {"x_TIME", 0u},  {"x_TIME12a", 0u}, {"x_TIME99999999999", 0u}};
    for (const Row& row : rows) EXPECT_EQ(soui::StartupIdTime(row.id), row.time) << row.id;
}

TEST_F(AppStartTest, ASecondStartShowsTheFirstWindowAndEndsWithZero) {
    CSingleInstance first(m_runtime);
    ASSERT_TRUE(first.CheckSingleInstance());
    auto wnd = MakeWindow();
    ASSERT_TRUE(first.PublishMainWindow(wnd.get()));
    ASSERT_FALSE(wnd->isVisible());

    EXPECT_EQ(RunProgram(20000), 0);
    EXPECT_TRUE(WaitFor([&] { return wnd->isVisible(); }, 5000));
    // Within the process the block is held too.
    CSingleInstance second(m_runtime);
    EXPECT_FALSE(second.CheckSingleInstance());
}

// The second start hands its launcher's tokens to the first (here a listener
// that plays it), and leaves out a value that is no token.
TEST_F(AppStartTest, ASecondStartPassesItsActivationTokensToTheFirst) {
    CSingleInstance first(m_runtime);
    ASSERT_TRUE(first.CheckSingleInstance());
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(server.listen(QString::fromStdString(first.SocketPath().string())));
    QByteArray received;
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        QLocalSocket* peer = server.nextPendingConnection();
        QObject::connect(peer, &QLocalSocket::readyRead, [&received, peer] { received += peer->readAll(); });
    });
    struct Row {
        QString xdg, x11;
        QByteArray line;
    };
    const Row rows[] = {
        {"wl-token-1", "kzlaunch;42;0_TIME1234", "show xdg=wl-token-1 x11=kzlaunch;42;0_TIME1234\n"},
        {"", "", "show\n"},
        {"two words", "", "show\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        received.clear();
        EXPECT_EQ(RunProgram(20000, {{"XDG_ACTIVATION_TOKEN", row.xdg}, {"DESKTOP_STARTUP_ID", row.x11}}), 0);
        EXPECT_TRUE(WaitFor([&] { return received.endsWith('\n'); }, 5000));
        EXPECT_EQ(received, row.line);
    }
}

// A minimised first window comes back, and one that was maximised is
// maximised again rather than restored to its normal size.
TEST_F(AppStartTest, ASecondStartBringsTheFirstWindowBackAsItWas) {
    CSingleInstance first(m_runtime);
    ASSERT_TRUE(first.CheckSingleInstance());
    auto wnd = MakeWindow();
    ASSERT_TRUE(first.PublishMainWindow(wnd.get()));
    wnd->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd.get()));
    wnd->showMinimized();
    ASSERT_TRUE(WaitFor([&] { return wnd->isMinimized(); }, 5000));
    EXPECT_EQ(RunProgram(20000, {{"XDG_ACTIVATION_TOKEN", "t"}}), 0);
    EXPECT_TRUE(WaitFor([&] { return !wnd->isMinimized() && wnd->isVisible(); }, 5000));
    EXPECT_TRUE(wnd->isMaximized());
}

TEST_F(AppStartTest, ASecondStartWhileTheFirstIsStartingEndsWithoutEffect) {
    CSingleInstance first(m_runtime);
    ASSERT_TRUE(first.CheckSingleInstance());  // holds the block, no window yet
    EXPECT_EQ(RunProgram(20000), 0);
    EXPECT_FALSE(fs::exists(first.SocketPath()));
}

TEST_F(AppStartTest, TheProgramStartsAgainstTheServiceAndReportsItsStart) {
    size_t before = ReportCount();
    QProcess process;
    process.setProcessEnvironment(ProgramEnvironment());
    process.start(QString::fromStdString(m_program.string()), {});
    ASSERT_TRUE(process.waitForStarted());
    // The start report comes first; the window is up once the block answers.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(CSingleInstance(m_runtime).SocketPath()); }, 60000));
    EXPECT_EQ(process.state(), QProcess::Running);
    // The program's report sender posts the start report on its own thread.
    std::vector<ReportRow> rows;
    ASSERT_TRUE(WaitFor([&] { return !(rows = ReportsSince(before)).empty(); }, 10000));
    EXPECT_EQ(rows[0].action, 6);
    EXPECT_TRUE(fs::is_directory(m_dirs.path() / "bin" / "KZTM Files" / "dnf_mod"));
    // The answers are kept in the test's cache folder, not the user's.
    EXPECT_TRUE(WaitFor([&] { return fs::exists(m_dirs.path() / "cache" / "kzdnfbox" / "answers.sqlite"); }, 10000));
    // A second start ends with 0 while the first runs on.
    EXPECT_EQ(RunProgram(20000), 0);
    EXPECT_EQ(process.state(), QProcess::Running);
    process.kill();
    process.waitForFinished();
}

}  // namespace
}  // namespace mainwndtest
