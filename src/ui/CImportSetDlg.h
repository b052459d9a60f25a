#pragma once
// 导入补丁组合: the player pastes a share code (or chooses a set file), sees
// the plan of taking it over in words, and applies it or cancels. The dialog
// only reads and plans; the owner carries the plan out once it ends with OK.
// A pasted text is only ever read as a code, never opened as a file. Modal;
// UI thread only.
#include <QString>
#include <functional>
#include <string>

#include "selection/ImportPlan.h"
#include "selection/PatchSet.h"
#include "toolkit/qt/SHostDialog.h"

class CImportSetDlg : public soui::SHostDialog {
public:
    // The plan of taking `set` over; false with the player's words in `error`.
    using Planner = std::function<bool(const PatchSet& set, ImportPlan& plan, QString& error)>;
    // A set file the player chooses; empty when none is chosen.
    using FileChooser = std::function<QString()>;

    CImportSetDlg(Planner planner, FileChooser chooser);
    // What DoModal returns when the player applies the plan.
    static constexpr int kApplied = IDOK_CODE;

    // Reads the code in "edit_code" and shows its plan (or why it cannot be read).
    void ShowCodePlan();
    // Reads the set file and shows its plan.
    void ShowFilePlan(const QString& file);

    bool HasPlan() const { return m_bHasPlan; }
    const PatchSet& Set() const { return m_set; }
    const ImportPlan& Plan() const { return m_plan; }
    QString PlanText() const { return m_strPlan; }
    QString StatusText() const { return m_strStatus; }

    bool _HandleEvent(soui::EventArgs* evt) override;

protected:
    bool OnInitDialog() override;

private:
    void ShowPlanOf(const PatchSet& set);
    void ShowRefusal(const QString& why);
    void SetTexts(const QString& plan, const QString& status);

    Planner m_planner;
    FileChooser m_chooser;
    PatchSet m_set;
    ImportPlan m_plan;
    bool m_bHasPlan = false;
    QString m_strPlan;
    QString m_strStatus;
};
