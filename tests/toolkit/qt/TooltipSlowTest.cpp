/*
 * Checks in real time that a tip shows within a second of a mouse move over its area and goes away
 * by itself about five seconds later.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "ToolkitQtEnv.h"
#include "toolkit/qt/STipCtrl2.h"
#include "toolkit/qt/WinMsg.h"

using namespace soui;

namespace {

// The real display time: a tip hides by itself 5 seconds after it appeared.
TEST(TooltipSlow, HidesFiveSecondsAfterItAppeared) {
    kztest::App();
    SHostWnd owner("LAYOUT:XML_TEST");
    ASSERT_TRUE(owner.Create());
    ASSERT_TRUE(kztest::ShowAndWait(owner));
    auto* tip = dynamic_cast<STipCtrl2*>(owner.GetToolTip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->m_nShowSpan, 5000);
    tip->UpdateTip({1, 0}, QRect(0, 0, 100, 100), QStringLiteral("提示"));
    tip->RelayEvent(WM_MOUSEMOVE, QPoint(10, 10));
    QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible(), 1000);
    QElapsedTimer shown;
    shown.start();
    QTRY_VERIFY_WITH_TIMEOUT(!tip->isVisible(), 8000);
    // The clock starts when polling notices the tip, slightly after it appeared, so the reading
    // may fall short of 5000.
    EXPECT_GE(shown.elapsed(), 4900);
    EXPECT_LE(shown.elapsed(), 6500);
}

}  // namespace
