#include "common/picturefile.h"

#include "common/regularfile.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace kavrel {

// An RGB32 picture whose memory the kernel may back with huge pages: a 600-dpi scan is 140 MB,
// and faulting that in 4 KB at a time costs more than reading the file.
QImage NewLargePicture(int width, int height)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (bytes < 4 * kHugePage)
        return QImage(width, height, QImage::Format_RGB32);
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (!memory)
        return {};
    ::madvise(memory, rounded, MADV_HUGEPAGE);
    return QImage(static_cast<uchar*>(memory), width, height, qsizetype(width) * 4, QImage::Format_RGB32,
        [](void* p) { std::free(p); }, memory);
}

namespace {

// Some image libraries (libpng's default error handler among them) write to standard error
// themselves. While a picture is decoded, that output goes to a temporary file and is then
// passed on as warnings, through whatever message handler the program has installed.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        capture_ = std::tmpfile();
        if (!capture_)
            return;
        saved_ = ::dup(STDERR_FILENO);
        if (saved_ < 0 || ::dup2(::fileno(capture_), STDERR_FILENO) < 0) {
            Close();
            return;
        }
    }

    ~StandardErrorCapture()
    {
        if (saved_ < 0) {
            Close();
            return;
        }
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        QByteArray text;
        std::rewind(capture_);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, capture_)) > 0 && text.size() < 65536)
            text.append(buffer, static_cast<qsizetype>(n));
        Close();
        for (const QByteArray& line : text.split('\n'))
            if (!line.trimmed().isEmpty())
                qWarning("%s", line.constData());
    }

    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

private:
    void Close()
    {
        if (saved_ >= 0)
            ::close(saved_);
        saved_ = -1;
        if (capture_)
            std::fclose(capture_);
        capture_ = nullptr;
    }

    std::FILE* capture_ = nullptr;
    int saved_ = -1;
};

// While a picture is decoded: notices that the data ended early. The JPEG decoder then fills the
// rest with grey and reports success; such a picture is taken as unreadable.
class TruncationWatch {
public:
    TruncationWatch()
    {
        Active() = this;
        previous_ = qInstallMessageHandler(&TruncationWatch::Handler);
    }
    ~TruncationWatch()
    {
        qInstallMessageHandler(previous_);
        Active() = nullptr;
    }
    TruncationWatch(const TruncationWatch&) = delete;
    TruncationWatch& operator=(const TruncationWatch&) = delete;

    bool Truncated() const { return truncated_; }

private:
    static TruncationWatch*& Active()
    {
        static thread_local TruncationWatch* active = nullptr;
        return active;
    }
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        TruncationWatch* watch = Active();
        if (watch && text.contains(QLatin1String("premature end"), Qt::CaseInsensitive))
            watch->truncated_ = true;
        if (watch && watch->previous_)
            watch->previous_(type, context, text);
    }

    QtMessageHandler previous_ = nullptr;
    bool truncated_ = false;
};

