/*
 * Prints small documents through PrintPage onto a QPrinter set to PDF output in a temporary
 * folder, then reads the file back as a raster picture, as positioned words, as page facts and as
 * text in drawing order. The fixture's Print helper runs the job and records the printer's
 * printable rectangle and resolutions afterwards, so every expected position is measured from the
 * corner the job actually used. Copy and offset settings go in as the texts the dialog would hand
 * over. One test drives PageOutput itself, calling Begin once, then NextPage, MarkCorner and Draw
 * for each page, then End.
 */
#include "print/ui/printjob.h"
#include "render/pageoutput.h"

#include "print/pdfreading.h"
#include "print/printfixtures.h"
#include "support/testsupport.h"

#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// PrintPage on a QPrinter that writes a PDF file: the same code as on a queue, read back to check
// where everything lands.
namespace kavrel {
namespace {

using test::PutBox;
using test::PutText;

class PrintToPdf : public testing::Test {
protected:
    QString Out(const QString& name) const { return dir_.filePath(name); }

    // Prints with the dialog's texts; returns the PDF's path.
    QString Print(const Document& doc, const PrintSettings& settings, const QString& name = QStringLiteral("out.pdf"))
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Out(name));
        QString error;
        // EXPECT rather than ASSERT so the caller's checks still run after a failed job, with the
        // job's error text printed beside the failure.
        EXPECT_TRUE(PrintPage(doc, printer, settings, &error)) << error.toStdString();
        // Read only after PrintPage, because the job lays out the page from the document; this
        // printable corner is the origin of every expected position below.
        paintRect_ = printer.pageLayout().paintRect(QPageLayout::Millimeter);
        dpi_ = DeviceDpiOf(printer);
        resolution_ = printer.resolution();
        return Out(name);
    }

    QTemporaryDir dir_;
    QRectF paintRect_;   // the printable area on the page, mm
    // dpi_ is the resolution DeviceDpiOf reports for the printer and resolution_ the one QPrinter
    // itself reports; the first test checks they agree.
    double dpi_ = 0;
    int resolution_ = 0;
};

// Scans a row (or column) of the 10-pixels-per-millimetre picture for the first red pixel.
double FirstRedMm(const QImage& page, bool horizontal, int across)
{
    // across is a pixel index in the other direction. The result is the pixel index divided by 10,
    // so pixel 305 gives 30.5 mm, and -1 when the whole line has no red.
    const int length = horizontal ? page.width() : page.height();
    for (int i = 0; i < length; ++i) {
        const QRgb p = horizontal ? page.pixel(i, across) : page.pixel(across, i);
        // Thresholds instead of one exact colour, so red pixels the rasterizer shades slightly
        // still count.
        if (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80)
            return i / 10.0;
    }
    return -1;
}

// The frames move by the typed offset less 2 mm, and a text that is no number counts as 0. For
// "-10" and "10" the box's left edge is expected at the printable left + 30 − 12 and its top at
// the printable top + 40 + 8. Full-width "１０" is no number to the job, so it shifts by −2 like
// "abc".
TEST_F(PrintToPdf, FramesLandAtTheOffsetsLessTwoMillimetresFromThePrintableCorner)
{
    Document doc;
    NewDocument(doc, QStringLiteral("IPAPGothic"));
    // Every slot is cleared first, so the only red and the only word on the page come from the two
    // frames set below.
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        doc.Frames[slot].InUse = false;
    PutBox(doc, 4, 30, 40, 20, 10);
    PutText(doc, 7, QStringLiteral("ABC"), 80, 120);

    struct Case {
        const char16_t* Left;
        const char16_t* Top;
        double Dx;
        double Dy;
    };
    const Case cases[] = {
        {u"0", u"0", -2, -2}, {u"2", u"2", 0, 0}, {u"-10", u"10", -12, 8}, {u"abc", u"", -2, -2},
        {u"１０", u"2.5", -2, 0.5},
    };
    for (const Case& c : cases) {
        const QString left = QString::fromUtf16(c.Left);
        const QString top = QString::fromUtf16(c.Top);
        const QString pdf = Print(doc, {QStringLiteral("1"), left, top});
        // The device DPI used for drawing must match the printer's resolution to within half a
        // dot, or millimetre positions would drift.
        EXPECT_NEAR(dpi_, resolution_, 0.5);
        const QImage page = test::RasterizePdfPage(pdf);
        ASSERT_FALSE(page.isNull());
        const double boxLeft = paintRect_.left() + 30 + c.Dx;
        const double boxTop = paintRect_.top() + 40 + c.Dy;
        // To a tenth of a millimetre (one pixel of the picture).
        EXPECT_NEAR(FirstRedMm(page, true, static_cast<int>((boxTop + 5) * 10)), boxLeft, 0.1) << left.toStdString();
        EXPECT_NEAR(FirstRedMm(page, false, static_cast<int>((boxLeft + 10) * 10)), boxTop, 0.1) << top.toStdString();

        const std::vector<test::PdfWord> words = test::ReadPdfWords(pdf);
        // Only the text frame gives a word. Its left edge must carry the same shift as the box.
        ASSERT_EQ(words.size(), 1u);
        EXPECT_EQ(words[0].Text, QStringLiteral("ABC"));
        EXPECT_NEAR(words[0].XMinMm, paintRect_.left() + 80 + c.Dx, 0.1) << left.toStdString();
    }
}

