/*
 * Ties composed pages to a QPrinter: it lists installed printers, names and checks a printer, fits
 * the printer's paper to the page's size and runs the job page by page. Every PrintPage overload
 * ends in PrintPages through DocumentPages; the settings overloads turn the texts into a copy
 * count and millimetre offsets, and the Document overloads compose the page without services.
 * PrintPages asks the spooler first, sets up the paper, then opens a PageOutput, draws pages first
 * to end-1 and closes it, reporting the first failure through error.
 */
#include "print/ui/printjob.h"

#include "print/ui/spooler.h"
#include "render/pageoutput.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace kavrel {

PrinterList InstalledPrinters()
{
    return {QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName()};
}

PaperChoice SetUpPrinterPaper(QPrinter& printer, QSizeF paperMm)
{
    printer.setColorMode(QPrinter::Color);
    printer.setFullPage(false);
    // One copy for the device: copies are drawn as separate pages by DocumentPages, not repeated
    // by the printer.
    printer.setCopyCount(1);
    printer.setPageOrientation(QPageLayout::Portrait);
    QList<QPageSize> offered;
    // Only a native printer is asked for its paper sizes; PDF output leaves the list empty and
    // ChoosePaper decides from the size alone.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        offered = QPrinterInfo(printer).supportedPageSizes();
    const PaperChoice choice = ChoosePaper(static_cast<float>(paperMm.width()), static_cast<float>(paperMm.height()),
        offered);
    printer.setPageOrientation(choice.Orientation);
    printer.setPageSize(choice.Size);
    // Drawing starts at the corner of what the printer can print, not inside margins of Qt's.
    const QPageLayout layout = printer.pageLayout();
    // Margins set to the printer's minimum put the drawing origin at the corner of the printable
    // area.
    printer.setPageMargins(layout.minimumMargins(), layout.units());
    return choice;
}

std::optional<QString> NamePrinter(QPrinter& printer, const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("プリンタ名が空です");
    const QString notFound = QStringLiteral("プリンタ「%1」が見つかりません").arg(name);
    // The name is checked against the installed list first, then again after setting, because the
    // device may not take a listed name.
    if (!QPrinterInfo::availablePrinterNames().contains(name))
        return notFound;
    printer.setPrinterName(name);
    if (printer.printerName() != name)
        return notFound;
    return std::nullopt;
}

std::optional<QString> PrinterRefusal(const QPrinter& printer)
{
    // Non-native output such as PDF has no spooler, so nothing can refuse it here.
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return std::nullopt;
    const QString name = printer.printerName();
    if (name.isEmpty())
        return QStringLiteral("プリンタが選ばれていません");
    return SpoolerRefusal(name);
}

bool PrintPage(const ComposedPage& page, QPrinter& printer, int copies, float offsetXMm, float offsetYMm,
    QString* error, TextMeasurer& measurer)
{
    // Copies outside the range are pulled in: 0 prints one copy, a count above kMaxCopies prints
    // kMaxCopies.
    DocumentPages pages(page, std::clamp(copies, 1, kMaxCopies), offsetXMm, offsetYMm);
    return PrintPages(pages, 0, pages.Count(), printer, error, measurer);
}

bool PrintPage(const ComposedPage& page, QPrinter& printer, const PrintSettings& settings, QString* error,
    TextMeasurer& measurer)
{
    return PrintPage(page, printer, CopyCount(settings.Copies), PrintOffsetMm(settings.OffsetLeft),
        PrintOffsetMm(settings.OffsetTop), error, measurer);
}

bool PrintPage(const Document& doc, QPrinter& printer, int copies, float offsetXMm, float offsetYMm, QString* error)
{
    return PrintPage(ComposePage(doc, PageServices{}), printer, copies, offsetXMm, offsetYMm, error);
}

bool PrintPage(const Document& doc, QPrinter& printer, const PrintSettings& settings, QString* error)
{
    return PrintPage(ComposePage(doc, PageServices{}), printer, settings, error);
}

bool PrintPages(OutputPages& pages, int first, int end, QPrinter& printer, QString* error, TextMeasurer& measurer)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (const auto refusal = PrinterRefusal(printer))
        return fail(*refusal);
    SetUpPrinterPaper(printer, pages.PaperMm());
    PageOutput job(printer, 0, measurer);
    QString reason;
    if (!job.Begin(&reason))
        return fail(reason);
    bool drawn = true;
    // The loop stops at the first page the job cannot start; a first not below end begins and ends
    // a job with no pages.
    for (int page = first; page < end && drawn; ++page) {
        drawn = job.NextPage();
        if (drawn) {
            job.MarkCorner();
            pages.Draw(page, job);
        }
    }
    // The job is aborted before End so the pages drawn so far are not sent, yet End still runs to
    // close the painter, and its error is reported ahead of the paging failure.
    if (!drawn)
        printer.abort();
    if (!job.End(&reason))
        return fail(reason);
    if (!drawn)
        return fail(QStringLiteral("ページを送れません"));
    // The spooler is asked afterwards too, only for a real printer, since a job can be accepted
    // and still fail there.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        if (const auto spooler = LastSpoolerError())
            return fail(*spooler);
    return true;
}

Message PrintFailure(const QString& reason, const QString& title)
{
    return Notice(MessageIcon::Warning, title, TwoLines(kPrintFailedMessage, reason));
}

} // namespace kavrel
