/*
 * Drives the print and export commands through a real MainWindow and checks what they write to
 * disk and what they leave on screen. SetUp shows the window and gives its session a document
 * whose only content is one box. The Print and Export helpers answer the modal dialog from inside
 * its own loop and copy what they saw there into fixture fields. Tests check those fields after
 * RunCommand returns. The output is then checked by reading files back: PDFs through the poppler
 * helpers, bitmaps as images or raw header bytes.
 */
#include "shell/ui/outputcommands.h"
#include "print/ui/printdialog.h"
#include "shell/toolbar.h"
#include "shell/ui/mainwindow.h"

#include "editor/ui/canvassurfaces.h"
#include "editor/ui/canvaswidget.h"
#include "print/cupspdf.h"
#include "print/pdfreading.h"
#include "print/ui/pagepreview.h"
#include "print/printfixtures.h"
#include "support/dialogdriving.h"
#include "support/messagerecorder.h"
#include "support/sessiontesting.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

// The print and export buttons of the real main window.
namespace kavrel {
namespace {

using test::MessageRecorder;

class OutputCommands : public testing::Test {
protected:
    void SetUp() override
    {
        // Without this, closing the modal dialogs these tests open could end the application in
        // the middle of a test.
        QApplication::setQuitOnLastWindowClosed(false);
        window = std::make_unique<MainWindow>();
        window->show();
        // The zoom and scroll values set later only take effect on a window that has been exposed,
        // so SetUp stops here if it never is.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Every slot from kFirstSlot to kLastSlot is marked unused before the box is added, so the
        // page holds nothing else that could put colour into the checked pixels.
        test::Given(window->Session(), [](Document& doc) {
            for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
                doc.Frames[slot].InUse = false;
            test::PutBox(doc, 4, 30, 40, 20, 10);
        });
    }

    // Zoom 3, scrolled: the view the commands must give back.
    void ZoomIn()
    {
        // Scrolling is set after the zoom because a larger zoom is what gives the scroll bars room
        // for these values.
        window->ZoomSlider()->setValue(3);
        window->View()->HorizontalScrollBar()->setValue(40);
        window->View()->VerticalScrollBar()->setValue(120);
    }
    void ExpectViewRestored()
    {
        EXPECT_EQ(window->ZoomSlider()->value(), 3);
        EXPECT_EQ(window->Canvas().ZoomStep(), 3);
        EXPECT_EQ(window->View()->HorizontalScrollBar()->value(), 40);
        EXPECT_EQ(window->View()->VerticalScrollBar()->value(), 120);
        // The page widget must be visible again as well as correctly placed, so a command that hid
        // it without showing it again fails here.
        EXPECT_TRUE(window->View()->Page()->isVisible());
    }

    // The print command with the dialog answered by pressing `button`, printing into a PDF file.
    void Print(const char* button, const QString& pdf)
    {
        // The dialog's current printer device is turned into a PDF writer, so a started job
        // produces a file and needs no printer. Pressing the cancel button must leave `pdf`
        // unwritten.
        PrintDialog& dialog = window->Printing();
        QPrinter& printer = dialog.CurrentPrinterDevice();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        test::ModalAnswer answer(&dialog, [&] {
            // The zoom is read while the dialog is still open, so a test can tell whether the
            // command changed the view before the dialog appeared.
            zoomDuringDialog = window->ZoomSlider()->value();
            QTest::mouseClick(test::Child<QPushButton>(&dialog, QString::fromLatin1(button)), Qt::LeftButton);
        });
        window->RunCommand(CommandPrint);
        EXPECT_TRUE(answer.Shown());
    }

