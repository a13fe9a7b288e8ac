/*
 * Times writing a template file and reading it back, for a document with every slot in use and
 * either no pictures or five. Files go in a folder under KAVREL_BENCH_DIR or the system's
 * temporary folder. The read benchmark writes the file once before its loop, then reads it into a
 * fresh document on each iteration. Both report real time, since the work is file input and
 * output.
 */
#include "document/templatefile.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kavrel;

namespace {

// Where the files go: KAVREL_BENCH_DIR (a tmpfs, say, to see the work without the disk's
// flushes), or the system's temporary folder.
QString BenchFolder()
{
    const QString chosen = qEnvironmentVariable("KAVREL_BENCH_DIR");
    // QTemporaryDir replaces the trailing XXXXXX to make a unique folder name, so runs never share
    // a folder.
    return (chosen.isEmpty() ? QDir::tempPath() : chosen) + QStringLiteral("/kavrel-bench-XXXXXX");
}

// Every slot in use: 30 ordinary frames (the first `pictures` of them picture frames with a
// 640 x 480 photo-sized picture) and all 22 merge frames.
Document FullDocument(int pictures)
{
    Document doc;
    NewDocument(doc, QStringLiteral("ＭＳ Ｐゴシック"));
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        FrameRecord& r = doc.Frames[slot];
        r.InUse = true;
        r.LeftMm = static_cast<std::int16_t>(slot * 3);
        r.TopMm = static_cast<std::int16_t>(slot * 5);
        r.FontSize = 10.5f;
        if (slot <= kLastOrdinarySlot)
            r.Text = QStringLiteral("東京都千代田区千代田１－１\r\n見本ビル %1 階").arg(slot);
    }
    // Picture slots are 1 to `pictures`. Each gets a gradient coloured by its slot: for slot 5 it
    // runs from (200, 120, 200) to (250, 150, 40).
    for (int slot = 1; slot <= pictures; ++slot) {
        doc.Frames[slot].Text = PictureMarker(slot);
        QImage image(640, 480, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 640, 480);
        g.setColorAt(0, QColor(slot * 40, 120, 200));
        g.setColorAt(1, QColor(250, slot * 30, 40));
        p.fillRect(image.rect(), g);
        // The painter is ended before the image is stored in the frame, so the stored picture
        // holds all the drawing.
        p.end();
        doc.Frames.FramePicture(slot) = image;
    }
    return doc;
}

void BM_WriteTemplate(benchmark::State& state)
{
    const Document doc = FullDocument(static_cast<int>(state.range(0)));
    QTemporaryDir dir(BenchFolder());
    const QString path = dir.filePath(QStringLiteral("テンプレ"));
    for (auto _ : state) {
        const TemplateWriteResult r = WriteTemplateFile(path, doc);
        if (!r.Ok)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WriteTemplate)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadTemplate(benchmark::State& state)
{
    const Document doc = FullDocument(static_cast<int>(state.range(0)));
    QTemporaryDir dir(BenchFolder());
    const QString path = dir.filePath(QStringLiteral("テンプレ"));
    if (!WriteTemplateFile(path, doc).Ok) {
        state.SkipWithError("write failed");
        return;
    }
    // A new Document on each round, so every read fills an empty one rather than one left over
    // from the round before.
    for (auto _ : state) {
        Document read;
        const TemplateReadResult r = ReadTemplateFile(path, read);
        if (!r.Ok)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadTemplate)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
