/*
 * Tests the barcode command and the bars drawn into exported and merged PDF pages, with each
 * program run given its own temporary home. The fixture's ImportDictionary builds the postcode
 * index where the program looks for it, so the first test checks the missing-data error before
 * calling it and the data cases after. The second test writes a template with a barcode frame,
 * runs export and merge, rasterizes the frame's area of each page and compares the bars read back.
 * Those bars are checked against the library's own encoder output from ExpectedBars, so a mismatch
 * points at placement or drawing.
 */
#include "address/customerbarcode.h"
#include "address/postcodebuilder.h"
#include "address/postcodedictionary.h"
#include "document/frametable.h"
#include "document/templatefile.h"
#include "render/barcodelayout.h"
#include "render/textlayout.h"

#include "support/pdfbars.h"
#include "support/programrun.h"
#include "support/testsupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::Fixture;

using test::ProgramRun;

class BarcodeCommand : public testing::Test {
protected:
    // Each run points the program's home at the fixture's temporary directory, so no real
    // dictionary can leak in; one exists only once ImportDictionary has run.
    ProgramRun Kavrel(const QStringList& args) { return test::Kavrel(args, {.Home = home_.path(), .NoPlatform = true}); }

    // The dictionary where the program looks for it.
    void ImportDictionary()
    {
        // The index is written under the temporary home at the path the program reads. The ASSERT
        // inside this void helper only returns from the helper, so a failing import still lets the
        // calling test go on.
        const PostcodeImportResult r
            = ImportPostcodeFile(Fixture("postcode/barcode_ken_all.csv"), home_.filePath("data/kavrel/postcode.idx"));
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    }

    // A fresh directory per test, removed when the fixture is destroyed.
    QTemporaryDir home_;
};

TEST_F(BarcodeCommand, DataAndCodeOrTheReason)
{
    // With no dictionary imported yet, the command must fail with exit 1, say the data is missing
    // and name the import command, while printing nothing on stdout.
    ProgramRun r = Kavrel({"barcode", "100-0013", "東京都千代田区霞が関1丁目3番2号"});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.startsWith("郵便番号データがありません")) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("kavrel postcode import")) << "says where to get one";
    EXPECT_EQ(r.Out, "");

    ImportDictionary();
    // Each case lists the arguments after "barcode", the exit code and the exact stdout and
    // stderr. A success prints a data line and a code line and no error; a failure prints nothing
    // on stdout and exactly one stderr line.
    const struct {
        QStringList args;
        int exit;
        QString out;
        QString err;
    } cases[] = {
        {{"100-0013", "東京都千代田区霞が関1丁目3番2号 郵便プラザ503室"}, 0,
            "data 1000013 1-3-2-503\ncode 1 0 0 0 0 1 3 1 - 3 - 2 - 5 0 3 CC4 CC4 CC4 CC4 9\n", ""},
        {{"1000013", "東京都千代田区霞が関1丁目3番2号", "郵便プラザ503室"}, 0,
            "data 1000013 1-3-2-503\ncode 1 0 0 0 0 1 3 1 - 3 - 2 - 5 0 3 CC4 CC4 CC4 CC4 9\n", ""},
        {{"〒273-0102", "千葉県鎌ヶ谷市右京塚　東3丁目-20-5　郵便・A&bコーポB604号"}, 0,
            "data 2730102 3-20-5B604\ncode 2 7 3 0 1 0 2 3 - 2 0 - 5 CC1 1 6 0 4 CC4 CC4 0\n", ""},
        {{"9100067", "福井県福井市新田塚3丁目80-25　J1ビル2-B"}, 0,
            "data 9100067 3-80-25J1-2B\ncode 9 1 0 0 0 6 7 3 - 8 0 - 2 5 CC1 9 1 - 2 CC1 9\n", ""},
        {{"9071801", "沖縄県八重山郡与那国町与那国123"}, 0,
            "data 9071801 123\ncode 9 0 7 1 8 0 1 1 2 3 CC4 CC4 CC4 CC4 CC4 CC4 CC4 CC4 CC4 CC4 CC8\n", ""},
        {{"1000000", "東京都千代田区永田町1-7-1"}, 1, "", "代表番号のためバーコードは付きません\n"},
        {{"9999999", "東京都千代田区霞が関1-3-2"}, 1, "", "郵便番号が辞書にありません\n"},
        {{"100-001", "東京都千代田区霞が関1-3-2"}, 1, "", "郵便番号が7桁の数字ではありません\n"},
        {{"1000013", ""}, 1, "", "住所がありません\n"},
        {{"1000013", "東京都港区芝公園4-2-8"}, 1, "", "住所が郵便番号の地域名で始まっていません\n"},
        {{"1000013", "東京都千代田区霞が関三"}, 1, "", "番地の漢数字を読み取れません（丁目・番地・号などを付けて下さい）\n"},
    };
    for (const auto& c : cases) {
        // The same r is reused for every run, so the message printed on failure is always the
        // current case's.
        r = Kavrel(QStringList{"barcode"} + c.args);
        EXPECT_EQ(r.Exit, c.exit) << c.args.join(' ').toStdString() << ": " << r.Err.toStdString();
        EXPECT_EQ(r.Out, c.out) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.Err, c.err) << c.args.join(' ').toStdString();
    }

    // A --dict path that does not exist gives the same missing-data error as having no imported
    // dictionary at all.
    r = Kavrel({"barcode", "--dict", home_.filePath("none.idx"), "1000013", "東京都千代田区霞が関1-3-2"});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.startsWith("郵便番号データがありません")) << r.Err.toStdString();
    // Usage errors, such as a missing address or --dict without a value, exit with 2, distinct
    // from the 1 used for data errors.
    EXPECT_EQ(Kavrel({"barcode", "1000013"}).Exit, 2);
    EXPECT_EQ(Kavrel({"barcode", "--dict"}).Exit, 2);
}

