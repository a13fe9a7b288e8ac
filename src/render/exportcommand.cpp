/*
 * Runs the command-line export: it parses the words after "export", makes sure a GUI application
 * exists and installs the font substitutions. It then reads the template and exports it, returning
 * 0, 1 through Fail or 2 through Usage.
 */
#include "render/exportcommand.h"

#include "document/templatefile.h"
#include "render/fonts.h"
#include "render/pageexport.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace kavrel {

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
    // An existing application is kept and nothing is made; RunExportCommand still requires it to
    // be a GUI one.
    if (QCoreApplication::instance())
        return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because the application keeps the argc and argv it is given for its whole
    // life.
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
    // --dpi takes the next word, and any other word starting with -- is a usage error; the rest
    // are positional.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--dpi") {
            if (i + 1 >= args.size())
                return Usage();
            bool ok = false;
            dpi = args[++i].toDouble(&ok);
            // The negated range test also rejects NaN, so "--dpi 0" and "--dpi x" both exit with
            // 2.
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
    // The output type is checked before any application or template work.
    if (ExportFormatOf(out) == ExportFormat::Unknown)
        return Fail(out + QStringLiteral(": unknown output type (use .bmp, .png or .pdf)"));

    // Held until return, so an application made here lives through the export.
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
