/*
 * Writes BMP files byte by byte for the rotation tool's tests and runs the built tool. EncodeBmp
 * first lays out the pixel rows: bottom-up unless top-down, and packed, padded or run-length
 * coded. It then builds the colour table and the info header, and prefixes the 14-byte file header
 * whose offsets depend on both. BmpVariants and BmpPalette give the combinations and the colours
 * that PalettePicture draws from. BmpHeader makes headers claiming any size, RunTurn runs the tool
 * with a timeout, and TurnedPosition is the mapping the tests check pixels against.
 */
#include "bmpfiles.h"

#include "support/testsupport.h"

#include <QProcess>
#include <QtEndian>

namespace kavrel::test {

namespace {

// Little-endian: low byte first, and only the low 16 bits of v are kept.
void Put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void Put32(QByteArray& out, quint32 v)
{
    // Low half first, so 0x12345678 becomes the bytes 78 56 34 12.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PadToFour(QByteArray& row)
{
    // Stored rows take a multiple of four bytes; a 5-pixel 24-bit row of 15 bytes gets one zero.
    while (row.size() % 4)
        row.append('\0');
}

// One row of palette indices, run-length coded; `four` packs two indices into each byte.
QByteArray RunLengthRow(const QList<int>& idx, bool four)
{
    QByteArray out;
    const int w = int(idx.size());
    // Literal bytes: one index per byte, or in 4-bit mode an even-numbered index in the high
    // nibble with the next one ORed into the low nibble.
    auto packed = [&](int from, int count) {
        QByteArray bytes;
        for (int k = 0; k < count; ++k) {
            if (!four)
                bytes.append(char(idx[from + k]));
            else if (k % 2 == 0)
                bytes.append(char(idx[from + k] << 4));
            else
                bytes[bytes.size() - 1] = char(bytes.back() | idx[from + k]);
        }
        return bytes;
    };
    int i = 0;
    while (i < w) {
        int run = 1;
        // A run is capped at 255 because its count is one byte.
        while (i + run < w && run < 255 && idx[i + run] == idx[i])
            ++run;
        if (run >= 2) {
            out.append(char(run));
            // An encoded pair is the count, then the index; in 4-bit mode the index fills both
            // nibbles so every pixel of the run gets it.
            out.append(char(four ? (idx[i] << 4) | idx[i] : idx[i]));
            i += run;
            continue;
        }
        int j = i;
        // Collects differing indices up to where a run of two begins. For 1 2 3 3, j stops at 2,
        // giving n = 2.
        while (j < w && j - i < 255 && (j + 1 >= w || idx[j] != idx[j + 1]))
            ++j;
        const int n = j - i;
        // A literal block (0, n, literals) needs n of at least 3, because 0 followed by 0, 1 or 2
        // is end of line, end of bitmap or delta. Its literals are padded to an even count, and
        // shorter stretches are written as runs of one.
        if (n >= 3) {
            out.append('\0');
            out.append(char(n));
            QByteArray literal = packed(i, n);
            if (literal.size() % 2)
                literal.append('\0');
            out.append(literal);
        } else {
            for (int k = 0; k < n; ++k) {
                out.append(char(1));
                // In 4-bit mode the lone pixel sits in the high nibble.
                out.append(char(four ? idx[i + k] << 4 : idx[i + k]));
            }
        }
        i = j;
    }
    // 0 0 ends every row.
    out.append('\0');
    out.append('\0');
    return out;
}

} // namespace

const QList<BmpVariant>& BmpVariants()
{
    // Fields follow BmpVariant: name, bits, compression, top-down, header size, alpha, tolerance.
    // The 16-bit entries allow 8 because 5-bit channels drop the low three bits.
    static const QList<BmpVariant> variants = {
        {"1-bit", 1, 0, false, 40, false, 0},
        {"4-bit", 4, 0, false, 40, false, 0},
        {"8-bit", 8, 0, false, 40, false, 0},
        {"8-bit top-down", 8, 0, true, 40, false, 0},
        {"4-bit RLE", 4, 2, false, 40, false, 0},
        {"8-bit RLE", 8, 1, false, 40, false, 0},
        {"16-bit 5-5-5", 16, 0, false, 40, false, 8},
        {"16-bit 5-6-5 bit fields", 16, 3, false, 40, false, 8},
        {"24-bit", 24, 0, false, 40, false, 0},
        {"24-bit top-down", 24, 0, true, 40, false, 0},
        {"24-bit long header", 24, 0, false, 124, false, 0},
        {"24-bit OS/2 header", 24, 0, false, 12, false, 0},
        {"32-bit", 32, 0, false, 40, false, 0},
        {"32-bit top-down", 32, 0, true, 40, false, 0},
        {"32-bit with alpha", 32, 3, false, 124, true, 0},
    };
    return variants;
}

const QList<QRgb>& BmpPalette(const BmpVariant& variant)
{
    static const QList<QRgb> sixteen = {0xFF000000, 0xFFFFFFFF, 0xFF840000, 0xFF008400, 0xFF000084, 0xFF848400,
        0xFF840084, 0xFF008484, 0xFFC6C6C6, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF,
        0xFF00FFFF, 0xFF848484};
    static const QList<QRgb> two = {0xFF102030, 0xFFF0E0D0};
    // 1-bit files get two colours and all others sixteen; EncodeBmp pads an 8-bit table with
    // zeros.
    return variant.Bits == 1 ? two : sixteen;
}

QImage PalettePicture(int width, int height, const QList<QRgb>& palette, bool alpha)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    const int n = int(palette.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The first three columns step through the palette, two per row, so they make literal
            // stretches; from x = 3 a row repeats one colour. With width 11, row 0 and sixteen
            // colours, that is 0 1 2 then eight times 5.
            const int i = x < 3 ? (x + 2 * y) % n : (y + 5) % n;
            QRgb c = palette[i];
            if (alpha)
                c = qRgba(qRed(c), qGreen(c), qBlue(c), (40 * x + 90 * y + 20) % 256);
            picture.setPixel(x, y, c);
        }
    return picture;
}

QByteArray EncodeBmp(const BmpVariant& v, const QImage& picture, const QList<QRgb>& palette)
{
    const int w = picture.width();
    const int h = picture.height();
    const bool indexed = v.Bits <= 8;
    QByteArray data;
    for (int k = 0; k < h; ++k) {
        // Rows are stored bottom row first unless the variant is top-down.
        const int y = v.TopDown ? k : h - 1 - k;
        QList<int> indices;
        QByteArray row;
        quint32 bitBuffer = 0;
        int bitCount = 0;
        for (int x = 0; x < w; ++x) {
            const QRgb c = picture.pixel(x, y);
            if (indexed) {
                const int i = int(palette.indexOf(c));
                indices.append(i);
                // Indices are packed most significant first; a byte is complete after exactly 8
                // bits because 1, 4 and 8 divide 8.
                bitBuffer = (bitBuffer << v.Bits) | quint32(i);
                bitCount += v.Bits;
                if (bitCount == 8) {
                    row.append(char(bitBuffer));
                    bitBuffer = 0;
                    bitCount = 0;
                }
            } else if (v.Bits == 16 && v.Compression == 0) {
                // 5-5-5 leaves the top bit unused, with red in bits 10 to 14.
                Put16(row, ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3));
            } else if (v.Bits == 16) {
                // 5-6-5 keeps six bits of green.
                Put16(row, ((qRed(c) >> 3) << 11) | ((qGreen(c) >> 2) << 5) | (qBlue(c) >> 3));
            } else {
                row.append(char(qBlue(c)));
                row.append(char(qGreen(c)));
                row.append(char(qRed(c)));
                if (v.Bits == 32)
                    row.append(char(v.Alpha ? qAlpha(c) : 0));
            }
        }
        // A partial last byte is left-aligned. Eleven 4-bit pixels leave one index, shifted up by
        // 4.
        if (bitCount > 0)
            row.append(char(bitBuffer << (8 - bitCount)));
        // Run-length rows get no padding; their end-of-line codes come from RunLengthRow.
        if (v.Compression == 1 || v.Compression == 2) {
            data.append(RunLengthRow(indices, v.Compression == 2));
        } else {
            PadToFour(row);
            data.append(row);
        }
    }
    if (v.Compression == 1 || v.Compression == 2) {
        // 0 1 ends the bitmap.
        data.append('\0');
        data.append(char(1));
    }

