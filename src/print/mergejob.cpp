/*
 * Runs one merge job. MergeJob reads the chosen records through its texts cursor and position list
 * and builds the pages, as label sheets or as pages per record. It hands them to a MergeTarget
 * part by part and gathers what was printed, skipped or could not be drawn into a MergeOutcome.
 * Run calls the target's Begin once, then Put once per part, then End once whenever Begin
 * succeeded; progress may stop it between parts. PdfMergeTarget writes every part into one output
 * file that is committed only for a complete run, and DevicePdfMergeTarget passes the same calls
 * straight to a PDF writer on a given device.
 */
#include "print/mergejob.h"

#include "common/outputfile.h"

#include <QIODevice>

#include <algorithm>
#include <set>
#include <utility>

namespace kavrel {

namespace {

// At most this many records are named on one warning line; the others only add to its count and
// show as a trailing " …".
constexpr int kNamedInWarning = 5;

} // namespace

QStringList MergeOutcome::Warnings() const
{
    QStringList lines;
    if (!Skipped.empty())
        lines << QStringLiteral("%1件は氏名も住所もないため印刷しませんでした").arg(Skipped.size());
    // Builds one warning line from the problems whose kind pick accepts. The lead carries the full
    // count, but only the first kNamedInWarning records are named. With 7 records lacking a
    // barcode, the line gives the count 7, then five names joined by "、", then " …". With no match
    // it returns empty and the line is left out.
    const auto list = [this](const auto& pick, const QString& lead) {
        QStringList named;
        int count = 0;
        for (const Problem& p : Problems) {
            if (!pick(p.Note.What))
                continue;
            if (++count <= kNamedInWarning)
                named << p.Name + u' ' + p.Note.Text;
        }
        if (count == 0)
            return QString();
        QString line = lead.arg(count) + named.join(QStringLiteral("、"));
        if (count > kNamedInWarning)
            line += QStringLiteral(" …");
        return line;
    };
    // Both kinds where no barcode could be made share one line.
    const QString none = list([](PageNote::Kind k) { return k == PageNote::Kind::NoBarcode || k == PageNote::Kind::NoBarcodeRoom; },
        QStringLiteral("%1件はカスタマバーコードを付けられません: "));
    if (!none.isEmpty())
        lines << none;
    const QString smaller = list([](PageNote::Kind k) { return k == PageNote::Kind::BarcodeSmaller; },
        QStringLiteral("%1件はカスタマバーコードを小さくしました: "));
    if (!smaller.isEmpty())
        lines << smaller;
    return lines;
}

// On label sheets with at least one sheet handed over, the share counts sheets. Otherwise it
// counts printable records, Asked minus Skipped, and when FailedParts is zero every one of them is
// shown as not taken: 10 asked with 2 skipped gives "（8件中8件）".
QString MergeOutcome::FailedShare(bool labels) const
{
    if (labels && Parts > 0)
        return QStringLiteral("（%1枚中%2枚）").arg(Parts).arg(FailedParts);
    const int total = Asked - static_cast<int>(Skipped.size());
    return QStringLiteral("（%1件中%2件）").arg(total).arg(FailedParts > 0 ? FailedParts : total);
}

// texts_ reads request_ after the move, so request_ must stay declared before texts_ and
// positions_ in the class; positions_ in turn wraps texts_.
MergeJob::MergeJob(MergeRequest request, const PageServices& services)
    : request_(std::move(request))
    , services_(services)
    , texts_(ReadMergeTexts(request_.Doc->Frames), *request_.Source, request_.Entries, request_.Honorific)
    , positions_(texts_)
{
}

MergeJob::~MergeJob() = default;

// Reads every record first so positions_ knows all printable ones, then maps each printed position
// back to its source entry in request_.Entries.
std::vector<int> MergeJob::PrintedEntries()
{
    positions_.ReadAll();
    std::vector<int> entries;
    entries.reserve(positions_.Found().size());
    for (int position : positions_.Found())
        entries.push_back(request_.Entries[static_cast<size_t>(position)]);
    return entries;
}

// ReadAll comes first, or the list would hold only the records read so far.
const std::vector<int>& MergeJob::Skipped()
{
    positions_.ReadAll();
    return positions_.Skipped();
}

// The sender pointer points into request_, so it lives as long as the job. A label run gets a copy
// of the requested LabelRun with only Copies replaced, so the request stays as it was asked.
std::unique_ptr<OutputPages> MergeJob::Pages(float offsetXMm, float offsetYMm, int copies)
{
    const MergeTexts* sender = request_.Sender ? &*request_.Sender : nullptr;
    if (request_.Labels) {
        LabelRun run = *request_.Labels;
        run.Copies = copies;
        auto sheets = std::make_unique<LabelSheetPages>(*request_.Doc, texts_, positions_, services_, run, offsetXMm,
            offsetYMm);
        sheets->SetSender(sender);
        return sheets;
    }
    auto pages = std::make_unique<MergedPages>(*request_.Doc, texts_, positions_, services_, copies, offsetXMm, offsetYMm);
    pages->SetSender(sender);
    return pages;
}

MergeOutcome MergeJob::Run(MergeTarget& target, const MergeProgress& progress, const MergeShown& shown)
{
    MergeOutcome outcome;
    outcome.Asked = static_cast<int>(request_.Entries.size());
    positions_.ReadAll();
    outcome.Skipped = positions_.Skipped();
    const MergeSource& source = *request_.Source;
    const int total = static_cast<int>(positions_.Found().size());
    // With nothing printable, the message tells an empty selection apart from one where every
    // record was skipped for having neither name nor address.
    if (total == 0) {
        outcome.Error = outcome.Skipped.empty() ? QStringLiteral("印刷するデータがありません")
                                         : QStringLiteral("印刷できるデータがありません");
        return outcome;
    }
    if (request_.Labels)
        if (const auto problem = LabelRunProblem(*request_.Labels)) {
            outcome.Error = *problem;
            return outcome;
        }

    // What could not be drawn, once per record however many copies or labels it has.
    std::set<int> noted;
    const ComposedRecord composed = [&](int position, const ComposedPage& page) {
        if (page.Notes.empty() || !noted.insert(position).second)
            return;
        const int entry = texts_.Entry(position);
        for (const PageNote& note : page.Notes)
            outcome.Problems.push_back({entry, RecordName(source, entry), note});
    };
    const std::unique_ptr<OutputPages> pages = Pages(request_.OffsetXMm, request_.OffsetYMm, request_.Copies);
    // Pages returns one of these two types, so exactly one cast succeeds; records is used only
    // when labels is null.
    auto* labels = dynamic_cast<LabelSheetPages*>(pages.get());
    auto* records = dynamic_cast<MergedPages*>(pages.get());
    if (labels)
        labels->OnComposed(composed);
    else
        records->OnComposed(composed);

    if (!target.Begin(pages->PaperMm(), &outcome.Error))
        return outcome;
    // A part is one sheet and one page on label sheets, or one record's copies otherwise. With
    // copies 3, part 2 covers pages 6 to 8.
    const int parts = labels ? pages->Count() : total;
    const int perPart = labels ? 1 : records->Copies();
    bool stopped = false;
    int done = 0;
    // The frames shown stay for the whole run: whoever shows them may keep them in view.
    FrameTable frames;
    if (shown)
        frames = request_.Doc->Frames;
    for (int part = 0; part < parts; ++part) {
        // On sheets, first is the index of the sheet's first record; it is clamped to total - 1
        // before it is turned into a position.
        const int first = labels ? labels->FirstRecordOn(part) : part;
        const int firstPosition = labels ? labels->PositionOf(std::min(first, total - 1)) : positions_[part];
        const int entry = texts_.Entry(firstPosition);
        // Progress is asked before the part is output, with the records finished so far and the
        // first record's name; a refusal stops the run with nothing of this part put.
        if (progress && !progress(done, total, source.DisplayName(entry))) {
            stopped = true;
            break;
        }
        // Records from done up to recordsAfter belong to this part.
        const int recordsAfter = labels ? labels->RecordsThrough(part) : part + 1;
        if (shown) {
            // The frames shown are the part's last record's, never before its first, with the
            // index clamped to the last record.
            const int lastRecord = std::max(first, recordsAfter - 1);
            const MergeTexts& shownTexts = texts_.At(positions_[std::min(lastRecord, total - 1)]);
            SetMergeTexts(frames, shownTexts);
            SetJointNamesFrame(frames, shownTexts);
            if (request_.Sender)
                SetSenderTexts(frames, *request_.Sender);
            shown(frames);
        }
        // A title of its own per part: spoolers and PDF printers name their output by it.
        const QString title = labels ? QStringLiteral("%1-%2").arg(request_.Title).arg(part + 1)
                                     : QStringLiteral("%1-%2 %3").arg(request_.Title).arg(part + 1).arg(source.DisplayName(entry));
        QString error;
        ++outcome.Parts;
        // A part counts in Parts whether or not the target takes it. Only a taken part adds its
        // pages and its records to Printed; a refused one counts as failed, and only the first
        // reason is kept.
        if (target.Put(*pages, part * perPart, (part + 1) * perPart, title, &error)) {
            outcome.Pages += perPart;
            for (int r = done; r < recordsAfter; ++r)
                outcome.Printed.push_back(texts_.Entry(positions_[r]));
        } else {
            ++outcome.FailedParts;
            if (outcome.Error.isEmpty())
                outcome.Error = error;
        }
        // done moves on even past a refused part, so the next part's records start after it.
        done = recordsAfter;
        // Targets whose StopsAtFailure is true, as both PDF targets here, end the run at the first
        // refused part; others go on with the next.
        if (outcome.FailedParts > 0 && target.StopsAtFailure())
            break;
    }
    outcome.Records = static_cast<int>(outcome.Printed.size());
    // Complete means nothing was stopped or refused and every printable record was reached; End is
    // told this so that incomplete output can be given up.
    const bool complete = !stopped && outcome.FailedParts == 0 && done == total;
    QString endError;
    // End is called even for a stopped or failed run, since Begin succeeded; its reason is kept
    // only when no earlier error was.
    const bool ended = target.End(complete, &endError);
    if (!ended && outcome.Error.isEmpty())
        outcome.Error = endError;
    outcome.Stopped = stopped;
    outcome.Ok = complete && ended;
    if (stopped && outcome.Error.isEmpty())
        outcome.Error = QStringLiteral("中止しました");
    // The closing call, with done equal to total and an empty name, is made only for a run that
    // ended Ok.
    if (outcome.Ok && progress)
        progress(total, total, QString());
    return outcome;
}

// Output is declared before Pdf because Pdf is built on Output's device; reordering the members
// would hand Pdf a device not yet made.
struct PdfMergeTarget::File {
    explicit File(const QString& out, TextMeasurer& measurer)
        : Output(out)
        , Pdf(Output.Device(), measurer)
    {
    }
    OutputFile Output;
    PagesPdf Pdf;
};

PdfMergeTarget::PdfMergeTarget(QString out, TextMeasurer& measurer)
    : out_(std::move(out))
    , measurer_(measurer)
{
}

// Any file_ still held is cancelled here, which covers a run whose PDF start failed after the file
// had opened.
PdfMergeTarget::~PdfMergeTarget()
{
    if (file_)
        file_->Output.Cancel();
}

bool PdfMergeTarget::ToStandardOutput() const
{
    return file_ && file_->Output.IsStandardOutput();
}

// Each Begin opens a fresh output. When opening fails, file_ is dropped, so later Put and End
// calls fail. When only the PDF start fails, file_ stays until the destructor cancels it.
bool PdfMergeTarget::Begin(QSizeF paperMm, QString* error)
{
    file_ = std::make_unique<File>(out_, measurer_);
    const QString name = OutputName(out_);
    if (!file_->Output.Open()) {
        *error = name + QStringLiteral(": ") + file_->Output.Reason();
        file_.reset();
        return false;
    }
    QString reason;
    if (!file_->Pdf.Begin(paperMm, &reason)) {
        *error = name + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}

// The title is not used: every part goes into the same file.
bool PdfMergeTarget::Put(OutputPages& pages, int first, int end, const QString&, QString* error)
{
    QString reason;
    if (file_ && file_->Pdf.Write(pages, first, end, &reason))
        return true;
    // A failed write says why better than the PDF writer can.
    if (file_ && !file_->Output.Reason().isEmpty())
        reason = file_->Output.Reason();
    *error = OutputName(out_) + QStringLiteral(": ") + reason;
    return false;
}

// With no open file there is nothing to finish and no reason is given. The PDF is ended first in
// every case. An incomplete run then cancels the output and reports only whether the PDF ended; a
// complete one must both end the PDF and commit the file, and on failure it prefers the file's own
// reason.
bool PdfMergeTarget::End(bool complete, QString* error)
{
    if (!file_)
        return false;
    const QString name = OutputName(out_);
    QString reason;
    const bool written = file_->Pdf.End(&reason);
    if (!complete) {
        file_->Output.Cancel();
        return written;
    }
    if (!written || !file_->Output.Commit()) {
        if (!file_->Output.Reason().isEmpty())
            reason = file_->Output.Reason();
        file_->Output.Cancel();
        *error = name + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}

DevicePdfMergeTarget::DevicePdfMergeTarget(QIODevice& device, TextMeasurer& measurer)
    : pdf_(device, measurer)
{
}

DevicePdfMergeTarget::~DevicePdfMergeTarget() = default;

bool DevicePdfMergeTarget::Begin(QSizeF paperMm, QString* error)
{
    return pdf_.Begin(paperMm, error);
}

bool DevicePdfMergeTarget::Put(OutputPages& pages, int first, int end, const QString&, QString* error)
{
    return pdf_.Write(pages, first, end, error);
}

// complete is ignored: the PDF is ended the same way for every run, and what was written to the
// device is not taken back.
bool DevicePdfMergeTarget::End(bool, QString* error)
{
    return pdf_.End(error);
}

} // namespace kavrel
