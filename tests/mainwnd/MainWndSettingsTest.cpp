// 设置 and the start notices: a round trip through the settings file (edit,
// save, read again as at the next start: values kept, comments and other lines
// kept), the connection test's causes against the stand-in service, the notice
// on reports shown once, and the settings' problems shown in a message.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLineEdit>

#include "MainWndFixture.h"
#include "ModalAnswerer.h"
#include "outcome/Outcome.h"
#include "support/TempDir.h"
#include "toolkit/qt/SEdit.h"
#include "ui/CSettingsDlg.h"
#include "ui/CTrayIcon.h"

namespace mainwndtest {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A loopback port nothing listens on: bound, then let go.
int ClosedPort() {
    // The zeroed address leaves sin_port at 0, so bind takes a free port of the kernel's choice
    // and getsockname reads back which one. The socket never listens, and after the close a
    // connection to that port is refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // sin_port is in network byte order. The bytes 0x1F 0x90 must come out as 8080, because the
    // number goes into the text of an address.
    return ntohs(addr.sin_port);
}

// Holds the settings dialog beside the main window's fixture. Tests drive it through its named
// child windows and then read the file, the settings in force or the dialog's result line.
class MainWndSettingsTest : public MainWndTest {
protected:
    // The dialog goes first, while the base fixture it was opened under is still up. The picker
    // and menu hooks are static and would outlast the test, together with the local variables
    // their lambdas may have captured by reference, so they are emptied here.
    void TearDown() override {
        m_settings.reset();
        CSettingsDlg::SetFolderPicker({});
        CTrayIcon::SetMenuRunner({});
        MainWndTest::TearDown();
    }

    // Only names the path. A test that needs a file there writes it first; others rely on it being
    // absent until a save.
    fs::path ConfFile() const { return m_dirs.path() / "config" / "kzdnfbox.conf"; }

    // The dialog is shown with show() and not run modally, so WM_INITDIALOG is sent by hand before
    // it appears. A second call replaces the earlier dialog, as the restart part of the round trip
    // does. The dialog shows the settings in force, so they must be put in place before this call.
    void OpenSettings() {
        m_settings = std::make_unique<CSettingsDlg>(ConfFile());
        ASSERT_TRUE(m_settings->Create());
        m_settings->SendMessage(soui::WM_INITDIALOG);
        m_settings->show();
        QCoreApplication::processEvents();
    }
    // The name must belong to an SEdit of the dialog, since the lookup's result is used unchecked.
    QString EditText(const std::string& name) {
        return m_settings->FindChildByName2<soui::SEdit>(name)->GetLineEdit()->text();
    }
    void SetEdit(const std::string& name, const QString& text) {
        m_settings->FindChildByName2<soui::SEdit>(name)->SetWindowText(text);
    }
    bool Checked(const std::string& name) { return m_settings->FindChildByName2<soui::SWindow>(name)->IsChecked(); }
    // A real mouse event at the widget's centre takes the same path as a user's click. The events
    // it queued are run before returning, so the caller can check the result directly.
    void ClickIn(const std::string& name) {
        soui::SWindow* w = m_settings->FindChildByName2<soui::SWindow>(name);
        ASSERT_NE(w, nullptr) << name;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QCoreApplication::processEvents();
    }
    // Both fields are filled before the click, as the test works on what the dialog holds and not
    // on saved values. It runs on after the click, so the result is read only once IsTesting turns
    // false, within 30 seconds. EXPECT is used because the ASSERT macros need a function that
    // returns void.
    QString TestConnection(const QString& url, const QString& caFile) {
        SetEdit("edit_catalogue_url", url);
        SetEdit("edit_ca_file", caFile);
        ClickIn("btn_test");
        EXPECT_TRUE(WaitFor([this] { return !m_settings->IsTesting(); }, 30000));
        return m_settings->TestResultText();
    }

