/*
 * Prints pages on the CUPS queue "PDF" and checks the PDFs that cups-pdf writes back. The Spooler
 * fixture checks the queue once per suite, prints through PrintPage under a unique job title, and
 * waits for the matching output file, which TearDown deletes. Page count and size come from
 * ReadPdfFacts. Box positions come from the red area of a rasterised page. ScratchQueue builds a
 * temporary queue to test a refusing or removed printer, and PrintCommandLine reuses the fixture
 * to run the `kavrel print` program.
 */
#include "document/templatefile.h"
#include "print/ui/printjob.h"
#include "print/ui/spooler.h"

#include "print/cupspdf.h"
#include "print/printfixtures.h"
#include "support/programrun.h"
#include "support/testsupport.h"

#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cups/ipp.h>

// Printing on the real CUPS queue "PDF" and reading back what cups-pdf wrote. cups-pdf passes
// the job through Ghostscript, which turns the text into glyph drawings that poppler cannot read
// as text; positions are therefore read from red boxes on a picture of each page.
namespace kavrel {
namespace {

using test::PutBox;
using test::PutText;

class Spooler : public testing::Test {
protected:
    // The queue is checked once per suite; the result is kept in a static because SetUpTestSuite
    // is static.
    static void SetUpTestSuite() { queueReady_ = test::EnsurePdfQueue(); }

    void SetUp() override
    {
        // Without the queue each test fails outright rather than being skipped.
        if (!queueReady_)
            FAIL() << "the CUPS queue PDF is missing and scripts/cups-pdf-queue could not make it";
    }

    void TearDown() override
    {
        // Every file recorded by Printed is deleted, even when the test stopped part way.
        for (const QString& path : printed_)
            QFile::remove(path);
    }

    // Prints on the queue under a fresh title and returns what cups-pdf wrote (removed again
    // after the test).
    QString PrintOnQueue(const Document& doc, int copies, float offsetX, float offsetY, const QString& stem)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(test::kPdfQueue);
        // The output file is found by the job's title, so each print needs a fresh one.
        const QString title = test::UniqueJobTitle(stem);
        printer.setDocName(title);
        QString error;
        // A failed print is only expected, not asserted, so Printed still runs and reports the
        // missing file.
        EXPECT_TRUE(PrintPage(doc, printer, copies, offsetX, offsetY, &error)) << error.toStdString();
        return Printed(title);
    }

    QString Printed(const QString& title)
    {
        const QString path = test::WaitForCupsPdf(title);
        EXPECT_FALSE(path.isEmpty()) << "nothing from cups-pdf for " << title.toStdString() << " in "
                                     << test::CupsPdfOutputFolder().toStdString();
        // Only found files are recorded; an empty path goes back to the caller, which asserts on
        // it.
        if (!path.isEmpty())
            printed_ << path;
        return path;
    }

