#include "print/ui/mergeprint.h"

#include "print/ui/printjob.h"

#include <QPrinter>

namespace kavrel {

MergePrinterResult PrintMergeRecords(QPrinter& printer, const Document& doc, const MergeSource& source,
    const std::vector<int>& entries, bool honorific, const PrintSettings& settings, const QString& title,
    const MergeProgress& progress, const MergePageShown& shown)
{
    MergePrinterResult result;
    // Asked once, so that a queue that is gone costs one answer, not one per record.
    if (const auto refusal = PrinterRefusal(printer)) {
        result.Error = *refusal;
        return result;
    }
    int number = 0;
    result.Records = RunMergeCycle(doc, source, entries, honorific,
        [&](const Document& page, int entry) {
            if (shown)
                shown(page);
            // A title of its own per job: spoolers and PDF printers name their output by it.
            printer.setDocName(QStringLiteral("%1-%2 %3").arg(title).arg(++number).arg(source.DisplayName(entry)));
            QString error;
            if (!PrintPage(page, printer, settings, &error)) {
                ++result.Failed;
                if (result.Error.isEmpty())
                    result.Error = error;
            }
            return true;
        },
        progress);
    return result;
}

MergePrinterResult PrintMergeJob(const MergePrinterJob& job)
{
    QPrinter printer(QPrinter::HighResolution);
    if (const auto problem = NamePrinter(printer, job.Printer)) {
        MergePrinterResult result;
        result.Error = *problem;
        return result;
    }
    return PrintMergeRecords(printer, *job.Doc, *job.Source, job.Entries, job.Honorific, job.Settings, job.Title,
        job.Progress);
}

} // namespace kavrel
