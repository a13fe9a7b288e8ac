// The rotation tool run as a real process on real files.

#include "bmpfiles.h"

#include "support/specialfiles.h"
#include "support/unprivileged.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <unistd.h>

namespace kavrel::test {
namespace {

// The tests expect the result under this name in the input's folder.
const QString kOutput = QStringLiteral("turnpic.bmp");

// Bits per pixel as the written file states it.
int FileBits(const QString& path)
{
    const QByteArray bytes = ReadAll(path);
    // Offset 28 is the bits-per-pixel field after the 14-byte file header and the first 14 bytes
    // of the info header; a file under 30 bytes gives 0.
    return bytes.size() < 30 ? 0 : quint8(bytes[28]) | (quint8(bytes[29]) << 8);
}

QImage RandomPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, random->generate() | 0xFF000000u);
    return picture;
}

// Every pixel of `source` must sit at its turned place in `turned`.
void ExpectTurned(const QImage& source, const QImage& turned, bool clockwise, int tolerance = 0, bool alpha = false)
{
    // A failed ASSERT here returns only from this helper; sides must be swapped.
    ASSERT_EQ(turned.size(), QSize(source.height(), source.width()));
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QPoint t = TurnedPosition(x, y, source.width(), source.height(), clockwise);
            const QRgb want = source.pixel(x, y);
            const QRgb got = turned.pixel(t);
            // Each colour channel may differ by up to tolerance; alpha is compared exactly and
            // only when asked.
            const bool same = std::abs(qRed(want) - qRed(got)) <= tolerance
                && std::abs(qGreen(want) - qGreen(got)) <= tolerance
                && std::abs(qBlue(want) - qBlue(got)) <= tolerance && (!alpha || qAlpha(want) == qAlpha(got));
            ASSERT_TRUE(same) << "source (" << x << ", " << y << ") " << std::hex << want << " got " << got;
        }
}

