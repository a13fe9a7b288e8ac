// Merge printing: reading one address record, reading a large CSV address file, the 1000-record
// merge of a 100 x 148 mm card with 12 merge frames into one PDF, and the same addresses on
// 12-label A4 sheets (86.4 x 42.3 mm labels) into one PDF.

#include "render_document.h"

#include "common/textfile.h"
#include "address/addressreader.h"
#include "address/csvaddress.h"
#include "print/mergejob.h"
#include "render/textmeasure.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kavrel;

// The card: merge frames 31..42 (postal code, two address lines, company, two names, two phone
// numbers, mail, URL, data 1 and 2) in the layouts a postcard uses, automatic and fixed sizes.
Document MergeCard()
{
    Document doc;
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    // Each merge slot's text is its own caption, taken at the slot's distance from
    // kFirstMergeSlot, so kFirstMergeSlot gets the first caption; only the slots marked InUse
    // below are placed on the card.
    for (int slot = kFirstMergeSlot; slot <= kLastSlot; ++slot)
        doc.Frames[slot].Text = MergeFieldCaptions()[slot - kFirstMergeSlot];
    for (int slot = 31; slot <= 42; ++slot) {
        FrameRecord& r = doc.Frames[slot];
        r.InUse = true;
        r.FontName = QStringLiteral("ＭＳ 明朝");
        r.LeftMm = 12;
        // Frames stack 10 mm apart from 20 mm: slot 31 at 20, slot 42 at 130, whose 8 mm height
        // ends at 138, inside the 148 mm card.
        r.TopMm = static_cast<std::int16_t>(20 + (slot - 31) * 10);
        r.WidthMm = 76;
        r.HeightMm = 8;
        // Even slots get size 0, the automatic size, and odd slots 11 pt; Style cycles through
        // slot % 3, so slot 31 gets 1, 32 gets 2 and 33 gets 0.
        r.FontSize = slot % 2 == 0 ? 0.0f : 11.0f;
        r.Style = static_cast<std::int16_t>(slot % 3);
    }
    // The postal frame overrides what the loop gave it: moved right and up, 48 mm wide, style 4 at
    // 16 pt.
    FrameRecord& postal = doc.Frames[31];
    postal.LeftMm = 44;
    postal.TopMm = 12;
    postal.WidthMm = 48;
    postal.Style = 4;
    postal.FontSize = 16;
    doc.Frames[35].HeightMm = 12;
    doc.Frames[35].Style = 3;
    return doc;
}

QString CsvRow(int i)
{
    // Fifteen columns to match the header, ○ in the print column, and a last field quoted around a
    // comma so the parser must honour quotes. For i = 1234 the postal code is 434-1234 and the
    // mobile number 090-0000-8638, from 1234 * 7 % 10000.
    return QStringLiteral("○,%1-%2,東京都千代田区千代田%3丁目%4番,見本マンション%5号,株式会社見本%6,"
                          "山田 太郎%7,山田 花子,,,03-1234-%8,090-0000-%9,user%10@example.jp,https://example.jp/%11,"
                          "データ%12,\"メモ,%13\"\r\n")
        .arg(100 + i % 900)
        .arg(i % 10000, 4, 10, QLatin1Char('0'))
        .arg(i % 9 + 1)
        .arg(i % 50 + 1)
        .arg(i % 999 + 1)
        .arg(i)
        .arg(i)
        .arg(i % 10000, 4, 10, QLatin1Char('0'))
        .arg((i * 7) % 10000, 4, 10, QLatin1Char('0'))
        .arg(i)
        .arg(i)
        .arg(i % 10)
        .arg(i);
}

QByteArray GeneratedCsv(int rows)
{
    // The header row comes first, so a file of n rows has n + 1 lines, each ended by CRLF.
    QString text = QStringLiteral("印刷,郵便番号,住所1,住所2,会社名,氏名,連名,敬称,敬称2,電話番号,携帯電話,"
                                  "メールアドレス,URL,データ1,メモ\r\n");
    for (int i = 0; i < rows; ++i)
        text += CsvRow(i);
    return text.toUtf8();
}

void BM_ReadAddressRecord(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("■山田太郎.txt"));
    QStringList lines = {"100-0001", "東京都千代田区千代田１－１", "見本マンション１０１号", "株式会社見本#$%&営業部",
        "山田 太郎", "山田 花子", "03-1234-5678", "090-0000-0000", "taro@example.jp", "https://example.jp", "d1", "d2",
        QString::fromUtf16(kRecordHeader), "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "やまだ", "メモ一",
        "メモ二", "<ﾒﾓ2>", "隠れたメモ", "[TextEnd]", "", "-"};
    // The record is written once, outside the timed loop; each iteration reads the same file into
    // the same texts.
    if (!WriteTextFile(path, lines))
        state.SkipWithError("cannot write the record");
    MergeTexts texts;
    for (auto _ : state) {
        ReadAddressRecord(path, true, texts);
        // Touching the name field keeps the read from being optimised away.
        benchmark::DoNotOptimize(texts[FieldName1].constData());
    }
}
BENCHMARK(BM_ReadAddressRecord)->Unit(benchmark::kMicrosecond);

