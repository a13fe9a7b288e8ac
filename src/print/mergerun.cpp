/*
 * Drives merge output outside MergeJob. A record cycle fills one working copy of a document for
 * each entry and hands it on. A writer puts the merged pages of all entries into one PDF on a
 * device. A wrapper routes any such PDF writer into an output file that is committed only when the
 * write succeeds. Progress is told before records and once more when all are done.
 */
#include "print/mergerun.h"

#include "common/outputfile.h"
#include "print/outputpages.h"

#include <algorithm>

namespace kavrel {

int RunMergeCycle(const Document& doc, const MergeSource& source, const std::vector<int>& entries, bool honorific,
    const std::function<bool(const Document& page, int entry)>& page, const MergeProgress& progress)
{
    // One working copy for the whole run; pictures are shared with doc, not copied.
    Document work = doc;
    // texts starts from the template's own merge frames and is read into in place, so a field the
    // source leaves as it was keeps the template's or the previous record's value.
    MergeTexts texts = ReadMergeTexts(work.Frames);
    const int total = static_cast<int>(entries.size());
    int done = 0;
    for (int entry : entries) {
        if (progress && !progress(done, total, source.DisplayName(entry)))
            break;
        source.Read(entry, honorific, texts);
        SetMergeTexts(work.Frames, texts);
        if (!page(work, entry))
            break;
        ++done;
    }
    // The closing progress call comes only when every entry was handed on, not after a stop.
    if (progress && done == total)
        progress(done, total, QString());
    return done;
}

MergePdfResult WriteMergePdf(const Document& doc, const MergeSource& source, const std::vector<int>& entries,
    bool honorific, int copies, QIODevice& device, TextMeasurer& measurer, const MergeProgress& progress)
{
    MergedPages pages(doc, source, entries, honorific, copies, 0, 0);
    // Copies below 1 count as one page per record for progress and for the record count.
    const int perRecord = std::max(1, copies);
    const int total = static_cast<int>(entries.size());
    // Progress is told at the first copy of each record.
    const PagesPdfResult written = WritePagesPdf(pages, device, measurer, [&](int page) {
        if (!progress || page % perRecord != 0)
            return true;
        const int record = pages.RecordOf(page);
        return progress(record, total, source.DisplayName(entries[static_cast<size_t>(record)]));
    });
    MergePdfResult result;
    result.Pages = written.Pages;
    // Only whole records count: 7 pages at 2 copies give 3 records.
    result.Records = written.Pages / perRecord;
    result.Ok = written.Ok;
    result.Error = written.Error;
    if (result.Ok && progress)
        progress(total, total, QString());
    return result;
}

MergePdfResult MergeToPdfFile(const Document& doc, const MergeSource& source, const std::vector<int>& entries,
    bool honorific, int copies, const QString& out, TextMeasurer& measurer, const MergeProgress& progress)
{
    return WritePdfOutput(out, [&](QIODevice& device) {
        return WriteMergePdf(doc, source, entries, honorific, copies, device, measurer, progress);
    });
}

MergePdfResult WritePdfOutput(const QString& out, const std::function<MergePdfResult(QIODevice& device)>& write)
{
    MergePdfResult result;
    OutputFile file(out);
    const QString name = OutputName(out);
    if (!file.Open()) {
        result.Error = name + QStringLiteral(": ") + file.Reason();
        return result;
    }
    // ToStandardOutput is set after write, because write's result replaces the whole struct.
    result = write(file.Device());
    result.ToStandardOutput = file.IsStandardOutput();
    if (!result.Ok) {
        // A failed write says why better than the PDF writer can.
        const QString reason = file.Reason().isEmpty() ? result.Error : file.Reason();
        file.Cancel();
        result.Ok = false;
        result.Error = name + QStringLiteral(": ") + reason;
        return result;
    }
    // Only a successful write is committed; a failed commit keeps the counts but turns Ok false
    // with the file's reason.
    if (!file.Commit()) {
        result.Ok = false;
        result.Error = name + QStringLiteral(": ") + file.Reason();
    }
    return result;
}

} // namespace kavrel
