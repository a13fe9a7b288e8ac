#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The printer choice file: the printer chosen last, kept across runs, one file per user and per
// program name. Line 1 is the printer's name, four empty lines follow.
namespace kavrel {

// AppDataFolder + "/qvprt" + the executable's name without its extension.
QString PrinterFilePath(const QString& appDataFolder, const QString& executablePath);

// The saved name: line 1 up to its first comma (a name with a comma is never recognised).
// Nothing when the file is missing or unreadable.
std::optional<QString> ReadPrinterFile(const QString& path);

// Writes the name and four empty lines, atomically.
bool WritePrinterFile(const QString& path, const QString& printerName, QString* error = nullptr);

// The printer the dialog selects at first: the saved name when it is installed (exactly),
// otherwise the current printer. Empty only when the current printer has no name.
QString InitialPrinter(const QStringList& installed, const QString& currentPrinter,
    const std::optional<QString>& savedName);

} // namespace kavrel
