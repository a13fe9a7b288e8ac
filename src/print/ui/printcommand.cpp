/*
 * Prints one template page from the command line: it parses the words after the subcommand, reads
 * the template and any sender data, names the printer, composes the page and hands it to
 * PrintPage. Usage problems return the usage code before anything is read or printed. Later
 * problems go out as one line through Fail, except a sender data error, which carries only the
 * program prefix. Notes about parts of the page that could not be drawn as the template asks are
 * written as warnings after a successful print and do not change the exit code. The
 * graphical-application check and the font substitutions come before the template is read and the
 * page composed.
 */
#include "print/ui/printcommand.h"

#include "address/pagebarcodes.h"
#include "address/sender.h"
#include "document/templatefile.h"
#include "print/printsettings.h"
#include "print/ui/printjob.h"
#include "render/fonts.h"
#include "common/subcommand.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdio>
#include <optional>

namespace kavrel {

namespace {

// Every run-time failure after parsing becomes one line of the form "kavrel: <print-failed
// message>: reason".
int Fail(const QString& reason)
{
    return CommandFailed(QStringLiteral("kavrel: ") + kPrintFailedMessage + QStringLiteral(": ") + reason);
}

// The dispatcher prints the usage line.
int Usage()
{
    return kExitUsage;
}

} // namespace

int RunPrintCommand(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption printerOption(QStringLiteral("printer"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption copiesOption(QStringLiteral("copies"), QString(), QStringLiteral("N"));
    const QCommandLineOption leftOption(QStringLiteral("offset-left"), QString(), QStringLiteral("MM"));
    const QCommandLineOption topOption(QStringLiteral("offset-top"), QString(), QStringLiteral("MM"));
    parser.addOptions({printerOption, copiesOption, leftOption, topOption});
    const QCommandLineOption dataOption(QStringLiteral("data"), QString(), QStringLiteral("ROOT"));
    parser.addOption(dataOption);
    SenderOptions sender;
    sender.AddTo(parser);
    // Exactly one positional word, the template path, is allowed, and --data without a sender is a
    // usage error rather than being ignored.
    if (!ParseSubCommandWords(parser, args) || parser.positionalArguments().size() != 1 || !sender.Read(parser)
        || (parser.isSet(dataOption) && !sender.Given()))
        return Usage();
    // Each option at most once; an option left out falls back to the default or the template.
    const auto once = [&](const QCommandLineOption& option, std::optional<QString>& value) {
        // values() returns every occurrence, so "--copies 2 --copies 3" gives two values, the
        // lambda returns false and the run ends in Usage.
        const QStringList values = parser.values(option);
        if (values.size() > 1)
            return false;
        if (!values.isEmpty())
            value = values.front();
        return true;
    };
    std::optional<QString> printerName;
    std::optional<QString> copies;
    std::optional<QString> offsetLeft;
    std::optional<QString> offsetTop;
    if (!once(printerOption, printerName) || !once(copiesOption, copies) || !once(leftOption, offsetLeft)
        || !once(topOption, offsetTop))
        return Usage();
    const QString templatePath = parser.positionalArguments().front();
    // An empty word such as "" passes the count check above but is still bad usage.
    if (templatePath.isEmpty())
        return Usage();
    // QPrinter and the text measurer need a QGuiApplication; with only a QCoreApplication the run
    // fails instead of going on.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return Fail(QStringLiteral("the graphical application is missing"));
    InstallFontSubstitutions();

    Document doc;
    const TemplateReadResult read = ReadTemplateFile(templatePath, doc);
    // When the reader gives no message, the path itself names what could not be read.
    if (!read.Ok)
        return Fail(read.Error.isEmpty() ? templatePath + QStringLiteral(": cannot be read") : read.Error);
    // A page without one of its pictures is not the page.
    if (const QStringList unread = UnreadPictureLines(doc); !unread.isEmpty())
        return Fail(unread.join(QStringLiteral("、")));

    MergeTexts senderTexts;
    // value() is empty when --data is absent; the message is printed as Load gives it, without the
    // print-failed part Fail adds.
    if (QString error; !sender.Load(parser.value(dataOption), senderTexts, &error))
        return CommandFailed(QStringLiteral("kavrel: ") + error);

    const QString name = printerName.value_or(QPrinterInfo::defaultPrinterName());
    // Only an absent --printer makes an empty default name this failure; an explicit empty
    // --printer goes on and NamePrinter rejects it as an empty name.
    if (name.isEmpty() && !printerName)
        return Fail(QStringLiteral("既定のプリンタがありません"));

    // The copy text is read as the dialog leaves it: full-width digits count, below 1 is 1.
    PrintSettings settings;
    settings.Copies = NormalizeCopiesText(copies.value_or(QStringLiteral("1")));
    // Offsets stay texts here, so PrintPage reads them the same way it reads the dialog's boxes.
    settings.OffsetLeft = offsetLeft.value_or(doc.PrintOffsetLeft);
    settings.OffsetTop = offsetTop.value_or(doc.PrintOffsetTop);

    // HighResolution makes the painter work at the printer's own resolution rather than the
    // screen's.
    QPrinter printer(QPrinter::HighResolution);
    if (const auto problem = NamePrinter(printer, name))
        return Fail(*problem);
    // completeBaseName drops only the last suffix: "a.b.txt" gives the job name "a.b".
    printer.setDocName(QFileInfo(templatePath).completeBaseName());
    // Barcode frames draw what the postcode dictionary makes of the page's address.
    const DictionaryBarcodes barcodes(DefaultPostcodeIndexPath());
    // No merge records, so the page is the template with the sender's texts only when a sender was
    // given.
    const ComposedPage page = ComposePage(
        doc, PageRecords{nullptr, sender.Given() ? &senderTexts : nullptr}, {&SharedTextMeasurer(), &barcodes});
    QString error;
    if (!PrintPage(page, printer, settings, &error))
        return Fail(error);
    // Printed, but not all of it as the template asks: said, without failing the run.
    for (const QString& line : PageNoteLines(page))
        CommandWarning(QStringLiteral("kavrel: ") + line);
    return kExitDone;
}

} // namespace kavrel