    // Owned here and not by a test body, so that TearDown can destroy it ahead of the base fixture
    // even when an ASSERT ends the test early.
    std::unique_ptr<CSettingsDlg> m_settings;
};

TEST_F(MainWndSettingsTest, SavedValuesSurviveARestartAndTheFileKeepsItsOtherLines) {
    // The text mixes comments, a blank line, a key the program doesn't know (colour) and a key the
    // dialog isn't asked to change (codepage). All of them must come through the save unchanged.
    const std::string before =
        "# my settings, written by hand\n"
        "\n"
        "catalogue_url = " + s_service->catalogueUrl() + "\n"
        "colour = blue\n"
        "# the game lives here\n"
        "game_dir = /nowhere\n"
        "codepage = CP936\n";
    WriteFile(ConfFile(), before);
    // A folder name outside ASCII has to pass through the picker, the file and the second reading
    // without a byte changed.
    const fs::path game = m_dirs.path() / "games" / "地下城与勇士";
    fs::create_directories(game / "ImagePacks2");
    // Reports start on and deploying off, the reverse of what is clicked below, so both radios
    // count as changes. The file has neither key, which is why the save has to add them.
    m_machine->ChangeSettings([](platform::Settings& s) {
        s.game_dir.clear();
        s.reports = "true";
        s.deploy_to_game = "false";
    });

    OpenSettings();
    SaveScreenshot(m_settings.get(), "settings");
    EXPECT_EQ(EditText("edit_catalogue_url").toStdString(), s_service->catalogueUrl());
    // The file has no ca_file line, so this value can only come from the settings in force.
    EXPECT_EQ(EditText("edit_ca_file").toStdString(), s_service->caFile().string());
    EXPECT_TRUE(Checked("radio_reports_on"));
    EXPECT_TRUE(Checked("radio_deploy_off"));

    // A bad value is refused with its reason, and nothing is written.
    SetEdit("edit_catalogue_url", "http://" + QString::fromStdString(s_service->catalogueUrl()).mid(8));
    EXPECT_FALSE(m_settings->Save());
    EXPECT_TRUE(m_settings->SaveResultText().contains("https://")) << m_settings->SaveResultText().toStdString();
    EXPECT_EQ(ReadFile(ConfFile()), before);
    // The good address goes back first, so that the next refusal can only be due to the folder.
    SetEdit("edit_catalogue_url", QString::fromStdString(s_service->catalogueUrl()));
    SetEdit("edit_game_dir", QString::fromStdString((m_dirs.path() / "no such folder").string()));
    EXPECT_FALSE(m_settings->Save());
    EXPECT_TRUE(m_settings->SaveResultText().contains("游戏目录不存在")) << m_settings->SaveResultText().toStdString();
    EXPECT_EQ(ReadFile(ConfFile()), before);

    // The folder comes from the picker; the switches from their radios.
    CSettingsDlg::SetFolderPicker([&](QWidget*, const QString&) { return QString::fromStdString(game.string()); });
    // The edit still holds the missing folder. The picker's answer must replace it, or the save
    // below would be refused again.
    ClickIn("btn_pick_game");
    EXPECT_EQ(EditText("edit_game_dir").toStdString(), game.string());
    ClickIn("radio_reports_off");
    ClickIn("radio_deploy_on");
    ASSERT_TRUE(m_settings->Save()) << m_settings->SaveResultText().toStdString();

    // Only the changed keys changed, in place or at the end.
    EXPECT_EQ(ReadFile(ConfFile()), "# my settings, written by hand\n"
                                    "\n"
                                    "catalogue_url = " + s_service->catalogueUrl() + "\n"
                                    "colour = blue\n"
                                    "# the game lives here\n"
                                    "game_dir = " + game.string() + "\n"
                                    "codepage = CP936\n"
                                    "deploy_to_game = true\n"
                                    "reports = false\n");
    // In force at once, the game folder found again.
    const platform::Settings& now = platform::Settings::Get();
    EXPECT_EQ(now.game_dir, game.string());
    EXPECT_FALSE(now.ReportsOn());
    EXPECT_TRUE(now.DeployToGame());
    // The source names the file and the line. The file had seven lines; deploy_to_game became the
    // eighth and reports the ninth.
    EXPECT_EQ(now.Source("reports"), ConfFile().string() + ":9");
    EXPECT_EQ(fs::path(CAppData::GetInstance().m_strGameDir), game);

    // The next start reads the same values back, and the dialog shows them.
    platform::Settings restarted = platform::Settings::Defaults();
    // Starting from the defaults shows that the values come from the file and not from the
    // settings left in memory. CheckValues runs last, on what the file has set.
    std::string error;
    restarted.ApplyFile(ConfFile(), error);
    restarted.CheckValues();
    EXPECT_EQ(restarted.game_dir, game.string());
    EXPECT_FALSE(restarted.ReportsOn());
    EXPECT_TRUE(restarted.DeployToGame());
    EXPECT_EQ(restarted.codepage, "CP936");
    // The file never held the service's CA file, so it is put back by hand before these settings
    // come into force for the second dialog.
    restarted.ca_file = s_service->caFile().string();
    platform::Settings::Set(restarted);
    OpenSettings();
    EXPECT_EQ(EditText("edit_game_dir").toStdString(), game.string());
    EXPECT_TRUE(Checked("radio_reports_off"));
    EXPECT_TRUE(Checked("radio_deploy_on"));
}

TEST_F(MainWndSettingsTest, AValueTheEnvironmentSetsIsWrittenAndNamedAsNotInForce) {
    // Value and source are set together, as though the environment had supplied them. The source
    // is what tells the dialog that a saved value won't take effect.
    m_machine->ChangeSettings([](platform::Settings& s) {
        s.reports = "true";
        s.sources["reports"] = "environment KZDNFBOX_REPORTS";
    });
    OpenSettings();
    ClickIn("radio_reports_off");
    ASSERT_TRUE(m_settings->Save());
    // No file existed before, so its whole content is the one key that changed.
    EXPECT_EQ(ReadFile(ConfFile()), "reports = false\n");
    EXPECT_TRUE(m_settings->SaveResultText().contains("KZDNFBOX_REPORTS")) << m_settings->SaveResultText().toStdString();
    EXPECT_TRUE(platform::Settings::Get().ReportsOn());
}

// The window is Chinese: the dialog's own lines say where the game was looked
// for in Chinese too, naming only settings, folders and programs as they are.
TEST_F(MainWndSettingsTest, EveryTextOfTheDialogIsChinese) {
    OpenSettings();
    // findChildren goes down through all levels. The cast passes over plain Qt widgets, such as
    // the line edit inside an SEdit, and hidden windows are left out.
    for (QWidget* widget : m_settings->findChildren<QWidget*>()) {
        auto* window = dynamic_cast<soui::SWindow*>(widget);
        if (!window || !window->isVisible()) continue;
        const QString text = window->GetWindowText();
        SCOPED_TRACE(text.toStdString());
        for (const char* english : {"looked at", "none holds", "game search", "no game entry", "chosen", "wine prefixes"})
            EXPECT_FALSE(text.contains(QString::fromLatin1(english), Qt::CaseInsensitive));
    }
    // Either wording passes: one tells which Wine prefixes were looked at, the other that the
    // folder was specified.
    auto* search = m_settings->FindChildByName2<soui::SWindow>("text_game_search");
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->isVisible());
    EXPECT_TRUE(search->GetWindowText().contains(QStringLiteral("Wine 前缀已查看")) ||
                search->GetWindowText().contains(QStringLiteral("指定")))
        << search->GetWindowText().toStdString();
}

