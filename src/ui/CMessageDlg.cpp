#include "ui/CMessageDlg.h"

#include <iterator>

#include "toolkit/core/Events.h"
#include "toolkit/qt/SButton.h"
#include "toolkit/qt/SStatic.h"

namespace {

struct ModeLook {
    const char16_t* title;
    const char16_t* sure;
    const char16_t* cancel;  // null: the cancel button is hidden and "btn_sure" centred
    // Esc ends as the close button: the cancel answer would open a folder or
    // end the program, which a key pressed to get rid of the box must not do.
    bool escapeCloses;
};

const ModeLook kModes[] = {
    {u"下载成功", u"使用教程", u"查看下载", true},
    {u"清除本地插件", u"确定", u"取消", false},
    {u"删除成功", u"确定", nullptr, false},
    {u"插件冲突提示", u"开启这个", u"保持原工具", false},
    {u"亲爱的用户", u"好用 下载带回家", u"继续退出", true},
    {u"免责声明", u"确定", nullptr, false},
    {u"温馨提示", u"确定", nullptr, false},
    {u"无法打开", u"确定", nullptr, false},
};

const ModeLook* LookOf(int mode) {
    if (mode < 1 || mode > static_cast<int>(std::size(kModes)))
        return nullptr;
    return &kModes[mode - 1];
}

QString Text(const char16_t* text) { return QString::fromUtf16(text); }

}  // namespace

CMessageDlg::CMessageDlg(const QString& message, int mode)
    : soui::SHostDialog("LAYOUT:XML_DLG_MESSAGEDLG"), m_strMessage(message), m_nMode(mode) {}

int CMessageDlg::HeightFor(int codeUnits) { return codeUnits / 25 * 20 + 124; }

bool CMessageDlg::OnInitDialog() {
    // The layout is not resizable, so its fixed size is what changes here.
    setFixedSize(kWidth, HeightFor(static_cast<int>(m_strMessage.size())));
    const ModeLook* look = LookOf(m_nMode);
    if (auto* title = FindChildByName2<soui::SStatic>("wnd_title"); title && look)
        title->SetWindowText(Text(look->title));
    // The window manager's title (taskbar, window lists) names the box too.
    if (look) SetWindowText(Text(look->title));
    if (auto* text = FindChildByName2<soui::SStatic>("text_warning"))
        text->SetWindowText(m_strMessage);
    SetAccessibleDescription(m_strMessage);
    ApplyButtons(m_nMode);
    return true;
}

void CMessageDlg::ApplyButtons(int mode) {
    auto* sure = FindChildByName2<soui::SButton>("btn_sure");
    auto* cancel = FindChildByName2<soui::SButton>("btn_cancel");
    const ModeLook* look = LookOf(mode);
    if (!sure || !cancel || !look)
        return;
    sure->SetWindowText(Text(look->sure));
    if (look->cancel) {
        cancel->SetVisible(true);
        cancel->SetWindowText(Text(look->cancel));
    } else {
        cancel->SetVisible(false);
        sure->SetAttribute("pos", "|-50,-40,@100,@30");
    }
}

void CMessageDlg::OnClose() { EndDialog(kResultClose); }

bool CMessageDlg::OnKeyEscape() {
    const ModeLook* look = LookOf(m_nMode);
    EndDialog(look && look->escapeCloses ? kResultClose : kResultCancel);
    return true;
}

bool CMessageDlg::_HandleEvent(soui::EventArgs* evt) {
    if (evt->GetID() == soui::EVT_CMD) {
        if (evt->nameFrom == "btn_cancel") {
            EndDialog(kResultCancel);
            return true;
        }
        if (evt->nameFrom == "btn_sure") {
            EndDialog(kResultSure);
            return true;
        }
        if (evt->nameFrom == "btn_close") {
            EndDialog(kResultClose);
            return true;
        }
    }
    return soui::SHostDialog::_HandleEvent(evt);
}