    // The export command with the save dialog answered: the name typed and the filter chosen, or
    // cancelled when name is empty.
    void Export(const QString& name, const QString& filter = {}, int dpi = 0)
    {
        // A failed ASSERT inside this lambda returns only from the lambda, not from Export. The
        // test goes on, and the mismatch shows up in later checks.
        test::FileDialogAnswer answer(name, [&](QFileDialog* files) {
            zoomDuringDialog = window->ZoomSlider()->value();
            filters = files->nameFilters();
            startedIn = files->directory().path();
            // The filter chosen as a user does, from the dialog's list of types.
            if (!filter.isEmpty()) {
                // The type list is found by its object name and changed through ChooseEntry, so
                // the dialog reacts as it would to a user's choice. Setting the filter directly
                // would skip that.
                auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                ASSERT_NE(types, nullptr);
                test::ChooseEntry(types, types->findText(filter));
                ASSERT_EQ(files->selectedNameFilter(), filter);
            }
            auto* resolution = files->findChild<QComboBox*>(QStringLiteral("ExportResolution"));
            ASSERT_NE(resolution, nullptr);
            resolutions.clear();
            for (int k = 0; k < resolution->count(); ++k)
                resolutions << resolution->itemText(k);
            resolutionShown = resolution->currentText();
            resolutionEnabled = resolution->isEnabled();
            // A dpi of 0 keeps whatever resolution the dialog shows. Otherwise the entry is picked
            // by its item data, so 300 selects the entry that stores 300, whatever its label says.
            if (dpi)
                resolution->setCurrentIndex(resolution->findData(dpi));
        });
        window->RunCommand(CommandExport);
    }

