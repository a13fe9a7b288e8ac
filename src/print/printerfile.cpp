/*
 * Locates, reads and writes the saved printer choice, and picks the dialog's first printer from
 * it.
 */
#include "print/printerfile.h"

#include "common/textfile.h"

#include <QFileInfo>

namespace kavrel {

QString PrinterFilePath(const QString& appDataFolder, const QString& executablePath)
{
    // No separator follows qvprt, and completeBaseName drops only the last extension: "/data" with
    // "/opt/app/kavrel.bin" gives "/data/qvprtkavrel".
    return appDataFolder + QStringLiteral("/qvprt") + QFileInfo(executablePath).completeBaseName();
}

std::optional<QString> ReadPrinterFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const TextFileResult read = ReadTextFile(path);
    if (!read.Ok)
        return std::nullopt;
    // An empty file gives an empty name rather than nothing.
    const QString first = read.Lines.isEmpty() ? QString() : read.Lines.first();
    return first.section(QLatin1Char(','), 0, 0);
}

bool WritePrinterFile(const QString& path, const QString& printerName, QString* error)
{
    return WriteTextFile(path, {printerName, QString(), QString(), QString(), QString()}, error);
}

QString InitialPrinter(const QStringList& installed, const QString& currentPrinter,
    const std::optional<QString>& savedName)
{
    // contains compares exactly, so a name differing only in case falls back to the current
    // printer.
    if (savedName && installed.contains(*savedName))
        return *savedName;
    return currentPrinter;
}

} // namespace kavrel
