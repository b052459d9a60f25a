/*
 * Exercises the skinned widgets against a running Qt application: image masks, a radio button with
 * an icon, a scrollbar skin, tooltips, the web view and its loader, a popup menu and the tray
 * icon. Plain rules are checked through tables on static functions, while drawing is checked by
 * grabbing a widget and reading its pixels. Timed behaviour is awaited with the QTRY macros or
 * qWait, which keep the event loop turning so that timers and posted messages can run. The
 * application object from kztest::App() is shared between cases, so those that load the web
 * library, register its class or replace the tray host check put that state back at their end.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <dlfcn.h>
#include <pugixml.hpp>

#include "ToolkitQtEnv.h"
#include "toolkit/qt/CKzRadioBox.h"
#include "toolkit/qt/KzCustomWidgets.h"
#include "toolkit/qt/SImageMaskWnd.h"
#include "toolkit/qt/SMenuEx.h"
#include "toolkit/qt/SShellNotifyIcon.h"
#include "toolkit/qt/SSkinVScrollbar.h"
#include "toolkit/qt/SStatic.h"
#include "toolkit/qt/STipCtrl2.h"
#include "toolkit/qt/SWkeLoader.h"
#include "toolkit/qt/SWkeWebkit.h"
#include "toolkit/qt/WinMsg.h"

using namespace soui;

namespace {

// ------------------------------------------------------------ imageMask

struct MaskNameCase {
    // The mask attribute as a layout writes it: an image name with an optional dot and channel
    // letter.
    const char* value;
    const char* image;
    // Counts the bytes of a QRgb from the low end: 0 is blue, 1 green, 2 red and 3 alpha.
    int channel;
};

// The suffix counts only as a dot followed by one of b, g, r or a. So "X.png" stays whole and
// falls back to channel 0, "a" has no dot and is a plain name, and ".a" leaves an empty image name
// with channel 3.
TEST(ImageMask, MaskNamesSelectTheirChannel) {
    const MaskNameCase cases[] = {
        {"PNG:IDB_PNG_40PMASK.b", "PNG:IDB_PNG_40PMASK", 0}, {"X", "X", 0},  {"X.a", "X", 3},
        {"X.g", "X", 1}, {"X.r", "X", 2}, {"X.png", "X.png", 0}, {".a", "", 3}, {"a", "a", 0},
    };
    for (const auto& c : cases) {
        std::string image;
        // Starts outside the valid range 0 to 3, so a parser that left it untouched would fail in
        // each row.
        int channel = -1;
        SImageMaskWnd::ParseMaskName(c.value, image, channel);
        EXPECT_EQ(image, c.image) << c.value;
        EXPECT_EQ(channel, c.channel) << c.value;
    }
}

struct PixelCase {
    QRgb skin;   // premultiplied
    QRgb mask;
    int channel;
    // Premultiplied like the skin, so the colours shrink together with the alpha.
    QRgb expected;
};

// With m as the mask's value in the chosen channel, an opaque skin pixel has its colours
// multiplied by m / 256, rounded down, and takes m as its alpha. For m 64 that turns 200, 100, 50
// into 50, 25, 12 with alpha 64. The alpha is not scaled: 255 * 128 / 256 would give 127, but the
// table wants 128.
TEST(ImageMask, CompositingRule) {
    const PixelCase cases[] = {
        {qRgba(200, 100, 50, 255), qRgba(0, 0, 128, 255), 0, qRgba(100, 50, 25, 128)},   // opaque, blue 128
        {qRgba(200, 100, 50, 255), qRgba(0, 0, 255, 255), 0, qRgba(199, 99, 49, 255)},   // 255/256 truncates
        {qRgba(200, 100, 50, 255), qRgba(0, 0, 0, 255), 0, qRgba(0, 0, 0, 0)},           // m 0
        {qRgba(40, 40, 40, 100), qRgba(0, 0, 128, 255), 0, qRgba(40, 40, 40, 100)},      // semi-transparent stays
        {qRgba(40, 40, 40, 100), qRgba(0, 0, 0, 255), 0, qRgba(0, 0, 0, 0)},             // ... unless m is 0
        {qRgba(200, 100, 50, 255), qRgba(64, 0, 0, 255), 2, qRgba(50, 25, 12, 64)},      // red channel
        {qRgba(200, 100, 50, 255), qRgba(0, 0, 0, 128), 3, qRgba(100, 50, 25, 128)},     // alpha channel
    };
    for (const auto& c : cases) {
        // In this format setPixel and pixel pass the stored word through unconverted, so the
        // table's premultiplied values can be compared exactly. pixelColor would undo the
        // premultiplication and bring in rounding.
        QImage bmp(1, 1, QImage::Format_ARGB32_Premultiplied);
        bmp.setPixel(0, 0, c.skin);
        QImage mask(1, 1, QImage::Format_ARGB32_Premultiplied);
        mask.setPixel(0, 0, c.mask);
        SImageMaskWnd::ApplyMask(bmp, mask, c.channel);
        EXPECT_EQ(bmp.pixel(0, 0), c.expected) << std::hex << c.skin << " / " << c.mask << " ch " << std::dec << c.channel;
    }
}

TEST(ImageMask, WorksWhicheverAttributeComesFirst) {
    kztest::App();
    SHostWnd wnd("LAYOUT:XML_TEST");
    ASSERT_TRUE(wnd.Create());
    // "kz_face": skin before mask (blue channel 128); "mask_first": mask (alpha 255) before skin.
    auto* face = wnd.FindChildByName2<SImageMaskWnd>("kz_face");
    auto* first = wnd.FindChildByName2<SImageMaskWnd>("mask_first");
    ASSERT_TRUE(face && first);
    EXPECT_EQ(face->GetMaskChannel(), 0);
    // The two composited pixels equal the first two rows of the rule table: m 128 halves the
    // colours, and m 255 takes one off each component through truncation.
    EXPECT_EQ(face->GetCompositedBitmap().pixel(20, 20), qRgba(100, 50, 25, 128));
    EXPECT_EQ(first->GetMaskChannel(), 3);
    EXPECT_EQ(first->GetCompositedBitmap().pixel(20, 20), qRgba(199, 99, 49, 255));
    // The badge sits in the bottom-right 10 x 10.
    EXPECT_TRUE(face->IsShowState());
    // grab() paints the whole widget, badge included, whereas GetCompositedBitmap holds just the
    // masked skin. The widget is 40 x 40, so the badge covers 30 to 39 in both directions and (35,
    // 35) lies inside it.
    QImage shot = face->grab().toImage();
    EXPECT_EQ(shot.pixelColor(35, 35), QColor(255, 255, 0));
    // A mask that cannot load leaves the widget without a picture.
    SImageMaskWnd lone;
    lone.SetAttribute("skin", "skin_40");
    lone.SetAttribute("mask", "PNG:IDB_NOTHING.b");
    // The skin attribute is set too, so a null bitmap also shows that the unmasked skin is not
    // used as a fallback.
    EXPECT_TRUE(lone.GetCompositedBitmap().isNull());
}

// ------------------------------------------------------------ radio2

TEST(Radio2, SkinIconAndTextOffset) {
    kztest::App();
    pugi::xml_document doc;
    doc.load_string(R"(<root>
        <radio2 name="a" pos="0,0,@80,@28" skin="skin_btn" colorText="#FFFFFF" font="size:16">W</radio2>
        <radio2 name="b" pos="0,30,@80,@28" skin="skin_btn" colorText="#FFFFFF" font="size:16" textOffset="10" iconSkin="skin_badge" iconPos="3,4">W</radio2>
      </root>)");
    // A plain SWindow serves as the root, since InitFromXml can fill it without a host. The two
    // radios share skin, font and text, so differences between their pictures come from the icon
    // and the text offset.
    SWindow root;
    root.resize(100, 60);
    root.InitFromXml(doc.child("root"));
    auto* a = root.FindChildByName2<CKzRadioBox>("a");
    auto* b = root.FindChildByName2<CKzRadioBox>("b");
    ASSERT_TRUE(a && b);
    // The layout makes the widget 80 wide, but the desired size still follows the skin.
    EXPECT_EQ(a->GetDesiredSize(), QSize(28, 28)) << "the skin's size";
    // Background: state 0 (red) unchecked; state 2 (blue) checked.
    EXPECT_EQ(a->grab().toImage().pixelColor(70, 2), QColor(255, 0, 0));
    a->SetCheck(true);
    // (70, 2) is near the top right corner, clear of the letter, so it shows the bare background
    // before and after the check.
    EXPECT_EQ(a->grab().toImage().pixelColor(70, 2), QColor(0, 0, 255));
    // The icon at iconPos, its own 10 x 10 size.
    QImage bi = b->grab().toImage();
    // At position 3,4 the icon spans columns 3 to 12 and rows 4 to 13. The probes take its first
    // pixel, one inside, one just before its corner and one below its last row.
    EXPECT_EQ(bi.pixelColor(3, 4), QColor(255, 255, 0));
    EXPECT_EQ(bi.pixelColor(8, 8), QColor(255, 255, 0));
    EXPECT_EQ(bi.pixelColor(2, 3), QColor(255, 0, 0)) << "outside the icon: the background";
    EXPECT_EQ(bi.pixelColor(8, 15), QColor(255, 0, 0)) << "the icon ends after 10 pixels";
    // The text: 10 pixels further right with textOffset 10.
    b->SetAttribute("iconSkin", "");
    b->SetCheck(true);
    // Finds the leftmost column with a near-white pixel, or -1. Pure red and pure blue have a
    // lightness of about 127 and full saturation, so neither background passes and the check state
    // of the two radios does not matter.
    auto firstWhiteColumn = [](const QImage& img) {
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (img.pixelColor(x, y).lightness() > 200 && img.pixelColor(x, y).saturation() < 40) return x;
        return -1;
    };
    int ax = firstWhiteColumn(a->grab().toImage());
    int bx = firstWhiteColumn(b->grab().toImage());
    // Guarding ax is enough: once it is 0 or more, a bx of -1 makes the difference negative and
    // the next comparison fails.
    ASSERT_GE(ax, 0);
    EXPECT_EQ(bx - ax, 10);
}

// ------------------------------------------------------------ vscrollbar skin

TEST(VScrollbarSkin, DrawsThumbAndRailFromItsHalves) {
    kztest::App();
    // The application hands out skins by their base type, so the cast gives null unless the skin's
    // element was built as this very class.
    auto skin = std::dynamic_pointer_cast<SSkinVScrollbar>(kztest::App().GetSkin("skin_vscroll"));
    ASSERT_NE(skin, nullptr) << "registered as \"vscrollbar\"";
    EXPECT_EQ(skin->GetIdealSize(), 12);
    // The source image is two 12 x 16 pictures stacked: part 5 takes the upper one and part 2 the
    // lower. Part 0 has no picture, and neither has part 5 when the last argument is false.
    EXPECT_EQ(skin->GetPartRect(5, 0, true), QRect(0, 0, 12, 16));
    EXPECT_EQ(skin->GetPartRect(2, 3, true), QRect(0, 16, 12, 16));
    EXPECT_TRUE(skin->GetPartRect(0, 0, true).isEmpty());
    EXPECT_TRUE(skin->GetPartRect(5, 0, false).isEmpty());
    QImage canvas(12, 100, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    // The order matters: the rail fills all 100 rows, then the thumb covers rows 10 to 39. Row 70
    // must therefore show the rail and row 25 the thumb. Part 0 comes last over the full area, so
    // anything it drew would spoil both probes.
    skin->DrawPart(p, QRect(0, 0, 12, 100), 3, 0, true);
    skin->DrawPart(p, QRect(0, 10, 12, 30), 5, 0, true);
    skin->DrawPart(p, QRect(0, 0, 12, 100), 0, 0, true);  // arrows: nothing
    // Painting has to end before the canvas is read, so that nothing is left pending in the
    // painter.
    p.end();
    EXPECT_EQ(canvas.pixelColor(6, 70), QColor(40, 40, 40));
    EXPECT_EQ(canvas.pixelColor(6, 25), QColor(255, 255, 255));
}

// ------------------------------------------------------------ tooltip

class TipTest : public ::testing::Test {
protected:
    // The host has to be on screen before a case starts, because the cases compare the tip's place
    // with owner.mapToGlobal. A failed ASSERT here makes gtest skip the case's body, so the bodies
    // may use tip without a null check.
    void SetUp() override {
        kztest::App();
        ASSERT_TRUE(owner.Create());
        ASSERT_TRUE(kztest::ShowAndWait(owner));
        tip = dynamic_cast<STipCtrl2*>(owner.GetToolTip());
        ASSERT_NE(tip, nullptr) << "the factory gave the host an STipCtrl2";
    }
    SHostWnd owner{"LAYOUT:XML_TEST"};
    // Borrowed from the host; the fixture does not delete it.
    STipCtrl2* tip = nullptr;
    // In the host's coordinates, covering x 10 to 109 and y 50 to 79. It is the same area as
    // btn_ok in the test layout.
    const QRect tool{10, 50, 100, 30};
};

TEST_F(TipTest, ShowsAfterTheDelayBelowTheCursorAndHidesAfterFiveSeconds) {
    tip->m_nShowSpan = 300;  // the 5000 ms of the program, shortened for the test
    // The literal holds a backslash and an n as two characters, as a layout attribute would.
    // UpdateTip turns the pair into a real line break, which the next check reads back.
    tip->UpdateTip({1, 0}, tool, QStringLiteral("第一行\\n第二行"));
    EXPECT_EQ(tip->GetTipText(), QStringLiteral("第一行\n第二行"));
    // UpdateTip only stores the tool and its text. A mouse move inside the tool's area is what
    // starts the delay.
    tip->RelayEvent(WM_MOUSEMOVE, QPoint(20, 60));
    EXPECT_FALSE(tip->isVisible()) << "not before the 50 ms delay";
    QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible(), 1000);
    EXPECT_EQ(tip->pos(), owner.mapToGlobal(QPoint(20, 60)) + QPoint(0, 18));
    // Once the tip is up it follows the mouse at once, without a new delay, and keeps 18 pixels
    // below the cursor.
    tip->RelayEvent(WM_MOUSEMOVE, QPoint(40, 70));
    EXPECT_EQ(tip->pos(), owner.mapToGlobal(QPoint(40, 70)) + QPoint(0, 18));
    ASSERT_NE(tip->GetTextControl(), nullptr);
    EXPECT_EQ(tip->GetTextControl()->GetWindowText(), QStringLiteral("第一行\n第二行"));
    QSize oneLine = tip->GetTextControl()->GetDesiredSize();
    // In whole numbers, more than 2h - 1 means at least 2h, so two lines with no gap between them
    // still pass.
    EXPECT_GT(oneLine.height(), 2 * QFontMetrics(tip->GetTextControl()->GetTextFont()).height() - 1) << "two lines";
    QTRY_VERIFY_WITH_TIMEOUT(!tip->isVisible(), 2000);
    // Running out of time clears the text as well as hiding the window.
    EXPECT_TRUE(tip->GetTipText().isEmpty());
}

// A move inside the tool, a left or right double click and message 0x0100 leave the tip up. A move
// outside the tool, or one of the listed button presses and releases, takes it down even when the
// cursor is still inside.
TEST_F(TipTest, HideRules) {
    struct Case {
        unsigned msg;
        QPoint pt;
        bool staysVisible;
    };
    const Case cases[] = {
        {WM_MOUSEMOVE, {30, 60}, true},    {WM_LBUTTONDBLCLK, {30, 60}, true}, {WM_RBUTTONDBLCLK, {30, 60}, true},
        {WM_MOUSEMOVE, {300, 300}, false}, {WM_LBUTTONDOWN, {30, 60}, false},  {WM_RBUTTONUP, {30, 60}, false},
        {WM_MBUTTONDOWN, {30, 60}, false}, {0x0100u, {30, 60}, true},
    };
    // Rows take new ids, 11 to 18, because UpdateTip ignores a call for the tool it already has.
    // With a repeated id a row could run on the state left by the one before.
    uintptr_t n = 10;
    for (const auto& c : cases) {
        tip->UpdateTip({++n, 0}, tool, QStringLiteral("提示"));
        tip->RelayEvent(WM_MOUSEMOVE, QPoint(20, 60));
        QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible(), 1000);
        tip->RelayEvent(c.msg, c.pt);
        EXPECT_EQ(tip->isVisible(), c.staysVisible) << "message " << c.msg;
        // Takes down the tips that were meant to stay, so that the next row starts from a hidden
        // window.
        tip->ClearTip();
        EXPECT_FALSE(tip->isVisible());
    }
    // An empty text never shows a window; the same tool id again changes nothing.
    tip->UpdateTip({99, 0}, tool, QString());
    tip->RelayEvent(WM_MOUSEMOVE, QPoint(20, 60));
    // More than twice the 50 ms delay, so a tip that was going to appear would be up by now.
    QTest::qWait(120);
    EXPECT_FALSE(tip->isVisible());
    tip->UpdateTip({99, 0}, tool, QStringLiteral("新的"));
    EXPECT_TRUE(tip->GetTipText().isEmpty());
}

// A mouse move delivered to a control, as the window system delivers it.
void MoveOver(QWidget* w, QPoint local) {
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the caller can check the result on its next line.
    // The real cursor stays where it is.
    QApplication::sendEvent(w, &move);
}

TEST_F(TipTest, HostsRelayTheToolUnderTheMouse) {
    SWindow* ok = owner.FindChildByName("btn_ok");
    MoveOver(ok, QPoint(30, 10));
    // The host uses the control's address as the tool id, which tells controls apart even when
    // they have no name or number.
    EXPECT_EQ(tip->GetCurrentTool().dwHi, reinterpret_cast<uintptr_t>(ok));
    EXPECT_EQ(tip->GetToolRect(), QRect(10, 50, 100, 30));
    EXPECT_EQ(tip->GetTipText(), QStringLiteral("确定\n第二行"));
    QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible(), 1000);
    // The point is local to body, which starts at y 40, so it is (300, 340) in the host and clear
    // of the button.
    MoveOver(owner.FindChildByName("body"), QPoint(300, 300));
    EXPECT_EQ(tip->GetCurrentTool(), TIPID{}) << "a window without a tip clears it";
    QTRY_VERIFY_WITH_TIMEOUT(!tip->isVisible(), 1000);
}

// ------------------------------------------------------------ web view loader

TEST(WkeLoader, AMissingLibraryLeavesTheWidgetUnregistered) {
    kztest::App();
    EXPECT_FALSE(SWkeLoader::Instance().Init({"libkz-no-such-wke.so"}));
    EXPECT_FALSE(SWkeLoader::Instance().IsLoaded());
    EXPECT_FALSE(kztest::App().HasWindowClass("wkeWebkit"));
    // A library without the four exports is unloaded again.
    EXPECT_FALSE(SWkeLoader::Instance().Init({"libz.so.1"}));
    EXPECT_FALSE(SWkeLoader::Instance().IsLoaded());
    // Registration depends on the loader: with no library loaded it refuses, and the widget's
    // element stays unknown to layouts.
    EXPECT_FALSE(RegisterWkeWebkit(kztest::App()));
    // The other widgets are registered once; a second registration does not replace them.
    EXPECT_TRUE(kztest::App().HasWindowClass("radio2"));
    EXPECT_FALSE(RegisterRadio2(kztest::App()));
}

TEST(WkeLoader, ALibraryWithTheFourExportsIsInitialisedOnceAndDrivesTheWidget) {
    kztest::App();
    const std::string lib = KZ_FAKE_WKE;
    SWkeLoader& loader = SWkeLoader::Instance();
    // Init tries the names in order, so the missing first one is passed over and the second is
    // loaded.
    ASSERT_TRUE(loader.Init({"libkz-no-such-wke.so", lib}));
    EXPECT_TRUE(loader.Init({"libkz-no-such-wke.so"})) << "a second call succeeds at once";
    // RTLD_NOLOAD returns a handle only if the library is already in the process, which proves
    // that Init loaded it. It also adds a reference, which the dlclose below must give back.
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto initCount = reinterpret_cast<int (*)()>(dlsym(handle, "fakeWkeInitCount"));
    // The call list lives inside the library. It may be read only while the library is loaded, so
    // dlclose and Unload come after the last check of calls().
    auto calls = reinterpret_cast<const std::vector<std::string>* (*)()>(dlsym(handle, "fakeWkeCalls"));
    ASSERT_TRUE(initCount && calls);
    EXPECT_EQ(initCount(), 1);
    {
        SApplication& app = kztest::App();
        app.RegisterWindowClass("wkeWebkit", [] { return new SWkeWebkit(); }, true);
        pugi::xml_document doc;
        doc.load_string(R"(<root><wkeWebkit name="wke_login" pos="0,30,-0,-0" url="https://127.0.0.1/tamsel/login/login.html"/></root>)");
        SWindow root;
        // The widget starts at y 30 and reaches the right and bottom edges, which leaves 360 x 440
        // of this size. That is the resize expected below.
        root.resize(360, 470);
        root.InitFromXml(doc.child("root"));
        root.show();  // a hidden window gets its size change when it is shown
        QCoreApplication::processEvents();
        auto* web = root.FindChildByName2<SWkeWebkit>("wke_login");
        ASSERT_NE(web, nullptr);
        ASSERT_NE(web->GetWebView(), nullptr);
        std::vector<std::string> expected{"create", "handler", "load https://127.0.0.1/tamsel/login/login.html"};
        // Makes sure that three entries exist before the next line builds a range from them.
        ASSERT_GE(calls()->size(), 3u);
        // The handler has to be set before the load starts, or early events of the page would find
        // nobody listening.
        EXPECT_EQ(std::vector<std::string>(calls()->begin(), calls()->begin() + 3), expected);
        EXPECT_EQ(calls()->back(), "resize 360x440");
    }
    EXPECT_EQ(calls()->back(), "destroy") << "the window's end destroys its web view";
    dlclose(handle);
    loader.Unload();
    EXPECT_FALSE(loader.IsLoaded());
    // Leave the registry as start-up leaves it without the library.
    kztest::App().UnregisterWindowClass("wkeWebkit");
}

// ------------------------------------------------------------ menu and tray

pugi::xml_document MenuWithTwoItems() {
    pugi::xml_document doc;
    std::string bytes;
    kztest::App().GetResProviderMgr().GetRawBuffer("SMENU", "menu_template", bytes);
    // load_buffer parses a private copy, so bytes may go away when this function returns.
    doc.load_buffer(bytes.data(), bytes.size());
    pugi::xml_node root = doc.child("menuRoot");
    // Both ids differ from 0, since TrackPopupMenu returns 0 when nothing was chosen.
    for (auto [id, text] : {std::pair{101, "打开ZARez"}, std::pair{102, "退出"}}) {
        pugi::xml_node item = root.append_child("menuItem");
        item.append_attribute("colorTextDisable") = "#c0c0c0";
        item.append_attribute("id") = id;
        item.append_attribute("enable") = 1;
        item.append_attribute("check") = 0;
        item.append_attribute("font") = "size:12";
        item.text().set(text);
    }
    return doc;
}

// TrackPopupMenu blocks in its own event loop until the menu closes. Each action is therefore
// queued with a timer beforehand and runs inside that loop.
TEST(MenuEx, ReturnsTheChosenIdOrZero) {
    kztest::App();
    pugi::xml_document doc = MenuWithTwoItems();
    {
        SMenuEx menu;
        ASSERT_TRUE(menu.LoadMenu(doc.child("menuRoot")));
        ASSERT_EQ(menu.Items().size(), 2u);
        EXPECT_EQ(menu.Items()[1].text, QStringLiteral("退出"));
        EXPECT_GE(menu.width(), 150);
        // Items lie 8 pixels in from both sides, hence the width less 16. The first starts at y 9
        // and is 30 high.
        EXPECT_EQ(menu.ItemRect(0), QRect(8, 9, menu.width() - 16, 30));
        QTimer::singleShot(50, [&] { QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.ItemRect(1).center()); });
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 100, 100), 102);
    }
    {
        SMenuEx menu;
        menu.LoadMenu(doc.child("menuRoot"));
        QTimer::singleShot(50, [&] { QTest::keyClick(&menu, Qt::Key_Escape); });
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 100, 100), 0);
    }
    {
        SMenuEx menu;
        menu.LoadMenu(doc.child("menuRoot"));
        QTimer::singleShot(50, [&] { menu.close(); });  // a click elsewhere closes a popup
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 100, 100), 0);
    }
}

// Records the parameters of message 2125, which the tray tests choose as their callback, and marks
// it handled. Other messages pass with handled untouched.
class TrayOwner : public SHostWnd {
public:
    TrayOwner() : SHostWnd("LAYOUT:XML_DLG_TEST") {}
    intptr_t OnMessage(unsigned msg, uintptr_t wp, intptr_t lp, bool& handled) override {
        if (msg == 2125) {
            seen.emplace_back(wp, lp);
            handled = true;
        }
        return 0;
    }
    std::vector<std::pair<uintptr_t, intptr_t>> seen;
};

TEST(ShellNotifyIcon, ClicksArriveAsTheCallbackMessage) {
    kztest::App();
    // Replaces the search for a tray host, so the result does not depend on the desktop the test
    // runs on. The check is static and applies to all icons until it is cleared at the end.
    SShellNotifyIcon::SetHostCheck([] { return true; });
    TrayOwner owner;
    ASSERT_TRUE(owner.Create());
    SShellNotifyIcon tray;
    // The tip is 200 characters long so that the cut to 127 shows. 2125 is the message the owner
    // will get and 100 the icon's id, which arrives as its first parameter.
    tray.Create(&owner, kztest::App().LoadIcon("ICON_TEST", 16), QString(200, QLatin1Char('x')), 2125, 100);
    EXPECT_EQ(tray.GetTip().size(), 127);
    EXPECT_FALSE(tray.Delete()) << "not shown yet";
    EXPECT_TRUE(tray.Add());
    // Called directly in place of real clicks: Trigger becomes a left button press and Context a
    // right button press.
    tray.OnActivated(QSystemTrayIcon::Trigger);
    tray.OnActivated(QSystemTrayIcon::Context);
    EXPECT_TRUE(owner.seen.empty()) << "posted, not sent";
    QTRY_COMPARE(owner.seen.size(), size_t(2));
    EXPECT_EQ(owner.seen[0], (std::pair<uintptr_t, intptr_t>{100, WM_LBUTTONDOWN}));
    EXPECT_EQ(owner.seen[1], (std::pair<uintptr_t, intptr_t>{100, WM_RBUTTONDOWN}));
    EXPECT_TRUE(tray.Delete());
    EXPECT_FALSE(tray.IsShown());
    SShellNotifyIcon::SetHostCheck({});
}

// Without a tray host no icon is made (Qt would warn and show nothing); it
// comes when a host appears, unless it was taken away before.
TEST(ShellNotifyIcon, ComesOnlyWhereATrayHostRuns) {
    kztest::App();
    struct Row {
        const char* what;
        bool deletedBeforeTheHost;
    };
    const Row rows[] = {{"host appears", false}, {"deleted first", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        bool host = false;
        SShellNotifyIcon::SetHostCheck([&host] { return host; });
        TrayOwner owner;
        ASSERT_TRUE(owner.Create());
        SShellNotifyIcon tray;
        tray.Create(&owner, kztest::App().LoadIcon("ICON_TEST", 16), QStringLiteral("tip"), 2125, 100);
        // Add fails for now but the wish for an icon is kept, which is what IsWanted reports.
        EXPECT_FALSE(tray.Add());
        EXPECT_FALSE(tray.IsShown());
        EXPECT_TRUE(tray.IsWanted());
        EXPECT_EQ(tray.GetTrayIcon(), nullptr) << "no icon without a host";
        if (row.deletedBeforeTheHost) {
            // Returns false because nothing was shown, yet it still withdraws the wish, so no icon
            // may come later.
            EXPECT_FALSE(tray.Delete());
        }
        // Nothing is told of this change; the icon can find out only by asking the check again at
        // its next poll.
        host = true;
        if (row.deletedBeforeTheHost) {
            // Waits longer than one polling interval, so a poll that still wanted the icon would
            // have made it by then.
            QTest::qWait(SShellNotifyIcon::kHostPollMs + 500);
            EXPECT_FALSE(tray.IsShown());
            EXPECT_EQ(tray.GetTrayIcon(), nullptr);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(tray.IsShown(), SShellNotifyIcon::kHostPollMs * 3);
            EXPECT_NE(tray.GetTrayIcon(), nullptr);
            EXPECT_EQ(tray.GetTrayIcon()->toolTip(), QStringLiteral("tip"));
        }
        // The check refers to this round's local variable host, so it must be taken out before
        // that variable ends.
        SShellNotifyIcon::SetHostCheck({});
    }
}

}  // namespace