// Halves of the typed copy count round to even (2.5 gives 2, 3.5 gives 4). Empty, zero or negative
// gives 1, and 9999 is capped at 100. Offsets of "2" mean no shift, and every copy is a page of
// the document's own 100 x 148 mm.
TEST_F(PrintToPdf, EveryCopyIsAPageOfItsOwnInOneJob)
{
    Document doc = test::EmptyPage(100, 148);
    PutText(doc, 3, QStringLiteral("Kopie"), 10, 20);
    PutText(doc, 6, QStringLiteral("Hidden"), 10, 40);
    // Slot 6 holds text but is not in use, so none of it may reach any page.
    doc.Frames[6].InUse = false;

    const std::pair<const char16_t*, int> cases[] = {{u"3", 3}, {u"0", 1}, {u"-3", 1}, {u"", 1}, {u"2.5", 2},
        {u"3.5", 4}, {u"9999", 100}};
    for (const auto& [copies, pages] : cases) {
        const QString pdf = Print(doc, {QString::fromUtf16(copies), QStringLiteral("2"), QStringLiteral("2")});
        const test::PdfFacts facts = test::ReadPdfFacts(pdf);
        EXPECT_EQ(facts.Pages, pages) << QString::fromUtf16(copies).toStdString();
        EXPECT_NEAR(facts.WidthMm, 100, 0.5);
        EXPECT_NEAR(facts.HeightMm, 148, 0.5);
    }
    // Each of three pages carries the frame in use and nothing of the one that is not.
    const std::vector<test::PdfWord> words = test::ReadPdfWords(Print(doc, {QStringLiteral("3"), {}, {}}));
    ASSERT_EQ(words.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(words[i].Text, QStringLiteral("Kopie"));
        EXPECT_EQ(words[i].Page, i + 1);
    }

    // A page with no frame in use still gives a page per copy.
    EXPECT_EQ(test::ReadPdfFacts(Print(test::EmptyPage(), {QStringLiteral("2"), {}, {}})).Pages, 2);
}

TEST_F(PrintToPdf, FramesAreDrawnFromTheBottomZOrderUp)
{
    // The three text frames get ZOrders 1, 30 and 52, and the text read in drawing order must show
    // them from the lowest ZOrder up.
    Document doc = test::EmptyPage();
    PutText(doc, 5, QStringLiteral("TOPMOST"), 20, 20);
    PutText(doc, 40, QStringLiteral("BOTTOM"), 20, 60);
    PutText(doc, 9, QStringLiteral("MIDDLE"), 20, 100);
    doc.Frames[5].ZOrder = 52;
    doc.Frames[40].ZOrder = 1;
    doc.Frames[9].ZOrder = 30;
    // Slots 52, 1 and 30 take 5, 40 and 9, mirroring the first three assignments, so that the
    // ASSERT can find ZOrder still a permutation.
    doc.Frames[52].ZOrder = 5;
    doc.Frames[1].ZOrder = 40;
    doc.Frames[30].ZOrder = 9;
    ASSERT_TRUE(doc.Frames.ZOrderIsPermutation());
    // Default settings are enough here, since only the order of drawing is checked.
    const QString text = test::ReadPdfTextInDrawingOrder(Print(doc, {}));
    const auto bottom = text.indexOf(QStringLiteral("BOTTOM"));
    const auto middle = text.indexOf(QStringLiteral("MIDDLE"));
    const auto top = text.indexOf(QStringLiteral("TOPMOST"));
    ASSERT_GE(bottom, 0);
    EXPECT_LT(bottom, middle);
    EXPECT_LT(middle, top);
}

