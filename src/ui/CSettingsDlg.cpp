/*
 * Lets the player edit the settings in force and saves what differs. The table kFields ties each
 * key to its controls, and the filling, comparing and checking loops all walk it. Saving passes
 * through ChangedValues, RefusedValues, the settings file editor and ApplySaved, in that order,
 * and stops at the first stage that fails. The connection test runs apart from this on m_probe,
 * with the unsaved texts of the boxes, and hands its outcome back as a queued call to the UI
 * thread.
 */
#include "ui/CSettingsDlg.h"

#include <QFileDialog>
#include <QPointer>
#include <QStringList>

#include "download/ProbeCatalogueService.h"
#include "env/GameSearchLines.h"
#include "env/ResolveGameFolder.h"
#include "outcome/OutcomeWords.h"
#include "platform/DebugOutput.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "platform/SettingsFileEditor.h"
#include "state/CAppData.h"
#include "toolkit/core/Events.h"
#include "toolkit/qt/SButton.h"
#include "toolkit/qt/SEdit.h"
#include "toolkit/qt/SStatic.h"

namespace fs = std::filesystem;

namespace {

constexpr char kColorGood[] = "#3CB371";
constexpr char kColorBad[] = "#E62018";
constexpr char kColorQuiet[] = "#7C7E80";

// The boxes and switches, with the setting each one edits.
struct Field {
    const char* key;
    const char* edit;     // an edit box, or null for a switch
    const char* onRadio;  // the switch's "开启"
    const char* offRadio;
    const char16_t* label;
};

// A row has either an edit box or both radios: the loops test `edit` first and take the radios as
// present when it is null. A new switch also needs a case in SwitchValue, which answers with
// DeployToGame() for any key other than "reports".
const Field kFields[] = {
    {"catalogue_url", "edit_catalogue_url", nullptr, nullptr, u"服务器地址"},
    {"ca_file", "edit_ca_file", nullptr, nullptr, u"CA 证书文件"},
    {"game_dir", "edit_game_dir", nullptr, nullptr, u"游戏目录"},
    {"deploy_to_game", nullptr, "radio_deploy_on", "radio_deploy_off", u"放入游戏目录"},
    {"reports", nullptr, "radio_reports_on", "radio_reports_off", u"发送使用统计"},
};

// One picker shared by all dialogs, returned by reference so that SetFolderPicker can assign to
// it. A replacement stays until the next one is set; an empty std::function would throw when
// PickGameFolder calls it.
CSettingsDlg::FolderPicker& Picker() {
    static CSettingsDlg::FolderPicker picker = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("选择游戏目录"), start);
    };
    return picker;
}

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The switch's position for a setting's value (an unreadable one counts as the built-in).
bool SwitchValue(const platform::Settings& s, const std::string& key) {
    return key == "reports" ? s.ReportsOn() : s.DeployToGame();
}

// Tries the value alone on top of the defaults, so that a problem in another setting now in force
// does not get this one refused. The key must be one that Settings knows, as the result of Field
// is dereferenced at once.
bool PassesSettingsChecks(const std::string& key, const std::string& value) {
    platform::Settings probe = platform::Settings::Defaults();
    *probe.Field(key) = value;
    probe.sources[key] = key;
    probe.CheckValues();
    return probe.problems.empty();
}

}  // namespace

CSettingsDlg::CSettingsDlg(fs::path file) : soui::SHostDialog("LAYOUT:XML_DLG_SETTINGS"), m_file(std::move(file)) {}

// A finished thread stays joinable until it is joined, and destroying a joinable std::thread ends
// the program, so this must not depend on m_bTesting. Closing the dialog in the middle of a test
// blocks here until the probe returns.
CSettingsDlg::~CSettingsDlg() {
    if (m_probe.joinable()) m_probe.join();
}

void CSettingsDlg::SetFolderPicker(FolderPicker picker) { Picker() = std::move(picker); }