    static bool queueReady_;
    QStringList printed_;
};

// False until SetUpTestSuite has made sure of the queue.
bool Spooler::queueReady_ = false;

TEST_F(Spooler, OnePagePerCopyAtThePageSizeWithOnlyTheFramesInUse)
{
    Document doc = test::EmptyPage(100, 148);
    PutBox(doc, 3, 20, 30, 40, 10);
    PutBox(doc, 5, 20, 80, 40, 10);
    // Frame 5 (a box) and frame 8 (a text) are filled but not in use, so neither may reach the
    // paper.
    doc.Frames[5].InUse = false;
    PutText(doc, 7, QStringLiteral("Hagaki"), 20, 110);
    PutText(doc, 8, QStringLiteral("Mishiyou"), 20, 125);
    doc.Frames[8].InUse = false;

    // Three copies with offsets of -2 mm move everything 2 mm left and up, so the box at 20, 30 is
    // expected at 18, 28.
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
    // Three words, the i-th on page i+1: one per copy of the text in use, none from the frame out
    // of use.
    ASSERT_EQ(words.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(words[i].Page, i + 1);
}

TEST_F(Spooler, ASizeTheQueueOffersByNameGoesToItByThatName)
{
    // The cups-pdf queue offers "Envelope DL" (110 x 220) but no postcard.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(test::kPdfQueue);
    // SetUpPrinter reports Named when the queue offers the page's size under a name of its own;
    // 110 x 220 maps to Qt's EnvDL key.
    const PaperChoice envelope = SetUpPrinter(printer, test::EmptyPage(110, 220));
    EXPECT_TRUE(envelope.Named);
    EXPECT_EQ(printer.pageLayout().pageSize().key(), QStringLiteral("EnvDL"));
    // The queue has no 100 x 148 size, so a custom size is set with the page's exact width.
    const PaperChoice card = SetUpPrinter(printer, test::EmptyPage(100, 148));
    EXPECT_FALSE(card.Named);
    EXPECT_TRUE(printer.pageLayout().pageSize().key().startsWith(QStringLiteral("Custom.")));
    EXPECT_NEAR(printer.pageLayout().fullRect(QPageLayout::Millimeter).width(), 100, 0.01);

    Document doc = test::EmptyPage(110, 220);
    PutBox(doc, 2, 10, 12, 30, 8);
    const QString pdf = PrintOnQueue(doc, 1, 0, 0, QStringLiteral("envelope"));
    ASSERT_FALSE(pdf.isEmpty());
    const test::PdfFacts facts = test::ReadPdfFacts(pdf);
    EXPECT_NEAR(facts.WidthMm, 110, 0.5);
    EXPECT_NEAR(facts.HeightMm, 220, 0.5);
    const QRectF red = test::RedArea(test::RasterizePdfPage(pdf));
    // With offsets of 0 the box lands where the template puts it.
    EXPECT_NEAR(red.left(), 10, 0.3);
    EXPECT_NEAR(red.top(), 12, 0.3);
}

TEST_F(Spooler, LandscapeA4IsTurnedOntoTheA4Sheet)
{
    Document doc = test::EmptyPage(297, 210);
    PutBox(doc, 2, 250, 150, 20, 10);
    const QString pdf = PrintOnQueue(doc, 1, 0, 0, QStringLiteral("landscape"));
    ASSERT_FALSE(pdf.isEmpty());
    const test::PdfFacts facts = test::ReadPdfFacts(pdf);
    EXPECT_EQ(facts.Pages, 1);
    // The PDF page is portrait A4 although the template is landscape.
    EXPECT_NEAR(facts.WidthMm, 210, 0.5);
    EXPECT_NEAR(facts.HeightMm, 297, 0.5);
    // The sheet holds the landscape page a quarter turn round: the 20 x 10 box stands 10 x 20,
    // 150 mm from one long edge and 250 mm from one short edge of the landscape page.
    const QRectF red = test::RedArea(test::RasterizePdfPage(pdf));
    EXPECT_NEAR(red.width(), 10, 0.2);
    EXPECT_NEAR(red.height(), 20, 0.2);
    // The box spans x 250 to 270 and y 150 to 160 on the landscape page. A counter-clockwise turn
    // puts its left at 150 and its top at 297 - 270 = 27. A clockwise turn puts its left at 210 -
    // 160 = 50 and its top at 250. Either one passes.
    const bool counterClockwise = std::abs(red.left() - 150) < 0.3 && std::abs(red.top() - (297 - 270)) < 0.3;
    const bool clockwise = std::abs(red.left() - (210 - 160)) < 0.3 && std::abs(red.top() - 250) < 0.3;
    EXPECT_TRUE(counterClockwise || clockwise) << red.left() << "," << red.top();
}

} // namespace
} // namespace kavrel