TEST_F(MainWndSettingsTest, TheConnectionTestNamesTheCause) {
    // A second service whose certificate isn't vouched for by the CA file used in the rows, so a
    // connection reaches it but fails at the TLS step.
    service::testing::RunningServiceOptions options;
    options.untrustedCert = true;
    options.gamePathPort = false;
    service::testing::RunningService untrusted(options);
    ASSERT_TRUE(untrusted.Start()) << untrusted.error();

    const QString url = QString::fromStdString(s_service->catalogueUrl());
    const QString ca = QString::fromStdString(s_service->caFile().string());
    // The expected texts come from the dialog's own function, so the table checks which cause was
    // found and not how it is worded. A default Outcome stands for success.
    auto failing = [](const Outcome& outcome) { return CSettingsDlg::TestOutcomeText(outcome); };
    // A null fault leaves the service answering normally; otherwise the string names the fault
    // and, after the @, the path it applies to.
    struct Row {
        const char* name;
        QString url;
        QString ca;
        const char* fault;
        QString expected;
    } rows[] = {
        {"the service answers", url, ca, nullptr, failing(Outcome{})},
        {"a trailing slash is fine", url + "/", ca, nullptr, failing(Outcome{})},
        {"a refused port", QStringLiteral("https://127.0.0.1:%1").arg(ClosedPort()), ca, nullptr,
         failing(Outcome::Transfer(TransferCode::kRefused, {}))},
        {"an untrusted certificate", QString::fromStdString(untrusted.catalogueUrl()), ca, nullptr,
         failing(Outcome::Tls(TlsCode::kUntrusted, {}))},
        {"a missing CA file", url, ca + ".missing", nullptr,
         failing(Outcome::Tls(TlsCode::kCaFileUnusable, {}, (ca + ".missing").toStdString()))},
        {"http:// is refused", "http://" + url.mid(8), ca, nullptr, failing(Outcome::Address(AddressCode::kNotHttps, {}))},
        {"the service answers an error", url, ca, "error500@/front/gameInfo/list", failing(Outcome::Http(500, {}))},
        {"the answer is not the service's", url, ca, "badjson@/front/gameInfo/list",
         failing(Outcome::Content(ContentCode::kUnreadable, {}))},
    };
    // One dialog serves all the rows, so each result must replace the one before it.
    OpenSettings();
    std::set<QString> seen;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The service is shared, so a fault set by an earlier row would otherwise spoil the next
        // one.
        s_service->ClearFaults();
        if (row.fault) {
            ASSERT_TRUE(s_service->SetFault(row.fault));
        }
        const QString text = TestConnection(row.url, row.ca);
        EXPECT_EQ(text.toStdString(), row.expected.toStdString());
        seen.insert(text);
    }
    // Eight rows give seven different outcomes, since the first two both succeed. Fewer than six
    // texts would mean that causes share their wording.
    EXPECT_GE(seen.size(), 6u);  // each cause its own words
    // The test saved nothing.
    EXPECT_FALSE(fs::exists(ConfFile()));
}