    // Each test writes its files here. The directory is removed with the fixture, so file listings
    // start empty.
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    // The fields below are filled inside the dialog callbacks and stay unchanged when no dialog
    // appears. The Print and Export helpers reset only the resolution list.
    int zoomDuringDialog = 0;
    QStringList filters;
    QString startedIn;
    QStringList resolutions;
    QString resolutionShown;
    bool resolutionEnabled = false;
};

// Output takes its zoom-1 measurements from the document: the canvas stays where the user has it.
TEST_F(OutputCommands, PrintRunsTheJobAndLeavesTheViewAlone)
{
    ZoomIn();
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    Print("CommandPrt0", pdf);
    EXPECT_EQ(zoomDuringDialog, 3);
    ExpectViewRestored();
    const test::PdfFacts facts = test::ReadPdfFacts(pdf);
    EXPECT_EQ(facts.Pages, 1);
    const QRectF red = test::RedArea(test::RasterizePdfPage(pdf));
    // The box stands at 30,40 mm in the document, and with both offsets at 0 the printed box is 2
    // mm left and 2 mm up. The page is rasterized at 10 pixels per mm, so 28 means 280 pixels.
    EXPECT_NEAR(red.left(), 28, 0.1);
    EXPECT_NEAR(red.top(), 38, 0.1);
}

TEST_F(OutputCommands, PrintingFromThePreviewSendsTheJobOfTheDialogToTheQueue)
{
    // This test needs a real CUPS queue named by kPdfQueue and reads the file it writes. It stops
    // early on machines without that queue.
    ASSERT_TRUE(test::EnsurePdfQueue()) << "the CUPS queue PDF is missing";
    test::Given(window->Session(), [](Document& doc) {
        doc.PaperWidthMm = 100;
        doc.PaperHeightMm = 148;
    });
    const QDir out(test::CupsPdfOutputFolder());
    // Files that were already in the output folder are recorded so that only a file written by
    // this job is accepted.
    const QStringList before = out.entryList({"kavrel*.pdf"}, QDir::Files);
    PrintDialog& dialog = window->Printing();
    int previewPages = 0;
    QSizeF previewPaper;
    test::ModalAnswer answer(&dialog, [&] {
        auto* printers = test::Child<QComboBox>(&dialog, "ComboPrt");
        test::ChooseEntry(printers, printers->findText(test::kPdfQueue));
        test::TypeInto(test::Child<QLineEdit>(&dialog, "TextPrt"), QStringLiteral("2"));
        // Offsets of 2 cancel the 2 mm shift seen in the first test, so the box is expected
        // exactly at its document place, 30,40 mm.
        test::TypeInto(test::Child<QComboBox>(&dialog, "ComboPLeft"), QStringLiteral("2"));
        test::TypeInto(test::Child<QComboBox>(&dialog, "ComboPTop"), QStringLiteral("2"));
        test::OnNextModal<PagePreviewDialog>([&](PagePreviewDialog* preview) {
            previewPages = preview->PageCount();
            previewPaper = preview->PaperMm();
            QTest::mouseClick(test::Child<QPushButton>(preview, "CommandPreviewPrint"), Qt::LeftButton);
        });
        QTest::mouseClick(test::Child<QPushButton>(&dialog, "CommandPreview"), Qt::LeftButton);
    });
    window->RunCommand(CommandPrint);
    ASSERT_TRUE(answer.Shown());
    // Two copies of a one-page document are two pages, and the preview counts pages exactly as the
    // job does.
    EXPECT_EQ(previewPages, 2);
    EXPECT_NEAR(previewPaper.width(), 100, 0.1);
    EXPECT_NEAR(previewPaper.height(), 148, 0.1);

    // The queue's file of this job: a postcard, not A4, two copies, the box where the offsets put it.
    QString pdf;
    // CUPS writes the file some time after the job is sent, so the folder is polled every 250 ms
    // for at most 360 rounds, about 90 s. Only a new file that already has both pages counts, so a
    // file still being written is not taken.
    for (int tick = 0; tick < 360 && pdf.isEmpty(); ++tick) {
        QThread::msleep(250);
        for (const QString& name : out.entryList({"kavrel*.pdf"}, QDir::Files))
            if (!before.contains(name) && test::ReadPdfFacts(out.filePath(name)).Pages == 2)
                pdf = out.filePath(name);
    }
    ASSERT_FALSE(pdf.isEmpty());
    const test::PdfFacts facts = test::ReadPdfFacts(pdf);
    EXPECT_NEAR(facts.WidthMm, 100, 0.5);
    EXPECT_NEAR(facts.HeightMm, 148, 0.5);
    const QRectF red = test::RedArea(test::RasterizePdfPage(pdf));
    EXPECT_NEAR(red.left(), 30, 0.3);
    EXPECT_NEAR(red.top(), 40, 0.3);
    // The queue's folder lies outside the temporary directory, so the file is removed here so that
    // later runs do not pick it up.
    QFile::remove(pdf);
}

TEST_F(OutputCommands, CancelledPrintPrintsNothing)
{
    const QString pdf = dir.filePath(QStringLiteral("never.pdf"));
    MessageRecorder messages;
    Print("CommandPrt1", pdf);
    // Cancelling must neither create the file nor report anything.
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(OutputCommands, APrintThatCannotStartIsReported)
{
    ZoomIn();
    MessageRecorder messages;
    // The folder does not exist, so the PDF writer cannot open its file. The failure must come
    // back as a message, and the view must still be restored.
    Print("CommandPrt0", dir.filePath(QStringLiteral("no such folder/out.pdf")));
    ASSERT_EQ(messages.Messages.size(), 1u);
    const Message& m = messages.Messages[0];
    EXPECT_EQ(m.Icon, MessageIcon::Warning);
    EXPECT_EQ(m.Title, QStringLiteral("Mirandol５"));
    EXPECT_TRUE(m.Text.startsWith(QStringLiteral("印刷できませんでした\r\n"))) << m.Text.toStdString();
    // The text must go on after the fixed first line, so the message carries details of the
    // failure and not just the heading.
    EXPECT_GT(m.Text.size(), QStringLiteral("印刷できませんでした\r\n").size());
    ExpectViewRestored();
}

TEST_F(OutputCommands, ExportAddsTheChosenFormsExtensionToANameWithout)
{
    ZoomIn();
    const QString bitmap = dir.filePath(QStringLiteral("ページ"));
    Export(bitmap);
    EXPECT_EQ(zoomDuringDialog, 3) << "the canvas keeps its zoom while the dialog is open";
    ExpectViewRestored();
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_EQ(filters.first(), QStringLiteral("ピクチャ (*.bmp)"));
    // The bitmap form: ".bmp" added; a 24-bit bitmap of A4 at the screen's 96 dots per inch.
    EXPECT_EQ(resolutions, (QStringList{"96 dpi", "150 dpi", "300 dpi", "600 dpi"}));
    EXPECT_EQ(resolutionShown, QStringLiteral("96 dpi"));
    const QByteArray bytes = test::ReadAll(bitmap + ".bmp");
    // 54 bytes is the size of the BMP file header and info header together. Byte 28 is the
    // bits-per-pixel field of the info header, which must read 24.
    ASSERT_GT(bytes.size(), 54);
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(bytes[28])), 24);
    const QImage page(bitmap + ".bmp", "BMP");
    // A4 at 96 dots per inch: 210 mm × 96 / 25.4 ≈ 793.7, rounded to 794, and 297 mm gives ≈
    // 1122.5, rounded to 1123.
    EXPECT_EQ(page.size(), QSize(794, 1123));
    // 0.03937 inches per millimetre times 96 dots gives pixels per millimetre. The point 35,45 mm
    // lies 5 mm right of and below the box's corner at 30,40, and export applies no 2 mm shift.
    const double k = 0.03937 * 96;
    EXPECT_EQ(page.pixel(qRound(35 * k), qRound(45 * k)), qRgb(255, 0, 0));

