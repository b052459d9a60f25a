// A stand-in web-view library for the loader's tests: the four exports and a
// web view that records what the widget asks of it.
#include <QImage>
#include <string>
#include <vector>

#include "toolkit/qt/SWkeWebkit.h"

namespace {

// Never reset here, so a repeated initialisation of the same loaded library shows as 2.
int g_inits = 0;
// One log for the views and for the create and destroy exports, which keeps the order of calls
// across them.
std::vector<std::string> g_calls;

class FakeView : public soui::IWkeWebView {
public:
    void setBufHandler(soui::IWkeBufHandler* h) override { g_calls.push_back(h ? "handler" : "nohandler"); }
    void loadURL(const char* url) override { g_calls.push_back(std::string("load ") + url); }
    void resize(int w, int h) override { g_calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); }
    // Counted and not logged, so a tick can never become the last log entry, which the loader test
    // reads.
    void tick() override { ++ticks; }
    void focus() override {}
    void unfocus() override {}
    bool mouseEvent(unsigned, int, int, unsigned) override { return true; }
    bool mouseWheel(int, int, int, unsigned) override { return true; }
    bool keyDown(unsigned, unsigned, bool) override { return true; }
    bool keyUp(unsigned, unsigned, bool) override { return true; }
    bool keyPress(unsigned, unsigned, bool) override { return true; }
    QRect getCaret() override { return {}; }
    QImage pageImage() override { return {}; }
    int ticks = 0;
};

}  // namespace

extern "C" {
// C linkage and default visibility let dlsym find the plain name even in a build that hides
// symbols.
__attribute__((visibility("default"))) void wkeInit() { ++g_inits; }
__attribute__((visibility("default"))) void wkeShutdown() {}
__attribute__((visibility("default"))) soui::IWkeWebView* wkeCreateWebView() {
    g_calls.push_back("create");
    return new FakeView();
}
// The view was allocated in this library, so it is freed here too. The call is logged before the
// delete.
__attribute__((visibility("default"))) void wkeDestroyWebView(soui::IWkeWebView* v) {
    g_calls.push_back("destroy");
    delete v;
}
// For the tests only.
__attribute__((visibility("default"))) int fakeWkeInitCount() { return g_inits; }
// Hands out the live log, not a copy, so the pointer is valid only while the library stays loaded.
__attribute__((visibility("default"))) const std::vector<std::string>* fakeWkeCalls() { return &g_calls; }
}
