// The main window's "设置" and the notices of the program's start: the settings'
// problems, and the first start's word on usage reports.
#include <QStringList>
#include <system_error>

#include "mainwnd/CMainDlg.h"
#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "ui/CNoticeDlg.h"
#include "ui/CSettingsDlg.h"

namespace {

// Present in the state folder once the notice on reports has been shown.
constexpr char kReportsNoticeMark[] = "reports-notice-shown";

// A file of a thousand bad lines must not make a box taller than the screen.
constexpr size_t kProblemsShown = 5;

QString ProblemsText(const std::vector<std::string>& problems) {
    QStringList lines;
    for (size_t i = 0; i < problems.size() && i < kProblemsShown; ++i) lines << QString::fromStdString(problems[i]);
    if (problems.size() > kProblemsShown)
        lines << QStringLiteral("……以及另外 %1 条（kzdnfbox-cli info 列出全部设置及其来源）").arg(problems.size() - kProblemsShown);
    return QStringLiteral("设置文件中有以下问题，相应的行或值未被使用：\n") + lines.join(u'\n');
}

// What a report holds and how to turn reports off.
QString ReportsNoticeText() {
    const bool on = platform::Settings::Get().ReportsOn();
    return QStringLiteral(
               "本程序会向服务器发送使用统计：启动和退出、开启或关闭的补丁、搜索词、切换的分类、下载和清除的结果，"
               "并附带本机的网卡地址、一个随机生成并保存在本机的标识，网吧电脑还有网吧编号。不包含账号、密码或您的文件。\n") +
           (on ? QStringLiteral("如需关闭，请在“设置”中将“发送使用统计”设为关闭，或在设置文件中写入 reports = false；"
                                "关闭后不再生成或发送任何统计，也不会创建本机标识。")
               : QStringLiteral("目前使用统计已关闭（设置 reports），程序不会发送任何统计。"));
}

}  // namespace

void CMainDlg::OnBtnSettings() {
    CSettingsDlg dlg(platform::Settings::FilePath());
    dlg.DoModal(this);
}

void CMainDlg::ShowStartNotices(const std::filesystem::path& stateDir) {
    const std::vector<std::string> problems = platform::Settings::Get().problems;
    if (!problems.empty()) {
        CNoticeDlg dlg(QStringLiteral("设置有误"), ProblemsText(problems));
        dlg.DoModal(this);
    }
    std::error_code ec;
    const std::filesystem::path mark = stateDir / kReportsNoticeMark;
    if (stateDir.empty() || std::filesystem::exists(mark, ec)) return;
    CNoticeDlg notice(QStringLiteral("关于使用统计"), ReportsNoticeText());
    notice.DoModal(this);
    // Remembered whatever the answer: the notice is shown once.
    platform::WriteFileAtomically(mark, "", 0600);
}
