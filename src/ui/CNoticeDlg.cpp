#include "ui/CNoticeDlg.h"

#include <algorithm>

#include "toolkit/qt/SStatic.h"

namespace {

constexpr int kSingleButtonMode = 3;  // "确定", centred
// Wider than the message box: a notice has paragraphs, and file paths.
constexpr int kNoticeWidth = 560;
constexpr int kUnitsPerLine = 25 * kNoticeWidth / CMessageDlg::kWidth;
constexpr int kMaxHeight = 640;

// The box's height for a message of several paragraphs: each starts a line.
int HeightForParagraphs(const QString& message) {
    int lines = 0;
    for (const QString& paragraph : message.split(u'\n'))
        lines += 1 + static_cast<int>(paragraph.size()) / kUnitsPerLine;
    return std::min(kMaxHeight, CMessageDlg::HeightFor(0) + (lines - 1) * 20);
}

}  // namespace

CNoticeDlg::CNoticeDlg(const QString& title, const QString& message)
    : CMessageDlg(message, kSingleButtonMode), m_strTitle(title), m_strText(message) {}

bool CNoticeDlg::OnInitDialog() {
    CMessageDlg::OnInitDialog();
    setFixedSize(kNoticeWidth, HeightForParagraphs(m_strText));
    if (auto* title = FindChildByName2<soui::SStatic>("wnd_title")) {
        // The notices' titles are longer than the box's own.
        title->SetAttribute("pos", "20,20,-20,@16");
        title->SetWindowText(m_strTitle);
    }
    SetWindowText(m_strTitle);
    return true;
}
