#include "shell/subcommand.h"

#include "document/templatefile.h"
#include "render/fonts.h"
#include "render/pageexport.h"

#include <QCommandLineParser>

namespace kavrel {

// `kavrel export TEMPLATE OUT [--dpi N]`: the template page as a bitmap or a PDF.
int RunExportCommand(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption dpiOption(QStringLiteral("dpi"), QString(), QStringLiteral("N"));
    parser.addOption(dpiOption);
    if (!ParseSubCommandWords(parser, args))
        return kExitUsage;
    double dpi = 96;
    // Given more than once, the last counts; each must be a resolution.
    for (const QString& value : parser.values(dpiOption)) {
        bool ok = false;
        dpi = value.toDouble(&ok);
        if (!ok || !(dpi >= 1 && dpi <= 2400))
            return kExitUsage;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return kExitUsage;
    const QString& templatePath = positional[0];
    const QString& out = positional[1];
    if (ExportFormatOf(out) == ExportFormat::Unknown)
        return CommandFailed(out + QStringLiteral(": unknown output type (use .bmp, .png or .pdf)"));

    InstallFontSubstitutions();

    Document doc;
    const TemplateReadResult read = ReadTemplateFile(templatePath, doc);
    if (!read.Ok)
        return CommandFailed(read.Error.isEmpty() ? templatePath + QStringLiteral(": cannot be read") : read.Error);
    QString error;
    if (!ExportDocument(doc, out, dpi, &error))
        return CommandFailed(error);
    return kExitDone;
}

} // namespace kavrel