    QByteArray colours;
    if (indexed)
        for (int i = 0; i < (1 << v.Bits); ++i) {
            const QRgb c = i < palette.size() ? palette[i] : 0;
            colours.append(char(qBlue(c)));
            colours.append(char(qGreen(c)));
            colours.append(char(qRed(c)));
            if (v.InfoSize != 12)
                colours.append('\0');
        }
    QByteArray info;
    Put32(info, quint32(v.InfoSize));
    if (v.InfoSize == 12) {
        // The OS/2 header has 16-bit sides and no compression field.
        Put16(info, quint32(w));
        Put16(info, quint32(h));
        Put16(info, 1);
        Put16(info, quint32(v.Bits));
    } else {
        Put32(info, quint32(w));
        // A negative height marks a top-down file.
        Put32(info, quint32(v.TopDown ? -h : h));
        Put16(info, 1);
        Put16(info, quint32(v.Bits));
        Put32(info, quint32(v.Compression));
        Put32(info, quint32(data.size()));
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, indexed ? quint32(1 << v.Bits) : 0);
        Put32(info, 0);
        QList<quint32> masks;
        if (v.Bits == 16 && v.Compression == 3)
            masks = {0xF800, 0x07E0, 0x001F};
        else if (v.Bits == 32 && v.Compression == 3)
            masks = {0x00FF0000, 0x0000FF00, 0x000000FF, v.Alpha ? 0xFF000000 : 0};
        // Long headers always carry four masks and a colour-space type, then zeros up to InfoSize.
        // For 124 that is 64 zeros after the 20 bytes, making 40 + 20 + 64.
        if (v.InfoSize > 40) {
            while (masks.size() < 4)
                masks.append(0);
            for (quint32 m : masks)
                Put32(info, m);
            Put32(info, 0x73524742);
            info.append(v.InfoSize - 40 - 20, '\0');
        } else {
            // With a 40-byte header, the bit-field masks follow it directly.
            for (int i = 0; i < 3 && i < masks.size(); ++i)
                Put32(info, masks[i]);
        }
    }
    QByteArray file("BM");
    // Pixels start after both headers and the table; a 24-bit file with a 40-byte header gives 54.
    const quint32 offset = quint32(14 + info.size() + colours.size());
    Put32(file, offset + quint32(data.size()));
    Put32(file, 0);
    Put32(file, offset);
    return file + info + colours + data;
}

