/*
 * Runs the merge of address records into a postcard template, first through MergeJob inside the
 * process and then through the kavrel command line. The MergeCycle fixture writes one group folder
 * of records into a temporary directory and a document whose merge slots carry their field
 * captions. Each in-process test builds a MergeRequest, runs a MergeJob into a PDF target or a
 * preview dialog, and checks the frames each record filled, the outcome's counts and warnings, and
 * which files exist afterwards. The MergeCommand fixture runs the program with its own home folder
 * and reads the PDFs it writes with pdfinfo, pdftotext and pdffonts, measuring text inside
 * millimetre rectangles.
 */
#include "common/textfile.h"
#include "document/frametable.h"
#include "document/templatefile.h"
#include "address/addressreader.h"
#include "print/mergejob.h"
#include "print/ui/pagepreview.h"
#include "render/barcodelayout.h"

#include "print/cupspdf.h"
#include "print/mergefixtures.h"
#include "print/printfixtures.h"
#include "support/specialfiles.h"
#include "support/programrun.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPageLayout>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kavrel {
namespace {

// The postcard template and the sample address data both come from the source tree's samples
// folder.
const QString kSamples = QStringLiteral(KAVREL_SOURCE_DIR "/samples/");
// The TextIn rectangles in the command tests repeat this postcard's frame positions in
// millimetres.
const QString kPostcard = kSamples + "templates/はがき宛名";

// A group with a current and an older-layout record, in name order.
class MergeCycle : public testing::Test {
protected:
    // Writes three records: ■a in the current layout, ■b in the shorter older layout, and c.txt
    // without the leading ■, which MarkedEntries leaves out.
    void SetUp() override
    {
        // Only the group folder is made and no addex.ini is written, because AddressGroupSource is
        // handed this folder directly.
        folder_ = dir_.filePath("Add_Data/Gro0");
        QDir().mkpath(folder_);
        // Same shape as AddressRecord in the fixtures: the header at index 12, data 3 at 13, d1
        // and d2 at 10 and 11, then [TextEnd], an empty line and "-" at 23 to 25.
        QStringList current = {"100-0001", "東京", "", "", "山田 太郎", "", "", "", "", "", "d1", "d2",
            QString::fromUtf16(kRecordHeader), "データ3", "", "", "", "", "", "", "", "idx", "memo", "[TextEnd]", "",
            "-"};
        ASSERT_TRUE(WriteTextFile(folder_ + "/■a.txt", current));
        // ■b stops after name 1 and has no data 3, so the first test expects frame 43 to keep the
        // value ■a set.
        ASSERT_TRUE(WriteTextFile(folder_ + "/■b.txt", {"530-0001", "大阪", "", "", "髙橋 一郎"}));
        // Postal code of zeros and no address; it prints only when it is chosen by index.
        ASSERT_TRUE(WriteTextFile(folder_ + "/c.txt", {"000-0000", "", "", "", "印なし"}));
        NewDocument(doc_, QStringLiteral("ＭＳ 明朝"));
        // 100 x 148 mm, the same page size the preview dialog is given below.
        doc_.PaperWidthMm = 100;
        doc_.PaperHeightMm = 148;
        // Each merge slot gets its caption as text, so the document's copy keeps "(氏名１)" in slot
        // 35 while records fill the job's copy; only slots 35 and 43 are drawn.
        for (int slot = kFirstMergeSlot; slot <= kLastSlot; ++slot) {
            doc_.Frames[slot].Text = MergeFieldCaptions()[slot - kFirstMergeSlot];
            doc_.Frames[slot].InUse = slot == 35 || slot == 43;
        }
        // Different tops keep the name frame and the data 3 frame apart on the page.
        doc_.Frames[35].TopMm = 60;
        doc_.Frames[43].TopMm = 90;
    }