TEST_F(MainWndSettingsTest, TheNoticeOnReportsIsShownOnceAndTheSettingsProblemsInAMessage) {
    OpenMainWindow();
    const fs::path state = m_dirs.path() / "state";
    {
        // Each answerer lives in its own block, so its list holds only the messages of that one
        // call.
        ModalAnswerer answerer({CMessageDlg::kResultSure});
        m_dlg->ShowStartNotices(state);
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].title, QStringLiteral("关于使用统计"));
        EXPECT_TRUE(answerer.seen[0].text.contains(QStringLiteral("reports = false")));
        EXPECT_TRUE(answerer.seen[0].text.contains(QStringLiteral("“设置”")));
    }
    EXPECT_TRUE(fs::exists(state / "reports-notice-shown"));
    {
        ModalAnswerer answerer;
        m_dlg->ShowStartNotices(state);
        // A message that came late would be missed by an immediate check, so it gets 100 ms to
        // appear.
        QTest::qWait(100);
        EXPECT_TRUE(answerer.seen.empty());
    }

    // A file with an unknown key and a bad value: both named, once, in one message.
    WriteFile(ConfFile(), "catalogue_url = " + s_service->catalogueUrl() + "\ncolour = blue\nreports = yes please\n");
    platform::Settings loaded = s_service->Settings();
    std::string error;
    loaded.ApplyFile(ConfFile(), error);
    loaded.CheckValues();
    ASSERT_EQ(loaded.problems.size(), 2u);
    platform::Settings::Set(loaded);
    {
        ModalAnswerer answerer;
        m_dlg->ShowStartNotices(state);
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].title, QStringLiteral("设置有误"));
        const std::string text = answerer.seen[0].text.toStdString();
        EXPECT_NE(text.find(ConfFile().string() + ":2: unknown setting \"colour\""), std::string::npos) << text;
        EXPECT_NE(text.find(ConfFile().string() + ":3: reports \"yes please\""), std::string::npos) << text;
    }

    // A file of many bad lines: the first ones, and how many more.
    std::string many;
    for (int i = 0; i < 500; ++i) many += "bad line " + std::to_string(i) + "\n";
    WriteFile(ConfFile(), many);
    loaded = s_service->Settings();
    loaded.ApplyFile(ConfFile(), error);
    platform::Settings::Set(loaded);
    {
        ModalAnswerer answerer;
        m_dlg->ShowStartNotices(state);
        ASSERT_EQ(answerer.seen.size(), 1u);
        const QString text = answerer.seen[0].text;
        EXPECT_TRUE(text.contains(QString::fromStdString(ConfFile().string() + ":5: expected"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromStdString(ConfFile().string() + ":6: expected")));
        EXPECT_TRUE(text.contains(QStringLiteral("另外 495 条")));
    }

    // With reports off, a first start says so.
    m_machine->ChangeSettings([](platform::Settings& s) {
        // Left in place, the problems would bring up a second message. The fresh folder state2 has
        // no marker, so the notice on reports is due again.
        s.problems.clear();
        s.reports = "false";
    });
    ModalAnswerer answerer;
    m_dlg->ShowStartNotices(m_dirs.path() / "state2");
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_TRUE(answerer.seen[0].text.contains(QStringLiteral("已关闭")));
}

TEST_F(MainWndSettingsTest, TheCaptionAndTheTrayMenuOpenTheSettings) {
    OpenMainWindow();
    {
        ModalAnswerer answerer;
        Click("btn_settings");
        ASSERT_EQ(answerer.seen.size(), 1u);
    }
    // The runner stands in for the menu and returns the command at once, as if the entry had been
    // picked.
    CTrayIcon::SetMenuRunner([](const pugi::xml_node&, const QPoint&) { return CTrayIcon::kCmdSettings; });
    ModalAnswerer answerer;
    m_dlg->SendMessage(CTrayIcon::kCallbackMsg, CTrayIcon::kIconId, soui::WM_RBUTTONDOWN);
    ASSERT_EQ(answerer.seen.size(), 1u);
}

}  // namespace
}  // namespace mainwndtest
