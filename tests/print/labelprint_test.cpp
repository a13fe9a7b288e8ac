/*
 * Tests that merged records fill the labels of a label sheet: from a chosen start label, with
 * several copies per record, cut at each label's edges, and with outlines on request. They also
 * cover the preview's printable-area warning, the page order of a merged run, record order in
 * MergeTextsCursor, lazy counting in the preview, and the "sheets" and "merge --sheet" commands,
 * including a real print to the cups-pdf queue. The LabelSheetRun fixture first merges one record
 * onto a page of its own. Each later check expects a word at a label's top-left corner plus that
 * word's offset in the reference.
 */
#include "address/addressreader.h"
#include "address/csvaddress.h"
#include "common/textfile.h"
#include "document/templatefile.h"
#include "print/labelsheet.h"
#include "print/mergejob.h"
#include "print/outputpages.h"
#include "print/ui/pagepreview.h"

#include "print/cupspdf.h"
#include "print/mergefixtures.h"
#include "print/printfixtures.h"
#include "support/programrun.h"
#include "support/testsupport.h"

#include <QDir>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace kavrel {
namespace {

// Addresses "宛名01".."宛名NN" (name 1) with postal codes, as a CSV file.
QByteArray Addresses(int count)
{
    // Each row is marked with ○ in the third column. Record 7, for example, becomes
    // "宛名07,100-0007,○", so names and postal codes are two and four digits, padded with zeros.
    QByteArray csv = "氏名,郵便番号,印刷\n";
    for (int i = 1; i <= count; ++i)
        csv += QStringLiteral("宛名%1,100-%2,○\n").arg(i, 2, 10, QLatin1Char('0')).arg(i, 4, 10, QLatin1Char('0')).toUtf8();
    return csv;
}

QString NameOf(int record)
{
    // Maps a zero-based record index to the name Addresses wrote for it: record 0 is 宛名01 and
    // record 14 is 宛名15.
    return QStringLiteral("宛名%1").arg(record + 1, 2, 10, QLatin1Char('0'));
}

// A label-sized template: the name, the postal code, and a red box running past the label's
// right and bottom edges.
Document LabelTemplate(float width, float height)
{
    Document doc = test::EmptyPage(width, height);
    test::PutText(doc, 35, QStringLiteral("(氏名１)"), 5, 8);
    test::PutText(doc, 31, QStringLiteral("(郵便番号)"), 5, 2, 9);
    // The box is placed from the truncated size. For 86.4×42.3 it starts at 80, 35 (86 − 6, 42 −
    // 7), and its 20 mm sides end at 100 and 55: 13.6 and 12.7 mm past the label's far corner.
    test::PutBox(doc, 3, static_cast<int>(width) - 6, static_cast<int>(height) - 7, 20, 20);
    return doc;
}

std::optional<test::PdfWord> FindWord(const std::vector<test::PdfWord>& words, const QString& text, int page = 0)
{
    // Returns the first match in word order. A page of 0 matches any page, and real page numbers
    // start at 1.
    for (const test::PdfWord& w : words)
        if (w.Text == text && (page == 0 || w.Page == page))
            return w;
    return std::nullopt;
}

// Whether the page picture (10 pixels per mm) has a grey or dark pixel within 0.3 mm of a point.
bool InkNear(const QImage& page, QPointF mm)
{
    // Millimetres become pixels by multiplying by 10, and the ±3 pixel square is the ±0.3 mm
    // neighbourhood. For the point 18.6, 63.9 mm it scans pixels 183–189 by 636–642. Pixels
    // outside the picture are skipped, so points on the page's border still work.
    const int cx = qRound(mm.x() * 10);
    const int cy = qRound(mm.y() * 10);
    for (int y = cy - 3; y <= cy + 3; ++y)
        for (int x = cx - 3; x <= cx + 3; ++x)
            if (page.rect().contains(x, y) && qGray(page.pixel(x, y)) < 200)
                return true;
    return false;
}

// Fixture for runs on built-in sheets. SetUp fills source_ and the offsets name_ and postal_ that
// ExpectLabels and the tests build their expected positions from.
class LabelSheetRun : public testing::Test {
protected:
    void SetUp() override
    {
        // The file lives in the temporary folder, which is removed with the fixture.
        csv_ = dir_.filePath("addresses.csv");
        ASSERT_TRUE(test::WriteAll(csv_, Addresses(15)));
        // A failed ASSERT in SetUp ends the test before its body runs, so the body can rely on 15
        // records and valid offsets.
        source_.emplace(ReadCsvAddresses(csv_));
        ASSERT_EQ(source_->Count(), 15);
        // Where each word of a label lands on a page of its own: the reference for every label.
        const QString ref = dir_.filePath("reference.pdf");
        // A plain merge of record 0 with no label run puts the template at the page origin. The
        // positions read back are therefore the words' offsets inside a label.
        ASSERT_TRUE(test::MergeToPdf(doc_, *source_, {0}, false, 1, ref).Ok);
        const auto words = test::ReadPdfWords(ref);
        const auto name = FindWord(words, NameOf(0));
        const auto postal = FindWord(words, QStringLiteral("100-0001"));
        ASSERT_TRUE(name && postal);
        // Only the top-left corner of each word is kept, which is what every later position check
        // compares.
        name_ = QPointF(name->XMinMm, name->YMinMm);
        postal_ = QPointF(postal->XMinMm, postal->YMinMm);
    }

