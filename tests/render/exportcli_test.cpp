/*
 * Runs the program's export command as a separate process on a template saved to disk, and checks
 * its files, exit codes and error lines. SetUp writes a 100 × 148 mm card holding a red box, a
 * green picture, a postal code and the new document's own frames. Kavrel() runs each command under
 * its own home folder, optionally on a small disk. The tests cover output to a bitmap, PNG or PDF,
 * failing arguments, a full disk, standard output, FIFOs, folders, links and device nodes.
 */
#include "document/frametable.h"
#include "document/templatefile.h"
#include "render/textlayout.h"

#include "support/specialfiles.h"
#include "support/programrun.h"
#include "support/testsupport.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kavrel {
namespace {

using test::ProgramRun;

// Uses lstat, so a link reports itself and not its target; a missing path gives 0.
mode_t KindOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// `kavrel export` run as a separate program on a template written as saving would.
class ExportCommand : public testing::Test {
protected:
    void SetUp() override
    {
        Document doc;
        NewDocument(doc, QStringLiteral("ＭＳ Ｐゴシック"));
        doc.PaperWidthMm = 100;
        doc.PaperHeightMm = 148;
        FrameRecord& box = doc.Frames[4];
        box.Text = ShapeMarkerText(4, 0);
        box.FontName = kShapeRectangle;
        box.FontSize = 0;
        box.Style = 1;
        // Stored with red in the low byte; the bitmap test reads it back as red.
        box.Color = 0x0000FF;
        box.LeftMm = 20;
        box.TopMm = 30;
        box.WidthMm = 10;
        box.HeightMm = 10;
        box.InUse = true;
        FrameRecord& picture = doc.Frames[5];
        picture.Text = PictureMarker(5);
        picture.LeftMm = 50;
        picture.TopMm = 50;
        picture.WidthMm = 20;
        picture.HeightMm = 20;
        picture.InUse = true;
        QImage green(40, 40, QImage::Format_RGB32);
        green.fill(qRgb(0, 255, 0));
        // The picture is held by the frame table beside its marker, so the template file carries
        // it.
        doc.Frames.FramePicture(5) = green;
        FrameRecord& postal = doc.Frames[31];
        postal.Text = QStringLiteral("123-4567");
        postal.FontSize = 14;
        postal.Style = LayoutPostalCode;
        postal.LeftMm = 44;
        postal.TopMm = 100;   // below the new document's text frames
        postal.WidthMm = 48;
        postal.HeightMm = 8;
        postal.InUse = true;
        // A name without an extension, so nothing in the template's name hints at an output type.
        templatePath_ = work_.filePath(QStringLiteral("はがき"));
        ASSERT_TRUE(WriteTemplateFile(templatePath_, doc).Ok);
    }

    ProgramRun Kavrel(const QStringList& args, const test::SmallDisk* disk = nullptr)
    {
        // NoPlatform and the private home keep the run apart from the user's own settings; a disk,
        // when given, is passed on to the run.
        return test::Kavrel(args, {.Home = home_.path(), .NoPlatform = true, .Disk = disk});
    }