class TurnTool : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(TurnTool, ThreeByTwoBothWays)
{
    // Each pixel a colour of its own, so every position is checked.
    QImage source(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.setPixel(x, y, qRgb(10 * x + 1, 100 + y, 200 + x + 3 * y));
    ASSERT_TRUE(source.save(Path("pic.bmp"), "BMP"));

    for (bool clockwise : {true, false}) {
        SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
        // A "1," prefix asks for a counter-clockwise turn.
        const QString arg = clockwise ? Path("pic.bmp") : "1," + Path("pic.bmp");
        const TurnRun run = RunTurn({arg});
        ASSERT_TRUE(run.Finished);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_TRUE(run.Printed.isEmpty());
        const QImage turned(Path(kOutput));
        ASSERT_EQ(turned.size(), QSize(2, 3));
        // An opaque source comes out as 24 bits per pixel.
        EXPECT_EQ(FileBits(Path(kOutput)), 24);
        // The source's top-left pixel: top-right corner clockwise, bottom-left the other way.
        EXPECT_EQ(turned.pixel(clockwise ? QPoint(1, 0) : QPoint(0, 2)), source.pixel(0, 0));
        if (clockwise) {
            EXPECT_EQ(turned.pixel(0, 0), source.pixel(0, 1));
            // Clockwise, (2, 1) of the 3 x 2 source lands at (2 - 1 - 1, 2) = (0, 2).
            EXPECT_EQ(turned.pixel(0, 2), source.pixel(2, 1));
            EXPECT_EQ(turned.pixel(1, 2), source.pixel(2, 0));
        } else {
            // Counter-clockwise, (2, 0) lands at (0, 3 - 1 - 2) = (0, 0).
            EXPECT_EQ(turned.pixel(0, 0), source.pixel(2, 0));
            EXPECT_EQ(turned.pixel(1, 0), source.pixel(2, 1));
            EXPECT_EQ(turned.pixel(1, 2), source.pixel(0, 1));
        }
        ExpectTurned(source, turned, clockwise);
    }
}

TEST_F(TurnTool, FourTurnsGiveTheFirstPictureBack)
{
    // Large enough for several bands of output rows, with a height that is no multiple of four.
    const QImage source = RandomPicture(301, 517);
    // Saved under the output name, so each run reads and replaces the same file.
    ASSERT_TRUE(source.save(Path(kOutput), "BMP"));
    for (int i = 0; i < 4; ++i) {
        const QImage before(Path(kOutput));
        // The input is the output file itself: it is replaced by the result each time.
        ASSERT_EQ(RunTurn({Path(kOutput)}).ExitCode, 0);
        const QImage after(Path(kOutput));
        ExpectTurned(before, after, true);
    }
    // Loading gives whatever format the reader picks, so it is converted before comparing.
    EXPECT_EQ(QImage(Path(kOutput)).convertToFormat(QImage::Format_RGB32), source);

    // One turn each way is no turn at all.
    ASSERT_EQ(RunTurn({Path(kOutput)}).ExitCode, 0);
    ASSERT_EQ(RunTurn({"1," + Path(kOutput)}).ExitCode, 0);
    EXPECT_EQ(QImage(Path(kOutput)).convertToFormat(QImage::Format_RGB32), source);
    // No temporary file or other leftover stays in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{kOutput});
}

TEST_F(TurnTool, TurnsPlainBitmapsOfEveryShape)
{
    // Plain 24-bit pixels are turned in blocks of 8 x 8 with the rest done one by one: sides on and
    // off a multiple of eight, strips thinner than a block, both row orders, both ways.
    const QSize sizes[] = {{8, 8}, {16, 24}, {9, 17}, {203, 131}, {1000, 7}, {7, 1000}, {1, 64}};
    for (const QSize size : sizes)
        for (bool topDown : {false, true}) {
            const BmpVariant plain {"24-bit", 24, 0, topDown, 40, false, 0};
            const QImage picture = RandomPicture(size.width(), size.height());
            // The palette is empty because plain 24-bit pixels need none.
            ASSERT_TRUE(WriteAll(Path("pic.bmp"), EncodeBmp(plain, picture, {})));
            for (bool clockwise : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1 x %2%3, %4").arg(size.width()).arg(size.height())
                        .arg(topDown ? " top-down" : "").arg(clockwise ? "clockwise" : "counter-clockwise")
                        .toStdString());
                ASSERT_EQ(RunTurn({(clockwise ? "" : "1,") + Path("pic.bmp")}).ExitCode, 0);
                ExpectTurned(picture, QImage(Path(kOutput)), clockwise);
            }
        }
}

TEST_F(TurnTool, ReadsEveryBitmapVariant)
{
    for (const BmpVariant& v : BmpVariants()) {
        SCOPED_TRACE(v.Name);
        const QList<QRgb>& palette = BmpPalette(v);
        // Eleven pixels wide forces partial packed bytes and row padding. At 1 bit, 11 pixels fill
        // 2 bytes, padded to 4.
        const QImage picture = PalettePicture(11, 5, palette, v.Alpha);
        ASSERT_TRUE(WriteAll(Path("pic.bmp"), EncodeBmp(v, picture, palette)));
        QFile::remove(Path(kOutput));
        const TurnRun run = RunTurn({Path("pic.bmp")});
        ASSERT_EQ(run.ExitCode, 0);
        EXPECT_TRUE(run.Printed.isEmpty());
        // Only the alpha variant must come out as 32 bits; all others as 24.
        EXPECT_EQ(FileBits(Path(kOutput)), v.Alpha ? 32 : 24);
        ExpectTurned(picture, QImage(Path(kOutput)), true, v.Tolerance, v.Alpha);
    }
}

