#pragma once
// One QApplication and one toolkit application for every test of the program,
// over the test's own resources (compiled in under :/kzres).
#include <QApplication>
#include <QTest>

#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/SHostWnd.h"

namespace kztest {

soui::SApplication& App();

// Shows a host window and waits until it can take input.
bool ShowAndWait(soui::SHostWnd& wnd);

// Moves the mouse onto a control and clicks it (press and release) with real events.
void ClickControl(QWidget* control, QPoint at = QPoint(-1, -1));

}  // namespace kztest
