#include "shell/subcommand.h"

#include "document/templatefile.h"
#include "render/fonts.h"
#include "render/pageexport.h"

namespace kavrel {

// `kavrel export TEMPLATE OUT [--dpi N]`: the template page as a bitmap or a PDF.
int RunExportCommand(const QStringList& args)
{
    QStringList positional;
    double dpi = 96;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--dpi") {
            if (i + 1 >= args.size())
                return kExitUsage;
            bool ok = false;
            dpi = args[++i].toDouble(&ok);
            if (!ok || !(dpi >= 1 && dpi <= 2400))
                return kExitUsage;
        } else if (args[i].startsWith(u"--")) {
            return kExitUsage;
        } else {
            positional << args[i];
        }
    }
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