void BM_ReadCsv100000Rows(benchmark::State& state)
{
    // The 100 000 rows are generated and encoded before timing starts, so only parsing is timed.
    const QByteArray bytes = GeneratedCsv(100000);
    for (auto _ : state) {
        const CsvAddressBook book = ParseCsvAddresses(bytes);
        // The header row is not counted, so exactly 100 000 rows are expected.
        if (!book.Ok || book.Rows.size() != 100000)
            state.SkipWithError(book.Error.toUtf8().constData());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    state.counters["MiB"] = static_cast<double>(bytes.size()) / (1 << 20);
}
BENCHMARK(BM_ReadCsv100000Rows)->Unit(benchmark::kMillisecond);

void BM_Merge1000RecordsToPdf(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    const Document card = MergeCard();
    // Source and entries are built once and outlive every job, which only holds pointers to them
    // and to the card.
    const CsvSource source(ParseCsvAddresses(GeneratedCsv(records)));
    const std::vector<int> entries = MarkedEntries(source);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("merge.pdf"));
    for (auto _ : state) {
        // The run as the command line makes it: the job, which reads the records, into a PDF file.
        MergeRequest request;
        request.Doc = &card;
        request.Source = &source;
        request.Entries = entries;
        // A new job and target per iteration, each writing the same output path.
        MergeJob job(std::move(request), PageServices{});
        PdfMergeTarget target(out, SharedTextMeasurer());
        const MergeOutcome result = job.Run(target);
        // The card job makes one page per record, so 1000 records must give 1000 pages.
        if (!result.Ok || result.Pages != records)
            state.SkipWithError(result.Error.toUtf8().constData());
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_Merge1000RecordsToPdf)->Arg(1000)->Unit(benchmark::kMillisecond);

// An address label: postal code, two address lines, company, the two names, as a label is
// addressed.
Document AddressLabel()
{
    Document doc;
    doc.PaperWidthMm = 86.4f;
    doc.PaperHeightMm = 42.3f;
    for (int slot = kFirstMergeSlot; slot <= kLastSlot; ++slot)
        doc.Frames[slot].Text = MergeFieldCaptions()[slot - kFirstMergeSlot];
    // Each entry gives slot, left, top, width and height in mm, then a size where 0 is automatic.
    // The lowest frame, slot 36, ends at 34 + 6 = 40 mm, inside the 42.3 mm label, and 5 + 76 = 81
    // mm fits its 86.4 mm width.
    const struct {
        int slot, left, top, width, height;
        float size;
    } frames[] = {{31, 5, 3, 40, 5, 9}, {32, 5, 9, 76, 5, 10}, {33, 5, 15, 76, 5, 10}, {34, 5, 21, 76, 5, 0},
        {35, 8, 27, 70, 7, 14}, {36, 8, 34, 70, 6, 0}};
    for (const auto& f : frames) {
        FrameRecord& r = doc.Frames[f.slot];
        r.InUse = true;
        r.FontName = QStringLiteral("ＭＳ 明朝");
        r.LeftMm = static_cast<std::int16_t>(f.left);
        r.TopMm = static_cast<std::int16_t>(f.top);
        r.WidthMm = static_cast<std::int16_t>(f.width);
        r.HeightMm = static_cast<std::int16_t>(f.height);
        r.FontSize = f.size;
    }
    return doc;
}

void BM_MergeRecordsOntoLabelSheetsToPdf(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    const Document label = AddressLabel();
    const CsvSource source(ParseCsvAddresses(GeneratedCsv(records)));
    const std::vector<int> entries = MarkedEntries(source);
    LabelRun run;
    // The second built-in sheet is taken.
    run.Sheet = BuiltInLabelSheets()[1];
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("labels.pdf"));
    for (auto _ : state) {
        MergeRequest request;
        request.Doc = &label;
        request.Source = &source;
        request.Entries = entries;
        request.Labels = run;
        MergeJob job(std::move(request), PageServices{});
        PdfMergeTarget target(out, SharedTextMeasurer());
        const MergeOutcome result = job.Run(target);
        // Records are checked rather than pages because many labels share a sheet: with 12 to a
        // sheet, 1000 records fill 84 pages.
        if (!result.Ok || result.Records != records)
            state.SkipWithError(result.Error.toUtf8().constData());
    }
    state.SetItemsProcessed(state.iterations() * records);
}
// Three sizes, each twice the one before, show how the run grows with the record count.
BENCHMARK(BM_MergeRecordsOntoLabelSheetsToPdf)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace

// Starts a GUI application, on the offscreen platform unless QT_QPA_PLATFORM is already set,
// installs the font substitutions, then runs the benchmarks.
KAVREL_BENCHMARK_MAIN()