    // Removed with the fixture, together with the records written under it.
    QTemporaryDir dir_;
    QString folder_;
    Document doc_;
};

// The texts each record shows, as the job hands them to a window while it prints.
std::vector<FrameTable> ShownRecords(const Document& doc, const MergeSource& source, std::vector<int> entries,
    bool honorific, std::vector<QString>* progress = nullptr)
{
    // No copies or labels are set, and the PageServices are empty, so the job has no barcode
    // source to call.
    MergeRequest request;
    request.Doc = &doc;
    request.Source = &source;
    request.Entries = std::move(entries);
    request.Honorific = honorific;
    MergeJob job(std::move(request), PageServices{});
    // The PDF goes into an in-memory buffer that is thrown away; only the frame tables given to
    // the last callback matter here.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    DevicePdfMergeTarget target(buffer, SharedTextMeasurer());
    std::vector<FrameTable> shown;
    // Returning true keeps the run going. The test below shows the callback gets n done out of
    // total with the next record's name, and a final call with n equal to total and an empty name.
    job.Run(target,
        [&](int n, int total, const QString& name) {
            if (progress)
                progress->push_back(QStringLiteral("%1/%2 %3").arg(n).arg(total).arg(name));
            return true;
        },
        [&](const FrameTable& frames) { shown.push_back(frames); });
    return shown;
}

TEST_F(MergeCycle, RecordsGoIntoACopyAndTheDocumentKeepsItsTexts)
{
    // Kept so the test can show afterwards that the run filled a copy and left doc_'s frames
    // untouched.
    const Document before = doc_;
    AddressGroupSource source(folder_);
    ASSERT_EQ(source.Count(), 3);
    // Indexes follow name order, so c.txt is 0 and the marked ■a and ■b are 1 and 2.
    const std::vector<int> marked = MarkedEntries(source);
    // "c.txt" sorts before the "■" names.
    EXPECT_EQ(marked, (std::vector<int>{1, 2}));

    std::vector<QString> progress;
    // With the honorific on, ■a's empty honorific line becomes "様". ■b, which has no lines after
    // name 1, gets none.
    const std::vector<FrameTable> shown = ShownRecords(doc_, source, marked, true, &progress);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0][35].Text, "山田 太郎 様");
    EXPECT_EQ(shown[1][35].Text, "髙橋 一郎");
    // The older-layout record leaves data 3 as the record before it set it.
    EXPECT_EQ(shown[0][43].Text, "データ3");
    EXPECT_EQ(shown[1][43].Text, "データ3");
    // Three calls for two records: 0/2 and 1/2 name the next record, and 2/2 closes the run with
    // an empty name.
    EXPECT_EQ(progress, (std::vector<QString>{"0/2 ■a.txt", "1/2 ■b.txt", "2/2 "}));
    EXPECT_TRUE(doc_.Frames == before.Frames);
    // The caption is still there, so no record text leaked into the document.
    EXPECT_EQ(doc_.Frames[35].Text, "(氏名１)");

    // A chosen record prints whether marked or not; the honorific box cleared adds none.
    const std::vector<FrameTable> chosen = ShownRecords(doc_, source, {0, 1}, false);
    // Entries {0, 1} are c.txt and ■a in that order; the mark does not matter once a record is
    // chosen, and with the honorific off ■a shows no 様.
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0][35].Text, "印なし");
    EXPECT_EQ(chosen[1][35].Text, "山田 太郎");
}

// A record with neither name nor address would print a card for no one: the run leaves it out
// and says so; the records around it print as they are.
TEST_F(MergeCycle, ARecordWithoutNameOrAddressIsLeftOutAndSaidSo)
{
    // ■e has only a postal code. ■f has a name 1 of spaces and a memo line. Both have neither name
    // nor address.
    ASSERT_TRUE(WriteTextFile(folder_ + "/■e.txt", {"150-0001"}));
    ASSERT_TRUE(WriteTextFile(folder_ + "/■f.txt", {"", "", "", "", "  ", "", "", "", "", "", "メモだけ"}));
    AddressGroupSource source(folder_);
    const std::vector<int> marked = MarkedEntries(source);
    // In name order: ■a, ■b, ■e, ■f.
    ASSERT_EQ(marked.size(), 4u);
    const QString out = dir_.filePath("skip.pdf");
    const MergeOutcome result = test::MergeToPdf(doc_, source, marked, true, 1, out);
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_EQ(result.Records, 2);
    EXPECT_EQ(result.Pages, 2);
    // Skipped and Printed hold entry indexes as passed in, not page numbers.
    EXPECT_EQ(result.Skipped, (std::vector<int>{marked[2], marked[3]}));
    EXPECT_EQ(result.Printed, (std::vector<int>{marked[0], marked[1]}));
    // A single warning counts every left-out record: 2 here.
    EXPECT_EQ(result.Warnings(), QStringList{QStringLiteral("2件は氏名も住所もないため印刷しませんでした")});

    // Nothing but such records: nothing to print, said as the reason.
    const MergeOutcome none = test::MergeToPdf(doc_, source, {marked[2]}, true, 1, dir_.filePath("none.pdf"));
    EXPECT_FALSE(none.Ok);
    EXPECT_EQ(none.Error, QStringLiteral("印刷できるデータがありません"));
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("none.pdf")));
}

// Stands in for the postcode data: every postal code has its bars but 530-0001.
class AllButOneBarcodes : public BarcodeSource {
public:
    // Reads the postal code from the barcode postcode slot of the filled frames. ■b's 530-0001
    // gets a reason and no symbols; any other code gets 21 symbols of 1.
    PageBarcode Barcode(const FrameTable& frames) const override
    {
        PageBarcode b;
        b.Postcode = frames[kBarcodePostcodeSlot].Text;
        if (b.Postcode == u"530-0001")
            b.Reason = QStringLiteral("郵便番号が辞書にありません");
        else
            b.Symbols = std::vector<int>(21, 1);
        return b;
    }
};

