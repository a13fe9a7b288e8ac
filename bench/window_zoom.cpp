#include "window_main.h"

#include "editor/ui/canvaswidget.h"
#include "shell/toolbar.h"
#include "shell/ui/mainwindow.h"

#include <QApplication>
#include <QMenu>
#include <QSlider>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The main window on the offscreen platform with all 52 slots in use: 30 text frames and the
// 22 merge frames, every one with an automatic font size.
std::unique_ptr<kavrel::MainWindow> FullWindow()
{
    auto window = std::make_unique<kavrel::MainWindow>();
    window->show();
    QCoreApplication::processEvents();
    for (int slot = 4; slot <= kavrel::kLastOrdinarySlot; ++slot)
        window->RunCommand(kavrel::CommandAddTextFrame);
    for (QAction* item : window->MergeFieldMenu()->actions())
        item->trigger();
    QCoreApplication::processEvents();
    return window;
}

// One zoom change as the slider makes it: every frame re-rendered, the page and rulers redrawn,
// the window laid out and repainted.
void ChangeZoom(kavrel::MainWindow& window, int step)
{
    window.ZoomSlider()->setValue(step);
    QCoreApplication::processEvents();
}

void BM_ZoomStep1To4(benchmark::State& state)
{
    auto window = FullWindow();
    for (auto _ : state) {
        ChangeZoom(*window, 4);
        state.PauseTiming();
        ChangeZoom(*window, 1);
        state.ResumeTiming();
    }
    state.counters["frames_in_use"] = 52;
}
BENCHMARK(BM_ZoomStep1To4)->Unit(benchmark::kMillisecond);

// The first zoom-in of a window: the frame surfaces and the page get their memory then, so this
// is what a user meets once per window, while the steps above are what they meet after.
void BM_FirstZoomTo4(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto window = FullWindow();
        state.ResumeTiming();
        ChangeZoom(*window, 4);
        state.PauseTiming();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstZoomTo4)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ZoomStep4To1(benchmark::State& state)
{
    auto window = FullWindow();
    for (auto _ : state) {
        state.PauseTiming();
        ChangeZoom(*window, 4);
        state.ResumeTiming();
        ChangeZoom(*window, 1);
    }
}
BENCHMARK(BM_ZoomStep4To1)->Unit(benchmark::kMillisecond);

// Scrolling only moves surfaces: the cost of one wheel-sized step at zoom 4.
void BM_ScrollAtZoom4(benchmark::State& state)
{
    auto window = FullWindow();
    ChangeZoom(*window, 4);
    kavrel::CanvasView& canvas = window->Canvas();
    int value = 0;
    for (auto _ : state) {
        value = value >= 600 ? 0 : value + 30;
        canvas.SetScrollValue(kavrel::ScrollAxis::Vertical, value);
        window->View()->ViewChanged();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ScrollAtZoom4)->Unit(benchmark::kMicrosecond);

} // namespace

KAVREL_WINDOW_BENCHMARK_MAIN()
