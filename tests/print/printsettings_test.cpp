/*
 * Checks the functions behind the print dialog and the print job. They turn typed copy and offset
 * texts into numbers, step and normalize the copy text, choose the paper a page size becomes on
 * the printer, and write, read and match the saved printer name. Most tests run a table of inputs
 * with their expected results, and most stream the input into the failure message. The PrinterFile
 * fixture gives each of its tests a fresh temporary folder, with the printer file under its fixed
 * name inside it.
 */
#include "render/paper.h"
#include "print/printerfile.h"
#include "print/printsettings.h"

#include "support/testsupport.h"

#include <QDir>
#include <QRectF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

TEST(PrintSettings, CopyCountRoundsHalvesToEvenAndKeepsOneToHundred)
{
    const std::pair<const char16_t*, int> cases[] = {
        {u"1", 1}, {u"2.5", 2}, {u"3.5", 4}, {u"250", 100}, {u"100", 100}, {u"9999", 100}, {u"", 1},
        {u"0", 1}, {u"-3", 1}, {u"abc", 1}, {u"0.5", 1}, {u"1.5", 2}, {u" 7 部", 7},
    };
    for (const auto& [text, copies] : cases)
        EXPECT_EQ(CopyCount(QString::fromUtf16(text)), copies) << QString::fromUtf16(text).toStdString();
}

TEST(PrintSettings, OffsetsAreTheTypedNumberLessTwoMillimetres)
{
    // Anything that is no number, the empty text included, counts as 0 and so gives −2. A fraction
    // is kept: 2.5 gives 0.5.
    const std::pair<const char16_t*, float> cases[] = {
        {u"0", -2}, {u"2", 0}, {u"-10", -12}, {u"10", 8}, {u"2.5", 0.5f}, {u"abc", -2}, {u"", -2},
        // Full-width digits are no number to the job: only the copy count is made half-width.
        {u"１０", -2},
    };
    for (const auto& [text, mm] : cases)
        EXPECT_FLOAT_EQ(PrintOffsetMm(QString::fromUtf16(text)), mm) << QString::fromUtf16(text).toStdString();
}

TEST(PrintSettings, CopyButtonsAndTheTextWhenTheDialogEnds)
{
    // The down button stops at 1.
    EXPECT_EQ(StepCopiesText(QStringLiteral("1"), -1), QStringLiteral("1"));
    EXPECT_EQ(StepCopiesText(QStringLiteral("abc"), 1), QStringLiteral("1"));
    // Steps keep the fraction: 2.5 goes up to 3.5, not to 3 or 4.
    EXPECT_EQ(StepCopiesText(QStringLiteral("2.5"), 1), QStringLiteral("3.5"));
    EXPECT_EQ(StepCopiesText(QStringLiteral("3"), -1), QStringLiteral("2"));
    // No upper limit on the buttons; the job caps what it prints.
    EXPECT_EQ(StepCopiesText(QStringLiteral("999"), 1), QStringLiteral("1000"));

    // When the dialog ends, full-width digits become half-width, and anything not positive or not
    // a number becomes "1". A fraction stays as typed, for CopyCount to round later.
    const std::pair<const char16_t*, const char16_t*> ends[] = {
        {u"３", u"3"}, {u"２", u"2"}, {u"１２", u"12"}, {u"0", u"1"}, {u"-3", u"1"}, {u"", u"1"},
        {u"abc", u"1"}, {u"5", u"5"}, {u"2.5", u"2.5"},
    };
    for (const auto& [typed, result] : ends)
        EXPECT_EQ(NormalizeCopiesText(QString::fromUtf16(typed)), QString::fromUtf16(result));

    // The offset list runs from -10 to 10 millimetres, 21 entries with "0" in the middle at index
    // 10.
    const QStringList entries = OffsetListEntries();
    ASSERT_EQ(entries.size(), 21);
    EXPECT_EQ(entries.first(), QStringLiteral("-10"));
    EXPECT_EQ(entries[10], QStringLiteral("0"));
    EXPECT_EQ(entries.last(), QStringLiteral("10"));
}

