#pragma once
// 设置: the catalogue address and CA file (with "测试连接", which names the cause
// of a failure), the game folder (the one found, where it was looked for, and a
// folder picker for game_dir), deploying into the game and usage reports.
// "保存" checks every value with the settings' own checks, writes only the
// changed keys into the settings file (comments and other lines stay), and puts
// the new values in force; what the environment overrides is named. Modal; UI
// thread only (the connection test runs on a thread of its own).
#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "toolkit/qt/SHostDialog.h"

struct Outcome;

class CSettingsDlg : public soui::SHostDialog {
public:
    // `file`: the settings file to write (platform::Settings::FilePath()).
    explicit CSettingsDlg(std::filesystem::path file);
    ~CSettingsDlg() override;

    // "测试连接" with the address and CA file in the boxes; the outcome shows
    // in "text_test_result" when the answer comes.
    void TestConnection();
    bool IsTesting() const { return m_probe.joinable() && m_bTesting; }
    // "保存"; false when nothing was written (the cause is in the save line).
    bool Save();
    QString TestResultText() const;
    QString SaveResultText() const;

    // The phrase the dialog shows for a connection test's outcome.
    static QString TestOutcomeText(const Outcome& outcome);

    // What "选择…" asks with; tests replace it (empty: cancelled).
    using FolderPicker = std::function<QString(QWidget* parent, const QString& start)>;
    static void SetFolderPicker(FolderPicker picker);

    bool _HandleEvent(soui::EventArgs* evt) override;

protected:
    bool OnInitDialog() override;

private:
    void ShowValues();
    void ShowGameFolder();
    void PickGameFolder();
    void ShowTestOutcome(const QString& text, bool ok);
    void ShowSaveOutcome(const QString& text, bool ok);
    QString FieldText(const char* name) const;
    bool SwitchOn(const char* onRadio) const;
    // The keys whose value in the dialog differs from the one in force.
    std::map<std::string, std::string> ChangedValues() const;
    // A Chinese sentence for each value the checks refuse; empty when all pass.
    QString RefusedValues(const std::map<std::string, std::string>& values) const;
    // Puts the saved values in force; returns the note on what did not take.
    QString ApplySaved(const std::map<std::string, std::string>& values);

    std::filesystem::path m_file;
    std::thread m_probe;
    bool m_bTesting = false;
    bool m_bSaveNote = false;  // the last save has a note the player must read
};
