// Builds and repaints a 1340 x 826 layout with 8 tiles and 20 list rows,
// offscreen, next to a reference: the same number of plain Qt widgets
// (QWidget panels and QLabels) placed by hand. Targets: build < 50 ms,
// repaint < 16 ms. Run with QT_QPA_PLATFORM=offscreen (set if absent).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <cstdio>
#include <pugixml.hpp>

#include "toolkit/core/SNotifyCenter.h"
#include "toolkit/qt/KzCustomWidgets.h"
#include "toolkit/qt/SHostWnd.h"
#include "toolkit/qt/SListView.h"
#include "toolkit/qt/SResProviderQt.h"
#include "toolkit/qt/SStatic.h"

using namespace soui;

namespace {

class TextAdapter : public SAdapterBase {
public:
    explicit TextAdapter(int n) : m_n(n) {}
    int getCount() override { return m_n; }
    void getView(int position, SWindow* item, const pugi::xml_node& tpl) override {
        // An item that already has children keeps them and only gets new texts; expanding the
        // template again would add a second set.
        if (item->GetChildWindows().empty()) item->InitFromXml(tpl);
        if (SWindow* text = item->FindChildByName("text_modname"))
            text->SetWindowText(QStringLiteral("补丁名称 %1").arg(position));
        // Either text window may be absent from the template. The count is derived from the
        // position so that rows differ: position 3 shows 21.
        if (SWindow* count = item->FindChildByName("text_count")) count->SetWindowText(QStringLiteral("%1次").arg(position * 7));
    }

private:
    int m_n;
};

// Returns null when the window cannot be created. On success the caller owns the window, and both
// views already have their adapters.
std::unique_ptr<SHostWnd> BuildLayout() {
    auto wnd = std::make_unique<SHostWnd>("LAYOUT:XML_BENCH");
    if (!wnd->Create()) return nullptr;
    auto* tiles = wnd->FindChildByName2<STileView>("mod_titleview");
    auto* rows = wnd->FindChildByName2<SListView>("lv_selected");
    auto* a = new TextAdapter(8);
    tiles->SetAdapter(a);
    // Gives up the reference held here once the view has the adapter, so `a` must not be used
    // after this.
    a->Release();
    auto* b = new TextAdapter(20);
    rows->SetAdapter(b);
    b->Release();
    return wnd;
}

// Counts `w` itself and the widgets below it at any depth: a panel with two labels gives 3.
// Children that are not widgets, such as layouts or timers, are left out.
int CountWidgets(QWidget* w) {
    int n = 1;
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o)) n += CountWidgets(c);
    return n;
}

// Set by main from a probe layout before the benchmarks run, since BuildReference takes its size
// from it. Left at 0, the reference would be a bare root.
int g_widgetCount = 0;

// The reference: as many plain widgets, half of them labels, placed by hand.
std::unique_ptr<QWidget> BuildReference(int widgets) {
    auto root = std::make_unique<QWidget>();
    root->resize(1340, 826);
    root->setStyleSheet(QString());
    QWidget* parent = root.get();
    // Starts at 1 because the root is already one of the `widgets`.
    for (int i = 1; i < widgets; ++i) {
        QWidget* w;
        if (i % 2) {
            auto* label = new QLabel(QStringLiteral("补丁名称 %1").arg(i), parent);
            w = label;
        } else {
            w = new QWidget(parent);
            w->setAutoFillBackground(true);
        }
        // The factors scatter the widgets without random numbers, so each build is identical: i =
        // 40 lands at x = 1480 % 1200 = 280, y = 2120 % 700 = 20, relative to its parent.
        w->setGeometry((i * 37) % 1200, (i * 53) % 700, 120, 24);
        if (i % 10 == 0) parent = w;  // some depth, as a layout has
        // Must follow the line above, since 40 is a multiple of 10 as well. Widgets 10, 20 and 30
        // nest in one another, 31 to 40 sit inside 30, and 41 starts again at the root.
        if (i % 40 == 0) parent = root.get();
    }
    return root;
}

void BM_BuildLayout(benchmark::State& state) {
    for (auto _ : state) {
        // The window is destroyed at the end of each pass, so the time covers building and
        // teardown.
        auto wnd = BuildLayout();
        benchmark::DoNotOptimize(wnd.get());
        if (!wnd) state.SkipWithError("layout did not build");
    }
}

void BM_BuildReference(benchmark::State& state) {
    for (auto _ : state) {
        auto root = BuildReference(g_widgetCount);
        benchmark::DoNotOptimize(root.get());
    }
}

void BM_RepaintLayout(benchmark::State& state) {
    auto wnd = BuildLayout();
    QImage canvas(wnd->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A QImage takes one active painter at a time, so the painter lives for a single pass and
        // ends before the next begins.
        QPainter p(&canvas);
        wnd->render(&p);
    }
}

void BM_RepaintReference(benchmark::State& state) {
    auto root = BuildReference(g_widgetCount);
    QImage canvas(root->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&canvas);
        root->render(&p);
    }
}

// Averages over all runs, including a slower first one: 500000000 ns over 20 runs is 25 ms. `runs`
// must be above 0.
double MeanMs(const std::function<void()>& fn, int runs) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i) fn();
    return t.nsecsElapsed() / 1e6 / runs;
}

}  // namespace

BENCHMARK(BM_BuildLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintReference)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Must come before QApplication, whose constructor loads the platform plugin. A value already
    // in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    SApplication app("SOUIHOST");
    RegisterKzCustomWidgets(app);
    app.AddResProvider(std::make_shared<SResProviderQt>(), "uidef:xml_init");
    {
        // Building once up front stops the program with an error before anything is measured, and
        // supplies the widget count for the reference. The block destroys the probe before the
        // benchmarks start.
        auto probe = BuildLayout();
        if (!probe) {
            std::fprintf(stderr, "LAYOUT:XML_BENCH did not build\n");
            return 1;
        }
        g_widgetCount = CountWidgets(probe.get());
    }
    // QApplication has already taken its own options out of argv, and this takes out the benchmark
    // ones.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The summary with the targets, measured once more in plain loops.
    double build = MeanMs([] { auto w = BuildLayout(); }, 20);
    double buildRef = MeanMs([] { auto w = BuildReference(g_widgetCount); }, 20);
    auto wnd = BuildLayout();
    auto ref = BuildReference(g_widgetCount);
    QImage canvas(1340, 826, QImage::Format_ARGB32_Premultiplied);
    double paint = MeanMs([&] { QPainter p(&canvas); wnd->render(&p); }, 20);
    double paintRef = MeanMs([&] { QPainter p(&canvas); ref->render(&p); }, 20);
    std::printf("\nwidgets in the layout: %d\n", g_widgetCount);
    std::printf("build:   %.2f ms (target < 50 ms), reference %.2f ms, ratio %.2f\n", build, buildRef, build / buildRef);
    std::printf("repaint: %.2f ms (target < 16 ms), reference %.2f ms, ratio %.2f\n", paint, paintRef, paint / paintRef);
    return 0;
}