// One row of the paper table: the page size in millimetres with its expected paper code, Qt page
// size id and orientation.
struct PaperCase {
    float Width;
    float Height;
    int Code;
    QPageSize::PageSizeId Id;
    QPageLayout::Orientation Orientation;
};

TEST(Paper, TableSizesTakeTheirCodeAndOrientation)
{
    // Without a printer list, each table size maps to its paper code and Qt size in either
    // orientation, landscape when wider than tall. Named stays false throughout.
    const PaperCase cases[] = {
        {297, 420, kPaperA3, QPageSize::A3, QPageLayout::Portrait},
        {210, 297, kPaperA4, QPageSize::A4, QPageLayout::Portrait},
        {148, 210, kPaperA5, QPageSize::A5, QPageLayout::Portrait},
        {257, 364, kPaperJisB4, QPageSize::JisB4, QPageLayout::Portrait},
        {182, 257, kPaperJisB5, QPageSize::JisB5, QPageLayout::Portrait},
        {420, 297, kPaperA3, QPageSize::A3, QPageLayout::Landscape},
        {297, 210, kPaperA4, QPageSize::A4, QPageLayout::Landscape},
        {210, 148, kPaperA5, QPageSize::A5, QPageLayout::Landscape},
        {364, 257, kPaperJisB4, QPageSize::JisB4, QPageLayout::Landscape},
        {257, 182, kPaperJisB5, QPageSize::JisB5, QPageLayout::Landscape},
        {200, 148, kPaperDoublePostcard, QPageSize::DoublePostcard, QPageLayout::Portrait},
        {148, 200, kPaperDoublePostcard, QPageSize::DoublePostcard, QPageLayout::Landscape},
    };
    for (const PaperCase& c : cases) {
        const PaperChoice choice = ChoosePaper(c.Width, c.Height);
        EXPECT_EQ(choice.PaperCode, c.Code) << c.Width << "x" << c.Height;
        EXPECT_EQ(choice.Size.id(), c.Id) << c.Width << "x" << c.Height;
        EXPECT_EQ(choice.Orientation, c.Orientation) << c.Width << "x" << c.Height;
        EXPECT_FALSE(choice.Named);
        // The laid-out page is the page, whichever way round.
        const QSizeF page = PageLayoutFor(choice).fullRect(QPageLayout::Millimeter).size();
        EXPECT_NEAR(page.width(), c.Width, 0.05);
        EXPECT_NEAR(page.height(), c.Height, 0.05);
    }
}

TEST(Paper, OtherSizesAreUprightSizesOfTheirOwn)
{
    // A postcard on a printer that names no postcard: 5669 x 8391 twips.
    const PaperChoice card = ChoosePaper(100, 148, {QPageSize(QPageSize::A4), QPageSize(QPageSize::Letter)});
    // Twips are millimetres / 25.4 × 1440, rounded. 100 mm is 5669.3, so 5669, and 148 mm is
    // 8390.6, so 8391.
    EXPECT_EQ(card.PaperCode, kPaperUserDefined);
    EXPECT_EQ(card.WidthTwips, 5669);
    EXPECT_EQ(card.HeightTwips, 8391);
    EXPECT_EQ(card.Orientation, QPageLayout::Portrait);
    EXPECT_FALSE(card.Named);
    // Anonymous: no standard name reaches the printer.
    EXPECT_EQ(card.Size.id(), QPageSize::Custom);
    EXPECT_TRUE(card.Size.key().startsWith(QStringLiteral("Custom."))) << card.Size.key().toStdString();
    EXPECT_NEAR(card.Size.size(QPageSize::Millimeter).width(), 100, 0.01);
    EXPECT_NEAR(card.Size.size(QPageSize::Millimeter).height(), 148, 0.01);

    // With no printer list, 148 x 100 stays a custom size, marked portrait but laid out 148 wide.
    // At 211 x 297, one millimetre off A4, the page is not taken as A4.
    for (const auto& [w, h] : {std::pair{10.0f, 10.0f}, {420.0f, 420.0f}, {148.0f, 100.0f}, {211.0f, 297.0f}}) {
        const PaperChoice choice = ChoosePaper(w, h);
        EXPECT_EQ(choice.PaperCode, kPaperUserDefined) << w << "x" << h;
        EXPECT_EQ(choice.Orientation, QPageLayout::Portrait) << w << "x" << h;
        const QSizeF page = PageLayoutFor(choice).fullRect(QPageLayout::Millimeter).size();
        EXPECT_NEAR(page.width(), w, 0.01) << w << "x" << h;
        EXPECT_NEAR(page.height(), h, 0.01) << w << "x" << h;
    }
}