TEST_F(MergeCycle, ThePreviewSaysBesideEachPageWhyItHasNoBarcodeAndTheResultListsTheRecords)
{
    // Turns frame 5 into an 85 x 10 mm customer-barcode frame at (5, 120), so every page asks the
    // barcode source.
    FrameRecord& bars = doc_.Frames[5];
    bars.Text = QStringLiteral("バーコード");
    bars.Style = LayoutCustomerBarcode;
    bars.FontSize = 10;
    bars.LeftMm = 5;
    bars.TopMm = 120;
    bars.WidthMm = 85;
    bars.HeightMm = 10;
    bars.InUse = true;
    AddressGroupSource source(folder_);
    const AllButOneBarcodes barcodes;
    // Builds a fresh job over the marked entries each time, so the preview and the PDF run do not
    // share a job.
    const auto job = [&] {
        MergeRequest request;
        request.Doc = &doc_;
        request.Source = &source;
        request.Entries = MarkedEntries(source);
        return std::make_unique<MergeJob>(std::move(request), PageServices{nullptr, &barcodes});
    };
    // A note gives the record name without .txt, the frame number, the postal code and the
    // source's reason.
    const QString noBars = QStringLiteral("■b 枠5: 530-0001 郵便番号が辞書にありません");

    // Two copies of each record: pages 2 and 3 are ■b's.
    const std::unique_ptr<MergeJob> previewed = job();
    // Per the comment above, this gives two copies per record: pages 0 and 1 are ■a's, pages 2 and
    // 3 are ■b's.
    const std::unique_ptr<OutputPages> pages = previewed->Pages(0, 0, 2);
    PagePreviewDialog preview(nullptr, *pages,
        QPageLayout(QPageSize(QSizeF(100, 148), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF()));
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    // Shows the page, lets the dialog process events so it updates, checks the page was accepted,
    // and returns the notes beside it.
    const auto notesAt = [&](int page) {
        preview.ShowPage(page);
        QApplication::processEvents();
        EXPECT_EQ(preview.CurrentPage(), page);
        return preview.NotesShown();
    };
    // Pages are visited out of order (0, 3, 1, 2), so a note left over from the previous page
    // would show up as a wrong value.
    EXPECT_EQ(notesAt(0), QString());
    EXPECT_EQ(notesAt(3), noBars);
    EXPECT_EQ(notesAt(1), QString());
    EXPECT_EQ(notesAt(2), noBars);

    // The run's result names the record, once for its two copies.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    DevicePdfMergeTarget target(buffer, SharedTextMeasurer());
    // Reuses the factory's request and raises Copies to 2: two records times two copies gives the
    // 4 pages checked below.
    MergeRequest request = job()->Request();
    request.Copies = 2;
    const MergeOutcome outcome = MergeJob(std::move(request), PageServices{nullptr, &barcodes}).Run(target);
    ASSERT_TRUE(outcome.Ok) << outcome.Error.toStdString();
    EXPECT_EQ(outcome.Pages, 4);
    // ■b's two pages produce one warning, naming the record once.
    EXPECT_EQ(outcome.Warnings(),
        QStringList{QStringLiteral("1件はカスタマバーコードを付けられません: ■b 530-0001 郵便番号が辞書にありません")});
}

TEST_F(MergeCycle, PdfHasCopiesPagesPerRecordAndAStoppedRunLeavesNoFile)
{
    AddressGroupSource source(folder_);
    const QString copies = dir_.filePath("copies.pdf");
    // Chosen indexes include the unmarked c.txt, so 3 records times 2 copies gives 6 pages.
    const MergeOutcome twoCopies = test::MergeToPdf(doc_, source, {0, 1, 2}, true, 2, copies);
    ASSERT_TRUE(twoCopies.Ok) << twoCopies.Error.toStdString();
    EXPECT_EQ(twoCopies.Records, 3);
    EXPECT_EQ(twoCopies.Pages, 6);

    const QString out = dir_.filePath("out/merge.pdf");
    QDir().mkpath(dir_.filePath("out"));
    // The callback refuses once one record is done, so the run stops with Records 1.
    const MergeOutcome stopped = test::MergeToPdf(doc_, source, {0, 1, 2}, true, 1, out,
        [](int done, int, const QString&) { return done < 1; });
    EXPECT_FALSE(stopped.Ok);
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_EQ(stopped.Records, 1);
    // Hidden files are listed too, so a half-written temporary file left by the stopped run would
    // fail this check.
    EXPECT_TRUE(QDir(dir_.filePath("out")).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // The parent folder does not exist. The error starts with the path and ": ", and the folder is
    // not created.
    const MergeOutcome unwritable = test::MergeToPdf(doc_, source, {0}, true, 1, dir_.filePath("none/x.pdf"));
    EXPECT_FALSE(unwritable.Ok);
    EXPECT_TRUE(unwritable.Error.startsWith(dir_.filePath("none/x.pdf") + ": ")) << unwritable.Error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("none")));
}

using test::ProgramRun;

// Every external tool these tests call is started through test::RunProgram.
ProgramRun Program(const QString& program, const QStringList& args)
{
    return test::RunProgram(program, args);
}