TEST_F(PrintToPdf, PaperOfTheTableOrOfThePagesOwnSize)
{
    // A4 on its side: landscape A4, and the frames where the landscape page has them.
    Document landscape = test::EmptyPage(297, 210);
    // The 20 x 20 mm box at 250, 150 is scanned along its middle row at top + 160 and its middle
    // column at left + 260. Offsets of "2" leave no shift.
    PutBox(landscape, 2, 250, 150, 20, 20);
    const QString pdf = Print(landscape, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2")});
    const test::PdfFacts facts = test::ReadPdfFacts(pdf);
    EXPECT_NEAR(facts.WidthMm, 297, 0.5);
    EXPECT_NEAR(facts.HeightMm, 210, 0.5);
    const QImage page = test::RasterizePdfPage(pdf);
    EXPECT_NEAR(FirstRedMm(page, true, (paintRect_.top() + 160) * 10), paintRect_.left() + 250, 0.1);
    EXPECT_NEAR(FirstRedMm(page, false, (paintRect_.left() + 260) * 10), paintRect_.top() + 150, 0.1);

    // The smallest and the largest pages the paper dialog allows.
    for (const float side : {10.0f, 420.0f}) {
        // The box at the corner gives each square page something to draw. Each of the 10 mm and
        // 420 mm squares must print two pages of exactly its size.
        Document doc = test::EmptyPage(side, side);
        PutBox(doc, 3, 0, 0, 5, 5);
        const test::PdfFacts square = test::ReadPdfFacts(Print(doc, {QStringLiteral("2"), {}, {}}));
        EXPECT_EQ(square.Pages, 2) << side;
        EXPECT_NEAR(square.WidthMm, side, 0.5) << side;
        EXPECT_NEAR(square.HeightMm, side, 0.5) << side;
    }
}

TEST_F(PrintToPdf, AJobThatCannotStartSaysWhy)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder named in this path does not exist, so the PDF cannot be opened, and the job must
    // fail with a non-empty message.
    printer.setOutputFileName(Out(QStringLiteral("no such folder/out.pdf")));
    QString error;
    // This PrintPage overload takes numbers where the other takes the dialog's texts.
    EXPECT_FALSE(PrintPage(test::EmptyPage(), printer, 1, 0, 0, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(PrintToPdf, OneJobTakesPagesOfManyDocuments)
{
    // As a merge into one PDF does it: one job, one page per record, each record's own texts.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Out(QStringLiteral("merged.pdf")));
    Document doc = test::EmptyPage(100, 148);
    // SetUpPrinter comes before the job begins, so the printer already has the document's 100 x
    // 148 page when Begin starts it.
    SetUpPrinter(printer, doc);
    PageOutput job(printer);
    ASSERT_TRUE(job.Begin());
    for (const char* name : {"Aoki", "Baba", "Chiba"}) {
        // Slot 35 is overwritten for each record, so each page carries only that record's name,
        // and the three words appear in record order.
        PutText(doc, 35, QString::fromLatin1(name), 30, 40);
        ASSERT_TRUE(job.NextPage());
        job.MarkCorner();
        job.Draw(ComposePage(doc, PageServices{}));
    }
    ASSERT_TRUE(job.End());
    EXPECT_EQ(job.PageCount(), 3);
    const std::vector<test::PdfWord> words = test::ReadPdfWords(Out(QStringLiteral("merged.pdf")));
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].Text, QStringLiteral("Aoki"));
    EXPECT_EQ(words[1].Text, QStringLiteral("Baba"));
    EXPECT_EQ(words[2].Text, QStringLiteral("Chiba"));
    EXPECT_EQ(words[2].Page, 3);
}

} // namespace
} // namespace kavrel