namespace kavrel {
namespace {

// A queue of our own that the test can stop taking jobs and then remove.
class ScratchQueue {
public:
    // The process id in the name keeps concurrent runs on separate queues.
    ScratchQueue()
        : name_(QStringLiteral("kavreltest-scratch-%1").arg(QCoreApplication::applicationPid()))
    {
        // -E enables the queue, and it is backed by the cups-pdf device and driver file; Ok
        // reports whether lpadmin succeeded.
        ok_ = Admin({QStringLiteral("-p"), name_, QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("cups-pdf:/"),
            QStringLiteral("-P"), QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")});
    }
    // Removing again after the test's own Remove is harmless here, since the result is ignored.
    ~ScratchQueue() { Remove(); }

    bool Ok() const { return ok_; }
    const QString& Name() const { return name_; }
    // cupsreject keeps the queue but makes it refuse new jobs.
    bool Reject() { return Run(QStringLiteral("cupsreject"), {name_}); }
    bool Remove() { return Admin({QStringLiteral("-x"), name_}); }

private:
    static bool Run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        // Success needs the program to finish within 30 seconds and exit with code 0.
        return p.waitForFinished(30000) && p.exitCode() == 0;
    }
    static bool Admin(const QStringList& args) { return Run(QStringLiteral("lpadmin"), args); }

    QString name_;
    bool ok_ = false;
};

TEST_F(Spooler, AJobTheSpoolerRefusesOrWhosePrinterIsGoneIsReported)
{
    ScratchQueue queue;
    ASSERT_TRUE(queue.Ok());
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(queue.Name());
    // Confirms the QPrinter took the new queue's name.
    ASSERT_EQ(printer.printerName(), queue.Name());
    Document doc = test::EmptyPage();

    // A refusing queue must make PrintPage fail with an error that says so.
    ASSERT_TRUE(queue.Reject());
    QString error;
    EXPECT_FALSE(PrintPage(doc, printer, 1, 0, 0, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("受け付けていません"))) << error.toStdString();

    // The QPrinter still names the removed queue, so PrintPage must report the printer as not
    // found.
    ASSERT_TRUE(queue.Remove());
    error.clear();
    EXPECT_FALSE(PrintPage(doc, printer, 1, 0, 0, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("見つかりません"))) << error.toStdString();

    // PrintFailure puts a heading line and CRLF before the error and shows it as a warning.
    const Message message = PrintFailure(error);
    EXPECT_EQ(message.Icon, MessageIcon::Warning);
    EXPECT_EQ(message.Text, QStringLiteral("印刷できませんでした\r\n") + error);
}

// CUPS words a connection lost half way as the system error of the moment, often "Success".
TEST(SpoolerReason, TheSpoolersOwnWordsOrWhatItsStatusMeans)
{
    // When CUPS's own words are "Success" or empty, SpoolerReason reports a lost connection with
    // the IPP status keyword. Real text, as for the stopped printer, is passed through as it is.
    EXPECT_EQ(SpoolerReason(IPP_STATUS_ERROR_INTERNAL, "Success"),
        "印刷システム（CUPS）との接続が切れました（server-error-internal-error）");
    EXPECT_EQ(SpoolerReason(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, ""),
        "印刷システム（CUPS）との接続が切れました（server-error-service-unavailable）");
    EXPECT_EQ(SpoolerReason(IPP_STATUS_ERROR_NOT_POSSIBLE, "Printer \"PDF\" is stopped."), "Printer \"PDF\" is stopped.");
}

using test::ProgramRun;

// `kavrel print` as a separate program.
class PrintCommandLine : public Spooler {
protected:
    void SetUp() override
    {
        // Runs first, so a missing queue fails the test before any template is written.
        Spooler::SetUp();
        Document doc = test::EmptyPage(100, 148);
        PutBox(doc, 4, 20, 30, 40, 10);
        // The template's own offsets, 5 mm left and -1 mm top, apply unless the command line gives
        // others.
        doc.PrintOffsetLeft = QStringLiteral("5");
        doc.PrintOffsetTop = QStringLiteral("-1");
        // The title is also the template's file name, which the job is titled by, so
        // Printed(title_) finds its output.
        title_ = test::UniqueJobTitle(QStringLiteral("cli"));
        templatePath_ = work_.filePath(title_);
        ASSERT_TRUE(WriteTemplateFile(templatePath_, doc).Ok);
    }

    // Each run gets the test's own directory as its home.
    ProgramRun Kavrel(const QStringList& args) { return test::Kavrel(args, {.Home = work_.path(), .NoPlatform = true}); }