// Reads the "Pages:" line from pdfinfo; mid(6) skips that label. It returns -1 when pdfinfo fails
// or prints no such line.
int PdfPages(const QString& pdf)
{
    const ProgramRun info = Program("pdfinfo", {pdf});
    for (const QString& line : info.Out.split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The text of one page inside a rectangle given in millimetres.
QString TextIn(const QString& pdf, int page, double left, double top, double width, double height)
{
    // Millimetres to whole points, 72 per 25.4 mm: 64 mm gives 181.4, rounded to 181.
    const auto pt = [](double mm) { return QString::number(qRound(mm * 72 / 25.4)); };
    const ProgramRun r = Program("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-x", pt(left),
                                           "-y", pt(top), "-W", pt(width), "-H", pt(height), pdf, "-"});
    // simplified() joins lines and runs of spaces with single spaces, which is the form the
    // expected strings use.
    return r.Out.simplified();
}

QString AllText(const QString& pdf)
{
    // -layout keeps the text's positions, so two PDFs can be compared as whole strings.
    return Program("pdftotext", {"-layout", pdf, "-"}).Out;
}

TEST_F(MergeCycle, AMemoOnlyTemplatePrintsEachRecordsMemoLines)
{
    // Only slot 52 is drawn in this test, so each page shows nothing but the memo frame.
    for (int slot = kFirstMergeSlot; slot <= kLastSlot; ++slot)
        doc_.Frames[slot].InUse = slot == 52;
    FrameRecord& memo = doc_.Frames[52];
    memo.LeftMm = 10;
    memo.TopMm = 30;   // below the new document's text frames
    memo.WidthMm = 80;
    memo.HeightMm = 40;
    memo.FontSize = 12;
    ASSERT_TRUE(WriteTextFile(folder_ + "/■d.txt", {"", "", "", "", "田中 花子", "", "", "", "", "", "一行目", "二行目;三行目"}));
    AddressGroupSource source(folder_);
    const QString out = dir_.filePath("memo.pdf");
    const MergeOutcome result = test::MergeToPdf(doc_, source, MarkedEntries(source), true, 1, out);
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    // Three marked records in name order: ■a, ■b and ■d.
    EXPECT_EQ(PdfPages(out), 3);
    // Page 1 is ■a, which shows "memo" rather than d1 and d2.
    EXPECT_EQ(TextIn(out, 1, 10, 30, 80, 40), "memo");
    // Page 3 is ■d: the frame shows three lines, the split at ";" included.
    EXPECT_EQ(TextIn(out, 3, 10, 30, 80, 40), "一行目 二行目 三行目");
    // Three lines, one below the other.
    EXPECT_EQ(TextIn(out, 3, 10, 30, 80, 6), "一行目");
}

class MergeCommand : public testing::Test {
protected:
    // Each run uses home_ as its home, so qvpath.txt and default address data are looked for only
    // in this temporary folder.
    ProgramRun Kavrel(const QStringList& args, const test::SmallDisk* disk = nullptr)
    {
        return test::Kavrel(args, {.Home = home_.path(), .Disk = disk});
    }
    QString Out(const QString& name) const { return out_.filePath(name); }
    // Hidden files count too, so leftover temporary output is caught.
    QStringList OutFiles() const
    {
        return QDir(out_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir home_;
    QTemporaryDir out_;
};

TEST_F(MergeCommand, SampleGroupGivesAPagePerMarkedRecordWithNamesInTheirFrames)
{
    // --all takes the group's marked records: 4 of them in the sample group 0.
    const ProgramRun r = Kavrel({"merge", kPostcard, "--data", kSamples + "address", "--group", "0", "--all", "--pdf",
        Out("group0.pdf")});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    // The run's summary line gives the record count and the page count.
    EXPECT_TRUE(r.Out.contains("4件 4ページ")) << r.Out.toStdString();
    ASSERT_EQ(PdfPages(Out("group0.pdf")), 4);
    // The postcard's frames: the people together at (12, 64) 78 x 32 mm, address at (14, 30) 78 x 7,
    // company at (20, 48) 72 x 6.
    const struct {
        int page;
        QString names, address1, company;
    } pages[] = {
        {1, "山田 太郎 様 花子 様 一郎 くん 桃 ちゃん", "東京都千代田区千代田１－１", ""},
        {2, "総務部 御中", "愛知県名古屋市中区栄２－２－２", "株式会社見本商事"},
        {3, "髙橋 一郎 先生", "大阪府大阪市北区梅田３－４－５", "見本大学 文学部,国文学科"},
        // Qt writes no text mapping for characters beyond U+FFFF, so 𠮷 is drawn but not extracted;
        // that it is drawn from the fallback font is checked below.
        {4, "田 三郎 様", "福岡県福岡市博多区博多駅前１－１", ""},
    };
    const QString pdf = Out("group0.pdf");
    for (const auto& p : pages) {
        EXPECT_EQ(TextIn(pdf, p.page, 12, 64, 78, 32), p.names) << p.page;
        EXPECT_EQ(TextIn(pdf, p.page, 14, 30, 78, 7), p.address1) << p.page;
        EXPECT_EQ(TextIn(pdf, p.page, 20, 48, 72, 6), p.company) << p.page;
    }
    // Page 4 is the 𠮷 record; the fallback font must appear among that page's fonts.
    const ProgramRun fonts = Program("pdffonts", {"-f", "4", "-l", "4", pdf});
    EXPECT_TRUE(fonts.Out.contains("IPAmjMincho")) << fonts.Out.toStdString();

    // Chosen records, unmarked ones too, without honorifics, two copies each.
    const ProgramRun chosen = Kavrel({"merge", kPostcard, "--data", kSamples + "address", "--group", "0", "--record",
        "佐藤次郎.txt", "■山田太郎.txt", "--no-honorific", "--copies", "2", "--pdf", Out("chosen.pdf")});
    ASSERT_EQ(chosen.Exit, 0) << chosen.Err.toStdString();
    ASSERT_EQ(PdfPages(Out("chosen.pdf")), 4);
    EXPECT_EQ(TextIn(Out("chosen.pdf"), 2, 12, 64, 78, 32), "佐藤 次郎");
    EXPECT_EQ(TextIn(Out("chosen.pdf"), 3, 12, 64, 78, 32), "山田 太郎 花子 一郎 桃");
}

// 年賀状の一年: with a card year each choice takes exactly its records, 喪 left out unless asked
// (and said), and --record-sent marks 出 on the records printed and no others.
TEST_F(MergeCommand, CardYearChoosesTheRecordsAndRecordsWhatWasSent)
{
    // Marks are written into a copy of the sample book, so the source tree is left unchanged.
    const QString root = home_.filePath("book");
    test::CopyTree(kSamples + "address/Add_Data", root + "/Add_Data");
    // Runs "address mark" for group 0 and one year, with one kind of mark on the named records.
    const auto mark = [&](const QString& year, const QString& which, const QStringList& names) {
        const ProgramRun r = Kavrel(QStringList{"address", "mark", "--data", root, "--group", "0", "--year", year, which} + names);
        EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    };
    mark("2027", "--sent", {"■山田太郎.txt"});
    mark("2027", "--received", {"■山田太郎.txt", "■髙橋一郎.txt", "佐藤次郎.txt"});
    mark("2027", "--mourning", {"■𠮷田三郎.txt"});
    // Marks for 2026 must not change any choice made for 2027.
    mark("2026", "--sent", {"■髙橋一郎.txt", "佐藤次郎.txt"});   // another year counts for nothing
    const QString history = GroupFolder(root + u'/', 0) + "/.kavrel-nenga.txt";
    // Kept to show that runs without --record-sent write nothing to the history file.
    const QByteArray marks = test::ReadAll(history);

    // The people of each page, in list order (𠮷 is drawn but not extracted).
    const struct {
        QStringList choice;
        QStringList names;
        bool mourningLeftOut;
    } cases[] = {
        {{"--all"}, {"山田 太郎 様 花子 様 一郎 くん 桃 ちゃん", "総務部 御中", "髙橋 一郎 先生"}, true},
        {{"--all", "--include-mourning"},
            {"山田 太郎 様 花子 様 一郎 くん 桃 ちゃん", "総務部 御中", "髙橋 一郎 先生", "田 三郎 様"}, false},
        {{"--unsent"}, {"総務部 御中", "髙橋 一郎 先生", "佐藤 次郎 様"}, true},
        {{"--reply"}, {"髙橋 一郎 先生", "佐藤 次郎 様"}, false},
        {{"--mourning-only"}, {"田 三郎 様"}, false},
        {{"--record", "佐藤次郎.txt", "■𠮷田三郎.txt"}, {"佐藤 次郎 様"}, true},
    };
    // One run per choice into the same year.pdf, which each case overwrites.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice.join(' ').toStdString());
        const QString pdf = Out("year.pdf");
        const ProgramRun r = Kavrel(QStringList{"merge", kPostcard, "--data", root, "--group", "0", "--year", "2027"}
            + c.choice + QStringList{"--pdf", pdf});
        ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
        // One page per expected record, so a record that should be left out fails here.
        ASSERT_EQ(PdfPages(pdf), c.names.size());
        for (int page = 0; page < c.names.size(); ++page)
            EXPECT_EQ(TextIn(pdf, page + 1, 12, 64, 78, 32), c.names[page]) << page;
        // The mourning notice goes to standard error only when a mourning record was left out.
        EXPECT_EQ(r.Err.contains("喪中のため1件を除きました"), c.mourningLeftOut) << r.Err.toStdString();
    }
    EXPECT_EQ(test::ReadAll(history), marks) << "a run without --record-sent marks nothing";

    // Replies printed and recorded: 出 on those two only, the other marks kept; the next reply
    // run then has nothing to print.
    ProgramRun r = Kavrel({"merge", kPostcard, "--data", root, "--group", "0", "--year", "2027", "--reply",
        "--record-sent", "--pdf", Out("reply.pdf")});
    // Exit 0, and the run reports the 2 replies it printed as sent for 2027.
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains("2027年の出を2件記録しました")) << r.Out.toStdString();
    r = Kavrel({"address", "history", "--data", root, "--group", "0", "--year", "2027"});
    // One line per record: the file name, a tab, and the sent, received and mourning marks, with
    // "-" where a mark is absent.
    EXPECT_EQ(r.Out, "■山田太郎.txt\t出受-\n■株式会社見本商事.txt\t---\n■髙橋一郎.txt\t出受-\n■𠮷田三郎.txt\t--喪\n"
                     "佐藤次郎.txt\t出受-\n");
    // Both replies are now sent, so a second reply run finds nothing: exit 1, no PDF.
    r = Kavrel({"merge", kPostcard, "--data", root, "--group", "0", "--year", "2027", "--reply", "--record-sent",
        "--pdf", Out("again.pdf")});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.contains("印刷するデータがありません")) << r.Err.toStdString();
    EXPECT_FALSE(QFile::exists(Out("again.pdf")));

    // A run that fails prints nothing and records nothing.
    const QByteArray after = test::ReadAll(history);
    // The output folder does not exist, so the run fails before anything is recorded.
    r = Kavrel({"merge", kPostcard, "--data", root, "--group", "0", "--year", "2027", "--unsent", "--record-sent",
        "--pdf", Out("no/such/folder.pdf")});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(test::ReadAll(history), after);
}

