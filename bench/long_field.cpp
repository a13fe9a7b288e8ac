// A CSV address file with huge fields merged into one page: reading the file and drawing the page
// into a PDF, with the process's peak memory. One field of 6 or 60 MB (inside the 64 MiB limit
// of a CSV file), and 22 fields of 2.5 MB that fill every merge frame of the card at once.
// scripts/bench-long-field measures the same as whole `kavrel merge` runs.

#include "render_document.h"

#include "address/csvaddress.h"
#include "print/mergejob.h"
#include "print/mergesource.h"
#include "render/textmeasure.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

using namespace kavrel;

// A postcard whose 22 merge frames are all in use, in every layout, fixed and automatic sizes.
Document FullCard()
{
    Document doc;
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    for (int slot = kFirstMergeSlot; slot <= kLastSlot; ++slot) {
        FrameRecord& r = doc.Frames[slot];
        r.Text = MergeFieldCaptions()[slot - kFirstMergeSlot];
        r.InUse = true;
        r.FontName = QStringLiteral("ＭＳ 明朝");
        r.LeftMm = 5;
        r.TopMm = static_cast<std::int16_t>(5 + (slot - kFirstMergeSlot) * 6);
        r.WidthMm = 90;
        r.HeightMm = 6;
        r.FontSize = slot % 2 == 0 ? 0.0f : 9.0f;
        static constexpr std::int16_t kLayouts[] = {0, 1, 2, 3, 5, 6};
        r.Style = kLayouts[slot % 6];
    }
    return doc;
}

// Mostly kana (3 bytes each in UTF-8), some ASCII, blanks to break it into words; written a piece
// at a time, so that making the file costs this process no memory of its size.
void WriteFiller(QFile& file, qsizetype bytes)
{
    const QByteArray piece = QStringLiteral("あいうえおかきくけこ abcde ABCDE 12345 ").toUtf8().repeated(1000);
    for (qsizetype written = 0; written < bytes; written += piece.size())
        file.write(piece);
}

QString WriteCsv(const QTemporaryDir& dir, int columns, qsizetype fieldBytes)
{
    const QString path = dir.filePath(QStringLiteral("long.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QStringList header;
    for (int field = 0; field < columns; ++field)
        header << MergeFieldCaptions()[columns == 1 ? FieldAddress1 : field];
    file.write(header.join(u',').toUtf8() + '\n');
    for (int field = 0; field < columns; ++field) {
        if (field > 0)
            file.write(",");
        WriteFiller(file, fieldBytes);
    }
    file.write("\n");
    return path;
}

double PeakMiB()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

void MergeOnePage(benchmark::State& state, int columns, qsizetype fieldBytes)
{
    QTemporaryDir dir;
    const QString csv = WriteCsv(dir, columns, fieldBytes);
    const Document card = FullCard();
    for (auto _ : state) {
        CsvAddressBook book = ReadCsvAddresses(csv, kMergeTextLimit);
        if (!book.Ok) {
            state.SkipWithError(book.Error.toUtf8().constData());
            break;
        }
        const CsvSource source(std::move(book));
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        MergeRequest request;
        request.Doc = &card;
        request.Source = &source;
        request.Entries = {0};
        MergeJob job(std::move(request), PageServices{});
        DevicePdfMergeTarget target(pdf, SharedTextMeasurer());
        const MergeOutcome result = job.Run(target);
        if (!result.Ok)
            state.SkipWithError(result.Error.toUtf8().constData());
        benchmark::DoNotOptimize(pdf.data().size());
    }
    state.counters["field MB"] = static_cast<double>(fieldBytes) / 1e6;
    // The process's peak so far: run one benchmark alone (--benchmark_filter) for its own.
    state.counters["peak MiB"] = PeakMiB();
}

void BM_OneLongField(benchmark::State& state) { MergeOnePage(state, 1, state.range(0)); }
BENCHMARK(BM_OneLongField)->Arg(6'000'000)->Arg(60'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EveryFieldLong(benchmark::State& state) { MergeOnePage(state, kMergeFieldCount, 2'500'000); }
BENCHMARK(BM_EveryFieldLong)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

KAVREL_BENCHMARK_MAIN()
