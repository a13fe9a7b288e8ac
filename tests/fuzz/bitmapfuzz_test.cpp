// Damaged bitmap files for the rotation tool's reader. The tool links nothing of kavrel, so its
// reader and its image loader are compiled into this program and driven as the tool drives them;
// the FIFO cases also go through the built tool itself.
#include "bmpfiles.h"
#include "support/testsupport.h"
#include "turn/bitmap.h"
#include "turn/loader.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace kavrel {
namespace {

using test::BmpPalette;
using test::BmpVariants;
using test::EncodeBmp;
using test::PalettePicture;
using test::WriteAll;

enum class Turned { Written, Unreadable, NotWritten };

// The tool's own course: the file straight when the header allows it, else the loader.
Turned TurnAsTheToolDoes(const std::string& input, const std::string& output, QSize* writtenSize)
{
    turn::FileBytes file;
    if (!file.Open(input))
        return Turned::Unreadable;
    turn::PixelView view;
    switch (turn::ProbeBitmap(file, view)) {
    case turn::BmpProbe::Refused:
        return Turned::Unreadable;
    case turn::BmpProbe::Direct: {
        // Every pixel the writer will read lies inside the file.
        const std::uint8_t* first = view.Top;
        const std::uint8_t* last = view.Top + std::ptrdiff_t(view.Height - 1) * view.Stride;
        const std::uint8_t* lowest = std::min(first, last);
        const std::uint8_t* highest = std::max(first, last) + std::ptrdiff_t(view.Width) * view.BytesPerPixel;
        EXPECT_GE(lowest, file.Data);
        EXPECT_LE(highest, file.Data + file.Size);
        if (lowest < file.Data || highest > file.Data + file.Size)
            return Turned::NotWritten;
        *writtenSize = QSize(view.Height, view.Width);
        return turn::WriteTurned(view, true, output) ? Turned::Written : Turned::NotWritten;
    }
    case turn::BmpProbe::Loader:
        break;
    }
    file.Release();
    // The loader silences Qt's messages for the tool; this program keeps its own.
    const QtMessageHandler handler = qInstallMessageHandler(nullptr);
    TurnLoadedImage image{};
    const bool loaded = TurnLoadImage(input.c_str(), &image) != 0;
    qInstallMessageHandler(handler);
    if (!loaded)
        return Turned::Unreadable;
    turn::PixelView loadedView;
    loadedView.Top = image.Top;
    loadedView.Stride = image.Stride;
    loadedView.Width = image.Width;
    loadedView.Height = image.Height;
    loadedView.BytesPerPixel = image.BytesPerPixel;
    *writtenSize = QSize(image.Height, image.Width);
    const bool written = turn::WriteTurned(loadedView, true, output);
    TurnFreeImage(&image);
    return written ? Turned::Written : Turned::NotWritten;
}

class ReaderFuzzBitmap : public testing::Test {
protected:
    std::string Input() const { return QFile::encodeName(dir_.filePath("pic.bmp")).toStdString(); }
    std::string Output() const { return QFile::encodeName(dir_.filePath("turnpic.bmp")).toStdString(); }

    // Any outcome but a crash is fine; a written output is a whole bitmap of the turned size.
    void Check(const QByteArray& bytes)
    {
        ASSERT_TRUE(WriteAll(dir_.filePath("pic.bmp"), bytes));
        QFile::remove(dir_.filePath("turnpic.bmp"));
        QSize size;
        const Turned result = TurnAsTheToolDoes(Input(), Output(), &size);
        ++counts_[int(result)];
        if (result == Turned::Written) {
            const QImage turned(dir_.filePath("turnpic.bmp"), "BMP");
            EXPECT_EQ(turned.size(), size);
        } else {
            EXPECT_FALSE(QFileInfo::exists(dir_.filePath("turnpic.bmp")));
        }
    }