TEST_F(MergeCommand, CsvAndAddressBookPrintTheSamePages)
{
    // Same sample records read from the address book and from the CSV file.
    const ProgramRun book = Kavrel({"merge", kPostcard, "--data", kSamples + "address", "--group", "0", "--all", "--pdf",
        Out("book.pdf")});
    ASSERT_EQ(book.Exit, 0) << book.Err.toStdString();
    const ProgramRun csv = Kavrel({"merge", kPostcard, "--csv", kSamples + "address/sample.csv", "--all", "--pdf",
        Out("csv.pdf")});
    ASSERT_EQ(csv.Exit, 0) << csv.Err.toStdString();
    const QString bookText = AllText(Out("book.pdf"));
    EXPECT_TRUE(bookText.contains("髙橋 一郎 先生"));
    // With -layout the whole text of both PDFs must match.
    EXPECT_EQ(AllText(Out("csv.pdf")), bookText);

    // Rows by number: 4 is the unmarked one.
    const ProgramRun row = Kavrel({"merge", kPostcard, "--csv", kSamples + "address/sample-cp932.csv", "--row", "5", "--pdf",
        Out("row.pdf")});
    ASSERT_EQ(row.Exit, 0) << row.Err.toStdString();
    EXPECT_EQ(TextIn(Out("row.pdf"), 1, 12, 64, 78, 32), "佐藤 次郎 様");
}

