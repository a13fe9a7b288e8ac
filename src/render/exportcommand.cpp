#include "render/exportcommand.h"

#include "document/templatefile.h"
#include "render/fonts.h"
#include "render/pagerenderer.h"
#include "render/textmeasure.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdio>
#include <memory>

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
    const QImage page = DrawPageBitmap(doc, measurer, dpi);
    if (page.isNull())
        return fail(QStringLiteral("the page is too large for a bitmap at this resolution"));
    QString reason;
    if (!WriteImage(page, format == ExportFormat::Bmp ? "bmp" : "png", out, &reason))
        return fail(reason);
    return true;
}

namespace {

int Fail(const QString& message)
{
    std::fprintf(stderr, "kavrel: %s\n", message.toLocal8Bit().constData());
    return 1;
}

int Usage()
{
    std::fputs("usage: kavrel export TEMPLATE OUT [--dpi N]\n", stderr);
    return 2;
}

// Fonts need a GUI application; batch runs get one on the offscreen platform.
std::unique_ptr<QGuiApplication> EnsureGuiApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kavrel";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int RunExportCommand(const QStringList& args)
{
    QStringList positional;
    double dpi = 96;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--dpi") {
            if (i + 1 >= args.size())
                return Usage();
            bool ok = false;
            dpi = args[++i].toDouble(&ok);
            if (!ok || !(dpi >= 1 && dpi <= 2400))
                return Usage();
        } else if (args[i].startsWith(u"--")) {
            return Usage();
        } else {
            positional << args[i];
        }
    }
    if (positional.size() != 2)
        return Usage();
    const QString& templatePath = positional[0];
    const QString& out = positional[1];
    if (ExportFormatOf(out) == ExportFormat::Unknown)
        return Fail(out + QStringLiteral(": unknown output type (use .bmp, .png or .pdf)"));

    const auto app = EnsureGuiApplication();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return Fail(QStringLiteral("export needs the graphical application"));
    InstallFontSubstitutions();

    Document doc;
    const TemplateReadResult read = ReadTemplateFile(templatePath, doc);
    if (!read.Ok)
        return Fail(read.Error.isEmpty() ? templatePath + QStringLiteral(": cannot be read") : read.Error);
    QString error;
    if (!ExportDocument(doc, out, dpi, &error))
        return Fail(error);
    return 0;
}

} // namespace kavrel