TEST(Paper, SizesThePrinterOffersByNameAreHandedOverByName)
{
    // This printer names sizes outside the table. A size offered upright also matches turned, so
    // 148 x 100 becomes a landscape Postcard.
    const QList<QPageSize> offered = {QPageSize(QPageSize::A4), QPageSize(QPageSize::Postcard),
        QPageSize(QPageSize::EnvelopeChou3), QPageSize(QPageSize::EnvelopeChou4), QPageSize(QPageSize::A6),
        QPageSize(QPageSize::JisB6)};
    struct Case {
        float Width;
        float Height;
        QPageSize::PageSizeId Id;
        QPageLayout::Orientation Orientation;
    };
    const Case cases[] = {
        {100, 148, QPageSize::Postcard, QPageLayout::Portrait},
        {148, 100, QPageSize::Postcard, QPageLayout::Landscape},
        {120, 235, QPageSize::EnvelopeChou3, QPageLayout::Portrait},
        {90, 205, QPageSize::EnvelopeChou4, QPageLayout::Portrait},
        {105, 148, QPageSize::A6, QPageLayout::Portrait},
        {128, 182, QPageSize::JisB6, QPageLayout::Portrait},
    };
    for (const Case& c : cases) {
        const PaperChoice choice = ChoosePaper(c.Width, c.Height, offered);
        // A match handed over by name sets Named and carries its Qt id, yet PaperCode stays
        // kPaperUserDefined.
        EXPECT_TRUE(choice.Named) << c.Width << "x" << c.Height;
        EXPECT_EQ(choice.PaperCode, kPaperUserDefined);
        EXPECT_EQ(choice.Size.id(), c.Id) << c.Width << "x" << c.Height;
        EXPECT_EQ(choice.Orientation, c.Orientation) << c.Width << "x" << c.Height;
        const QSizeF page = PageLayoutFor(choice).fullRect(QPageLayout::Millimeter).size();
        EXPECT_NEAR(page.width(), c.Width, 0.5);
        EXPECT_NEAR(page.height(), c.Height, 0.5);
    }
    // Near is not equal: 101 x 148 stays a size of its own.
    EXPECT_FALSE(ChoosePaper(101, 148, offered).Named);
    // The table comes first, whatever the printer offers.
    EXPECT_EQ(ChoosePaper(210, 297, offered).PaperCode, kPaperA4);

    // A table size the printer does not list would land on its default paper: it is asked for as
    // an exact size of its own, keeping its paper code; a printer that lists it gets its name.
    const QList<QPageSize> plain = {QPageSize(QPageSize::A4), QPageSize(QPageSize::Letter)};
    // Either way the laid-out page must be 200 x 148, and the paper code is kept.
    for (const bool listed : {false, true}) {
        QList<QPageSize> list = plain;
        if (listed)
            list << QPageSize(QPageSize::DoublePostcard);
        const PaperChoice choice = ChoosePaper(200, 148, list);
        EXPECT_EQ(choice.PaperCode, kPaperDoublePostcard);
        EXPECT_EQ(choice.Size.id() == QPageSize::DoublePostcard, listed);
        const QSizeF page = PageLayoutFor(choice).fullRect(QPageLayout::Millimeter).size();
        EXPECT_NEAR(page.width(), 200, 0.5) << listed;
        EXPECT_NEAR(page.height(), 148, 0.5) << listed;
    }
}

// Path is the printer file's fixed name inside the test's own temporary folder.
class PrinterFile : public testing::Test {
protected:
    QTemporaryDir dir;
    QString Path() const { return dir.filePath(QStringLiteral("qvprtkavrel")); }
};

