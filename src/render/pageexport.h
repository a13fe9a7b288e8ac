#pragma once

#include "render/pagecomposition.h"

#include <QImage>
#include <QList>
#include <QString>

namespace kavrel {

// Page bitmaps and PDFs written by the export command.
enum class ExportFormat { Unknown, Bmp, Png, Pdf };

// By the name's extension, ignoring letter case.
ExportFormat ExportFormatOf(const QString& path);

// A file name as the export dialog takes it: with the format's extension (".bmp", ".png",
// ".pdf") added when the name has none, as typed when it has one.
QString WithExportExtension(const QString& path, ExportFormat format);

// The resolutions a bitmap export offers, in dots per inch: 96, 150, 300 and 600, and the
// screen's among them when it is another.
QList<int> ExportResolutions(int screenDpi);

// Writes the 24-bit BMP file under exactly that name (no extension added, an existing file
// replaced). Nothing is left behind on failure. These writers take "-" for standard output.
bool SaveBitmapFile(const QImage& image, const QString& path, QString* error = nullptr);

// Writes a page bitmap under exactly that name as a BMP or PNG file, whatever its extension.
bool SavePageImage(const QImage& image, const QString& path, ExportFormat format, QString* error = nullptr);

// Writes the page as a one-page vector PDF under exactly that name.
bool SavePagePdf(const ComposedPage& page, const QString& path, QString* error = nullptr);

// Draws the page into out: a bitmap at dpi for .bmp and .png, a vector PDF for .pdf
// (and for "-", standard output). Written as an output file (common/outputfile.h): a regular
// file appears whole or not at all, a device or FIFO is written into. On failure error holds
// one line for the user.
bool ExportPage(const ComposedPage& page, const QString& out, double dpi, QString* error);
// The same in the given format, whatever the name says.
bool ExportPage(const ComposedPage& page, const QString& out, ExportFormat format, double dpi, QString* error);
// The page of doc composed (with the barcodes of barcodes) and exported.
bool ExportDocument(const Document& doc, const QString& out, double dpi, QString* error,
    const BarcodeSource* barcodes = nullptr);

} // namespace kavrel