QByteArray BmpHeader(qint32 width, qint32 height, int bits, int compression, int dataBytes)
{
    // Always a 40-byte header at offset 54 with no colour table. Width and height go in unchecked,
    // so negative or huge claims reach the tool as written.
    QByteArray file("BM");
    Put32(file, quint32(54 + dataBytes));
    Put32(file, 0);
    Put32(file, 54);
    Put32(file, 40);
    Put32(file, quint32(width));
    Put32(file, quint32(height));
    Put16(file, 1);
    Put16(file, quint32(bits));
    Put32(file, quint32(compression));
    Put32(file, quint32(dataBytes));
    Put32(file, 0);
    Put32(file, 0);
    Put32(file, 0);
    Put32(file, 0);
    return file + QByteArray(dataBytes, '\0');
}

TurnRun RunTurn(const QStringList& arguments, const QString& workingFolder)
{
    QProcess process;
    process.setProgram(BuiltProgram(QStringLiteral("turn")));
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start();
    TurnRun run;
    // After 20 s the tool is killed; Finished is then false and ExitCode -1 because of the crash
    // status.
    run.Finished = process.waitForFinished(20000);
    if (!run.Finished) {
        process.kill();
        process.waitForFinished();
    }
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Output comes first, then error.
    run.Printed = process.readAllStandardOutput() + process.readAllStandardError();
    return run;
}

QPoint TurnedPosition(int x, int y, int sourceWidth, int sourceHeight, bool clockwise)
{
    // The turned picture is Hs wide and Ws high.
    return clockwise ? QPoint(sourceHeight - 1 - y, x) : QPoint(y, sourceWidth - 1 - x);
}

} // namespace kavrel::test
