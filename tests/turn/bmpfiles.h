#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>

// Hand-made bitmap files in the variants the rotation tool must read, and a way to run the tool.
namespace kavrel::test {

struct BmpVariant {
    const char* Name;
    int Bits;
    int Compression;   // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
    bool TopDown;
    int InfoSize;      // 12 (OS/2), 40, 124
    bool Alpha;        // 32-bit with an alpha mask
    int Tolerance;     // per channel: 16-bit pixels lose the low bits
};

// Every variant the tool reads, and the colours a picture of that variant may use.
const QList<BmpVariant>& BmpVariants();
const QList<QRgb>& BmpPalette(const BmpVariant& variant);

// A small picture drawn from `palette` (indexed variants use it as their colour table),
// with runs and stretches of differing pixels so that both run-length modes occur.
QImage PalettePicture(int width, int height, const QList<QRgb>& palette, bool alpha);

// The picture as a bitmap file of the given variant. Every pixel must be in `palette` for the
// indexed variants.
QByteArray EncodeBmp(const BmpVariant& variant, const QImage& picture, const QList<QRgb>& palette);

// A plain bitmap file header with whatever size it claims, followed by `dataBytes` zero bytes.
QByteArray BmpHeader(qint32 width, qint32 height, int bits, int compression, int dataBytes);

struct TurnRun {
    bool Finished = false;
    int ExitCode = -1;   // -1 after a crash
    QByteArray Printed;  // standard output and error together
};

// Runs the built tool as a real process.
TurnRun RunTurn(const QStringList& arguments, const QString& workingFolder = {});

// Where source pixel (x, y) of a Ws x Hs picture lands.
QPoint TurnedPosition(int x, int y, int sourceWidth, int sourceHeight, bool clockwise);

} // namespace kavrel::test