    QString Pdf(const LabelRun& run, int records, const QString& file)
    {
        // Records 0..records−1 in source order. Calls with fewer records than the source holds
        // print only the first ones.
        std::vector<int> entries;
        for (int i = 0; i < records; ++i)
            entries.push_back(i);
        const QString out = dir_.filePath(file);
        // run.Copies is also passed as the merge's copy count, so the outcome's Records still
        // counts each record once.
        const MergeOutcome result = test::MergeToPdf(doc_, *source_, entries, false, run.Copies, out, {}, run);
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        EXPECT_EQ(result.Records, records);
        return out;
    }

    // Every record's name and postal code at its label's corner plus their own place, within 0.1 mm.
    void ExpectLabels(const QString& pdf, const LabelSheet& sheet, int start, int copies, int records)
    {
        const auto words = test::ReadPdfWords(pdf);
        for (int r = 0; r < records; ++r) {
            for (int c = 0; c < copies; ++c) {
                // A record's copies take consecutive label numbers. With 3 copies, record 2 copy 1
                // is label 7 counted from the start label, and CellOfLabel turns that into a sheet
                // and a label on it.
                const LabelCell cell = CellOfLabel(sheet, start, r * copies + c);
                const QPointF corner = sheet.LabelRect(cell.Index).topLeft();
                std::optional<test::PdfWord> name;
                // The 1 mm window picks the word at this label among all words with the same name.
                // The tighter 0.1 mm check follows, so an off-by-a-little placement fails with a
                // number rather than a missing word.
                for (const test::PdfWord& w : words)
                    if (w.Text == NameOf(r) && w.Page == cell.Sheet + 1
                        && std::abs(w.XMinMm - corner.x() - name_.x()) < 1 && std::abs(w.YMinMm - corner.y() - name_.y()) < 1)
                        name = w;
                ASSERT_TRUE(name.has_value()) << NameOf(r).toStdString() << " copy " << c << " label " << cell.Index + 1
                                              << " of sheet " << cell.Sheet + 1;
                EXPECT_NEAR(name->XMinMm, corner.x() + name_.x(), 0.1);
                EXPECT_NEAR(name->YMinMm, corner.y() + name_.y(), 0.1);
            }
        }
        // Nothing else: each name exactly copies times.
        int names = 0;
        // Counts every name on every page. An extra label, or a label printed twice, raises the
        // total above records × copies.
        for (const test::PdfWord& w : words)
            names += w.Text.startsWith(QStringLiteral("宛名")) ? 1 : 0;
        EXPECT_EQ(names, records * copies);
    }

