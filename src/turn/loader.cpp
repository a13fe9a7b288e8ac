/*
 * Exported C entry points that load an image with Qt: TurnLoadImage reads the file into a heap
 * QImage, converts it to BGR888 or ARGB32, points the caller's struct at its pixels and keeps the
 * QImage in Owner. TurnFreeImage deletes it, after which those pixel pointers are no longer valid.
 */
#include "loader.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QString>

namespace {

void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" __attribute__((visibility("default"))) int TurnLoadImage(const char* path, TurnLoadedImage* out)
{
    // Qt's warnings are swallowed; the tool prints nothing.
    qInstallMessageHandler(Silent);
    // An application object lets the reader find its format plugins (JPEG, GIF, ...).
    static int argc = 1;
    static char name[] = "turn";
    static char* argv[] = {name, nullptr};
    // Created at most once, only when no application exists yet, and never deleted.
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;

    QImageReader reader(QString::fromUtf8(path));
    // The limit is in megabytes: images needing more than 1024 MB fail to read.
    reader.setAllocationLimit(1024);
    auto* image = new QImage(reader.read());
    if (!image->isNull()) {
        const bool alpha = image->hasAlphaChannel();
        // ARGB32 lies in memory on a little-endian machine as B, G, R, A, the order the bitmap
        // writer takes.
        image->convertTo(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
        out->BytesPerPixel = alpha ? 4 : 3;
    }
    if (image->isNull()) {
        delete image;
        return 0;
    }
    out->Top = image->constBits();
    out->Stride = image->bytesPerLine();
    out->Width = image->width();
    out->Height = image->height();
    out->XPixelsPerMetre = image->dotsPerMeterX();
    out->YPixelsPerMetre = image->dotsPerMeterY();
    out->Owner = image;
    return 1;
}

extern "C" __attribute__((visibility("default"))) void TurnFreeImage(TurnLoadedImage* image)
{
    delete static_cast<QImage*>(image->Owner);
    image->Owner = nullptr;
}