    QString Out(const QString& name) const { return out_.filePath(name); }
    QStringList OutFiles() const { return QDir(out_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    QTemporaryDir home_;
    QTemporaryDir work_;
    QTemporaryDir out_;
    QString templatePath_;
};

TEST_F(ExportCommand, BitmapOfTheTemplatePage)
{
    const ProgramRun r = Kavrel({"export", templatePath_, Out("card.bmp")});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QImage page(Out("card.bmp"));
    const double k = 0.03937 * 96;
    ASSERT_EQ(page.size(), QSize(qRound(100 * k), qRound(148 * k)));
    EXPECT_EQ(page.pixel(qRound(25 * k), qRound(35 * k)), qRgb(255, 0, 0));
    // Two pixels left of the box's 20 mm edge is still paper.
    EXPECT_EQ(page.pixel(qRound(20 * k) - 2, qRound(35 * k)), qRgb(255, 255, 255));
    // The picture covers 50–70 mm, so 60 mm is green.
    EXPECT_EQ(page.pixel(qRound(60 * k), qRound(60 * k)), qRgb(0, 255, 0));

    // --dpi scales the bitmap; .png gives a PNG.
    const ProgramRun hi = Kavrel({"export", templatePath_, Out("card.png"), "--dpi", "192"});
    ASSERT_EQ(hi.Exit, 0) << hi.Err.toStdString();
    const QImage png(Out("card.png"));
    // 192 dpi doubles every pixel distance measured at the default 96.
    EXPECT_EQ(png.size(), QSize(qRound(100 * 2 * k), qRound(148 * 2 * k)));
    EXPECT_EQ(png.pixel(qRound(25 * 2 * k), qRound(35 * 2 * k)), qRgb(255, 0, 0));
    EXPECT_EQ(OutFiles(), (QStringList{"card.bmp", "card.png"}));
}

TEST_F(ExportCommand, PdfWithRealText)
{
    const ProgramRun r = Kavrel({"export", templatePath_, Out("card.pdf")});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {Out("card.pdf"), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    // simplified() collapses line breaks and spaces, so the postal digits appear separated by
    // single spaces.
    const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(words.contains(QStringLiteral("1 2 3 4 5 6 7"))) << words.toStdString();
    // This text comes from the new document's own frames, not from anything SetUp added.
    EXPECT_TRUE(words.contains(QStringLiteral("テキスト"))) << words.toStdString();
}

TEST_F(ExportCommand, FailuresExitOneWithOneLineAndNoFile)
{
    // Exit 1 is a failure of the export itself; exit 2 is a command line the program refuses.
    const struct {
        QStringList args;
        int exit;
    } cases[] = {
        {{"export", templatePath_, Out("card.jpg")}, 1},
        {{"export", work_.filePath("missing"), Out("card.bmp")}, 1},
        {{"export", templatePath_, Out("no/such/folder/card.bmp")}, 1},
        {{"export", templatePath_}, 2},
        {{"export", templatePath_, Out("card.bmp"), "--dpi", "many"}, 2},
        {{"export", templatePath_, Out("card.bmp"), "--dpi", "0"}, 2},
        {{"export", templatePath_, Out("card.bmp"), "--dpi"}, 2},
        {{"export", templatePath_, Out("card.bmp"), "--width", "3"}, 2},
    };
    for (const auto& c : cases) {
        const ProgramRun r = Kavrel(c.args);
        EXPECT_EQ(r.Exit, c.exit) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.Err.isEmpty());
        if (c.exit == 1) {
            // Only export failures must fit on one line; usage errors may say more.
            EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
        }
    }
    // None of the cases, failing or refused, left a file in the output folder.
    EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(' ').toStdString();
}

TEST_F(ExportCommand, AFullDiskFailsWithItsReasonAndLeavesTheOlderFile)
{
    for (const char* type : {"pdf", "png", "bmp"}) {
        for (bool older : {false, true}) {
            SCOPED_TRACE(testing::Message() << type << (older ? ", over an older file" : ", new"));
            test::SmallDisk disk(1024);   // less than the smallest page takes
            ASSERT_TRUE(disk.Ok());
            const QString out = disk.FilePath(QStringLiteral("card.") + type);
            if (older) {
                ASSERT_TRUE(test::WriteAll(out, "older"));
            }
            // The disk is filled after the older file is written, so that file survives and the
            // export finds no room.
            ASSERT_TRUE(disk.Fill());
            const QStringList before = disk.Listing();
            const ProgramRun r = Kavrel({"export", templatePath_, out}, &disk);
            EXPECT_EQ(r.Exit, 1);
            // The message is the program name, the output path and the disk's own reason, on one
            // line.
            EXPECT_EQ(r.Err, "kavrel: " + out + ": " + disk.Reason() + "\n");
            // No temporary or partial file is left on the disk.
            EXPECT_EQ(disk.Listing(), before);
            EXPECT_EQ(test::ReadAll(out), older ? QByteArray("older") : QByteArray());
        }
    }
}

TEST_F(ExportCommand, StandardOutputFifosDevicesFoldersAndLinks)
{
    // "-" is standard output: a PDF unless --format says otherwise.
    const struct {
        QStringList extra;
        QByteArray start;
    } streams[] = {{{}, "%PDF-"}, {{"--format", "png"}, "\x89PNG\r\n"}, {{"--format", "bmp"}, "BM"}};
    for (const auto& c : streams) {
        const ProgramRun r = Kavrel(QStringList{"export", templatePath_, "-"} + c.extra);
        ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
        EXPECT_TRUE(r.Bytes.startsWith(c.start)) << r.Bytes.left(8).toHex().toStdString();
        EXPECT_GT(r.Bytes.size(), 1000);
    }

    // A FIFO is written into and stays a FIFO; --format serves a name without a type.
    const QString fifo = Out("pipe");
    // Read and write for the owner only.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    {
        // The reader is opened before the run, since opening a FIFO for writing waits until a
        // reader is present.
        test::FifoReader reader(fifo);
        const ProgramRun r = Kavrel({"export", templatePath_, fifo, "--format", "png"});
        ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
        const QImage page = QImage::fromData(reader.Bytes(), "PNG");
        // The default 96 dpi gives qRound(100 × 3.78) = 378 pixels.
        EXPECT_EQ(page.width(), qRound(100 * 0.03937 * 96));
    }
    // The export wrote into the FIFO and did not replace it with a file.
    EXPECT_EQ(KindOf(fifo), S_IFIFO);

    // A folder is refused and left alone.
    ASSERT_TRUE(QDir().mkpath(Out("folder.pdf/inside")));
    const ProgramRun folder = Kavrel({"export", templatePath_, Out("folder.pdf")});
    EXPECT_EQ(folder.Exit, 1);
    EXPECT_EQ(folder.Err, "kavrel: " + Out("folder.pdf") + ": フォルダには書き込めません\n");
    // The folder and its contents are untouched.
    EXPECT_TRUE(QFileInfo(Out("folder.pdf/inside")).isDir());

    // A link: the file it leads to is replaced, the link stays.
    ASSERT_TRUE(test::WriteAll(Out("real.pdf"), "older"));
    ASSERT_TRUE(QFile::link(Out("real.pdf"), Out("link.pdf")));
    const ProgramRun linked = Kavrel({"export", templatePath_, Out("link.pdf")});
    ASSERT_EQ(linked.Exit, 0) << linked.Err.toStdString();
    EXPECT_TRUE(test::ReadAll(Out("real.pdf")).startsWith("%PDF-"));
    EXPECT_EQ(KindOf(Out("link.pdf")), S_IFLNK);
    // Hidden and system entries are listed too, so a leftover temporary of any kind would show.
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList({"folder.pdf", "link.pdf", "pipe", "real.pdf"}));

    // A device node of the test's own with the numbers of /dev/full: written into, it says why
    // it failed, and stays a device.
    const QString full = test::MakeCharacterDevice(out_.path(), "full.pdf", 1, 7);
    if (full.isEmpty())
        GTEST_SKIP() << "no device nodes of our own here";
    const ProgramRun r = Kavrel({"export", templatePath_, full});
    EXPECT_EQ(r.Exit, 1);
    // The disk-full reason reaches the message as it does on a real full disk.
    EXPECT_EQ(r.Err, "kavrel: " + full + ": 空き容量が足りません\n");
    EXPECT_EQ(KindOf(full), S_IFCHR);
}

} // namespace
} // namespace kavrel