    QTemporaryDir dir_;
    QString csv_;
    std::optional<CsvSource> source_;
    // Built as a member before SetUp runs. 86.4×42.3 is the label size of BuiltInLabelSheets()[1],
    // "A4 12面 86.4×42.3mm".
    Document doc_ = LabelTemplate(86.4f, 42.3f);
    QPointF name_;
    QPointF postal_;
};

TEST_F(LabelSheetRun, RecordsLandInTheirLabelsFromTheStartLabelOn)
{
    const LabelSheet twelve = BuiltInLabelSheets()[1];
    // 15 records on a 12-label sheet take two sheets either way. Start 1 puts 12 on the first
    // sheet and 3 on the second. Start 5 puts 8 on the first (labels 5–12) and 7 on the second.
    for (int start : {1, 5}) {
        LabelRun run{twelve, start, 1, false};
        const QString pdf = Pdf(run, 15, QStringLiteral("start%1.pdf").arg(start));
        const test::PdfFacts facts = test::ReadPdfFacts(pdf);
        EXPECT_EQ(facts.Pages, 2) << start;
        EXPECT_NEAR(facts.WidthMm, 210, 0.1);
        EXPECT_NEAR(facts.HeightMm, 297, 0.1);
        ExpectLabels(pdf, twelve, start, 1, 15);
    }
    // Start 5: 宛名01 in the third row's first label, 宛名09 opens the second sheet.
    const auto words = test::ReadPdfWords(dir_.filePath("start5.pdf"));
    const auto first = FindWord(words, NameOf(0));
    ASSERT_TRUE(first.has_value());
    // Label 5 is index 4. With two columns that is the third row, so its top is the 21.6 mm top
    // margin plus two label heights.
    EXPECT_NEAR(first->YMinMm, 21.6 + 2 * 42.3 + name_.y(), 0.1);
    // Labels 5–12 hold records 0–7, so record 8 (宛名09) goes to label 1 of sheet 2, at the sheet's
    // top margin.
    EXPECT_EQ(FindWord(words, NameOf(8))->Page, 2);
    EXPECT_NEAR(FindWord(words, NameOf(8))->YMinMm, 21.6 + name_.y(), 0.1);
    // The postal code keeps its own place in the label too.
    const auto postal = FindWord(words, QStringLiteral("100-0001"));
    ASSERT_TRUE(postal.has_value());
    // 18.6 mm is the left margin, and label 5 is in the first column.
    EXPECT_NEAR(postal->XMinMm, 18.6 + postal_.x(), 0.1);
    EXPECT_NEAR(postal->YMinMm, 21.6 + 2 * 42.3 + postal_.y(), 0.1);
}

TEST_F(LabelSheetRun, CopiesPerRecordTakeNeighbouringLabels)
{
    const LabelSheet ten = BuiltInLabelSheets()[0];
    // 4 records × 3 copies = 12 labels. Labels 4–10 of the first sheet take 7, and the remaining 5
    // go to the second sheet.
    const QString pdf = Pdf(LabelRun{ten, 4, 3, false}, 4, "copies.pdf");
    // 12 labels from label 4 of 10: two sheets.
    EXPECT_EQ(test::ReadPdfFacts(pdf).Pages, 2);
    ExpectLabels(pdf, ten, 4, 3, 4);
    // 宛名03's three labels: 10 of the first sheet, 1 and 2 of the second.
    const auto words = test::ReadPdfWords(pdf);
    // Only the occurrences of 宛名03 on page 2 are counted; its third copy on page 1 is left out.
    int onSecond = 0;
    for (const test::PdfWord& w : words)
        onSecond += w.Text == NameOf(2) && w.Page == 2 ? 1 : 0;
    EXPECT_EQ(onSecond, 2);
}

TEST_F(LabelSheetRun, EachLabelIsCutAtItsEdgesAndOutlinesMarkTheFreeLabels)
{
    const LabelSheet twelve = BuiltInLabelSheets()[1];
    // One record from start 5 fills only label 5. The outlined run differs only in the run's
    // fourth field.
    const QString plain = Pdf(LabelRun{twelve, 5, 1, false}, 1, "plain.pdf");
    const QString outlined = Pdf(LabelRun{twelve, 5, 1, true}, 1, "outlined.pdf");
    const QImage page = test::RasterizePdfPage(plain);
    ASSERT_FALSE(page.isNull());
    // The red box at 80, 35 mm in the label would run 13.6 and 12.7 mm past its far corner; only
    // the part inside the label shows.
    const QRectF label = twelve.LabelRect(4);
    const QRectF red = test::RedArea(page);
    EXPECT_NEAR(red.left(), label.left() + 80, 0.15);
    EXPECT_NEAR(red.top(), label.top() + 35, 0.15);
    // The box's right and bottom end at the label's edges rather than 13.6 and 12.7 mm further
    // out, which shows the drawing was cut at the label.
    EXPECT_NEAR(red.right(), label.right(), 0.15);
    EXPECT_NEAR(red.bottom(), label.bottom(), 0.15);

    const QImage lines = test::RasterizePdfPage(outlined);
    // Every label of the sheet is checked, including the four before the start label.
    for (int i = 0; i < twelve.Count(); ++i) {
        const QRectF r = twelve.LabelRect(i);
        // Mid-points of the left edge (the top edge of a label is the bottom of the one above).
        const QPointF edge(r.left(), r.center().y());
        // The outlined run inks the left edges of labels 5–12 (indices 4–11) only, from the start
        // label on. The plain run inks none of them, so the name's own ink 5 mm inside the edge
        // does not count as an outline.
        EXPECT_EQ(InkNear(lines, edge), i >= 4) << "label " << i + 1;
        EXPECT_FALSE(InkNear(page, edge)) << "label " << i + 1;
    }
}

TEST_F(LabelSheetRun, ThePreviewFlagsTheLabelsOutsideThePrintersPrintableArea)
{
    // 70 mm wide, like the labels of the 21-label sheet used below.
    Document plain = test::EmptyPage(70, 42.3f);
    test::PutText(plain, 35, QStringLiteral("(氏名１)"), 5, 8);
    // A printer that keeps 4.2 mm clear all round.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(4.2, 4.2, 4.2, 4.2),
        QPageLayout::Millimeter);
    // By the coordinates used below, its labels sit in 3 columns of 70 mm filling the 210 mm
    // width, in 7 rows of 42.3 mm from y 0.45, ending at 296.55 mm.
    const LabelSheet full = *FindLabelSheet(QStringLiteral("A4 21面 70×42.3mm"), BuiltInLabelSheets());
    MergeTextsCursor texts(ReadMergeTexts(plain.Frames), *source_, {0}, false);
    // A one-record label run starting at label 1. The preview is built from these pages and the
    // layout only, with no printer.
    LabelSheetPages pages(plain, texts, {0}, PageServices{}, LabelRun{full, 1, 1, false}, 0, 0);
    PagePreviewDialog preview(nullptr, pages, layout);
    auto* note = preview.findChild<QLabel*>(QStringLiteral("LabelOutsidePrintable"));
    ASSERT_NE(note, nullptr);
    // Row 1 runs into the top margin and row 7 into the bottom one. The first and third columns
    // run into the side margins. That gives 3 + 10 + 3 = 16 labels, and only the five middle
    // labels of rows 2–6 stay clear. The note names the first twelve, then "…" and the total.
    EXPECT_EQ(note->text(), QStringLiteral("ラベル 1、2、3、4、6、7、9、10、12、13、15、16、…（16枚）がプリンタの印刷できる範囲から"
                                           "はみ出します（赤枠）"));
    // Outlined in red: the edge between labels 1 and 2, not the one between labels 5 and 8.
    const QImage page = preview.PageImage(0);
    // Pixels per millimetre of the preview picture, from its width over A4's 210 mm.
    const double k = page.width() / 210.0;
    const auto redNear = [&](QPointF mm) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint p(qRound(mm.x() * k) + dx, qRound(mm.y() * k) + dy);
                // Strong red with little green counts as the red outline. Black text or grey lines
                // do not pass.
                if (page.rect().contains(p) && qRed(page.pixel(p)) > 180 && qGreen(page.pixel(p)) < 80)
                    return true;
            }
        return false;
    };
    // x 70 is the shared edge of labels 1 and 2, and y 21.45 is the middle of the first row, so
    // the flagged labels show red there.
    EXPECT_TRUE(redNear(QPointF(70, 0.45 + 21)));
    // x 105 is the middle of the middle column, on the edge between rows 2 and 3: labels 5 and 8.
    // Neither is flagged.
    EXPECT_FALSE(redNear(QPointF(105, 0.45 + 2 * 42.3)));

    // A sheet whose labels keep clear of the edges: nothing said, nothing marked.
    const LabelSheet inside = *FindLabelSheet(QStringLiteral("L7651"), BuiltInLabelSheets());
    LabelSheetPages small(plain, texts, {0}, PageServices{}, LabelRun{inside, 1, 1, false}, 0, 0);
    PagePreviewDialog clear(nullptr, small, layout);
    // The note label is not created at all when no label is outside, rather than left empty.
    EXPECT_EQ(clear.findChild<QLabel*>(QStringLiteral("LabelOutsidePrintable")), nullptr);
}

