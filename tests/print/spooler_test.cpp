#include "document/templatefile.h"
#include "print/ui/printjob.h"

#include "print/cupspdf.h"
#include "print/printfixtures.h"
#include "support/testsupport.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Printing on the real CUPS queue "PDF" and reading back what cups-pdf wrote. cups-pdf passes
// the job through Ghostscript, which turns the text into glyph drawings that poppler cannot read
// as text; positions are therefore read from red boxes on a picture of each page.
namespace kavrel {
namespace {

using test::PutBox;
using test::PutText;

class Spooler : public testing::Test {
protected:
    static void SetUpTestSuite() { queueReady_ = test::EnsurePdfQueue(); }

    void SetUp() override
    {
        if (!queueReady_)
            FAIL() << "the CUPS queue PDF is missing and scripts/cups-pdf-queue could not make it";
    }

    void TearDown() override
    {
        for (const QString& path : printed_)
            QFile::remove(path);
    }

    // Prints on the queue under a fresh title and returns what cups-pdf wrote (removed again
    // after the test).
    QString PrintOnQueue(const Document& doc, int copies, float offsetX, float offsetY, const QString& stem)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(test::kPdfQueue);
        const QString title = test::UniqueJobTitle(stem);
        printer.setDocName(title);
        QString error;
        EXPECT_TRUE(PrintPage(doc, printer, copies, offsetX, offsetY, &error)) << error.toStdString();
        return Printed(title);
    }

    QString Printed(const QString& title)
    {
        const QString path = test::WaitForCupsPdf(title);
        EXPECT_FALSE(path.isEmpty()) << "nothing from cups-pdf for " << title.toStdString() << " in "
                                     << test::CupsPdfOutputFolder().toStdString();
        if (!path.isEmpty())
            printed_ << path;
        return path;
    }

    static bool queueReady_;
    QStringList printed_;
};

bool Spooler::queueReady_ = false;

TEST_F(Spooler, OnePagePerCopyAtThePageSizeWithOnlyTheFramesInUse)
{
    Document doc = test::EmptyPage(100, 148);
    PutBox(doc, 3, 20, 30, 40, 10);
    PutBox(doc, 5, 20, 80, 40, 10);
    doc.Frames[5].InUse = false;
    PutText(doc, 7, QStringLiteral("Hagaki"), 20, 110);
    PutText(doc, 8, QStringLiteral("Mishiyou"), 20, 125);
    doc.Frames[8].InUse = false;

    const QString pdf = PrintOnQueue(doc, 3, -2, -2, QStringLiteral("card"));
    ASSERT_FALSE(pdf.isEmpty());
    const test::PdfFacts facts = test::ReadPdfFacts(pdf);
    EXPECT_EQ(facts.Pages, 3);
    EXPECT_NEAR(facts.WidthMm, 100, 0.5);
    EXPECT_NEAR(facts.HeightMm, 148, 0.5);
    for (int page = 1; page <= 3; ++page) {
        // The queue prints to the paper's edge: 20 and 30 mm less the 2 mm bias; the box that
        // is not in use is nowhere.
        const QRectF red = test::RedArea(test::RasterizePdfPage(pdf, page));
        // Ghostscript cuts the page to whole points, which moves the top by up to 0.2 mm.
        EXPECT_NEAR(red.left(), 18, 0.3) << page;
        EXPECT_NEAR(red.top(), 28, 0.3) << page;
        EXPECT_NEAR(red.width(), 40, 0.2) << page;
        EXPECT_NEAR(red.height(), 10, 0.2) << page;
    }
    // One word a page: the text in use, not the other.
    const std::vector<test::PdfWord> words = test::ReadPdfWords(pdf);
    ASSERT_EQ(words.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(words[i].Page, i + 1);
}

TEST_F(Spooler, LandscapeA4IsTurnedOntoTheA4Sheet)
{
    Document doc = test::EmptyPage(297, 210);
    PutBox(doc, 2, 250, 150, 20, 10);
    const QString pdf = PrintOnQueue(doc, 1, 0, 0, QStringLiteral("landscape"));
    ASSERT_FALSE(pdf.isEmpty());
    const test::PdfFacts facts = test::ReadPdfFacts(pdf);
    EXPECT_EQ(facts.Pages, 1);
    EXPECT_NEAR(facts.WidthMm, 210, 0.5);
    EXPECT_NEAR(facts.HeightMm, 297, 0.5);
    // The sheet holds the landscape page a quarter turn round: the 20 x 10 box stands 10 x 20,
    // 150 mm from one long edge and 250 mm from one short edge of the landscape page.
    const QRectF red = test::RedArea(test::RasterizePdfPage(pdf));
    EXPECT_NEAR(red.width(), 10, 0.2);
    EXPECT_NEAR(red.height(), 20, 0.2);
    const bool counterClockwise = std::abs(red.left() - 150) < 0.3 && std::abs(red.top() - (297 - 270)) < 0.3;
    const bool clockwise = std::abs(red.left() - (210 - 160)) < 0.3 && std::abs(red.top() - 250) < 0.3;
    EXPECT_TRUE(counterClockwise || clockwise) << red.left() << "," << red.top();
}

} // namespace
} // namespace kavrel
