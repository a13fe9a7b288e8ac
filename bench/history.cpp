// Undo and redo: the time of one step on a full page at zoom 4, and the memory the history holds.

#include "render_document.h"
#include "window_main.h"

#include "editor/documentsession.h"
#include "editor/ui/canvaswidget.h"
#include "images/picturecommands.h"
#include "shell/ui/mainwindow.h"

#include <QApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

using kavrel::DocumentSession;

// The window at zoom 4 with the 52-frame page, its history empty.
std::unique_ptr<kavrel::MainWindow> FullWindowAtZoom4()
{
    auto window = std::make_unique<kavrel::MainWindow>();
    window->show();
    QCoreApplication::processEvents();
    window->Session().OpenDocument(kavrel::bench::BenchDocument(), QString());
    window->ZoomSlider()->setValue(4);
    QCoreApplication::processEvents();
    return window;
}

// A text edit of one frame, undone (or redone) and painted.
void UndoRedo(benchmark::State& state, bool undo)
{
    auto window = FullWindowAtZoom4();
    DocumentSession& session = window->Session();
    session.Perform(kavrel::step::kEditText, [](kavrel::Document& doc) {
        doc.Frames[25].Text = QStringLiteral("元に戻すと消える文字");
    });
    QUndoStack& history = session.History();
    if (!undo)
        history.undo();
    QCoreApplication::processEvents();
    const int before = window->View()->RenderCount();
    int steps = 0;
    for (auto _ : state) {
        if (undo)
            history.undo();
        else
            history.redo();
        QCoreApplication::processEvents();
        state.PauseTiming();
        ++steps;
        if (undo)
            history.redo();
        else
            history.undo();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Two steps drawn per iteration (the one timed and the one that sets the next up).
    state.counters["frames_drawn_per_step"] =
        static_cast<double>(window->View()->RenderCount() - before) / (2.0 * std::max(1, steps));
}

void BM_UndoOneStepAtZoom4(benchmark::State& state) { UndoRedo(state, true); }
BENCHMARK(BM_UndoOneStepAtZoom4)->Unit(benchmark::kMillisecond);

void BM_RedoOneStepAtZoom4(benchmark::State& state) { UndoRedo(state, false); }
BENCHMARK(BM_RedoOneStepAtZoom4)->Unit(benchmark::kMillisecond);

// Bytes the heap holds now.
double HeapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// A 4000 x 3000 photo on disk, as a camera gives it.
QString WritePhoto(const QTemporaryDir& dir)
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 4000, 3000);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(230, 180, 60));
    painter.fillRect(photo.rect(), sky);
    painter.end();
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    QImageWriter(path, "jpeg").write(photo);
    return path;
}

// 1000 arrow-key steps (two frames in turn, so that none merge) and 100 loads of the photo from
// disk into a picture frame (each after a resize of that frame, so that each load is a step).
// Without history the stack is emptied after every step. Returns the heap's growth in MiB.
double RunSteps(const QString& photo, bool keepHistory)
{
    DocumentSession session(kavrel::DefaultFontFace());
    session.OpenDocument(kavrel::bench::BenchDocument(), QString());
    QUndoStack& history = session.History();
    const auto done = [&] {
        if (!keepHistory)
            history.clear();
    };
    const double start = HeapMiB();
    for (int load = 0; load < 100; ++load) {
        session.ResizeFrame(9, static_cast<std::int16_t>(20 + load % 2), 20);
        done();
        kavrel::SetFramePicture(session, photo, 9);
        done();
        for (int press = 0; press < 10; ++press) {
            const int slot = press % 2 == 0 ? 11 : 12;
            const kavrel::FrameRecord& r = session.Frame(slot);
            session.MoveFrame(slot, static_cast<std::int16_t>(r.LeftMm + 1), r.TopMm, true);
            done();
        }
    }
    return HeapMiB() - start;
}

void BM_HistoryOf1000KeyStepsAnd100PhotoLoads(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString photo = WritePhoto(dir);
    double with = 0;
    double without = 0;
    for (auto _ : state) {
        without = RunSteps(photo, false);
        with = RunSteps(photo, true);
    }
    state.counters["heap_MiB_with_history"] = with;
    state.counters["heap_MiB_without_history"] = without;
    state.counters["history_MiB"] = with - without;
}
BENCHMARK(BM_HistoryOf1000KeyStepsAnd100PhotoLoads)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

KAVREL_WINDOW_BENCHMARK_MAIN()
