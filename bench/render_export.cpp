/*
 * Times one page of the bench document, from the document to a file and from the document to a
 * bitmap. The export is timed twice through the same call, once to a .bmp path and once to a .pdf
 * path. The bitmap drawing is timed by itself, so comparing the two shows what encoding and
 * writing cost.
 */
#include "render_document.h"

#include "render/pageexport.h"
#include "render/pageoutput.h"
#include "render/pagerenderer.h"
#include "render/textmeasure.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kavrel;

void BM_ExportA4ToBmp(benchmark::State& state)
{
    const Document doc = bench::BenchDocument();
    // The folder lives for the whole run, and every iteration passes the same output path.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("page.bmp"));
    for (auto _ : state) {
        QString error;
        // A failed export marks the run skipped with the export's own error text.
        if (!ExportDocument(doc, out, 96, &error))
            state.SkipWithError(error.toUtf8().constData());
    }
}
BENCHMARK(BM_ExportA4ToBmp)->Unit(benchmark::kMillisecond);

void BM_ExportA4ToPdf(benchmark::State& state)
{
    const Document doc = bench::BenchDocument();
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("page.pdf"));
    for (auto _ : state) {
        QString error;
        if (!ExportDocument(doc, out, 96, &error))
            state.SkipWithError(error.toUtf8().constData());
    }
}
BENCHMARK(BM_ExportA4ToPdf)->Unit(benchmark::kMillisecond);

// The drawing alone, without encoding and writing the file.
void BM_DrawA4PageBitmap(benchmark::State& state)
{
    const Document doc = bench::BenchDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawPageBitmap(doc, SharedTextMeasurer(), 96).constBits());
}
BENCHMARK(BM_DrawA4PageBitmap)->Unit(benchmark::kMillisecond);

} // namespace

KAVREL_BENCHMARK_MAIN()
