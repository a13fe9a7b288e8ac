#include "shell/toolbar.h"
#include "shell/ui/mainwindow.h"

#include "address/addressreader.h"
#include "common/textfile.h"
#include "document/templatefile.h"
#include "print/ui/printdialog.h"
#include "print/cupspdf.h"
#include "print/pdfreading.h"
#include "support/dialogdriving.h"
#include "support/overflowpage.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// One page, every way out: the window's export and print, `kavrel export`, `kavrel print` on the
// real queue, `kavrel merge` into a PDF and onto a sheet of one label. Each draws the page that
// the page composition gives, so each gives the same pixels at the same resolution.
namespace kavrel {
namespace {

constexpr int kDpi = 96;

QImage Raster(const QString& pdf)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    test::RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"),
        QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
        QStringLiteral("-singlefile"), pdf, stem});
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// How many pixels differ, and whether the pictures are of one size at all.
int DifferentPixels(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return -1;
    int different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            different += a.pixel(x, y) != b.pixel(x, y);
    return different;
}

int InkPixels(const QImage& page)
{
    int ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ink += qGray(page.pixel(x, y)) < 200;
    return ink;
}

class SamePage : public testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("HOME"), home_.path());
        env_.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        env_.remove(QStringLiteral("QT_QPA_PLATFORM"));
    }

    int Kavrel(const QStringList& args, QString* err = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(test::BuiltProgram(QStringLiteral("kavrel")), args);
        if (!p.waitForFinished(120000))
            return -1;
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QString Out(const QString& name) const { return out_.filePath(name); }

    // The template as the runs take it: its own pictures, offsets of 2 mm, which cancel the bias
    // printing takes off, so that printed pages stand where exported ones do.
    QString Prepared(const QString& path, const QString& name)
    {
        Document doc;
        EXPECT_TRUE(ReadTemplateFile(path, doc).Ok) << path.toStdString();
        doc.PrintOffsetLeft = QStringLiteral("2");
        doc.PrintOffsetTop = QStringLiteral("2");
        const QString prepared = work_.filePath(name);
        EXPECT_TRUE(WriteTemplateFile(prepared, doc).Ok);
        return prepared;
    }

    // A group of the address book with one record whose merge fields are the template's own
    // merge texts: merged, the page is the template's page.
    QString RecordOf(const Document& doc)
    {
        MergeTexts texts = ReadMergeTexts(doc.Frames);
        // A field whose frame is not on the page stays empty: the joint-name layout would set
        // name 2 beside name 1 where the page alone shows only its own frame's text.
        for (int field = 0; field < kMergeFieldCount; ++field)
            if (!doc.Frames[kFirstMergeSlot + field].InUse)
                texts[field].clear();
        QStringList lines;
        for (int field = 0; field < 12; ++field)
            lines << texts[field];
        lines << QString::fromUtf16(kRecordHeader);
        for (int field = 12; field < kMergeFieldCount; ++field)
            lines << texts[field];
        lines << QStringLiteral("[TextEnd]");
        const QString root = work_.filePath(QStringLiteral("book/"));
        QDir().mkpath(root + QStringLiteral("Add_Data/Gro0"));
        EXPECT_TRUE(WriteTextFile(root + QStringLiteral("Add_Data/Gro0/■page.txt"), lines));
        return root;
    }

    // The window's export as a user makes it: the PNG filter, 96 dpi.
    void WindowExport(MainWindow& window, const QString& path)
    {
        test::FileDialogAnswer answer(path, [](QFileDialog* files) {
            auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            test::ChooseEntry(types, types->findText(QStringLiteral("PNG 画像 (*.png)")));
            auto* resolution = files->findChild<QComboBox*>(QStringLiteral("ExportResolution"));
            ASSERT_NE(resolution, nullptr);
            resolution->setCurrentIndex(resolution->findData(kDpi));
        });
        window.RunCommand(CommandExport);
    }

    // The window's print into a PDF file, started from the print dialog.
    void WindowPrint(MainWindow& window, const QString& pdf)
    {
        PrintDialog& dialog = window.Printing();
        QPrinter& printer = dialog.CurrentPrinterDevice();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        test::ModalAnswer answer(&dialog, [&] {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CommandPrt0")), Qt::LeftButton);
        });
        window.RunCommand(CommandPrint);
        EXPECT_TRUE(answer.Shown());
    }

    QTemporaryDir home_;
    QTemporaryDir work_;
    QTemporaryDir out_;
    QProcessEnvironment env_;
};

