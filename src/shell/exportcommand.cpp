#include "shell/subcommand.h"

#include "address/pagebarcodes.h"
#include "address/sender.h"
#include "common/outputfile.h"
#include "common/visibletext.h"
#include "document/templatefile.h"
#include "render/fonts.h"
#include "render/pageexport.h"

#include <QCommandLineParser>

namespace kavrel {

namespace {

int Fail(const QString& message)
{
    return CommandFailed(QStringLiteral("kavrel: ") + VisibleControls(message));
}

} // namespace

// `kavrel export TEMPLATE OUT [--dpi N] [--format pdf|png|bmp] [--data ROOT] [--sender-group N --sender RECORD]`: the template page as a bitmap
// or a PDF. OUT "-" is standard output.
int RunExportCommand(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption dpiOption(QStringLiteral("dpi"), QString(), QStringLiteral("N"));
    const QCommandLineOption formatOption(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    parser.addOption(dpiOption);
    parser.addOption(formatOption);
    const QCommandLineOption dataOption(QStringLiteral("data"), QString(), QStringLiteral("ROOT"));
    parser.addOption(dataOption);
    SenderOptions sender;
    sender.AddTo(parser);
    if (!ParseSubCommandWords(parser, args) || !sender.Read(parser))
        return kExitUsage;
    // --data says only where the sender is.
    if (parser.isSet(dataOption) && !sender.Given())
        return kExitUsage;
    double dpi = 96;
    ExportFormat format = ExportFormat::Unknown;
    // Given more than once, the last counts; each must be a resolution or a format.
    for (const QString& value : parser.values(dpiOption)) {
        bool ok = false;
        dpi = value.toDouble(&ok);
        if (!ok || !(dpi >= 1 && dpi <= 2400))
            return kExitUsage;
    }
    for (const QString& value : parser.values(formatOption)) {
        format = ExportFormatOf(QStringLiteral("page.") + value);
        if (format == ExportFormat::Unknown)
            return kExitUsage;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return kExitUsage;
    const QString& templatePath = positional[0];
    const QString& out = positional[1];
    // The name tells the format unless --format does; standard output has no name and gets a PDF.
    if (format == ExportFormat::Unknown)
        format = out == u"-" ? ExportFormat::Pdf : ExportFormatOf(out);
    if (format == ExportFormat::Unknown)
        return Fail(out + QStringLiteral(": unknown output type (use .bmp, .png or .pdf, or --format)"));

    InstallFontSubstitutions();

    Document doc;
    const TemplateReadResult read = ReadTemplateFile(templatePath, doc);
    if (!read.Ok)
        return Fail(read.Error.isEmpty() ? templatePath + QStringLiteral(": cannot be read") : read.Error);
    // A page without one of its pictures is not the page.
    if (const QStringList unread = UnreadPictureLines(doc); !unread.isEmpty())
        return Fail(unread.join(QStringLiteral("、")));
    MergeTexts senderTexts;
    if (QString error; !sender.Load(parser.value(dataOption), senderTexts, &error))
        return Fail(error);
    // Barcode frames draw what the postcode dictionary makes of the page's address.
    const DictionaryBarcodes barcodes(DefaultPostcodeIndexPath());
    const ComposedPage page = ComposePage(
        doc, PageRecords{nullptr, sender.Given() ? &senderTexts : nullptr}, {&SharedTextMeasurer(), &barcodes});
    QString error;
    if (!ExportPage(page, out, format, dpi, &error))
        return Fail(error);
    // Written, but not all of it as the template asks: said, without failing the run.
    for (const QString& line : PageNoteLines(page))
        CommandWarning(QStringLiteral("kavrel: ") + line);
    return kExitDone;
}

} // namespace kavrel