bool CSettingsDlg::OnInitDialog() {
    SetWindowText(QStringLiteral("设置"));
    ShowValues();
    ShowGameFolder();
    return true;
}

// Shows the values in force, not the text of m_file, so a value set by the environment appears
// here too. ChangedValues compares against the same source.
void CSettingsDlg::ShowValues() {
    platform::Settings settings = platform::Settings::Get();
    for (const Field& field : kFields) {
        if (field.edit) {
            if (auto* edit = FindChildByName2<soui::SEdit>(field.edit))
                edit->SetWindowText(Utf8(*settings.Field(field.key)));
            continue;
        }
        const bool on = SwitchValue(settings, field.key);
        if (auto* radio = FindChildByName2<soui::SWindow>(on ? field.onRadio : field.offRadio)) radio->SetCheck(true);
    }
}

// Reads the folder the program has resolved, not the box, so it has to run again after
// ResolveGameFolder, as ApplySaved does.
void CSettingsDlg::ShowGameFolder() {
    const std::u16string& dir = CAppData::GetInstance().m_strGameDir;
    if (auto* found = FindChildByName2<soui::SStatic>("text_game_found"))
        found->SetWindowText(dir.empty() ? QStringLiteral("未找到游戏目录")
                                         : QStringLiteral("当前游戏目录：") + QString::fromStdU16String(dir));
    QStringList lines;
    for (const std::string& line : GameSearchLines(SearchWording::kPlayer)) lines << Utf8(line).trimmed();
    if (auto* search = FindChildByName2<soui::SStatic>("text_game_search")) search->SetWindowText(lines.join(u'\n'));
}

QString CSettingsDlg::FieldText(const char* name) const {
    auto* edit = FindChildByName2<soui::SEdit>(name);
    return edit ? edit->GetLineEdit()->text().trimmed() : QString();
}

bool CSettingsDlg::SwitchOn(const char* onRadio) const {
    auto* radio = FindChildByName2<soui::SWindow>(onRadio);
    return radio && radio->IsChecked();
}

QString CSettingsDlg::TestResultText() const {
    auto* text = FindChildByName2<soui::SStatic>("text_test_result");
    return text ? text->GetWindowText() : QString();
}

QString CSettingsDlg::SaveResultText() const {
    auto* text = FindChildByName2<soui::SStatic>("text_save_result");
    return text ? text->GetWindowText() : QString();
}

QString CSettingsDlg::TestOutcomeText(const Outcome& outcome) {
    if (outcome.ok()) return QStringLiteral("连接成功，服务器应答正常");
    return QStringLiteral("连接失败：") + Utf8(PlayerWords(outcome));
}

void CSettingsDlg::ShowTestOutcome(const QString& text, bool ok) {
    if (auto* line = FindChildByName2<soui::SStatic>("text_test_result")) {
        line->SetAttribute("colorText", ok ? kColorGood : kColorBad);
        line->SetWindowText(text);
    }
}

void CSettingsDlg::ShowSaveOutcome(const QString& text, bool ok) {
    if (auto* line = FindChildByName2<soui::SStatic>("text_save_result")) {
        line->SetAttribute("colorText", ok ? kColorGood : kColorBad);
        line->SetWindowText(text);
    }
}

