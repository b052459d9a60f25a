// The program as a whole: one instance per session (a second start asks the
// first to show its window and ends with 0), and a start against the service.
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
    int RunProgram(int ms) {
        QProcess process;
        process.setProcessEnvironment(ProgramEnvironment());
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