    QTemporaryDir dir_;
    int counts_[3] = {};
};

TEST_F(ReaderFuzzBitmap, MutatedHeadersOfEveryVariant)
{
    // 32-bit header fields: file size, data offset, header size, width, height, planes and bits,
    // compression, data size, colours used.
    const int fields[] = {2, 10, 14, 18, 22, 26, 28, 30, 34, 46};
    const quint32 extremes[] = {0, 1, 2, 3, 0x7FFF, 0xFFFF, 0x10000, 0x20000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
        0xFFFFFFF2, 0xFFFF0000};
    QRandomGenerator random(1995);
    for (const test::BmpVariant& v : BmpVariants()) {
        SCOPED_TRACE(v.Name);
        const QByteArray good = EncodeBmp(v, PalettePicture(11, 5, BmpPalette(v), v.Alpha), BmpPalette(v));
        const int writtenBefore = counts_[int(Turned::Written)];
        Check(good);
        ASSERT_EQ(counts_[int(Turned::Written)], writtenBefore + 1) << "the seed itself must turn";
        const int header = 14 + v.InfoSize;
        // Every header byte set to the values that matter most.
        for (int at = 0; at < header; ++at) {
            const auto original = static_cast<quint8>(good[at]);
            for (int value : {0x00, 0xFF, original ^ 0x80, original + 1, int(random.bounded(256))}) {
                QByteArray bytes = good;
                bytes[at] = static_cast<char>(value);
                SCOPED_TRACE(std::to_string(at) + "=" + std::to_string(value & 0xFF));
                Check(bytes);
                if (HasFatalFailure())
                    return;
            }
        }
        // Whole fields set to extremes, and to the sizes just around the file's.
        for (int at : fields) {
            if (at + 4 > good.size())
                continue;
            QList<quint32> values(std::begin(extremes), std::end(extremes));
            values << quint32(good.size() - 1) << quint32(good.size() + 1);
            for (quint32 value : values) {
                QByteArray bytes = good;
                qToLittleEndian(value, bytes.data() + at);
                SCOPED_TRACE(std::to_string(at) + "=" + std::to_string(value));
                Check(bytes);
                if (HasFatalFailure())
                    return;
            }
        }
        // Cut anywhere; and the pixel data scrambled (run-length codes above all).
        for (qsizetype length = 0; length < good.size(); length += length < header + 64 ? 1 : 7)
            Check(good.left(length));
        for (int round = 0; round < 40; ++round) {
            QByteArray bytes = good;
            for (int e = 0; e < 4; ++e)
                bytes[header + random.bounded(quint32(bytes.size() - header))] = static_cast<char>(random.bounded(256));
            Check(bytes);
        }
    }
    // Each outcome was met: the table reaches every path of the reader.
    EXPECT_GT(counts_[int(Turned::Written)], 0);
    EXPECT_GT(counts_[int(Turned::Unreadable)], 0);
}

TEST_F(ReaderFuzzBitmap, HeadersPromisingHugePicturesAreRefusedWithoutTheMemory)
{
    const struct { qint32 width, height; int bits, compression; } cases[] = {
        {1 << 17, 1 << 11, 24, 0},
        {0x7FFFFFFF, 1, 24, 0},
        {1, -0x7FFFFFFF - 1, 24, 0},
        {65536, 65536, 8, 1},
        {40000, 40000, 4, 2},
        {30000, 30000, 32, 3},
        {1 << 16, 1 << 12, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Check(test::BmpHeader(c.width, c.height, c.bits, c.compression, 64));
        EXPECT_EQ(counts_[int(Turned::Written)], 0);
    }
}

// A header size that wraps round when added to the file header's 14 bytes must not make the
// header itself pass for pixel data.
TEST_F(ReaderFuzzBitmap, AHeaderSizeBeyondTheFileIsNoPlainBitmap)
{
    QByteArray bytes = test::BmpHeader(4, 4, 24, 0, 64);
    qToLittleEndian(quint32(0xFFFFFFF2), bytes.data() + 14);
    ASSERT_TRUE(WriteAll(dir_.filePath("pic.bmp"), bytes));
    turn::FileBytes file;
    ASSERT_TRUE(file.Open(Input()));
    turn::PixelView view;
    EXPECT_NE(turn::ProbeBitmap(file, view), turn::BmpProbe::Direct);
}

TEST_F(ReaderFuzzBitmap, AFifoIsNoPictureAndNothingWaitsForIt)
{
    const QString fifo = dir_.filePath("fifo.bmp");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, dir_.filePath("pic.bmp")));
    // Opened in this program: an open that waited would hang here for good, so the test would
    // time out rather than pass.
    turn::FileBytes file;
    EXPECT_FALSE(file.Open(QFile::encodeName(fifo).toStdString()));
    EXPECT_FALSE(file.Open(Input()));

    // And through the tool itself (built with this program).
    ASSERT_TRUE(QFileInfo(QStringLiteral(KAVREL_BIN_DIR "/turn")).isExecutable());
    for (const QString& input : {fifo, dir_.filePath("pic.bmp")}) {
        const test::TurnRun run = test::RunTurn({input});
        EXPECT_TRUE(run.Finished);
        EXPECT_EQ(run.ExitCode, 3);   // unreadable
        EXPECT_TRUE(run.Printed.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("turnpic.bmp")));
}

} // namespace
} // namespace kavrel
