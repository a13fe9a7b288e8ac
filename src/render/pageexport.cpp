/*
 * Writes a composed page as a BMP, PNG or PDF file, the format chosen by the name's extension or
 * given by the caller. Every write goes through SaveWhole, which opens an OutputFile, lets a
 * writer fill its device, and then commits or cancels it, turning each failure into one reason.
 * ExportPage refuses pages too large for the format before drawing, draws bitmaps with
 * DrawPageBitmap and PDFs with WritePagePdf, and leads any reason with the output's name.
 */
#include "render/pageexport.h"

#include "common/outputfile.h"
#include "render/exportlimits.h"
#include "render/pageoutput.h"
#include "render/pagerenderer.h"
#include "render/textmeasure.h"

#include <QFileInfo>

#include <algorithm>
#include <QImageWriter>

#include <functional>

namespace kavrel {

ExportFormat ExportFormatOf(const QString& path)
{
    // Case is folded, so "Card.PNG" is PNG; a name without a suffix is Unknown.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"bmp")
        return ExportFormat::Bmp;
    if (suffix == u"png")
        return ExportFormat::Png;
    if (suffix == u"pdf")
        return ExportFormat::Pdf;
    return ExportFormat::Unknown;
}

namespace {

// Writes through an output file, so that the file appears whole or not at all. write fills the
// device and on failure says why; a failed write to the file itself gives the file's reason
// ("空き容量が足りません"), which says more than the writer's.
bool SaveWhole(const QString& path, QString* error, const std::function<bool(QIODevice&, QString&)>& write)
{
    OutputFile file(path);
    QString reason;
    // A failed write cancels the file so nothing partial is left, and its reason gives way to the
    // file's own when the file has one; a failed commit reports the commit's reason.
    if (!file.Open()) {
        reason = file.Reason();
    } else if (!write(file.Device(), reason)) {
        if (!file.Reason().isEmpty())
            reason = file.Reason();
        file.Cancel();
    } else if (!file.Commit()) {
        reason = file.Reason();
    } else {
        return true;
    }
    if (error)
        *error = reason;
    return false;
}

bool WriteImage(const QImage& image, const char* format, const QString& path, QString* error)
{
    // Only BMP has a size check, and it runs before SaveWhole, so an oversized image never creates
    // the file.
    if (qstrcmp(format, "bmp") == 0) {
        const QString problem = BmpSizeProblem(image.size());
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return false;
        }
    }
    return SaveWhole(path, error, [&](QIODevice& device, QString& reason) {
        QImageWriter writer(&device, format);
        // RGB32 has no alpha, so BMP comes out at 24 bits per pixel.
        if (writer.write(image.convertToFormat(QImage::Format_RGB32)))
            return true;
        reason = writer.errorString();
        return false;
    });
}

} // namespace

bool SaveBitmapFile(const QImage& image, const QString& path, QString* error)
{
    return WriteImage(image, "bmp", path, error);
}

bool SavePageImage(const QImage& image, const QString& path, ExportFormat format, QString* error)
{
    // Every format but Png is written as BMP, Pdf and Unknown included.
    return WriteImage(image, format == ExportFormat::Png ? "png" : "bmp", path, error);
}

bool SavePagePdf(const ComposedPage& page, const QString& path, QString* error)
{
    // A page the PDF format cannot hold is refused before anything is written.
    if (const QString problem = PdfPageProblem(page.PaperMm()); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    return SaveWhole(path, error, [&](QIODevice& device, QString& reason) {
        // The PDF is drawn with the shared measurer, whatever measurer composed the page.
        if (WritePagePdf(page, device, SharedTextMeasurer()))
            return true;
        reason = QStringLiteral("cannot draw the page as PDF");
        return false;
    });
}

QString WithExportExtension(const QString& path, ExportFormat format)
{
    // Any suffix is kept as typed, even one of another format: "a.txt" stays "a.txt".
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    switch (format) {
    case ExportFormat::Bmp: return path + QStringLiteral(".bmp");
    case ExportFormat::Png: return path + QStringLiteral(".png");
    case ExportFormat::Pdf: return path + QStringLiteral(".pdf");
    case ExportFormat::Unknown: break;
    }
    return path;
}

QList<int> ExportResolutions(int screenDpi)
{
    QList<int> dpis = {96, 150, 300, 600};
    // The screen's resolution joins only when positive and not already listed, and sorting puts it
    // in place: 120 gives 96, 120, 150, 300, 600.
    if (screenDpi > 0 && !dpis.contains(screenDpi)) {
        dpis << screenDpi;
        std::sort(dpis.begin(), dpis.end());
    }
    return dpis;
}

bool ExportPage(const ComposedPage& page, const QString& out, double dpi, QString* error)
{
    // The name "-" is taken as a PDF on standard output; otherwise the extension decides.
    return ExportPage(page, out, out == u"-" ? ExportFormat::Pdf : ExportFormatOf(out), dpi, error);
}

bool ExportDocument(const Document& doc, const QString& out, double dpi, QString* error, const BarcodeSource* barcodes)
{
    return ExportPage(ComposePage(doc, {&SharedTextMeasurer(), barcodes}), out, dpi, error);
}

bool ExportPage(const ComposedPage& composed, const QString& out, ExportFormat format, double dpi, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = OutputName(out) + QStringLiteral(": ") + reason;
        return false;
    };
    if (format == ExportFormat::Unknown)
        return fail(QStringLiteral("unknown output type (use .bmp, .png or .pdf)"));
    QString reason;
    // The PDF's own page-size check happens inside SavePagePdf.
    if (format == ExportFormat::Pdf)
        return SavePagePdf(composed, out, &reason) || fail(reason);
    // Refused before a single pixel is drawn: such a page would take gigabytes first.
    if (format == ExportFormat::Bmp) {
        // The bitmap's size is worked out from the paper and dpi and checked before any image is
        // allocated.
        const QString problem = BmpSizeProblem(PageBitmapSize(composed.PaperMm(), dpi));
        if (!problem.isEmpty())
            return fail(problem);
    }
    const QImage page = DrawPageBitmap(composed, SharedTextMeasurer(), dpi);
    // A null image means the bitmap could not be allocated at this size.
    if (page.isNull())
        return fail(QStringLiteral("the page is too large for a bitmap at this resolution"));
    return SavePageImage(page, out, format, &reason) || fail(reason);
}

} // namespace kavrel