TEST_F(TurnTool, TurnsOtherFormatsNamedBmp)
{
    QImage picture = PalettePicture(6, 4, {0xFF123456, 0xFF654321, 0xFFABCDEF}, true);
    // PNG content under a .bmp name; alpha is on, so a 32-bit output must keep it.
    ASSERT_TRUE(picture.save(Path("pic.bmp"), "PNG"));
    ASSERT_EQ(RunTurn({"1," + Path("pic.bmp")}).ExitCode, 0);
    EXPECT_EQ(FileBits(Path(kOutput)), 32);
    ExpectTurned(picture, QImage(Path(kOutput)), false, 0, true);
}

TEST_F(TurnTool, ArgumentForms)
{
    // A folder name with a blank and non-ASCII letters tests how the tool reads and splits paths.
    ASSERT_TRUE(QDir(dir.path()).mkpath("写真 フォルダ"));
    const QString folder = Path("写真 フォルダ");
    const QImage source = RandomPicture(5, 3);
    // An input is also saved as turnpic.bmp, so the output name already exists before the loop
    // clears it.
    for (const QString name : {"pic.bmp", "絵．ｂｍｐ", "X.BMP", "pic.bmpx", "pic.Bmp", "turnpic.bmp"})
        ASSERT_TRUE(source.save(folder + "/" + name, "BMP"));
    const QString pic = folder + "/pic.bmp";

    struct Case {
        const char* What;
        QStringList Arguments;
        QString WorkingFolder;
        bool Written;
        bool Clockwise;
    };
    // Each case states whether an output must appear in folder, and which way it is turned. The
    // table expects split arguments to be joined and quotes to be dropped. It also expects only
    // the lower-case or full-width extension to be accepted.
    const Case cases[] = {
        {"nothing", {}, {}, false, true},
        {"one empty argument", {""}, {}, false, true},
        {"plain path with a blank", {pic}, {}, true, true},
        {"path split at its blank", {Path("写真"), "フォルダ/pic.bmp"}, {}, true, true},
        {"0, prefix", {"0," + pic}, {}, true, true},
        {"1, prefix", {"1," + pic}, {}, true, false},
        {"1, as its own argument", {"1,", pic}, {}, true, false},
        {"blanks around the path", {"1,   " + pic + "  "}, {}, true, false},
        {"quoted path", {"\"" + pic + "\""}, {}, true, true},
        {"quoted after a prefix", {"1,\"" + pic + "\""}, {}, true, false},
        {"quotes inside the path", {folder + "/\"pic\".bmp"}, {}, true, true},
        {"full-width extension", {folder + "/絵．ｂｍｐ"}, {}, true, true},
        {"upper-case extension", {folder + "/X.BMP"}, {}, false, true},
        {"mixed-case extension", {folder + "/pic.Bmp"}, {}, false, true},
        {"longer extension", {folder + "/pic.bmpx"}, {}, false, true},
        {"bare name: current folder", {"pic.bmp"}, folder, true, true},
        {"relative folder", {"写真 フォルダ/pic.bmp"}, dir.path(), true, true},
        {"2, is no prefix", {"2," + pic}, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Cleared before each case so an earlier case's output cannot pass for this one's.
        QFile::remove(folder + "/" + kOutput);
        const TurnRun run = RunTurn(c.Arguments, c.WorkingFolder);
        ASSERT_TRUE(run.Finished);
        EXPECT_TRUE(run.Printed.isEmpty()) << run.Printed.constData();
        // Success must coincide with an output file; a refusal must print nothing.
        EXPECT_EQ(run.ExitCode == 0, c.Written);
        EXPECT_EQ(QFile::exists(folder + "/" + kOutput), c.Written);
        if (c.Written)
            ExpectTurned(source, QImage(folder + "/" + kOutput), c.Clockwise);
    }
    // Nothing was written anywhere else, neither beside the program nor in the parent folder.
    EXPECT_FALSE(QFile::exists(Path(kOutput)));
}

TEST_F(TurnTool, ReplacesAnOldOutput)
{
    const QImage source = RandomPicture(4, 9);
    ASSERT_TRUE(source.save(Path("pic.bmp"), "BMP"));
    // A non-image file in the output's place must simply be replaced.
    ASSERT_TRUE(WriteAll(Path(kOutput), "stale"));
    ASSERT_EQ(RunTurn({Path("pic.bmp")}).ExitCode, 0);
    ExpectTurned(source, QImage(Path(kOutput)), true);
}

TEST_F(TurnTool, BadInputsGiveNoOutputAndNoCrash)
{
    // A real 64 x 48 BMP encoded in memory, to be cut short.
    const QByteArray good = [] {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(0xFF336699);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "BMP");
        return bytes;
    }();
    const QList<QRgb> palette = {0xFF000000, 0xFFFFFFFF, 0xFF808080};
    // A valid RLE8 file whose last 40 bytes are dropped below.
    const QByteArray rle = EncodeBmp({"rle", 8, 1, false, 40, false, 0}, PalettePicture(40, 30, palette, false), palette);

    struct Case {
        const char* What;
        QByteArray Bytes; // written as x.bmp unless empty and Folder says otherwise
        bool Folder = false;
        bool Missing = false;
    };
    // Several headers claim sides far beyond their data; the tool must fail without crashing and
    // within RunTurn's 20 s.
    const Case cases[] = {
        {"zero bytes", QByteArray()},
        {"cut in the pixels", good.left(good.size() / 2)},
        {"cut in the header", good.left(20)},
        {"only the signature", "BM"},
        {"100000 x 100000", BmpHeader(100000, 100000, 24, 0, 16)},
        {"100000 x 100000 run-length", BmpHeader(100000, 100000, 8, 1, 1024)},
        {"20000 x 20000 run-length from a few bytes", BmpHeader(20000, 20000, 8, 1, 64)},
        {"negative width", BmpHeader(-5, 5, 24, 0, 80)},
        {"zero height", BmpHeader(5, 0, 24, 0, 80)},
        {"no bits per pixel", BmpHeader(5, 5, 0, 0, 80)},
        {"run-length cut short", rle.left(rle.size() - 40)},
        {"not a picture", QByteArray(500, 'x')},
        {"a folder named x.bmp", {}, true},
        {"missing file", {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir folder;
        const QString input = folder.filePath("x.bmp");
        // A folder, no file at all, or the given bytes, an empty file included.
        if (c.Folder) {
            ASSERT_TRUE(QDir().mkpath(input));
        } else if (!c.Missing) {
            ASSERT_TRUE(WriteAll(input, c.Bytes));
        }
        const TurnRun run = RunTurn({input});
        ASSERT_TRUE(run.Finished);
        EXPECT_TRUE(run.Printed.isEmpty());
        // Only the cut run-length file may succeed, but it must not crash.
        if (QString(c.What) == "run-length cut short") {
            // What a decoder makes of missing runs is its own affair; it just must not leave debris.
            EXPECT_NE(run.ExitCode, -1);
        } else {
            EXPECT_GT(run.ExitCode, 0);
            EXPECT_FALSE(QFile::exists(folder.filePath(kOutput)));
        }
        // No half-written temporary file either.
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(name == "x.bmp" || name == kOutput) << name.toStdString();
    }
}

TEST_F(TurnTool, UnwritableOutputLeavesNothing)
{
    const QImage source = RandomPicture(8, 8);
    ASSERT_TRUE(source.save(Path("pic.bmp"), "BMP"));
    // A folder in the output's place: the final rename fails even for the superuser.
    ASSERT_TRUE(QDir().mkpath(Path(kOutput) + "/inside"));
    const TurnRun run = RunTurn({Path("pic.bmp")});
    EXPECT_GT(run.ExitCode, 0);
    EXPECT_TRUE(run.Printed.isEmpty());
    // Only the input remains; no temporary is left beside the folder in the output's place.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pic.bmp"});
}

TEST_F(TurnTool, ReadOnlyFolderLeavesNothing)
{
    // As root this reruns in a child and returns here, or skips.
    KAVREL_RUN_UNPRIVILEGED();
    const QImage source = RandomPicture(8, 8);
    QTemporaryDir locked;
    ASSERT_TRUE(source.save(locked.filePath("pic.bmp"), "BMP"));
    // Read and search only: the file can be read, but nothing can be created beside it.
    QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const TurnRun lockedRun = RunTurn({locked.filePath("pic.bmp")});
    // Write permission is restored so the temporary folder can be removed.
    QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_GT(lockedRun.ExitCode, 0);
    EXPECT_EQ(QDir(locked.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pic.bmp"});
}

TEST_F(TurnTool, AFullDiskLeavesNoOutputAndNoTemporary)
{
    SmallDisk disk;
    ASSERT_TRUE(disk.Ok());
    // The picture is saved before Fill, so its space is already taken. Its turned form needs about
    // 60 000 bytes, against 8 KB of room.
    ASSERT_TRUE(RandomPicture(200, 100).save(disk.FilePath("pic.bmp"), "BMP"));
    ASSERT_TRUE(disk.Fill());
    QProcess tool;
    // Without a mount this sets the file-size limit in the child.
    disk.Prepare(tool);
    tool.start(BuiltProgram("turn"), {disk.FilePath("pic.bmp")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    // A normal exit means the size limit did not kill the tool with SIGXFSZ.
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_GT(tool.exitCode(), 0);
    // Listing hides the tmpfs filler, so only the input may remain.
    EXPECT_EQ(disk.Listing(), QStringList{"pic.bmp"});
}

// A run killed while it writes leaves its temporary file; the next run in that folder removes it.
TEST_F(TurnTool, AKilledRunLeavesNothingForTheNextRun)
{
    // A plain bitmap of 72 MB (zero pixels, stored sparsely): its turn is written long enough to
    // be caught at it.
    const QString big = Path("big.bmp");
    constexpr int kWidth = 6000;
    // Rows of 6000 x 3 = 18 000 bytes need no padding, so the pixels take 72 000 000 bytes.
    constexpr int kHeight = 4000;
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(BmpHeader(kWidth, kHeight, 24, 0, 0)), 54);
        // Growing the file past its header leaves zero bytes without writing them.
        ASSERT_TRUE(file.resize(54 + qint64(kWidth) * 3 * kHeight));
    }
    const auto temporaries = [&] {
        // Temporaries are hidden files named after the output.
        return QDir(dir.path()).entryList({".turnpic.bmp.*"}, QDir::Files | QDir::Hidden);
    };
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        QProcess tool;
        tool.start(BuiltProgram("turn"), {big});
        ASSERT_TRUE(tool.waitForStarted());
        // Polls every 200 µs until a temporary shows up or the tool ends, then kills it.
        while (tool.state() == QProcess::Running && temporaries().isEmpty())
            QThread::usleep(200);
        ::kill(pid_t(tool.processId()), SIGKILL);
        tool.waitForFinished();
        // Caught only if a temporary stayed behind and no output was written yet.
        caught = !temporaries().isEmpty() && !QFile::exists(Path(kOutput));
        // The tool may have finished first; its output is removed before the next attempt.
        QFile::remove(Path(kOutput));
    }
    ASSERT_TRUE(caught) << "the tool was never caught writing";

    const QImage small = RandomPicture(3, 2);
    ASSERT_TRUE(small.save(Path("small.bmp"), "BMP"));
    const TurnRun next = RunTurn({Path("small.bmp")});
    EXPECT_EQ(next.ExitCode, 0);
    // The next run in the folder must have removed the killed run's temporary.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"big.bmp", "small.bmp", kOutput}));
}

} // namespace
} // namespace kavrel::test
