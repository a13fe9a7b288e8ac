#include "print/mergerun.h"

#include "common/outputfile.h"
#include "render/pageoutput.h"

#include <QPdfWriter>

namespace kavrel {

int RunMergeCycle(const Document& doc, const MergeSource& source, const std::vector<int>& entries, bool honorific,
    const std::function<bool(const Document& page, int entry)>& page, const MergeProgress& progress)
{
    // One working copy for the whole run; pictures are shared with doc, not copied.
    Document work = doc;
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
    if (progress && done == total)
        progress(done, total, QString());
    return done;
}

MergePdfResult WriteMergePdf(const Document& doc, const MergeSource& source, const std::vector<int>& entries,
    bool honorific, int copies, QIODevice& device, TextMeasurer& measurer, const MergeProgress& progress)
{
    MergePdfResult result;
    if (!(doc.PaperWidthMm > 0) || !(doc.PaperHeightMm > 0)) {
        result.Error = QStringLiteral("用紙の大きさが正しくありません");
        return result;
    }
    if (entries.empty()) {
        result.Error = QStringLiteral("差し込むデータがありません");
        return result;
    }
    QPdfWriter writer(&device);
    if (!SetUpPdfPage(writer, doc)) {
        result.Error = QStringLiteral("PDFの用紙を設定できません");
        return result;
    }
    PageOutput out(writer, writer.resolution(), measurer);
    if (!out.Begin()) {
        result.Error = QStringLiteral("PDFを書き始められません");
        return result;
    }
    const int pagesPerRecord = std::max(1, copies);
    bool failed = false;
    result.Records = RunMergeCycle(doc, source, entries, honorific,
        [&](const Document& page, int) {
            for (int copy = 0; copy < pagesPerRecord; ++copy) {
                if (!out.NextPage()) {
                    failed = true;
                    return false;
                }
                out.Draw(page);
            }
            return true;
        },
        progress);
    result.Pages = out.PageCount();
    if (!out.End() || failed) {
        result.Error = QStringLiteral("PDFを書き終えられません");
        return result;
    }
    result.Ok = result.Records == static_cast<int>(entries.size());
    if (!result.Ok)
        result.Error = QStringLiteral("中止しました");
    return result;
}

MergePdfResult MergeToPdfFile(const Document& doc, const MergeSource& source, const std::vector<int>& entries,
    bool honorific, int copies, const QString& out, TextMeasurer& measurer, const MergeProgress& progress)
{
    MergePdfResult result;
    OutputFile file(out);
    const QString name = OutputName(out);
    if (!file.Open()) {
        result.Error = name + QStringLiteral(": ") + file.Reason();
        return result;
    }
    result = WriteMergePdf(doc, source, entries, honorific, copies, file.Device(), measurer, progress);
    result.ToStandardOutput = file.IsStandardOutput();
    if (!result.Ok) {
        // A failed write says why better than the PDF writer can.
        const QString reason = file.Reason().isEmpty() ? result.Error : file.Reason();
        file.Cancel();
        result.Ok = false;
        result.Error = name + QStringLiteral(": ") + reason;
        return result;
    }
    if (!file.Commit()) {
        result.Ok = false;
        result.Error = name + QStringLiteral(": ") + file.Reason();
    }
    return result;
}

} // namespace kavrel