// The previous thread is joined before m_probe is reused, because assigning to a joinable
// std::thread ends the program. That wait is short: m_bTesting is cleared by the queued answer,
// and posting it is the last thing the thread does.
void CSettingsDlg::TestConnection() {
    if (m_bTesting) return;
    if (m_probe.joinable()) m_probe.join();
    // Copied into plain strings here, as the thread must not touch the boxes.
    const std::string url = FieldText("edit_catalogue_url").toStdString();
    const std::string caFile = FieldText("edit_ca_file").toStdString();
    m_bTesting = true;
    if (auto* button = FindChildByName2<soui::SWindow>("btn_test")) button->setEnabled(false);
    if (auto* line = FindChildByName2<soui::SStatic>("text_test_result")) {
        line->SetAttribute("colorText", kColorQuiet);
        line->SetWindowText(QStringLiteral("正在连接…"));
    }
    // The answer comes back to the UI thread; a dialog gone by then waits for
    // the thread in its destructor and drops the answer.
    QPointer<CSettingsDlg> self(this);
    m_probe = std::thread([self, url, caFile] {
        Outcome failure = ProbeCatalogueService(url, caFile);
        // Queued, so the lambda runs in the UI thread's event loop; m_bTesting is therefore
        // written on that thread alone and needs no lock.
        QMetaObject::invokeMethod(
            self.data(),
            [self, failure] {
                if (!self) return;
                self->m_bTesting = false;
                if (auto* button = self->FindChildByName2<soui::SWindow>("btn_test")) button->setEnabled(true);
                self->ShowTestOutcome(TestOutcomeText(failure), failure.ok());
            },
            Qt::QueuedConnection);
    });
}

// An emptied box is a change as well: with "/games/a" in force and nothing in the box, the result
// holds game_dir with an empty value. Switches are compared by position, so an unreadable stored
// value is left alone until the player moves the switch away from the built-in one.
std::map<std::string, std::string> CSettingsDlg::ChangedValues() const {
    platform::Settings now = platform::Settings::Get();
    std::map<std::string, std::string> changed;
    for (const Field& field : kFields) {
        if (field.edit) {
            const std::string value = FieldText(field.edit).toStdString();
            if (value != *now.Field(field.key)) changed[field.key] = value;
        } else if (SwitchOn(field.onRadio) != SwitchValue(now, field.key)) {
            changed[field.key] = SwitchOn(field.onRadio) ? "true" : "false";
        }
    }
    return changed;
}

// Walks kFields and not the map, so the sentences follow the table's order instead of the keys'
// alphabetical one. A value gets one sentence at most, from the first test it fails. An empty path
// skips the existence tests, which lets the player clear the setting.
QString CSettingsDlg::RefusedValues(const std::map<std::string, std::string>& values) const {
    QStringList refused;
    // With an error code the file tests return false on a path that cannot be examined, where the
    // other overloads would throw.
    std::error_code ec;
    for (const Field& field : kFields) {
        auto it = values.find(field.key);
        if (it == values.end()) continue;
        const std::string& value = it->second;
        const QString label = QString::fromUtf16(field.label);
        if (value.find_first_of("\r\n") != std::string::npos) {
            refused << label + QStringLiteral("不能有换行");
        } else if (!PassesSettingsChecks(field.key, value)) {
            refused << (std::string(field.key) == "catalogue_url"
                            ? label + QStringLiteral("必须是以 https:// 开头的地址")
                            : label + QStringLiteral("的值无效"));
        } else if (std::string(field.key) == "ca_file" && !value.empty() && !fs::is_regular_file(value, ec)) {
            refused << label + QStringLiteral("不存在：") + Utf8(value);
        } else if (std::string(field.key) == "game_dir" && !value.empty() && !fs::is_directory(value, ec)) {
            refused << label + QStringLiteral("不存在：") + Utf8(value);
        }
    }
    return refused.join(u'\n');
}