    QTemporaryDir work_;
    QString title_;
    QString templatePath_;
};

TEST_F(PrintCommandLine, PrintsWithTheTemplatesOffsetsUnlessGiven)
{
    // Full-width copies read as the dialog reads them.
    ProgramRun run = Kavrel({QStringLiteral("print"), templatePath_, QStringLiteral("--printer"), test::kPdfQueue,
        QStringLiteral("--copies"), QStringLiteral("２")});
    // The full-width "２" counts as 2 copies, so two pages are expected.
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    QString pdf = Printed(title_);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(test::ReadPdfFacts(pdf).Pages, 2);
    QRectF red = test::RedArea(test::RasterizePdfPage(pdf));
    // 23 = 20 + 5 (template offset) - 2 (bias); the top is 27 = 30 - 1 - 2.
    EXPECT_NEAR(red.left(), 20 + 5 - 2, 0.3);
    EXPECT_NEAR(red.top(), 30 - 1 - 2, 0.3);
    QFile::remove(pdf);

    run = Kavrel({QStringLiteral("print"), templatePath_, QStringLiteral("--printer"), test::kPdfQueue,
        QStringLiteral("--offset-left"), QStringLiteral("abc"), QStringLiteral("--offset-top"), QStringLiteral("10"),
        QStringLiteral("--copies"), QStringLiteral("0")});
    // The unreadable --offset-left falls back to 0 rather than the template's 5 (left 18 = 20 -
    // 2); --offset-top 10 replaces -1 (top 38); copies 0 still gives one page.
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    pdf = Printed(title_);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(test::ReadPdfFacts(pdf).Pages, 1);
    red = test::RedArea(test::RasterizePdfPage(pdf));
    EXPECT_NEAR(red.left(), 20 - 2, 0.3);
    EXPECT_NEAR(red.top(), 30 + 10 - 2, 0.3);
}

TEST_F(PrintCommandLine, TheDefaultPrinterUnlessOneIsNamed)
{
    // The output can only be found through cups-pdf, so other defaults skip the test.
    if (QPrinterInfo::defaultPrinterName() != test::kPdfQueue)
        GTEST_SKIP() << "the default printer of this machine is not the queue PDF";
    const ProgramRun run = Kavrel({QStringLiteral("print"), templatePath_});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    const QString pdf = Printed(title_);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(test::ReadPdfFacts(pdf).Pages, 1);
}

TEST_F(PrintCommandLine, FailuresExitOneWithOneLineAndBadUsageTwo)
{
    // Arguments, expected exit code, and text that standard error must contain.
    struct Case {
        QStringList Args;
        int Exit;
        const char16_t* Says;
    };
    const Case cases[] = {
        {{QStringLiteral("print"), templatePath_, QStringLiteral("--printer"), QStringLiteral("No,Such")}, 1,
            u"印刷できませんでした: プリンタ「No,Such」が見つかりません"},
        {{QStringLiteral("print"), work_.filePath(QStringLiteral("missing"))}, 1, u"印刷できませんでした"},
        {{QStringLiteral("print")}, 2, u"usage"},
        {{QStringLiteral("print"), templatePath_, QStringLiteral("--copies")}, 2, u"usage"},
        {{QStringLiteral("print"), templatePath_, QStringLiteral("--colour")}, 2, u"usage"},
        {{QStringLiteral("print"), templatePath_, templatePath_}, 2, u"usage"},
        {{QStringLiteral("print"), templatePath_, QStringLiteral("--copies"), QStringLiteral("2"),
             QStringLiteral("--copies"), QStringLiteral("3")},
            2, u"usage"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Kavrel(c.Args);
        EXPECT_EQ(run.Exit, c.Exit) << c.Args.join(' ').toStdString();
        EXPECT_TRUE(run.Err.contains(QString::fromUtf16(c.Says))) << run.Err.toStdString();
        // Every failure prints exactly one line on standard error.
        EXPECT_EQ(run.Err.count(QLatin1Char('\n')), 1) << run.Err.toStdString();
    }
}

} // namespace
} // namespace kavrel