// The kinds of the 67 bars the page holds in the frame at (10, 100) mm, 85 x 10 mm.
std::vector<BarKind> BarsOnPage(const QString& pdf, int page)
{
    // The captured strip starts 5 mm left of the frame and runs 95 mm to x = 100 mm, the paper
    // width used below. The same origin is passed to ReadPrintedBars.
    const QImage part = test::RasterizePdfPart(pdf, 5, 100, 95, 10, page);
    return test::PrintedBarKinds(test::ReadPrintedBars(part, 5, 100));
}

std::vector<BarKind> ExpectedBars(const char* postcode, const char* number)
{
    // Positions come from the postcode and the address number, the check digit is computed over
    // them and appended, and only then are the symbols turned into bars.
    std::vector<int> symbols = BarcodePositions(QString::fromUtf8(postcode), QString::fromUtf8(number));
    symbols.push_back(BarcodeCheckDigit(symbols));
    return CustomerBarcodeBars(symbols);
}

TEST_F(BarcodeCommand, PagesCarryTheBarcodeOfTheirAddress)
{
    ImportDictionary();
    Document doc;
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    // The typed address goes into the reserved postcode and address slots, which frame 5's barcode
    // style reads. Its geometry matches the strip BarsOnPage captures.
    doc.Frames[kBarcodePostcodeSlot].Text = QStringLiteral("100-0013");
    doc.Frames[kBarcodeAddressSlot1].Text = QStringLiteral("東京都千代田区霞が関1丁目3番2号");
    doc.Frames[kBarcodeAddressSlot2].Text = QStringLiteral("郵便プラザ503室");
    FrameRecord& r = doc.Frames[5];
    r.Text = QStringLiteral("バーコード");
    r.Style = LayoutCustomerBarcode;
    r.FontSize = 10;
    r.LeftMm = 10;
    r.TopMm = 100;
    r.WidthMm = 85;
    r.HeightMm = 10;
    r.InUse = true;
    // A name frame makes it a merge template; the address frames stay out of use.
    doc.Frames[35].Text = MergeFieldCaptions()[4];
    doc.Frames[35].TopMm = 60;
    doc.Frames[35].InUse = true;
    const QString templatePath = home_.filePath("barcode");
    ASSERT_TRUE(WriteTemplateFile(templatePath, doc).Ok);

    // The typed address.
    const QString exported = home_.filePath("page.pdf");
    ProgramRun run = Kavrel({"export", templatePath, exported});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    // Export of the typed address must draw the same bars the command's first case encodes.
    EXPECT_EQ(BarsOnPage(exported, 1), ExpectedBars("1000013", "1-3-2-503"));
    EXPECT_EQ(run.Err, "") << "a page drawn whole is a plain success";

    // Each merged record's own, the second with its letter cut at the 20th position.
    const QString csv = home_.filePath("addresses.csv");
    ASSERT_TRUE(test::WriteAll(csv, "氏名,郵便番号,住所,住所2\n"
                                    "山田,100-0013,東京都千代田区霞が関1丁目3番2号,郵便プラザ503室\n"
                                    "鈴木,910-0067,福井県福井市新田塚3丁目80-25,J1ビル2-B\n"
                                    "佐藤,100-0000,東京都千代田区永田町1-7-1,\n"));
    const QString merged = home_.filePath("merged.pdf");
    // The merge still exits 0 although the third record gets no bars; that record is only reported
    // on stderr.
    run = Kavrel({"merge", templatePath, "--csv", csv, "--all", "--pdf", merged});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    EXPECT_EQ(BarsOnPage(merged, 1), ExpectedBars("1000013", "1-3-2-503"));
    EXPECT_EQ(BarsOnPage(merged, 2), ExpectedBars("9100067", "3-80-25J1-2B"));
    // 100-0000 is the representative code the command refuses, so its page is printed without
    // bars.
    EXPECT_TRUE(BarsOnPage(merged, 3).empty()) << "a representative code prints no bars";
    EXPECT_TRUE(run.Err.contains(QStringLiteral("1件はカスタマバーコードを付けられません: ■佐藤 100-0000"))) << run.Err.toStdString();

    // A page without its bars is written, and the reason told, on the page's own line.
    doc.Frames[kBarcodePostcodeSlot].Text = QStringLiteral("100-0000");
    ASSERT_TRUE(WriteTemplateFile(templatePath, doc).Ok);
    run = Kavrel({"export", templatePath, exported});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    EXPECT_TRUE(BarsOnPage(exported, 1).empty());
    EXPECT_TRUE(run.Err.startsWith(QStringLiteral("kavrel: 枠5: 100-0000 "))) << run.Err.toStdString();
    // Exactly one line: the reason is told once, prefixed with the frame number.
    EXPECT_EQ(run.Err.count('\n'), 1);
}

} // namespace
} // namespace kavrel