TEST_F(PrinterFile, NameThenFourEmptyLinesInTheProgramsCodePage)
{
    // The path joins the data folder with the fixed file name. The executable's path, with or
    // without ".exe", does not change it.
    EXPECT_EQ(PrinterFilePath(QStringLiteral("/data/kavrel"), QStringLiteral("/opt/bin/kavrel")),
        QStringLiteral("/data/kavrel/qvprtkavrel"));
    EXPECT_EQ(PrinterFilePath(QStringLiteral("/d"), QStringLiteral("C:/x/kavrel.exe")), QStringLiteral("/d/qvprtkavrel"));

    // A longer file already in place shows that writing replaces the whole file instead of leaving
    // old bytes after the new content.
    ASSERT_TRUE(test::WriteAll(Path(), QByteArray("an older, much longer printer name\r\n\r\n\r\n\r\n\r\n")));
    ASSERT_TRUE(WritePrinterFile(Path(), QStringLiteral("事務所のプリンタ")));
    // The expected bytes are the name in the program's code page, then five CRLF pairs: the end of
    // the name's line and four empty lines.
    EXPECT_EQ(test::ReadAll(Path()), QByteArray("\x8E\x96\x96\xB1\x8F\x8A\x82\xCC\x83\x76\x83\x8A\x83\x93\x83\x5E"
                                                "\r\n\r\n\r\n\r\n\r\n"));
    EXPECT_EQ(ReadPrinterFile(Path()), QStringLiteral("事務所のプリンタ"));
    // Written beside and renamed over: nothing else is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("qvprtkavrel")});
}

TEST_F(PrinterFile, ANameWithACommaIsWrittenButReadOnlyUpToTheComma)
{
    ASSERT_TRUE(WritePrinterFile(Path(), QStringLiteral("HP,Floor 2")));
    EXPECT_EQ(test::ReadAll(Path()), QByteArray("HP,Floor 2\r\n\r\n\r\n\r\n\r\n"));
    // Only the part before the first comma comes back. That no longer matches the installed
    // "HP,Floor 2", so the current printer is kept.
    EXPECT_EQ(ReadPrinterFile(Path()), QStringLiteral("HP"));
    const QStringList installed = {QStringLiteral("PDF"), QStringLiteral("HP,Floor 2")};
    EXPECT_EQ(InitialPrinter(installed, QStringLiteral("PDF"), ReadPrinterFile(Path())), QStringLiteral("PDF"));
}

TEST_F(PrinterFile, TheSavedPrinterWhenInstalledOtherwiseTheCurrentOne)
{
    const QStringList installed = {QStringLiteral("PDF"), QStringLiteral("Office")};
    // A missing file gives nullopt, unlike the empty file below, which gives an empty string.
    EXPECT_EQ(ReadPrinterFile(Path()), std::nullopt);
    EXPECT_EQ(InitialPrinter(installed, QStringLiteral("PDF"), std::nullopt), QStringLiteral("PDF"));
    EXPECT_EQ(InitialPrinter(installed, QStringLiteral("PDF"), QStringLiteral("Office")), QStringLiteral("Office"));
    // Names compare case-sensitively: "office" is not installed, so the current printer wins.
    EXPECT_EQ(InitialPrinter(installed, QStringLiteral("PDF"), QStringLiteral("office")), QStringLiteral("PDF"));
    EXPECT_EQ(InitialPrinter(installed, QStringLiteral("PDF"), QStringLiteral("Gone")), QStringLiteral("PDF"));
    // With nothing installed and no current printer, the result is the empty string.
    EXPECT_EQ(InitialPrinter({}, QString(), QStringLiteral("Gone")), QString());
    // LF-only lines and a UTF-8 file with its byte-order mark read as well.
    ASSERT_TRUE(test::WriteAll(Path(), QByteArray("\xEF\xBB\xBFOffice\n\n")));
    EXPECT_EQ(ReadPrinterFile(Path()), QStringLiteral("Office"));
    // An empty file reads as a saved empty name, not as a missing one.
    ASSERT_TRUE(test::WriteAll(Path(), QByteArray()));
    EXPECT_EQ(ReadPrinterFile(Path()), QString());
}

} // namespace
} // namespace kavrel