TEST_F(MergeCommand, FailuresExitWithOneLineAndLeaveNoFile)
{
    const QString data = kSamples + "address";
    QTemporaryDir scratch;
    const QString badCsv = scratch.filePath("bad.csv");
    ASSERT_TRUE(test::WriteAll(badCsv, "氏名,住所\n太郎,東京\n次郎\n"));
    const struct {
        QStringList args;
        int exit;
        QString mentions;
    } cases[] = {
        {{"--data", scratch.path(), "--group", "0", "--all"}, 1, "Add_Data"},
        {{"--data", data, "--group", "7", "--all"}, 1, "Gro7"},
        {{"--data", data, "--group", "0", "--record", "ない人.txt"}, 1, "ない人.txt"},
        {{"--group", "0", "--all"}, 1, "Pelnoのデータがありません"},   // the home has no Add_Data
        {{"--csv", badCsv, "--all"}, 1, "2件目（3行目）"},
        {{"--csv", data + "/sample.csv", "--row", "9"}, 1, "9件目"},
        {{"--csv", data + "/sample.csv", "--row", "0"}, 2, "usage"},
        {{"--data", data, "--group", "0"}, 2, "usage"},
        {{"--data", data, "--group", "0", "--all", "--record", "x"}, 2, "usage"},
        {{"--csv", data + "/sample.csv", "--group", "0", "--all"}, 2, "usage"},
        {{"--data", data, "--group", "0", "--record", "--all"}, 2, "usage"},
        {{"--data", data, "--group", "0", "--all", "--copies", "0"}, 2, "usage"},
        {{"--data", data, "--group", "0", "--all", "--frobnicate"}, 2, "usage"},
        // The choices by card year need a year, and a group; one choice at a time.
        {{"--data", data, "--group", "0", "--unsent"}, 2, "usage"},
        {{"--data", data, "--group", "0", "--all", "--record-sent"}, 2, "usage"},
        {{"--data", data, "--group", "0", "--year", "2027", "--unsent", "--reply"}, 2, "usage"},
        {{"--data", data, "--group", "0", "--year", "2027", "--unsent", "--all"}, 2, "usage"},
        {{"--csv", data + "/sample.csv", "--year", "2027", "--all"}, 2, "usage"},
        {{"--data", data, "--group", "0", "--year", "1899", "--all"}, 1, "1900"},
    };
    // Exit 1 is a failed run and exit 2 a usage error; either way standard error must mention the
    // expected text.
    for (const auto& c : cases) {
        QStringList args = {"merge", kPostcard};
        args << c.args << "--pdf" << Out("x.pdf");
        const ProgramRun r = Kavrel(args);
        EXPECT_EQ(r.Exit, c.exit) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.Err.contains(c.mentions)) << r.Err.toStdString();
        // A failed run reports on exactly one line.
        if (c.exit == 1) {
            EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
        }
    }
    // A missing output folder: exit 1, an error naming the path, and no file left in out_.
    const ProgramRun noFolder = Kavrel({"merge", kPostcard, "--data", data, "--group", "0", "--all", "--pdf",
        Out("missing/x.pdf")});
    EXPECT_EQ(noFolder.Exit, 1);
    EXPECT_TRUE(noFolder.Err.contains("missing/x.pdf")) << noFolder.Err.toStdString();
    EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(' ').toStdString();

    // The address data found through ~/qvpath.txt, as the designer finds it.
    ASSERT_TRUE(test::WriteAll(home_.filePath("qvpath.txt"), data.toUtf8() + "\r\n"));
    // Group 1 of the sample data has two marked records, hence two pages.
    const ProgramRun viaQvpath = Kavrel({"merge", kPostcard, "--group", "1", "--all", "--pdf", Out("g1.pdf")});
    ASSERT_EQ(viaQvpath.Exit, 0) << viaQvpath.Err.toStdString();
    EXPECT_EQ(PdfPages(Out("g1.pdf")), 2);
    EXPECT_EQ(TextIn(Out("g1.pdf"), 1, 12, 64, 78, 32), "山﨑 四郎");
}

