#include "render/pageexport.h"

#include "render/exportlimits.h"
#include "render/pagerenderer.h"
#include "render/textmeasure.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace kavrel {

ExportFormat ExportFormatOf(const QString& path)
{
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

bool WriteImage(const QImage& image, const char* format, const QString& path, QString* error)
{
    if (qstrcmp(format, "bmp") == 0) {
        const QString problem = BmpSizeProblem(image.size());
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return false;
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QImageWriter writer(&file, format);
    // RGB32 has no alpha, so BMP comes out at 24 bits per pixel.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        file.cancelWriting();
        if (error)
            *error = writer.errorString();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool SaveBitmapFile(const QImage& image, const QString& path, QString* error)
{
    return WriteImage(image, "bmp", path, error);
}

bool ExportDocument(const Document& doc, const QString& out, double dpi, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = out + QStringLiteral(": ") + reason;
        return false;
    };
    TextMeasurer& measurer = SharedTextMeasurer();
    const ExportFormat format = ExportFormatOf(out);
    if (format == ExportFormat::Unknown)
        return fail(QStringLiteral("unknown output type (use .bmp, .png or .pdf)"));
    if (format == ExportFormat::Pdf) {
        const QString problem = PdfPageProblem(doc);
        if (!problem.isEmpty())
            return fail(problem);
        QSaveFile file(out);
        if (!file.open(QIODevice::WriteOnly))
            return fail(file.errorString());
        if (!WritePagePdf(doc, file, measurer)) {
            file.cancelWriting();
            return fail(QStringLiteral("cannot draw the page as PDF"));
        }
        if (!file.commit())
            return fail(file.errorString());
        return true;
    }
    // Refused before a single pixel is drawn: such a page would take gigabytes first.
    if (format == ExportFormat::Bmp) {
        const QString problem = BmpSizeProblem(PageBitmapSize(doc, dpi));
        if (!problem.isEmpty())
            return fail(problem);
    }
    const QImage page = DrawPageBitmap(doc, measurer, dpi);
    if (page.isNull())
        return fail(QStringLiteral("the page is too large for a bitmap at this resolution"));
    QString reason;
    if (!WriteImage(page, format == ExportFormat::Bmp ? "bmp" : "png", out, &reason))
        return fail(reason);
    return true;
}

} // namespace kavrel
