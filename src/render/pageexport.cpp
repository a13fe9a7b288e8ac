#include "render/pageexport.h"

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

bool SavePageImage(const QImage& image, const QString& path, ExportFormat format, QString* error)
{
    return WriteImage(image, format == ExportFormat::Png ? "png" : "bmp", path, error);
}

bool SavePagePdf(const Document& doc, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!WritePagePdf(doc, file, SharedTextMeasurer())) {
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("cannot draw the page as PDF");
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool ExportDocument(const Document& doc, const QString& out, double dpi, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = out + QStringLiteral(": ") + reason;
        return false;
    };
    const ExportFormat format = ExportFormatOf(out);
    if (format == ExportFormat::Unknown)
        return fail(QStringLiteral("unknown output type (use .bmp, .png or .pdf)"));
    QString reason;
    if (format == ExportFormat::Pdf)
        return SavePagePdf(doc, out, &reason) || fail(reason);
    const QImage page = DrawPageBitmap(doc, SharedTextMeasurer(), dpi);
    if (page.isNull())
        return fail(QStringLiteral("the page is too large for a bitmap at this resolution"));
    return SavePageImage(page, out, format, &reason) || fail(reason);
}

} // namespace kavrel
