#include "window_main.h"

#include "common/picturefile.h"
#include "editor/ui/canvassurfaces.h"
#include "editor/ui/canvaswidget.h"
#include "images/ui/imagecommands.h"
#include "images/ui/underlaypanel.h"
#include "shell/ui/mainwindow.h"

#include <QApplication>
#include <QImage>
#include <QSlider>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// The underlay of an A4 scan at 600 dpi (4960 x 7016 pixels, a 24-bit bitmap of 104 MB) in the
// main window at zoom step 4.
namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

const QString& ScanPath()
{
    static const QString path = [] {
        QImage scan(4960, 7016, QImage::Format_RGB32);
        for (int y = 0; y < scan.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(scan.scanLine(y));
            for (int x = 0; x < scan.width(); ++x)
                line[x] = qRgb((x * 7) & 0xFF, (y * 3) & 0xFF, ((x ^ y) >> 4) & 0xFF);
        }
        const QString file = Folder().filePath("scan.bmp");
        scan.save(file, "BMP");
        return file;
    }();
    return path;
}

std::unique_ptr<kavrel::MainWindow> WindowAtZoom4()
{
    auto window = std::make_unique<kavrel::MainWindow>();
    window->show();
    QCoreApplication::processEvents();
    window->ZoomSlider()->setValue(4);
    QCoreApplication::processEvents();
    return window;
}

// The file alone, into a picture.
void BM_ReadScanFile(benchmark::State& state)
{
    const QString path = ScanPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(kavrel::ReadPictureFile(path));
}
BENCHMARK(BM_ReadScanFile)->Unit(benchmark::kMillisecond);

// From the file to the page shown with the scan stretched over it.
void BM_LoadScanAsUnderlayAtZoom4(benchmark::State& state)
{
    const QString path = ScanPath();
    auto window = WindowAtZoom4();
    for (auto _ : state) {
        window->Images()->SetUnderlay(path);
        QCoreApplication::processEvents();
        state.PauseTiming();
        window->Images()->DeleteUnderlay();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadScanAsUnderlayAtZoom4)->Unit(benchmark::kMillisecond);

// One press on the nudge button: only the page background is redrawn, no frame.
void BM_NudgeOneMillimetreAtZoom4(benchmark::State& state)
{
    auto window = WindowAtZoom4();
    window->Images()->SetUnderlay(ScanPath());
    QCoreApplication::processEvents();
    kavrel::NudgeButton* nudge = window->Images()->Panel()->Nudge();
    const int rendersBefore = window->View()->RenderCount();
    bool right = true;
    for (auto _ : state) {
        right = !right;
        window->Images()->Nudge(right ? QPoint(nudge->width() - 2, nudge->height() / 2) : QPoint(2, nudge->height() / 2),
            nudge->size());
        QCoreApplication::processEvents();
    }
    state.counters["frames_redrawn"] = window->View()->RenderCount() - rendersBefore;
}
BENCHMARK(BM_NudgeOneMillimetreAtZoom4)->Unit(benchmark::kMillisecond);

// "下敷画像回転" from the menu item to the redrawn page, through the real tool.
void BM_RotateScanUnderlay(benchmark::State& state)
{
    auto window = WindowAtZoom4();
    window->Images()->SetUnderlay(ScanPath());
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window->Images()->RotateUnderlay();
        QCoreApplication::processEvents();
    }
    if (window->Doc().UnderlayPicture.isNull())
        state.SkipWithError("the turn failed");
}
BENCHMARK(BM_RotateScanUnderlay)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

KAVREL_WINDOW_BENCHMARK_MAIN()