// An uncompressed Windows bitmap shorter than its pixel rows: the bitmap reader would show
// the missing rows as black and report success.
bool TruncatedBitmap(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(34);
    if (head.size() < 34 || !head.startsWith("BM"))
        return false;
    const quint32 offset = qFromLittleEndian<quint32>(head.constData() + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(head.constData() + 14);
    if (infoSize < 40)
        return false;
    const qint64 width = qFromLittleEndian<qint32>(head.constData() + 18);
    const qint64 height = qAbs(qint64(qFromLittleEndian<qint32>(head.constData() + 22)));
    const quint16 bits = qFromLittleEndian<quint16>(head.constData() + 28);
    const quint32 compression = qFromLittleEndian<quint32>(head.constData() + 30);
    if ((compression != 0 && compression != 3) || width <= 0 || bits == 0)
        return false;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    return file.size() < qint64(offset) + rowBytes * height;
}

// The common scanner and hand-over case, a plain 24- or 32-bit bitmap without compression, read
// straight into the picture in large blocks: the general reader goes pixel by pixel and takes
// half a second for an A4 scan at 600 dpi. Null when the file is not of that kind (the general
// reader then has its turn) or cannot be read whole.
QImage ReadPlainBitmap(const QString& path, bool* handled)
{
    *handled = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(54);
    if (head.size() < 54 || !head.startsWith("BM"))
        return {};
    const quint32 offset = qFromLittleEndian<quint32>(head.constData() + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(head.constData() + 14);
    const qint32 width = qFromLittleEndian<qint32>(head.constData() + 18);
    const qint32 rawHeight = qFromLittleEndian<qint32>(head.constData() + 22);
    const quint16 planes = qFromLittleEndian<quint16>(head.constData() + 26);
    const quint16 bits = qFromLittleEndian<quint16>(head.constData() + 28);
    const quint32 compression = qFromLittleEndian<quint32>(head.constData() + 30);
    if (infoSize < 40 || planes != 1 || compression != 0 || (bits != 24 && bits != 32) || width <= 0
        || rawHeight == 0 || rawHeight == INT32_MIN)
        return {};
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    if (!PictureSizeAcceptable(QSize(width, height)))
        return {};
    const qint64 rowBytes = (qint64(width) * bits + 31) / 32 * 4;
    if (file.size() < qint64(offset) + rowBytes * height || !file.seek(offset))
        return {};
    *handled = true;
    QImage image = NewLargePicture(width, height);
    if (image.isNull())
        return {};
    const qint32 xppm = qFromLittleEndian<qint32>(head.constData() + 38);
    const qint32 yppm = qFromLittleEndian<qint32>(head.constData() + 42);
    if (xppm > 0 && yppm > 0) {
        image.setDotsPerMeterX(xppm);
        image.setDotsPerMeterY(yppm);
    }
    // A few megabytes at a time.
    const int rowsPerBlock = int(std::max<qint64>(1, (4 << 20) / rowBytes));
    QByteArray block;
    for (int row = 0; row < height; row += rowsPerBlock) {
        const int rows = std::min(rowsPerBlock, height - row);
        block.resize(qsizetype(rowBytes * rows));
        if (file.read(block.data(), block.size()) != block.size())
            return {};
        for (int r = 0; r < rows; ++r) {
            const int fileRow = row + r;
            const int y = topDown ? fileRow : height - 1 - fileRow;
            const auto* in = reinterpret_cast<const uchar*>(block.constData() + rowBytes * r);
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            const int step = bits / 8;
            for (int x = 0; x < width; ++x, in += step)
                out[x] = 0xFF000000u | (QRgb(in[2]) << 16) | (QRgb(in[1]) << 8) | in[0];
        }
    }
    return image;
}

} // namespace

bool PictureSizeAcceptable(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return false;
    return qint64(size.width()) * size.height() <= kMaxPicturePixels;
}

QImage ReadPictureFile(const QString& path, QString* error)
{
    if (!IsRegularFile(path)) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return {};
    }
    bool plain = false;
    if (QImage image = ReadPlainBitmap(path, &plain); plain) {
        if (image.isNull() && error)
            *error = QStringLiteral("unreadable bitmap");
        return image;
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // Photos are shown the way the camera was held.
    reader.setAutoTransform(true);
    // The decoder's own ceiling, for formats that cannot tell their size beforehand.
    reader.setAllocationLimit(kPictureAllocationLimitMb);
    if (TruncatedBitmap(path)) {
        if (error)
            *error = QStringLiteral("the picture data ends early");
        return {};
    }
    QImage image;
    bool truncated = false;
    bool tooLarge = false;
    {
        const TruncationWatch watch;
        {
            const StandardErrorCapture capture;
            // A header may claim any size; refuse a huge one before anything is allocated for it.
            const QSize claimed = reader.size();
            tooLarge = claimed.isValid() && !PictureSizeAcceptable(claimed);
            if (!tooLarge)
                image = reader.read();
        }
        truncated = watch.Truncated();
    }
    if (tooLarge) {
        if (error)
            *error = QStringLiteral("image too large");
        return {};
    }
    if (truncated) {
        if (error)
            *error = QStringLiteral("the picture data ends early");
        return {};
    }
    if (image.isNull() && error)
        *error = reader.errorString();
    // Formats that cannot tell their size beforehand are caught here at the latest.
    if (!image.isNull() && !PictureSizeAcceptable(image.size())) {
        if (error)
            *error = QStringLiteral("image too large");
        return {};
    }
    return image;
}

} // namespace kavrel
