/*
 * Checks a label run and writes its merge records onto label sheets as PDF pages. LabelRunProblem
 * returns the first problem among the sheet layout, the start label and the copy count.
 * WriteLabelSheetsPdf refuses a run that has a problem, lays the records out through
 * LabelSheetPages and passes them to WritePagesPdf. Its per-sheet callback is turned into record
 * counts for progress. LabelSheetsToPdfFile wraps the same writer around an output path.
 */
#include "print/labelrun.h"

namespace kavrel {

std::optional<QString> LabelRunProblem(const LabelRun& run)
{
    // The layout is checked first, so StartLabelProblem only ever sees a sheet whose Count is
    // valid.
    if (const auto problem = LabelSheetProblem(run.Sheet))
        return problem;
    if (const auto problem = StartLabelProblem(run.Sheet, run.Start))
        return problem;
    if (run.Copies < 1)
        return QStringLiteral("1件の枚数 %1 が正しくありません（1 以上にして下さい）").arg(run.Copies);
    return std::nullopt;
}

MergePdfResult WriteLabelSheetsPdf(const Document& doc, const MergeSource& source, const std::vector<int>& entries,
    bool honorific, const LabelRun& run, QIODevice& device, TextMeasurer& measurer, const MergeProgress& progress)
{
    MergePdfResult result;
    if (const auto problem = LabelRunProblem(run)) {
        result.Error = *problem;
        return result;
    }
    LabelSheetPages pages(doc, source, entries, honorific, run, 0, 0);
    const int total = static_cast<int>(entries.size());
    const PagesPdfResult written = WritePagesPdf(pages, device, measurer, [&](int sheet) {
        if (!progress)
            return true;
        const int first = pages.FirstRecordOn(sheet);
        // Records done before a sheet are those on all sheets up to the previous one, and none are
        // done before sheet 0.
        const int done = sheet == 0 ? 0 : pages.RecordsThrough(sheet - 1);
        return progress(done, total, source.DisplayName(pages.Texts().Entry(first)));
    });
    result.Pages = written.Pages;
    // Only records on the pages actually written are counted, so a run that ends early reports how
    // far it got.
    result.Records = written.Pages == 0 ? 0 : pages.RecordsThrough(written.Pages - 1);
    result.Ok = written.Ok;
    result.Error = written.Error;
    // The closing total is sent only when the whole write succeeded.
    if (result.Ok && progress)
        progress(total, total, QString());
    return result;
}

MergePdfResult LabelSheetsToPdfFile(const Document& doc, const MergeSource& source, const std::vector<int>& entries,
    bool honorific, const LabelRun& run, const QString& out, TextMeasurer& measurer, const MergeProgress& progress)
{
    return WritePdfOutput(out, [&](QIODevice& device) {
        return WriteLabelSheetsPdf(doc, source, entries, honorific, run, device, measurer, progress);
    });
}

} // namespace kavrel