// Takes the values back from the file just written, after the settings' checks, instead of
// trusting the texts passed in. Only the keys in `values` move; other differences between the file
// and the settings in force stay as they are.
QString CSettingsDlg::ApplySaved(const std::map<std::string, std::string>& values) {
    platform::Settings now = platform::Settings::Get();
    platform::Settings fromFile = platform::Settings::Defaults();
    std::string error;
    fromFile.ApplyFile(m_file, error);
    fromFile.CheckValues();
    QStringList overridden;
    for (const auto& [key, value] : values) {
        // rfind from position 0 is a prefix test. A key whose source starts with "environment "
        // keeps its value in force, and its variable goes into the note.
        if (now.Source(key).rfind("environment ", 0) == 0) {
            overridden << Utf8(platform::Settings::EnvironmentName(key));
            continue;
        }
        *now.Field(key) = *fromFile.Field(key);
        // The source moves along with the value, since the prefix test above relies on it at the
        // next save.
        now.sources[key] = fromFile.Source(key);
    }
    platform::Settings::Set(now);
    // `overridden` holds variable names, not keys, so this literal must equal
    // EnvironmentName("game_dir"). The folder is resolved after Set, once the new value is in
    // force; an overridden game_dir has not changed and needs no new search.
    if (values.count("game_dir") && !overridden.contains(QStringLiteral("KZDNFBOX_GAME_DIR"))) {
        ResolveGameFolder();
        ShowGameFolder();
    }
    if (overridden.isEmpty()) return {};
    return QStringLiteral("环境变量 ") + overridden.join(QStringLiteral("、")) +
           QStringLiteral(" 优先于设置文件：这些值已写入文件，但要在去掉环境变量并重新启动后才生效。");
}

// No change counts as success and leaves the file alone. Otherwise the file is written before
// ApplySaved, which reads it back; a refused value or a failed write leaves the settings in force
// untouched.
bool CSettingsDlg::Save() {
    const std::map<std::string, std::string> values = ChangedValues();
    if (values.empty()) {
        ShowSaveOutcome(QStringLiteral("设置没有改动"), true);
        return true;
    }
    const QString refused = RefusedValues(values);
    if (!refused.isEmpty()) {
        ShowSaveOutcome(QStringLiteral("未保存：") + refused, false);
        return false;
    }
    std::vector<std::string> problems;
    if (!platform::SettingsFileEditor::Save(m_file, values, problems)) {
        // The values were checked above: what is left is the file itself. Its
        // English cause goes to the log; the player reads the file's name.
        for (const std::string& problem : problems) platform::OutputDebugStringW(platform::Utf8ToWide("settings not saved: " + problem));
        ShowSaveOutcome(QStringLiteral("未保存：设置文件无法读取或写入：") + QString::fromStdString(m_file.string()), false);
        return false;
    }
    const QString note = ApplySaved(values);
    m_bSaveNote = !note.isEmpty();
    // A note appears in the failure colour although the file was written, and the result is still
    // true; m_bSaveNote is what keeps the dialog open.
    ShowSaveOutcome(note.isEmpty() ? QStringLiteral("已保存，新的设置已生效") : QStringLiteral("已保存。") + note,
                    note.isEmpty());
    return true;
}

// The picker starts at the folder typed in the box, else at the game folder found. The choice just
// fills the box and takes effect with Save.
void CSettingsDlg::PickGameFolder() {
    const QString start = FieldText("edit_game_dir").isEmpty()
                              ? QString::fromStdU16String(CAppData::GetInstance().m_strGameDir)
                              : FieldText("edit_game_dir");
    const QString chosen = Picker()(this, start);
    if (chosen.isEmpty()) return;
    if (auto* edit = FindChildByName2<soui::SEdit>("edit_game_dir")) edit->SetWindowText(chosen);
}

bool CSettingsDlg::_HandleEvent(soui::EventArgs* evt) {
    if (evt->GetID() == soui::EVT_CMD) {
        const std::string& name = evt->nameFrom;
        if (name == "btn_test") {
            TestConnection();
            return true;
        }
        if (name == "btn_pick_game") {
            PickGameFolder();
            return true;
        }
        if (name == "btn_save") {
            // A note on values that did not take stays until the player closes the dialog.
            if (Save() && !m_bSaveNote) EndDialog(IDOK_CODE);
            return true;
        }
        if (name == "btn_cancel" || name == "btn_close") {
            // After a save with a note the dialog also ends this way, so IDCANCEL_CODE does not
            // tell the caller that nothing was saved.
            EndDialog(IDCANCEL_CODE);
            return true;
        }
    }
    return soui::SHostDialog::_HandleEvent(evt);
}
