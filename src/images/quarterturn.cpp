#include "images/quarterturn.h"

#include "common/outputfile.h"
#include "common/picturefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace kavrel {

namespace {

void Put16(QByteArray& out, quint16 v)
{
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void Put32(QByteArray& out, quint32 v)
{
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

// The hand-over bitmap: 24-bit, or 32-bit with an alpha mask for a picture with transparency
// (Qt's own writer drops alpha). Written a row at a time, so a large scan needs no second copy
// in memory.
bool WriteHandOver(const QImage& in, const QString& path)
{
    const bool alpha = in.hasAlphaChannel();
    const int width = in.width();
    const int height = in.height();
    const quint32 infoSize = alpha ? 124 : 40;
    const quint32 rowBytes = (quint32(width) * (alpha ? 32 : 24) + 31) / 32 * 4;
    const quint32 dataBytes = rowBytes * quint32(height);
    QByteArray header;
    header.append("BM");
    Put32(header, 14 + infoSize + dataBytes);
    Put32(header, 0);
    Put32(header, 14 + infoSize);
    Put32(header, infoSize);
    Put32(header, quint32(width));
    Put32(header, quint32(height));
    Put16(header, 1);
    Put16(header, alpha ? 32 : 24);
    Put32(header, alpha ? 3 : 0); // bit fields carry the alpha mask
    Put32(header, dataBytes);
    Put32(header, quint32(in.dotsPerMeterX()));
    Put32(header, quint32(in.dotsPerMeterY()));
    Put32(header, 0);
    Put32(header, 0);
    if (alpha) {
        for (quint32 mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
            Put32(header, mask);
        Put32(header, 0x73524742); // sRGB
        header.append(48, '\0');   // end points and gamma: unused for sRGB
        Put32(header, 4);          // rendering intent: pictures
        Put32(header, 0);
        Put32(header, 0);
        Put32(header, 0);
    }

    // Read back at once and deleted afterwards: no need to force it to disk.
    OutputFile::Options options;
    options.Sync = false;
    OutputFile file(path, options);
    if (!file.Open() || !file.Write(header))
        return false;
    // ARGB32 rows are B, G, R, A bytes in memory: the bitmap's own order. A picture in another
    // format is converted a row at a time, so a large scan needs no second copy in memory.
    const QImage::Format direct = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const bool asIs = in.format() == direct || (!alpha && in.format() == QImage::Format_ARGB32);
    // Many rows per write: a few megabytes at a time.
    const int rowsPerBlock = int(std::max<quint32>(1, (4u << 20) / std::max<quint32>(1, rowBytes)));
    QByteArray block;
    for (int y = height - 1; y >= 0;) {
        const int rows = std::min(rowsPerBlock, y + 1);
        block.fill('\0', qsizetype(rowBytes) * rows);
        for (int r = 0; r < rows; ++r, --y) {
            const QImage converted = asIs ? QImage() : in.copy(0, y, width, 1).convertToFormat(direct);
            const auto* source = reinterpret_cast<const QRgb*>(asIs ? in.constScanLine(y) : converted.constBits());
            uchar* out = reinterpret_cast<uchar*>(block.data()) + qsizetype(rowBytes) * r;
            if (alpha) {
                std::memcpy(out, source, size_t(width) * 4);
                continue;
            }
            for (int x = 0; x < width; ++x, out += 3) {
                const QRgb p = source[x];
                out[0] = uchar(qBlue(p));
                out[1] = uchar(qGreen(p));
                out[2] = uchar(qRed(p));
            }
        }
        if (!file.Write(block))
            return false;
    }
    return file.Commit();
}

} // namespace

TurnResult RunQuarterTurn(const QImage& in, const QString& handOverPath, bool clockwise,
    const TurnOptions& options)
{
    const QFileInfo handOver(handOverPath);
    const QString folder = handOver.absolutePath();
    const QString input = handOver.absoluteFilePath();
    const QString output = folder + QLatin1Char('/') + kTurnOutputName;
    if (in.isNull() || !QDir().mkpath(folder))
        return {TurnFailure::HandOverNotWritten, {}};

    // The hand-over names are the same for every window of this user: one turn at a time.
    QLockFile lock(folder + QStringLiteral("/turn.lock"));
    lock.setStaleLockTime(options.TimeoutMs + 60000);
    if (!lock.tryLock(options.LockWaitMs))
        return {TurnFailure::Busy, {}};

    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(input);
        QFile::remove(output);
    });
    // A result left over from an interrupted turn must not pass for this one.
    QFile::remove(output);

    const QString program = TurnProgramPath();
    const QFileInfo programInfo(program);
    if (!programInfo.isFile() || !programInfo.isExecutable())
        return {TurnFailure::ToolMissing, {}};
    if (QFileInfo::exists(output) || !WriteHandOver(in, input))
        return {TurnFailure::HandOverNotWritten, {}};

    QProcess tool;
    tool.setProgram(program);
    // The tool drops every double quote from its argument; a folder with one in its name is
    // reached as the working folder instead, with the bare file name as the argument.
    const bool quoted = input.contains(QLatin1Char('"'));
    const QString argument = quoted ? handOver.fileName() : input;
    // No prefix means clockwise; "1," asks for the other way.
    tool.setArguments(clockwise ? QStringList{argument} : QStringList{QStringLiteral("1,"), argument});
    tool.setWorkingDirectory(quoted ? folder : programInfo.absolutePath());
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start();
    if (!tool.waitForStarted())
        return {TurnFailure::ToolMissing, {}};
    if (!tool.waitForFinished(options.TimeoutMs)) {
        tool.kill();
        tool.waitForFinished(5000);
        // The tool writes under a temporary name first; do not leave that behind either.
        for (const QString& name : QDir(folder).entryList({QStringLiteral(".turnpic.bmp.*")}, QDir::Files | QDir::Hidden))
            QFile::remove(folder + QLatin1Char('/') + name);
        return {TurnFailure::TimedOut, {}};
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {TurnFailure::ToolFailed, {}};
    if (!QFileInfo(output).isFile())
        return {TurnFailure::NoOutput, {}};

    QImage turned = ReadPictureFile(output);
    if (turned.isNull())
        return {TurnFailure::OutputUnreadable, {}};
    return {TurnFailure::None, turned};
}

Message TurnFailedMessage()
{
    return Notice(MessageIcon::Warning, kMainWindowCaption, kTurnFailedText);
}

} // namespace kavrel
