/*
 * Turns a pasted share code or a chosen set file into a PatchSet, has the injected planner make an
 * ImportPlan of it and shows that plan as lines of text. Both inputs meet in ShowPlanOf, and
 * failures go through ShowRefusal, so the stored set, the plan and the has-plan flag change
 * together. SetTexts comes last on either path because it derives the state of "btn_apply" from
 * them.
 */
#include "ui/CImportSetDlg.h"

#include "selection/ImportPlanText.h"
#include "selection/ReadPatchSetInput.h"
#include "selection/ShareCode.h"
#include "toolkit/core/Events.h"
#include "toolkit/qt/SEdit.h"
#include "toolkit/qt/SStatic.h"

namespace {

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A plan that changes nothing is answered first, without mention of missing patches. Otherwise
// additions and changes are summed: 3 added and 2 changed give 5, with the missing ones counted
// separately.
QString Summary(const ImportPlan& plan) {
    const size_t taken = plan.Count(PlannedPatch::Action::Add) + plan.Count(PlannedPatch::Action::Change);
    if (plan.ChangesNothing()) return QStringLiteral("游戏中已经是这个补丁组合");
    QString text = QStringLiteral("将添加或更换 %1 个补丁").arg(taken);
    if (!plan.missing.empty()) text += QStringLiteral("，跳过 %1 个已下架的补丁").arg(plan.missing.size());
    return text;
}

}  // namespace

CImportSetDlg::CImportSetDlg(Planner planner, FileChooser chooser)
    : soui::SHostDialog("LAYOUT:XML_DLG_IMPORTSET"), m_planner(std::move(planner)), m_chooser(std::move(chooser)) {}

bool CImportSetDlg::OnInitDialog() {
    SetWindowText(QStringLiteral("导入补丁组合"));
    if (auto* apply = FindChildByName("btn_apply")) apply->EnableWindow(false);
    return true;
}

void CImportSetDlg::SetTexts(const QString& plan, const QString& status) {
    m_strPlan = plan;
    m_strStatus = status;
    if (auto* text = FindChildByName2<soui::SStatic>("text_plan")) text->SetWindowText(plan);
    if (auto* text = FindChildByName2<soui::SStatic>("text_status")) text->SetWindowText(status);
    // Reads m_bHasPlan and m_plan, so callers update both before they call SetTexts.
    if (auto* apply = FindChildByName("btn_apply")) apply->EnableWindow(m_bHasPlan && !m_plan.ChangesNothing());
}

// Drops the earlier plan as well: a bad code entered after a good one must not leave the old plan
// ready to apply.
void CImportSetDlg::ShowRefusal(const QString& why) {
    m_bHasPlan = false;
    m_set = PatchSet();
    m_plan = ImportPlan();
    SetTexts(QString(), why);
}

void CImportSetDlg::ShowPlanOf(const PatchSet& set) {
    ImportPlan plan;
    QString error;
    // An unset planner counts as a failure too; `error` is still empty then, so the general
    // sentence is shown.
    if (!m_planner || !m_planner(set, plan, error)) {
        ShowRefusal(error.isEmpty() ? QStringLiteral("无法生成导入方案") : error);
        return;
    }
    m_set = set;
    m_plan = std::move(plan);
    m_bHasPlan = true;
    QStringList lines;
    for (const std::string& line : ImportPlanWords(m_plan)) lines << Utf8(line);
    SetTexts(lines.join(QLatin1Char('\n')), Summary(m_plan));
}

void CImportSetDlg::ShowCodePlan() {
    QString code;
    if (auto* edit = FindChildByName2<soui::SEdit>("edit_code")) code = edit->GetLineEdit()->text();
    const std::string text = code.toStdString();
    PatchSet set;
    SetReadError error;
    if (!DecodeShareCode(text, set, error)) {
        ShowRefusal(Utf8(SetReadErrorWords(error)));
        return;
    }
    ShowPlanOf(set);
}

void CImportSetDlg::ShowFilePlan(const QString& file) {
    PatchSet set;
    SetReadError error;
    if (!ReadPatchSetFromFile(file.toStdString(), set, error)) {
        ShowRefusal(Utf8(SetReadErrorWords(error)));
        return;
    }
    ShowPlanOf(set);
}

bool CImportSetDlg::_HandleEvent(soui::EventArgs* evt) {
    if (evt->GetID() == soui::EVT_CMD) {
        const std::string& name = evt->nameFrom;
        if (name == "btn_close" || name == "btn_cancel") {
            EndDialog(IDCANCEL_CODE);
            return true;
        }
        if (name == "btn_show_plan") {
            ShowCodePlan();
            return true;
        }
        if (name == "btn_choose_file") {
            // An empty path, from a cancelled choice or an unset chooser, leaves the plan on show
            // untouched.
            const QString file = m_chooser ? m_chooser() : QString();
            if (!file.isEmpty()) ShowFilePlan(file);
            return true;
        }
        if (name == "btn_apply" && m_bHasPlan) {
            EndDialog(IDOK_CODE);
            return true;
        }
    }
    return soui::SHostDialog::_HandleEvent(evt);
}
