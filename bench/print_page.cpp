#include "render_document.h"

#include "render/pageoutput.h"
#include "print/ui/printjob.h"
#include "render/textmeasure.h"

#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kavrel;

// One 52-frame A4 page through PrintPage to a printer that writes a PDF file: the set-up of the
// printer, the drawing and the writing of the file.
void BM_PrintPageA4ToPdfPrinter(benchmark::State& state)
{
    const Document doc = bench::BenchDocument();
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("page.pdf")));
    for (auto _ : state) {
        QString error;
        if (!PrintPage(ComposePage(doc, PageServices{}), printer, 1, 0, 0, &error))
            state.SkipWithError(error.toUtf8().constData());
    }
}
BENCHMARK(BM_PrintPageA4ToPdfPrinter)->Unit(benchmark::kMillisecond);

// A merge into one PDF: one job, one page per record, each page all 52 frames.
void BM_PageOutputTenPagesOneJob(benchmark::State& state)
{
    const Document doc = bench::BenchDocument();
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("pages.pdf")));
    SetUpPrinter(printer, doc);
    for (auto _ : state) {
        PageOutput job(printer);
        job.Begin();
        for (int page = 0; page < 10; ++page) {
            job.NextPage();
            job.MarkCorner();
            job.Draw(ComposePage(doc, PageServices{}));
        }
        job.End();
    }
}
BENCHMARK(BM_PageOutputTenPagesOneJob)->Unit(benchmark::kMillisecond);

} // namespace

KAVREL_BENCHMARK_MAIN()
