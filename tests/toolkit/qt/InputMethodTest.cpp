// What an input method (fcitx5, ibus) asks of the search box: it takes
// input-method events, a composition shows in it and is committed to its text,
// and the caret rectangle it reports (where the candidate window goes)
// follows the caret inside the box.
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QLineEdit>
#include <pugixml.hpp>

#include "ToolkitQtEnv.h"
#include "toolkit/qt/SEdit.h"

namespace {

class InputMethodTest : public ::testing::Test {
protected:
    void SetUp() override {
        kztest::App();
        pugi::xml_document doc;
        doc.load_string(
            "<SOUI width=\"400\" height=\"100\"><root>"
            "<edit name=\"edit_search\" pos=\"100,30,@183,@28\" inset=\"20,0,30,0\" font=\"size:12\"/>"
            "</root></SOUI>");
        ASSERT_TRUE(m_wnd.CreateFromXml(doc.document_element()));
        ASSERT_TRUE(kztest::ShowAndWait(m_wnd));
        m_edit = m_wnd.FindChildByName2<soui::SEdit>("edit_search");
        ASSERT_TRUE(m_edit);
        m_edit->SetFocus();
        m_line = m_edit->GetLineEdit();
        m_line->setFocus();
        QApplication::processEvents();
    }
    // The caret rectangle in the host window's coordinates.
    QRect Caret() const {
        QRect r = m_line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        return QRect(m_line->mapTo(&m_wnd, r.topLeft()), r.size());
    }

    soui::SHostWnd m_wnd;
    soui::SEdit* m_edit = nullptr;
    QLineEdit* m_line = nullptr;
};

TEST_F(InputMethodTest, TheCaretRectangleFollowsTheCaretInsideTheBox) {
    EXPECT_TRUE(m_line->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(m_line->hasFocus());
    const QRect box(100 + 20, 30, 183 - 20 - 30, 28);  // the edit's text area, inside its inset
    QRect empty = Caret();
    EXPECT_TRUE(box.contains(empty.center())) << empty.x() << "," << empty.y();

    // A composition (pre-edit) moves the caret like typed text, before it is committed.
    QInputMethodEvent preedit(QStringLiteral("zhong"), {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 5, 1)});
    QCoreApplication::sendEvent(m_line, &preedit);
    QRect composing = Caret();
    EXPECT_GT(composing.x(), empty.x());
    EXPECT_TRUE(box.contains(composing.center()));
    EXPECT_EQ(m_edit->GetWindowText(), QString());

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中文"));
    QCoreApplication::sendEvent(m_line, &commit);
    EXPECT_EQ(m_edit->GetWindowText(), QStringLiteral("中文"));
    QRect committed = Caret();
    EXPECT_GT(committed.x(), empty.x());
    EXPECT_TRUE(box.contains(committed.center()));
    EXPECT_EQ(committed.y(), empty.y());
}

}  // namespace
