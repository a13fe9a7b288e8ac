#include "print/ui/mergeprint.h"

#include "print/labelrun.h"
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
            ++result.Jobs;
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

MergePrinterResult PrintLabelSheets(QPrinter& printer, const Document& doc, const MergeSource& source,
    const std::vector<int>& entries, bool honorific, const LabelRun& run, const PrintSettings& settings,
    const QString& title, const MergeProgress& progress, const MergePageShown& shown)
{
    MergePrinterResult result;
    if (const auto problem = LabelRunProblem(run)) {
        result.Error = *problem;
        return result;
    }
    if (const auto refusal = PrinterRefusal(printer)) {
        result.Error = *refusal;
        return result;
    }
    LabelSheetPages pages(doc, source, entries, honorific, run, PrintOffsetMm(settings.OffsetLeft),
        PrintOffsetMm(settings.OffsetTop));
    const int total = static_cast<int>(entries.size());
    const int sheets = pages.Count();
    for (int sheet = 0; sheet < sheets; ++sheet) {
        const int done = sheet == 0 ? 0 : pages.RecordsThrough(sheet - 1);
        const int first = pages.FirstRecordOn(sheet);
        if (progress && !progress(done, total, source.DisplayName(pages.Texts().Entry(first))))
            break;
        printer.setDocName(QStringLiteral("%1-%2").arg(title).arg(sheet + 1));
        QString error;
        if (!PrintPages(pages, sheet, sheet + 1, printer, &error)) {
            ++result.Failed;
            if (result.Error.isEmpty())
                result.Error = error;
        }
        ++result.Jobs;
        result.Records = pages.RecordsThrough(sheet);
        if (shown) {
            Document page = doc;
            SetMergeTexts(page.Frames, pages.Texts().At(std::max(0, result.Records - 1)));
            shown(page);
        }
    }
    if (progress && result.Records == total)
        progress(total, total, QString());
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
    if (job.Labels)
        return PrintLabelSheets(printer, *job.Doc, *job.Source, job.Entries, job.Honorific, *job.Labels, job.Settings,
            job.Title, job.Progress);
    return PrintMergeRecords(printer, *job.Doc, *job.Source, job.Entries, job.Honorific, job.Settings, job.Title,
        job.Progress);
}

} // namespace kavrel
