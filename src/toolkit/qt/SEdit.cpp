/*
 * Wraps a QLineEdit as a toolkit control, handing attributes, colours, font and geometry down to
 * it and bringing text changes back up. The text is held twice, in the line edit and in the
 * window's own field, and the textChanged handler copies each change into the latter. ApplyStyle
 * gathers everything that affects the look, and runs after construction, after loading and after
 * later style changes.
 */
#include "toolkit/qt/SEdit.h"

#include <QPalette>

#include "toolkit/core/AttrParse.h"
#include "toolkit/qt/QtConvert.h"

namespace soui {

SEdit::SEdit() : m_pEdit(new QLineEdit(this)) {
    m_nTextMode = 0x0 | 0x4 | 0x20;
    m_pEdit->setFrame(false);
    m_pEdit->setAttribute(Qt::WA_TranslucentBackground);
    // Focus given to the wrapper lands in the line edit, so the keyboard and input methods reach
    // it.
    setFocusProxy(m_pEdit);
    setFocusPolicy(Qt::StrongFocus);
    QObject::connect(m_pEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Updated before the notification test, so the field is right even with notifications off,
        // and a listener already sees the new text.
        m_strText = text;
        if (!m_bNotifyChange) return;
        EventArgsPtr evt(new EventRENotify(this));
        FireEvent(*evt.get());
    });
    ApplyStyle();
}

bool SEdit::SetAttribute(const std::string& name, const std::string& value, bool loading) {
    int n = 0;
    if (name == "cueText") {
        m_pEdit->setPlaceholderText(Q(value));
    } else if (name == "cueColor") {
        m_cueColor = ToQColor(value);
    } else if (name == "inset") {
        CRect r;
        if (ParseRect4(value, r)) m_inset = QMargins(r.left, r.top, r.right, r.bottom);
        // A new inset causes no resize by itself, so the handler is run by hand; it ignores its
        // argument, which makes null acceptable.
        resizeEvent(nullptr);
        return true;
    } else if (name == "notifyChange") {
        m_bNotifyChange = ParseBool(value);
        return true;
    } else if (name == "readOnly") {
        m_pEdit->setReadOnly(ParseBool(value));
        return true;
    } else if (name == "password") {
        m_pEdit->setEchoMode(ParseBool(value) ? QLineEdit::Password : QLineEdit::Normal);
        return true;
    } else if (name == "maxBuf") {
        if (ParseInt(value, n) && n > 0) m_pEdit->setMaxLength(n);
        return true;
    } else if (name == "contextMenu" || name == "enableContextMenu") {
        m_pEdit->setContextMenuPolicy(ParseBool(value) ? Qt::DefaultContextMenu : Qt::NoContextMenu);
        return true;
    } else if (name == "wantReturn" || name == "autoSel" || name == "multiLines") {
        return true;  // single-line box: accepted and ignored
    } else if (!SWindow::SetAttribute(name, value, loading)) {
        return false;
    }
    // During loading this is left to OnInitFinished, so the order of the attributes does not
    // matter.
    if (!loading) ApplyStyle();
    return true;
}

void SEdit::ApplyStyle() {
    QPalette pal = m_pEdit->palette();
    pal.setColor(QPalette::Text, m_colorText[0].isValid() ? m_colorText[0] : QColor(Qt::black));
    pal.setColor(QPalette::Base, Qt::transparent);
    if (m_cueColor.isValid()) pal.setColor(QPalette::PlaceholderText, m_cueColor);
    m_pEdit->setPalette(pal);
    m_pEdit->setFont(GetTextFont());
    // Centre (0x1) wins over right (0x2); the constructor's mode has neither bit, which gives
    // left.
    Qt::Alignment align = (m_nTextMode & 0x1) ? Qt::AlignHCenter : (m_nTextMode & 0x2) ? Qt::AlignRight : Qt::AlignLeft;
    m_pEdit->setAlignment(align | Qt::AlignVCenter);
    // The line edit is what the accessibility bus sees as the text box.
    m_pEdit->setAccessibleName(AccessibleName().isEmpty() ? m_pEdit->placeholderText() : AccessibleName());
    m_pEdit->setAccessibleDescription(m_pEdit->placeholderText());
}

void SEdit::SetWindowText(const QString& text) {
    m_strText = text;
    // setText moves the cursor to the end and clears the undo history, so it is skipped when the
    // text is the same.
    if (m_pEdit->text() != text) m_pEdit->setText(text);
}

QSize SEdit::GetDesiredSize(int) {
    QSize hint = m_pEdit->sizeHint();
    return QSize(hint.width() + m_inset.left() + m_inset.right(), hint.height() + m_inset.top() + m_inset.bottom());
}

void SEdit::resizeEvent(QResizeEvent*) { m_pEdit->setGeometry(GetClientRect().marginsRemoved(m_inset)); }

}  // namespace soui
