/*
 * Runs the calibration subcommand in one of three modes chosen by its options: --show lists stored
 * corrections, --set stores one for a printer and paper, and otherwise a calibration card goes to
 * a PDF file or to a printer. Each mode rejects option combinations it does not take with
 * kExitUsage, and other failures go through Fail with the reason prefixed by kavrel:.
 */
#include "print/ui/calibrationcommand.h"

#include "common/outputfile.h"
#include "common/subcommand.h"
#include "common/visibletext.h"
#include "print/calibration.h"
#include "print/ui/printjob.h"
#include "render/fonts.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QPrinter>

#include <cstdio>

namespace kavrel {

namespace {

int Fail(const QString& reason)
{
    return CommandFailed(QStringLiteral("kavrel: ") + reason);
}

void Print(const QString& text)
{
    // UTF-8 to standard output, with no newline added.
    std::fputs(text.toUtf8().constData(), stdout);
}

} // namespace

int RunCalibrationCommand(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption paperOption(QStringLiteral("paper"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption printerOption(QStringLiteral("printer"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption setOption(QStringLiteral("set"), QString(), QStringLiteral("DX,DY[,SCALE%]"));
    const QCommandLineOption showOption(QStringLiteral("show"));
    parser.addOptions({paperOption, printerOption, setOption, showOption});
    if (!ParseSubCommandWords(parser, args))
        return kExitUsage;
    // Each valued option given more than once is a usage error rather than one value silently
    // winning.
    for (const QCommandLineOption* o : {&paperOption, &printerOption, &setOption})
        if (parser.values(*o).size() > 1)
            return kExitUsage;
    const QStringList positional = parser.positionalArguments();
    const bool show = parser.isSet(showOption);
    const bool set = parser.isSet(setOption);
    const QString printer = parser.value(printerOption);

    if (show) {
        // --show takes only --printer, as a filter: no positional arguments, no --set and no
        // --paper.
        if (set || !positional.isEmpty() || parser.isSet(paperOption))
            return kExitUsage;
        const CalibrationStore store = ReadCalibrationStore(DefaultCalibrationStorePath());
        if (!store.Error.isEmpty())
            return Fail(store.Error);
        QString out;
        // An empty --printer lists every entry; names pass through VisibleControls before
        // printing.
        for (const CalibrationEntry& e : store.Entries)
            if (printer.isEmpty() || e.Printer == printer)
                out += QStringLiteral("%1\t%2\t%3\n")
                           .arg(VisibleControls(e.Printer), CalibrationPaperName(e.PaperMm), DescribeCalibration(e.Correction));
        if (out.isEmpty())
            out = QStringLiteral("調整はありません\n");
        Print(out);
        return kExitDone;
    }

    QString error;
    // The card modes default to the paper named はがき, while --set requires --paper to be given.
    const QString paperName = parser.isSet(paperOption) ? parser.value(paperOption) : QStringLiteral("はがき");
    // The lookup error is reported only by the modes that need the paper, after their usage
    // checks.
    const auto paper = FindCalibrationPaper(paperName, &error);

    if (set) {
        // Stored for one printer and one paper, both named.
        if (!positional.isEmpty() || printer.isEmpty() || !parser.isSet(paperOption))
            return kExitUsage;
        if (!paper)
            return Fail(error);
        const auto correction = ParseCalibration(parser.value(setOption), &error);
        if (!correction)
            return Fail(error);
        const QString path = DefaultCalibrationStorePath();
        CalibrationStore store = ReadCalibrationStore(path);
        if (!store.Error.isEmpty())
            return Fail(store.Error);
        // The store is read, changed and written back whole, so the other entries are kept.
        store.Set(printer, paper->SizeMm, *correction);
        if (!WriteCalibrationStore(path, store, &error))
            return Fail(path + QStringLiteral(": ") + error);
        Print(QStringLiteral("%1\t%2\t%3\n").arg(VisibleControls(printer), paper->Name, DescribeCalibration(*correction)));
        return kExitDone;
    }

    // The card: into a PDF, or printed.
    if (positional.size() + (printer.isEmpty() ? 0 : 1) != 1)
        return kExitUsage;
    if (!paper)
        return Fail(error);
    // Card output needs a QGuiApplication instance; a core-only application fails here.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return Fail(QStringLiteral("the graphical application is missing"));
    InstallFontSubstitutions();
    if (!printer.isEmpty()) {
        QPrinter device(QPrinter::HighResolution);
        if (const auto problem = NamePrinter(device, printer))
            return Fail(kPrintFailedMessage + QStringLiteral(": ") + *problem);
        device.setDocName(QStringLiteral("印刷位置の調整用紙"));
        if (!PrintCalibrationCard(device, *paper, &error))
            return Fail(kPrintFailedMessage + QStringLiteral(": ") + error);
        return kExitDone;
    }
    const QString out = positional.front();
    OutputFile file(out);
    if (!file.Open())
        return Fail(out + QStringLiteral(": ") + file.Reason());
    // A failed write cancels the output file, so no partial card is committed.
    if (!WriteCalibrationCardPdf(*paper, file.Device(), &error)) {
        file.Cancel();
        return Fail(out + QStringLiteral(": ") + error);
    }
    if (!file.Commit())
        return Fail(out + QStringLiteral(": ") + file.Reason());
    return kExitDone;
}

} // namespace kavrel
