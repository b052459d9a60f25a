#pragma once
// "edit": a single-line edit box around a real QLineEdit (so input methods
// work). Attributes: cueText, cueColor, inset (l,t,r,b or one number),
// notifyChange (fire "on_re_notify" on every change), readOnly, password,
// maxBuf, contextMenu (0 hides the context menu), and the window's colours
// and font for the text.
#include <QLineEdit>

#include "toolkit/qt/SWindow.h"

namespace soui {

enum : int { EVT_RE_NOTIFY = 8300 };
enum : int { EN_CHANGE = 0x0300 };

// The text of an edit box changed (iNotify = EN_CHANGE).
class EventRENotify : public TplEventArgs<EventRENotify> {
public:
    static constexpr int EventID = EVT_RE_NOTIFY;
    static constexpr const char* EventName = "on_re_notify";
    using TplEventArgs::TplEventArgs;
    int iNotify = EN_CHANGE;
};

class SEdit : public SWindow {
    SOUI_CLASS_NAME(SEdit, SWindow, "edit")
public:
    SEdit();
    bool SetAttribute(const std::string& name, const std::string& value, bool loading = false) override;
    void SetWindowText(const QString& text) override;
    QString GetCueText() const { return m_pEdit->placeholderText(); }
    QLineEdit* GetLineEdit() const { return m_pEdit; }
    QSize GetDesiredSize(int widthHint = -1) override;
    void OnInitFinished(const pugi::xml_node&) override { ApplyStyle(); }

protected:
    void resizeEvent(QResizeEvent*) override;
    void OnPaintContent(QPainter&) override {}
    void ApplyStyle();

    QLineEdit* m_pEdit;
    QMargins m_inset;
    QColor m_cueColor;
    bool m_bNotifyChange = false;
};

}  // namespace soui