TEST_F(MergeCommand, FieldsShowsHowTheHeaderIsMapped)
{
    QTemporaryDir scratch;
    const QString csv = scratch.filePath("a.csv");
    // Tab-separated, with one data row and a column the merge has no use for.
    ASSERT_TRUE(test::WriteAll(csv, "〒\t姓\t名\t趣味\n1\t山田\t太郎\t将棋\n"));
    const ProgramRun r = Kavrel({"fields", csv});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    // The summary names the encoding, the separator and the record count.
    EXPECT_TRUE(r.Out.contains("UTF-8、タブ区切り、1件")) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("1\t〒\t→ (郵便番号) 枠31"));
    EXPECT_TRUE(r.Out.contains("2\t姓\t→ (氏名１) の姓"));
    EXPECT_TRUE(r.Out.contains("4\t趣味\t→ 使いません"));
    const ProgramRun bad = Kavrel({"fields", scratch.filePath("none.csv")});
    EXPECT_EQ(bad.Exit, 1);

    // A merge run names the columns it leaves out once, before the pages.
    const ProgramRun merge = Kavrel({"merge", kPostcard, "--csv", csv, "--all", "--pdf", scratch.filePath("a.pdf")});
    ASSERT_EQ(merge.Exit, 0) << merge.Err.toStdString();
    // The unused-column notice appears once, not once per record.
    EXPECT_EQ(merge.Err.count("使わない列: 趣味"), 1) << merge.Err.toStdString();
    EXPECT_EQ(TextIn(scratch.filePath("a.pdf"), 1, 12, 64, 78, 32), "山田 太郎 様");
}

TEST_F(MergeCommand, ColumnNamesReachTheTerminalWithTheirControlsShown)
{
    QTemporaryDir scratch;
    const QString csv = scratch.filePath("a.csv");
    // A header that would retitle the terminal and clear it, and a comma at its end.
    ASSERT_TRUE(test::WriteAll(csv, "氏名,\x1b]0;pwned\x07ふりがな\xc2\x9b" "2J,\n山田 太郎,やまだ,\n"));
    const ProgramRun fields = Kavrel({"fields", csv});
    ASSERT_EQ(fields.Exit, 0) << fields.Err.toStdString();
    EXPECT_TRUE(fields.Out.contains("2\t\\x1b]0;pwned\\x07ふりがな\\u009b2J\t→ 使いません")) << fields.Out.toStdString();
    const ProgramRun merge = Kavrel({"merge", kPostcard, "--csv", csv, "--all", "--pdf", scratch.filePath("a.pdf")});
    ASSERT_EQ(merge.Exit, 0) << merge.Err.toStdString();
    // The unnamed, empty last column is not worth a word.
    EXPECT_EQ(merge.Err, "kavrel: " + csv + ": 使わない列: \\x1b]0;pwned\\x07ふりがな\\u009b2J\n");
    for (const QString& text : {fields.Out, merge.Err, merge.Out})
        for (QChar c : text) {
            const int u = c.unicode();
            // Anything below 0x20 other than newline or tab, or in 0x7F to 0x9F, counts as a
            // control.
            const bool visible = u >= 0x20 ? !(u >= 0x7F && u <= 0x9F) : (u == '\n' || u == '\t');
            EXPECT_TRUE(visible) << "control " << u;
        }
}