TEST_F(SamePage, EverySampleAndOverflowingFramesGiveTheSamePixelsFromEveryPath)
{
    QStringList templates;
    const QDir samples(QStringLiteral(KAVREL_SOURCE_DIR "/samples/templates"));
    for (const QString& name : samples.entryList(QDir::Files))
        templates << samples.filePath(name);
    const QString overflow = work_.filePath(QStringLiteral("overflow-source"));
    ASSERT_TRUE(WriteTemplateFile(overflow, test::OverflowingPage()).Ok);
    templates << overflow;
    const bool queue = test::EnsurePdfQueue();

    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int merged = 0;
    for (int n = 0; n < templates.size(); ++n) {
        SCOPED_TRACE(templates[n].toStdString());
        // Named for the print queue, which names its files by the job's title, the template's name.
        const QString title = test::UniqueJobTitle(QStringLiteral("samepage"));
        const QString path = Prepared(templates[n], title);
        Document doc;
        ASSERT_TRUE(ReadTemplateFile(path, doc).Ok);
        const QString tag = QString::number(n);

        // Bitmaps: the window's export and the command line's, at the same resolution.
        QString err;
        ASSERT_EQ(Kavrel({"export", path, Out(tag + "-cli.png")}, &err), 0) << err.toStdString();
        ASSERT_TRUE(window.OpenTemplateFile(path));
        window.ZoomSlider()->setValue(3);   // the zoom the user has has no say
        WindowExport(window, Out(tag + "-window.png"));
        const QImage cliBitmap(Out(tag + "-cli.png"));
        const QImage windowBitmap(Out(tag + "-window.png"));
        ASSERT_FALSE(cliBitmap.isNull());
        EXPECT_GT(InkPixels(cliBitmap.convertToFormat(QImage::Format_RGB32)), 0) << "a page with something on it";
        EXPECT_EQ(DifferentPixels(windowBitmap.convertToFormat(QImage::Format_RGB32),
                      cliBitmap.convertToFormat(QImage::Format_RGB32)),
            0)
            << "window export against kavrel export";

        // Vector pages, each rasterised at the same resolution: the command line's export is the
        // reference.
        ASSERT_EQ(Kavrel({"export", path, Out(tag + "-cli.pdf")}, &err), 0) << err.toStdString();
        const QImage reference = Raster(Out(tag + "-cli.pdf"));
        ASSERT_FALSE(reference.isNull());

        WindowPrint(window, Out(tag + "-window-print.pdf"));
        EXPECT_EQ(DifferentPixels(Raster(Out(tag + "-window-print.pdf")), reference), 0) << "the window's print";
        window.ZoomSlider()->setValue(1);

        if (queue) {
            ASSERT_EQ(Kavrel({"print", path, "--printer", test::kPdfQueue}, &err), 0) << err.toStdString();
            const QString printed = test::WaitForCupsPdf(title);
            ASSERT_FALSE(printed.isEmpty()) << "the queue wrote no PDF";
            // The spooler's filters draw the page again with fonts of their own: its pixels and its
            // text are theirs. What is ours: one page of the paper's size.
            const test::PdfFacts facts = test::ReadPdfFacts(printed);
            EXPECT_EQ(facts.Pages, 1);
            EXPECT_NEAR(facts.WidthMm, doc.PaperWidthMm, 1);
            QFile::remove(printed);
        }

        if (CountMergeFramesInUse(doc.Frames) > 0) {
            ++merged;
            const QString root = RecordOf(doc);
            ASSERT_EQ(Kavrel({"merge", path, "--data", root, "--group", "0", "--record", "■page.txt", "--no-honorific",
                          "--pdf", Out(tag + "-merge.pdf")},
                          &err),
                0)
                << err.toStdString();
            EXPECT_EQ(DifferentPixels(Raster(Out(tag + "-merge.pdf")), reference), 0) << "merge into a PDF";

            // A sheet of one label the size of the page.
            const QString sheet = QStringLiteral("custom,%1,%2,1,1,0,0,%1,%2")
                                      .arg(static_cast<double>(doc.PaperWidthMm))
                                      .arg(static_cast<double>(doc.PaperHeightMm));
            ASSERT_EQ(Kavrel({"merge", path, "--data", root, "--group", "0", "--record", "■page.txt", "--no-honorific",
                          "--sheet", sheet, "--pdf", Out(tag + "-label.pdf")},
                          &err),
                0)
                << err.toStdString();
            const QImage label = Raster(Out(tag + "-label.pdf"));
            ASSERT_EQ(label.size(), reference.size());
            EXPECT_EQ(DifferentPixels(label, reference), 0) << "a sheet of one label";
        }
    }
    EXPECT_GE(merged, 2) << "the address samples and the overflowing page merge";
}

} // namespace
} // namespace kavrel