    // The other forms add theirs; a name with an extension is used as typed, in the chosen form,
    // and an existing file is replaced without a question.
    MessageRecorder messages;
    Export(bitmap, filters.value(1));
    EXPECT_EQ(test::ReadAll(bitmap + ".png").left(4), QByteArray("\x89PNG"));
    // The resolution list is read while the PDF filter is chosen, so resolutionEnabled describes
    // the PDF form.
    Export(bitmap, filters.value(2));
    EXPECT_FALSE(resolutionEnabled) << "a PDF has no resolution";
    EXPECT_EQ(test::ReadAll(bitmap + ".pdf").left(4), QByteArray("%PDF"));
    // The same name is exported twice. The second run replaces the file, and the empty message
    // list below shows that no overwrite question was asked.
    Export(dir.filePath(QStringLiteral("card.BMP")), filters.value(1));
    Export(dir.filePath(QStringLiteral("card.BMP")), filters.value(1));
    // The PNG signature inside a file named .BMP shows that the chosen filter sets the form and
    // that an existing extension is not changed.
    EXPECT_EQ(test::ReadAll(dir.filePath(QStringLiteral("card.BMP"))).left(4), QByteArray("\x89PNG"));
    EXPECT_TRUE(messages.Messages.empty());
    // The exact list also shows that no extension was added after "card.BMP".
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
        (QStringList{"card.BMP", QStringLiteral("ページ.bmp"), QStringLiteral("ページ.pdf"), QStringLiteral("ページ.png")}));
}

TEST_F(OutputCommands, ABitmapExportTakesTheChosenResolutionAndTheFolderIsKept)
{
    const QString sub = dir.filePath(QStringLiteral("書き出し"));
    ASSERT_TRUE(QDir().mkpath(sub));
    Export(sub + QStringLiteral("/page300"), {}, 300);
    // At 300 dpi: 210 × 300 / 25.4 ≈ 2480.3 gives 2480, and 297 × 300 / 25.4 ≈ 3507.9 gives 3508.
    EXPECT_EQ(QImage(sub + QStringLiteral("/page300.bmp"), "BMP").size(), QSize(2480, 3508));
    // The next export opens where this one went.
    Export(QString());
    EXPECT_EQ(startedIn, sub);
}

TEST_F(OutputCommands, CancelledExportIsQuietAndAFailedOneIsReported)
{
    MessageRecorder messages;
    Export(QString());
    EXPECT_TRUE(messages.Messages.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // The folder does not exist, so saving fails. That must produce exactly one warning, unlike
    // the cancel above.
    Export(dir.filePath(QStringLiteral("no such folder/page.bmp")));
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Icon, MessageIcon::Warning);
    EXPECT_TRUE(messages.Messages[0].Text.startsWith(QStringLiteral("保存できませんでした\r\n")));
}

} // namespace
} // namespace kavrel