TEST_F(MergeCommand, PdfOnAFullDiskOnStandardOutputAndIntoDevices)
{
    const QStringList merge = {"merge", kPostcard, "--csv", kSamples + "address/sample.csv", "--row", "1", "--pdf"};
    // Runs twice: writing a new file, and writing over an existing file.
    for (bool older : {false, true}) {
        SCOPED_TRACE(older ? "over an older file" : "new");
        // 1024 bytes, smaller than the PDF of one page.
        test::SmallDisk disk(1024);   // less than the page takes
        ASSERT_TRUE(disk.Ok());
        const QString out = disk.FilePath("宛名.pdf");
        if (older) {
            ASSERT_TRUE(test::WriteAll(out, "older"));
        }
        // The disk is filled after any older file is written, so the run has no room at all.
        ASSERT_TRUE(disk.Fill());
        const QStringList before = disk.Listing();
        const ProgramRun r = Kavrel(merge + QStringList{out}, &disk);
        EXPECT_EQ(r.Exit, 1);
        // One line: the program name, the path and the disk's own reason.
        EXPECT_EQ(r.Err, "kavrel: " + out + ": " + disk.Reason() + "\n");
        // Same listing as before the run, so no temporary or partial file is left behind.
        EXPECT_EQ(disk.Listing(), before);
        // An existing file keeps its content; when there was none, no file is created.
        EXPECT_EQ(test::ReadAll(out), older ? QByteArray("older") : QByteArray());
    }

    // Standard output gets the PDF and nothing else.
    const ProgramRun piped = Kavrel(QStringList{"merge", kPostcard, "--csv", kSamples + "address/sample.csv", "--all",
        "--pdf", "-"});
    ASSERT_EQ(piped.Exit, 0) << piped.Err.toStdString();
    // Standard output holds only the PDF, from its header to %%EOF, with no summary mixed in.
    ASSERT_TRUE(piped.Bytes.startsWith("%PDF-"));
    EXPECT_TRUE(piped.Bytes.trimmed().endsWith("%%EOF"));
    ASSERT_TRUE(test::WriteAll(Out("piped.pdf"), piped.Bytes));
    EXPECT_EQ(PdfPages(Out("piped.pdf")), 4);

    const QString fifo = Out("pipe.pdf");
    // A named pipe as output: the run must write into it and leave the pipe as it was.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    {
        // The reader has to be open on the pipe while the program writes, or the write could not
        // finish.
        test::FifoReader reader(fifo);
        const ProgramRun r = Kavrel(merge + QStringList{fifo});
        ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
        EXPECT_TRUE(reader.Bytes().startsWith("%PDF-"));
    }
    struct stat st {};
    // lstat confirms the path is still a FIFO, not replaced by a regular file.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A character device node named full; on systems where one cannot be made, the rest is
    // skipped.
    const QString full = test::MakeCharacterDevice(out_.path(), "full", 1, 7);
    if (full.isEmpty())
        GTEST_SKIP() << "no device nodes of our own here";
    const ProgramRun r = Kavrel(merge + QStringList{full});
    EXPECT_EQ(r.Exit, 1);
    // Writing to this device fails for lack of space, and the error says so on one line.
    EXPECT_EQ(r.Err, "kavrel: " + full + ": 空き容量が足りません\n");
    ASSERT_EQ(::lstat(QFile::encodeName(full).constData(), &st), 0);
    // The device node is still there, not replaced by a file.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(MergeCommand, PrinterGetsOneJobPerRecordAtTheTemplatesOffsets)
{
    // Needs the PDF print queue, whose jobs come back as PDF files.
    ASSERT_TRUE(test::EnsurePdfQueue()) << "the CUPS queue PDF is missing";
    QTemporaryDir scratch;
    // The template's name starts each job's title, which names what cups-pdf writes.
    const QString stem = QStringLiteral("kvcli%1x").arg(QCoreApplication::applicationPid());
    Document doc = test::EmptyPage(100, 148);
    // The box in frame 3 is what RedArea finds on the rasterised page.
    test::PutBox(doc, 3, 20, 30, 40, 10);
    test::PutText(doc, 35, QStringLiteral("(氏名１)"), 20, 60);
    // These offsets shift everything printed: 5 mm right and 3 mm up.
    doc.PrintOffsetLeft = QStringLiteral("5");
    doc.PrintOffsetTop = QStringLiteral("-3");
    ASSERT_TRUE(WriteTemplateFile(scratch.filePath(stem), doc).Ok);
    // Two marked records and one unmarked; --all should send only the two marked ones.
    const QString data = test::WriteAddressBook(scratch.filePath("book"), 0, {"友人"},
        {{0, "■a.txt", "山田 太郎"}, {0, "b.txt", "印なし"}, {0, "■c.txt", "髙橋 一郎"}});

    const ProgramRun r = Kavrel({"merge", scratch.filePath(stem), "--data", data, "--group", "0", "--all", "--printer",
        test::kPdfQueue});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    // The summary reports 2 records sent as PDF jobs.
    EXPECT_TRUE(r.Out.contains("PDF: 2件")) << r.Out.toStdString();
    QStringList files;
    for (int job = 1; job <= 2; ++job) {
        // Each job's PDF is named from the stem and the job number, 1 and 2.
        const QString path = test::WaitForCupsPdf(stem + "-" + QString::number(job));
        ASSERT_FALSE(path.isEmpty()) << job;
        files << path;
    }
    for (const QString& pdf : files) {
        EXPECT_EQ(test::ReadPdfFacts(pdf).Pages, 1);
        // 5 and -3 mm from the template, less the 2 mm bias.
        const QRectF red = test::RedArea(test::RasterizePdfPage(pdf));
        // 20 + 5 - 2 = 23 mm across and 30 - 3 - 2 = 25 mm down, the 2 mm being the bias noted
        // above.
        EXPECT_NEAR(red.left(), 23, 0.3);
        EXPECT_NEAR(red.top(), 25, 0.3);
    }
    // The wait lets a third job arrive before the files are counted.
    QThread::msleep(1000);   // a third job, for the unmarked record, would have come by now
    const QDir out(test::CupsPdfOutputFolder());
    const QStringList all = out.entryList({stem + "*"}, QDir::Files);
    // Files are removed before the count is checked, so a failure does not leave them for later
    // runs.
    for (const QString& name : all)
        QFile::remove(out.filePath(name));
    EXPECT_EQ(all.size(), 2) << all.join(' ').toStdString();

    const struct {
        QStringList args;
        int exit;
        QString mentions;
    } failures[] = {
        {{"--printer", "どこにもない"}, 1, "プリンタ「どこにもない」が見つかりません"},
        {{"--printer", test::kPdfQueue, "--pdf", Out("x.pdf")}, 2, "usage"},
    };
    for (const auto& f : failures) {
        const ProgramRun bad = Kavrel(QStringList{"merge", scratch.filePath(stem), "--data", data, "--group", "0",
            "--all"} + f.args);
        EXPECT_EQ(bad.Exit, f.exit) << f.args.join(' ').toStdString();
        EXPECT_TRUE(bad.Err.contains(f.mentions)) << bad.Err.toStdString();
        if (f.exit == 1) {
            EXPECT_EQ(bad.Err.count('\n'), 1) << bad.Err.toStdString();
        }
    }
    // No printer run wrote anything into out_.
    EXPECT_TRUE(OutFiles().isEmpty());
}

} // namespace
} // namespace kavrel
