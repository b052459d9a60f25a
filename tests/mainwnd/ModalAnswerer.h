#pragma once
// Answers the modal dialogs a test's action opens: each modal message dialog
// or toast that shows up is recorded (its kind and text) and ended with the
// next answer of the list (the last answer repeats).
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "toolkit/qt/SStatic.h"
#include "ui/CKZWarningDlg.h"
#include "ui/CMessageDlg.h"

class ModalAnswerer {
public:
    struct Seen {
        bool toast = false;
        QString text;
        QString title;
    };

    explicit ModalAnswerer(std::vector<int> answers = {CMessageDlg::kResultClose}) : m_answers(std::move(answers)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(20);
    }

    std::vector<Seen> seen;

private:
    static QString TextOf(soui::SHostWnd* dlg, const char* name) {
        soui::SWindow* w = dlg->FindChildByName(name);
        return w ? w->GetWindowText() : QString();
    }

    void Poll() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dlg = dynamic_cast<soui::SHostDialog*>(widget);
            if (!dlg || !dlg->IsModalRunning() || !dlg->isVisible() || Handled(dlg)) continue;
            m_done.emplace_back(dlg);
            Seen s;
            s.toast = dynamic_cast<CKZWarningDlg*>(dlg) != nullptr;
            s.text = TextOf(dlg, s.toast ? "text_login_tip" : "text_warning");
            s.title = TextOf(dlg, "wnd_title");
            seen.push_back(s);
            int answer = m_answers.empty() ? CMessageDlg::kResultClose : m_answers.front();
            if (m_answers.size() > 1) m_answers.erase(m_answers.begin());
            dlg->EndDialog(answer);
        }
    }

    std::vector<int> m_answers;
    // A dialog at the address of one that is gone is a new dialog: QPointer tells them apart.
    bool Handled(QWidget* dlg) const {
        for (const auto& p : m_done)
            if (p == dlg) return true;
        return false;
    }
    std::vector<QPointer<QWidget>> m_done;
    QTimer m_timer;
};