TEST_F(LabelSheetRun, MergedPagesAreTheRecordsInRunOrderWithTheirCopies)
{
    // The cursor's entries give the run order: records 2, 0, 1.
    MergeTextsCursor texts(ReadMergeTexts(doc_.Frames), *source_, {2, 0, 1}, false);
    // Positions 0–2 of the cursor with 2 copies each give 6 pages. Each record's copies come one
    // after the other, in the run order, as the expected list shows.
    MergedPages pages(doc_, texts, {0, 1, 2}, PageServices{}, 2, 0, 0);
    ASSERT_EQ(pages.Count(), 6);
    QFile file(dir_.filePath("merged.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WritePagesPdf(pages, file, SharedTextMeasurer()).Ok);
    file.close();
    QStringList names;
    for (const test::PdfWord& w : test::ReadPdfWords(file.fileName()))
        if (w.Text.startsWith(QStringLiteral("宛名")))
            names << QStringLiteral("%1:%2").arg(w.Page).arg(w.Text);
    EXPECT_EQ(names, (QStringList{"1:宛名03", "2:宛名03", "3:宛名01", "4:宛名01", "5:宛名02", "6:宛名02"}));
}

// Older-layout records of the address book keep fields from the record before them, so a page
// drawn out of order must still show what the run in order shows.
TEST(MergeTextsCursor, AnyOrderGivesTheTextsOfTheRunInOrder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Gro0");
    QDir().mkpath(folder);
    // 80 files named 000.txt to 079.txt, each with an address and a name line.
    for (int i = 0; i < 80; ++i) {
        const QString name = QStringLiteral("%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        QStringList lines = {QString(), QStringLiteral("住所%1").arg(i), QString(), QString(), QStringLiteral("名%1").arg(i)};
        // Every third file (0, 3, 6, …) has the header and a data 3 value. The others have
        // neither, so what they show for data 3 comes from an earlier record.
        if (i % 3 == 0) {
            // The current layout sets data 3; the older records after it keep that value.
            while (lines.size() < 12)
                lines << QString();
            lines << QString::fromUtf16(kRecordHeader) << QStringLiteral("データ3-%1").arg(i);
        }
        ASSERT_TRUE(WriteTextFile(folder + u'/' + name, lines));
    }
    const AddressGroupSource source(folder);
    std::vector<int> entries;
    // Entries run backwards, 79 down to 0, so run order differs from file order.
    for (int i = 79; i >= 0; --i)
        entries.push_back(i);
    Document doc = test::EmptyPage(100, 148);
    std::vector<MergeTexts> inOrder;
    MergeTexts texts = ReadMergeTexts(doc.Frames);
    // One MergeTexts is reused across reads, so values carried from earlier records stay in it.
    // Each snapshot is the texts that position shows in a sequential run.
    for (int entry : entries) {
        source.Read(entry, true, texts);
        inOrder.push_back(texts);
    }
    ASSERT_EQ(inOrder.size(), 80u);
    MergeTextsCursor cursor(ReadMergeTexts(doc.Frames), source, entries, true);
    // Jumps forward and back and repeats 79. At(i) must match the sequential snapshot whatever was
    // read before it.
    for (int i : {79, 3, 40, 41, 0, 64, 63, 31, 32, 33, 79, 1})
        EXPECT_EQ(cursor.At(i), inOrder[static_cast<size_t>(i)]) << i;
}

// A CSV source that counts the records it is asked to read.
class CountingSource : public MergeSource {
public:
    explicit CountingSource(const CsvSource& csv)
        : csv_(csv)
    {
    }
    int Count() const override { return csv_.Count(); }
    QString DisplayName(int index) const override { return csv_.DisplayName(index); }
    bool IsMarked(int index) const override { return csv_.IsMarked(index); }
    void Read(int index, bool honorific, MergeTexts& texts) const override
    {
        ++Reads;
        csv_.Read(index, honorific, texts);
    }
    // Mutable because Read is const in MergeSource.
    mutable int Reads = 0;

private:
    const CsvSource& csv_;
};

// The preview of a run reads the records of the pages it shows and counts the rest while it is
// open: until then its count is a bound, in the end the records printed, the empty ones left out.
TEST(MergePreview, ReadsWhatItShowsAndCountsTheRestWhileOpen)
{
    constexpr int kRows = 30000;
    // Columns: mark, postal code, address, name. Rows with i % 3 == 2 have no address or name,
    // which makes 10000 empty rows out of 30000.
    QString text = QStringLiteral("印刷,郵便番号,住所1,氏名\r\n");
    for (int i = 0; i < kRows; ++i)
        text += i % 3 == 2 ? QStringLiteral("○,100-0001,,\r\n")
                           : QStringLiteral("○,100-0001,東京都千代田区千代田%1,宛先%1\r\n").arg(i);
    const CsvSource csv(ParseCsvAddresses(text.toUtf8()));
    CountingSource source(csv);
    Document doc = test::EmptyPage(100, 148);
    // The first name field is the only frame put in use, at 10, 10 mm in an 80×12 mm box with
    // 12-point type.
    FrameRecord& name = doc.Frames[kFirstMergeSlot + FieldName1];
    name.InUse = true;
    name.LeftMm = 10;
    name.TopMm = 10;
    name.WidthMm = 80;
    name.HeightMm = 12;
    name.FontSize = 12;
    MergeRequest request;
    request.Doc = &doc;
    request.Source = &source;
    // Every row is marked ○, so all 30000 rows are entries, the empty ones included.
    request.Entries = MarkedEntries(source);
    ASSERT_EQ(request.Entries.size(), static_cast<size_t>(kRows));
    MergeJob job(std::move(request), PageServices{});
    // Building the job reads no records.
    EXPECT_EQ(source.Reads, 0);

    const std::unique_ptr<OutputPages> pages = job.Pages(0, 0, 2);
    // Before anything is read the count is only the bound: 30000 entries × 2 copies.
    EXPECT_EQ(pages->Count(), 2 * kRows);
    EXPECT_FALSE(pages->CountKnown());
    // Page 21 is the second copy of the eleventh record printed, the 16th row.
    QImage image(200, 300, QImage::Format_RGB32);
    {
        PageOutput out(image, 1);
        ASSERT_TRUE(out.Begin());
        // Page 21 (zero-based) is copy 2 of the eleventh printed record. The printed records are
        // rows 0, 1, 3, 4, 6, …, so the eleventh is row 15, the 16th row.
        pages->Draw(21, out);
        out.End();
    }
    // Allows at most three reads per row up to the drawn one: 16 rows, read for counting and for
    // drawing.
    EXPECT_LE(source.Reads, 16 + 32);
    // Rows 2, 5, 8, 11 and 14 turned out empty while reaching row 15. Those 5 are taken off the
    // bound: 2 × 29995.
    EXPECT_EQ(pages->Count(), 2 * (kRows - 5));

    const QPageLayout layout(QPageSize(QSizeF(100, 148), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
    PagePreviewDialog preview(nullptr, *pages, layout);
    preview.show();
    // Keeps the event loop running up to 20 seconds while the open dialog counts the remaining
    // rows.
    QTRY_VERIFY_WITH_TIMEOUT(preview.PageCountKnown(), 20000);
    // 20000 printed records × 2 copies.
    EXPECT_EQ(preview.PageCount(), 2 * kRows * 2 / 3);
    EXPECT_EQ(preview.findChild<QLabel*>("LabelPageCount")->text(), QStringLiteral("/ %1 ページ").arg(2 * kRows * 2 / 3));
    // Every third row is empty: 10000 skipped.
    EXPECT_EQ(job.Skipped().size(), static_cast<size_t>(kRows / 3));
    EXPECT_EQ(job.PrintedEntries().size(), static_cast<size_t>(kRows * 2 / 3));
}

using test::ProgramRun;

class SheetCommands : public testing::Test {
protected:
    // Each run gets the temporary folder as its home, so user label sheets are read and written
    // under it and start empty.
    ProgramRun Kavrel(const QStringList& args) { return test::Kavrel(args, {.Home = home_.path()}); }
    QString Template(const Document& doc, const QString& name)
    {
        const QString path = home_.filePath(name);
        EXPECT_TRUE(WriteTemplateFile(path, doc).Ok);
        return path;
    }
    QString Csv(int count)
    {
        const QString path = home_.filePath("addresses.csv");
        EXPECT_TRUE(test::WriteAll(path, Addresses(count)));
        return path;
    }
    QString UserFile() const { return home_.filePath("data/kavrel/labelsheets.txt"); }

    QTemporaryDir home_;
};

TEST_F(SheetCommands, ImportsLabelTemplatesAndFindsThemByPart)
{
    const QString file = test::Fixture(QStringLiteral("labeltemplates/sheets.xml"));
    // Imports only the template matching the part T-12.
    const ProgramRun one = Kavrel({"sheets", "--import", file, "T-12"});
    ASSERT_EQ(one.Exit, 0) << one.Err.toStdString();
    EXPECT_EQ(one.Out, QStringLiteral("Kavrel T-12\n1件のラベル用紙を登録しました\n"));
    // The rest of the file: one already there, two that are no grid on the paper.
    const ProgramRun all = Kavrel({"sheets", "--import", file});
    ASSERT_EQ(all.Exit, 0) << all.Err.toStdString();
    EXPECT_TRUE(all.Out.endsWith(QStringLiteral("3件のラベル用紙を登録しました\n"))) << all.Out.toStdString();
    EXPECT_TRUE(all.Err.contains(QStringLiteral("Kavrel T-12: 名前「Kavrel T-12」はもうあります"))) << all.Err.toStdString();
    EXPECT_TRUE(all.Err.contains(QStringLiteral("Kavrel X-WIDE: "))) << all.Err.toStdString();
    // 1 from the first import plus 3 from the second.
    EXPECT_EQ(ReadUserLabelSheets(UserFile()).Sheets.size(), 4u);

    const ProgramRun found = Kavrel({"sheets", "T-12B"});
    ASSERT_EQ(found.Exit, 0) << found.Err.toStdString();
    EXPECT_EQ(found.Out, QStringLiteral("Kavrel T-12B\t用紙 210×297mm\t2列×6行\tラベル 86.4×42.3mm\t左 18.6mm 上 21.6mm\t"
                                        "ピッチ 86.4×42.3mm\t角 2mm\t品番 T-12B\t（ユーザー）\n"));
    const ProgramRun avery = Kavrel({"sheets", "L7651"});
    EXPECT_TRUE(avery.Out.startsWith(QStringLiteral("A4 65面 38.1×21.2mm\t"))) << avery.Out.toStdString();
    // An unknown part exits with 1.
    EXPECT_EQ(Kavrel({"sheets", "no-such-part"}).Exit, 1);

    // A file that is not one: nothing changes.
    const QString broken = home_.filePath("broken.xml");
    // Truncated XML that cannot be parsed.
    ASSERT_TRUE(test::WriteAll(broken, "<Glabels-templates><Template"));
    const QByteArray before = test::ReadAll(UserFile());
    const ProgramRun bad = Kavrel({"sheets", "--import", broken});
    EXPECT_EQ(bad.Exit, 1);
    EXPECT_TRUE(bad.Err.contains(QStringLiteral("XML として読めません"))) << bad.Err.toStdString();
    // A failed import leaves the user file byte for byte as it was.
    EXPECT_EQ(test::ReadAll(UserFile()), before);
}

TEST_F(SheetCommands, ListsTheLayoutsAndMergesOntoACustomLayoutWithGaps)
{
    const ProgramRun list = Kavrel({"sheets"});
    ASSERT_EQ(list.Exit, 0) << list.Err.toStdString();
    const QStringList lines = list.Out.split('\n', Qt::SkipEmptyParts);
    // No user sheets yet, so one line per built-in sheet.
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(BuiltInLabelSheets().size()));
    EXPECT_EQ(lines[1], QStringLiteral("A4 12面 86.4×42.3mm\t用紙 210×297mm\t2列×6行\tラベル 86.4×42.3mm\t"
                                       "左 18.6mm 上 21.6mm\tピッチ 86.4×42.3mm"));

    // An 80 x 60 label template on a layout of the user's: 2 x 3 labels, 20 and 30 mm apart.
    UserLabelSheets users;
    LabelSheet gaps;
    gaps.Name = QStringLiteral("封筒用 大");
    gaps.Columns = 2;
    gaps.Rows = 3;
    gaps.LabelWidthMm = 80;
    gaps.LabelHeightMm = 60;
    gaps.LeftMm = 10;
    gaps.TopMm = 20;
    // A pitch of 100 mm across 80 mm labels leaves 20 mm between columns. 90 mm down across 60 mm
    // labels leaves 30 mm between rows.
    gaps.PitchXMm = 100;
    gaps.PitchYMm = 90;
    users.Sheets.push_back(gaps);
    ASSERT_TRUE(WriteUserLabelSheets(UserFile(), users));
    const ProgramRun withUsers = Kavrel({"sheets"});
    EXPECT_TRUE(withUsers.Out.endsWith(QStringLiteral("封筒用 大\t用紙 210×297mm\t2列×3行\tラベル 80×60mm\t"
                                                      "左 10mm 上 20mm\tピッチ 100×90mm\t（ユーザー）\n")))
        << withUsers.Out.toStdString();

    const QString tmpl = Template(LabelTemplate(80, 60), "label80x60");
    const QString csv = Csv(7);
    // The custom values give paper width and height, columns, rows, left, top, and horizontal and
    // vertical pitch, the same layout as the stored "封筒用 大". The label size comes from the
    // template. Both spellings must give the same placement.
    for (const QString& sheet : {QStringLiteral("custom,210,297,2,3,10,20,100,90"), QStringLiteral("封筒用 大")}) {
        const QString out = home_.filePath("gaps.pdf");
        const ProgramRun r = Kavrel({"merge", tmpl, "--csv", csv, "--all", "--no-honorific", "--sheet", sheet, "--start",
            "2", "--pdf", out});
        ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
        EXPECT_TRUE(r.Out.contains("7件 2ページ")) << r.Out.toStdString();
        const auto words = test::ReadPdfWords(out);
        // 宛名01 in label 2 (right of the first row), 宛名05 in label 6, 宛名06 on the next sheet.
        const struct {
            int record, page;
            double x, y;
        } expected[] = {{0, 1, 110, 20}, {1, 1, 10, 110}, {4, 1, 110, 200}, {5, 2, 10, 20}, {6, 2, 110, 20}};
        const auto reference = FindWord(words, NameOf(0));
        ASSERT_TRUE(reference.has_value());
        // The name's offset inside its label is taken from record 0, so the other positions need
        // no reference run.
        const QPointF own(reference->XMinMm - 110, reference->YMinMm - 20);
        EXPECT_NEAR(own.x(), 5, 0.5);
        for (const auto& e : expected) {
            const auto w = FindWord(words, NameOf(e.record));
            ASSERT_TRUE(w.has_value()) << e.record;
            EXPECT_EQ(w->Page, e.page) << e.record;
            EXPECT_NEAR(w->XMinMm, e.x + own.x(), 0.1) << e.record;
            EXPECT_NEAR(w->YMinMm, e.y + own.y(), 0.1) << e.record;
        }
        // Removed so the next spelling cannot pass on this run's file.
        QFile::remove(out);
    }
}

TEST_F(SheetCommands, BadLayoutsAndStartLabelsAreRefusedNamingTheValue)
{
    const QString tmpl = Template(LabelTemplate(86.4f, 42.3f), "label");
    const QString csv = Csv(3);
    const struct {
        QStringList args;
        int exit;
        QString mentions;
    } cases[] = {
        {{"--sheet", "A4 13面"}, 1, "ラベル用紙「A4 13面」はありません"},
        {{"--sheet", "A4 12面", "--start", "13"}, 1, "開始位置 13 はこの用紙にありません（1～12）"},
        {{"--sheet", "A4 12面", "--start", "0"}, 1, "開始位置 0"},
        {{"--sheet", "A4 12面", "--start", "二"}, 1, "開始位置「二」が整数ではありません"},
        {{"--sheet", "custom,210,297,3,6,10,20,86.4,42.3"}, 1, "右端 269.2mm、用紙の幅 210mm"},
        {{"--sheet", "custom,210,297,2,6,18.6,21.6,80,42.3"}, 1, "横のピッチ 80mm がラベルの幅 86.4mm より小さく"},
        {{"--sheet", "custom,210,297,-2,6,18.6,21.6,86.4,42.3"}, 1, "列の数 -2"},
        // Paper beyond the sizes of the paper size dialog is bad usage, said in one line.
        {{"--sheet", "custom,0,297,2,6,18.6,21.6,86.4,42.3"}, 2, "用紙の幅 0mm が正しくありません（10～420mm にして下さい）"},
        {{"--sheet", "custom,1e300,1e300,1,1,0,0,0,0"}, 2, "用紙の幅 1e+300mm が正しくありません"},
        {{"--sheet", "custom,1e6,297,1,1,0,0,0,0"}, 2, "用紙の幅 1000000mm"},
        {{"--sheet", "custom,210,420.5,1,1,0,0,0,0"}, 2, "用紙の高さ 420.5mm"},
        {{"--sheet", "custom,9.9,297,1,1,0,0,0,0"}, 2, "用紙の幅 9.9mm"},
        {{"--sheet", "custom,210,297,11,20,0,0,1,1"}, 1, "ラベルの数 220（11列×20行）が多すぎます（200まで）"},
        {{"--sheet", "custom,210,297,2,6"}, 1, "8 つの値"},
        {{"--start", "3"}, 2, "usage"},
        {{"--outline"}, 2, "usage"},
    };
    // Each case adds its options to a merge of all three records into x.pdf.
    for (const auto& c : cases) {
        QStringList args = {"merge", tmpl, "--csv", csv, "--all"};
        args << c.args << "--pdf" << home_.filePath("x.pdf");
        const ProgramRun r = Kavrel(args);
        EXPECT_EQ(r.Exit, c.exit) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.Err.contains(c.mentions)) << r.Err.toStdString();
        // Usage errors may take several lines. Every other refusal is a single line.
        if (!c.mentions.startsWith("usage")) {
            EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
        }
        // No case may leave a PDF behind.
        EXPECT_FALSE(QFileInfo::exists(home_.filePath("x.pdf")));
    }
    // A template that is not the label's size prints, and says so once.
    const ProgramRun postcard = Kavrel({"merge", Template(LabelTemplate(100, 148), "card"), "--csv", csv, "--all",
        "--sheet", "A4 12面", "--pdf", home_.filePath("card.pdf")});
    // A 100×148 template on the 12-label sheet still prints, exiting 0, with the size warning
    // given exactly once rather than once per label.
    EXPECT_EQ(postcard.Exit, 0) << postcard.Err.toStdString();
    EXPECT_EQ(postcard.Err.count("テンプレートの大きさ 100×148mm がラベル 86.4×42.3mm と違います"), 1)
        << postcard.Err.toStdString();
}

TEST_F(SheetCommands, APrinterGetsOneJobPerSheetAtTheTemplatesOffsets)
{
    // Starts the spooler and creates the queue if needed. Without them the test fails at once.
    ASSERT_TRUE(test::EnsurePdfQueue()) << "the CUPS queue PDF is missing";
    // The template's name starts each job's title, which names what cups-pdf writes.
    const QString stem = QStringLiteral("kvsheet%1x").arg(QCoreApplication::applicationPid());
    Document doc = LabelTemplate(86.4f, 42.3f);
    // The print offsets are stored as text.
    doc.PrintOffsetLeft = QStringLiteral("5");
    doc.PrintOffsetTop = QStringLiteral("-3");
    const QString tmpl = Template(doc, stem);
    const QString csv = Csv(15);

    // Where the name lands on a page of its own, for the reference.
    const ProgramRun reference = Kavrel({"merge", tmpl, "--csv", csv, "--row", "1", "--no-honorific", "--pdf",
        home_.filePath("one.pdf")});
    ASSERT_EQ(reference.Exit, 0) << reference.Err.toStdString();
    const auto own = FindWord(test::ReadPdfWords(home_.filePath("one.pdf")), NameOf(0));
    ASSERT_TRUE(own.has_value());

    // Start 5 with 15 records: sheet 1 takes labels 5–12 (indices 4–11) and sheet 2 takes labels
    // 1–7 (indices 0–6), as first and last below expect.
    const ProgramRun r = Kavrel({"merge", tmpl, "--csv", csv, "--all", "--no-honorific", "--sheet", "A4 12面",
        "--start", "5", "--printer", test::kPdfQueue});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains("PDF: 15件 2枚")) << r.Out.toStdString();
    const LabelSheet twelve = BuiltInLabelSheets()[1];
    for (int job = 1; job <= 2; ++job) {
        // Jobs are titled stem-1 and stem-2, one per sheet.
        const QString pdf = test::WaitForCupsPdf(stem + "-" + QString::number(job));
        ASSERT_FALSE(pdf.isEmpty()) << job;
        const test::PdfFacts facts = test::ReadPdfFacts(pdf);
        EXPECT_EQ(facts.Pages, 1);
        EXPECT_NEAR(facts.WidthMm, 210, 0.5);
        EXPECT_NEAR(facts.HeightMm, 297, 0.5);
        // The spooler's PDF keeps where the glyphs are, not which they are: every record's name
        // is found by its place, 5 and -3 mm from the template less the 2 mm bias.
        const auto words = test::ReadPdfWords(pdf);
        const int first = job == 1 ? 4 : 0;
        const int last = job == 1 ? 11 : 6;
        for (int label = 0; label < twelve.Count(); ++label) {
            const QPointF corner = twelve.LabelRect(label).topLeft();
            const QPointF expected(corner.x() + own->XMinMm + 3, corner.y() + own->YMinMm - 5);
            // The word closest to where this label's name would be. A label counts as printed only
            // if that word is within 0.1 mm on both axes.
            const test::PdfWord* nearest = nullptr;
            for (const test::PdfWord& w : words)
                if (!nearest || QLineF(QPointF(w.XMinMm, w.YMinMm), expected).length()
                        < QLineF(QPointF(nearest->XMinMm, nearest->YMinMm), expected).length())
                    nearest = &w;
            ASSERT_NE(nearest, nullptr);
            const bool printed = std::abs(nearest->XMinMm - expected.x()) <= 0.1
                && std::abs(nearest->YMinMm - expected.y()) <= 0.1;
            EXPECT_EQ(printed, label >= first && label <= last)
                << "sheet " << job << " label " << label + 1 << ": nearest word at " << nearest->XMinMm << ", "
                << nearest->YMinMm << " for " << expected.x() << ", " << expected.y();
        }
    }
    QThread::msleep(1000);   // a third job would have come by now
    const QDir out(test::CupsPdfOutputFolder());
    // Every file this run produced is collected and removed before the count is checked, so a
    // failing count still cleans up.
    const QStringList all = out.entryList({stem + "*"}, QDir::Files);
    for (const QString& name : all)
        QFile::remove(out.filePath(name));
    EXPECT_EQ(all.size(), 2) << all.join(' ').toStdString();
}

} // namespace
} // namespace kavrel
