/*
 * Turns a merge run into printable pages. MergeTextsCursor reads each entry's merge texts forward
 * from the source and keeps a snapshot every kKeepEvery entries, so a jump back replays at most
 * that many reads. MergePositions walks that cursor to find the printed records only as far as
 * asked. MergedPages and LabelSheetPages map a page index to records through those positions,
 * composing a record's page again only when the record changes and reusing it for its copies. Page
 * counts are upper bounds (Bound) until the positions are complete, so Draw may find no record and
 * draw nothing.
 */
#include "print/outputpages.h"

#include <algorithm>
#include <utility>

namespace kavrel {

namespace {

// Only DrawLabelOutlines uses these, for trial outlines on plain paper.
constexpr double kOutlineWidthMm = 0.1;
constexpr QRgb kOutlineColor = qRgb(96, 96, 96);

} // namespace

MergeTextsCursor::MergeTextsCursor(
    const MergeTexts& initial, const MergeSource& source, std::vector<int> entries, bool honorific)
    : source_(source)
    , entries_(std::move(entries))
    , honorific_(honorific)
    , kept_{initial}
    , current_(initial)
{
}

// Returns the texts of entry i (0 <= i < Count()) by reading forward from current_ or from a kept
// snapshot; the reference is current_, so the next call may change it. With kKeepEvery 32, a first
// At(70) reads entries 0..70 and keeps snapshots before 32 and 64; At(40) then restarts from the
// snapshot before 32 and reads only 32..40.
const MergeTexts& MergeTextsCursor::At(int i)
{
    if (i == index_)
        return current_;
    // The nearest kept point at or before i; a step back must start from one.
    const int k = std::min(i / kKeepEvery, static_cast<int>(kept_.size()) - 1);
    // Restart on a step back, or on a forward jump whose kept point lies past where current_
    // stands, which saves reading the entries between; index_ becomes the entry just before the
    // kept point.
    if (i < index_ || k * kKeepEvery - 1 > index_) {
        current_ = kept_[static_cast<size_t>(k)];
        index_ = k * kKeepEvery - 1;
    }
    while (index_ < i) {
        const int next = index_ + 1;
        // Snapshots are appended in order, each only the first time the walk passes its point, so
        // kept_[k] holds the texts before entry k * kKeepEvery.
        if (next % kKeepEvery == 0 && next / kKeepEvery == static_cast<int>(kept_.size()))
            kept_.push_back(current_);
        // Read updates current_ in place from the texts left by the entry before, which is why the
        // walk cannot skip entries.
        source_.Read(entries_[static_cast<size_t>(next)], honorific_, current_);
        index_ = next;
    }
    return current_;
}

MergePositions::MergePositions(MergeTextsCursor& texts)
    : texts_(texts)
{
}

// read_ starts at Count(), so these positions count as complete and no record is read again;
// skipped_ stays empty.
MergePositions::MergePositions(MergeTextsCursor& texts, std::vector<int> known)
    : texts_(texts)
    , positions_(std::move(known))
    , read_(texts.Count())
{
}

bool MergePositions::ReadOn(int budget)
{
    // Records are read strictly in order; a record with neither a name nor an address is not
    // printed and its entry is listed as skipped.
    for (; budget > 0 && read_ < texts_.Count(); --budget, ++read_) {
        if (HasNameOrAddress(texts_.At(read_)))
            positions_.push_back(read_);
        else
            skipped_.push_back(texts_.Entry(read_));
    }
    return Complete();
}

void MergePositions::ReadAll()
{
    ReadOn(texts_.Count() - read_);
}

bool MergePositions::Reach(int n)
{
    // Reads one record at a time, so no more is read than needed to find the n-th printed one; a
    // negative n reads nothing and gives false.
    while (static_cast<int>(positions_.size()) <= n && !Complete())
        ReadOn(1);
    return n >= 0 && n < static_cast<int>(positions_.size());
}

MergedPages::MergedPages(const Document& doc, MergeTextsCursor& texts, std::vector<int> positions,
    const PageServices& services, int copies, float offsetXMm, float offsetYMm)
    : MergedPages(doc, texts, *new MergePositions(texts, std::move(positions)), services, copies, offsetXMm, offsetYMm)
{
    // The positions allocated in the delegating call are handed to own_ here, so pages built from
    // a known list own them while the other constructor leaves them to the caller.
    own_.reset(positions_);
}

// A copy count below 1 is taken as 1, which keeps the divisions by copies_ in RecordOf and Draw
// defined.
MergedPages::MergedPages(const Document& doc, MergeTextsCursor& texts, MergePositions& positions,
    const PageServices& services, int copies, float offsetXMm, float offsetYMm)
    : doc_(doc)
    , texts_(texts)
    , positions_(&positions)
    , services_(services)
    , copies_(std::max(1, copies))
    , offsetX_(offsetXMm)
    , offsetY_(offsetYMm)
{
}

QStringList RecordNoteLines(const MergeTextsCursor& texts, int position, const ComposedPage& page)
{
    QStringList lines;
    // A page without notes gives no lines, and the record's name is not looked up.
    if (page.Notes.empty())
        return lines;
    const QString name = RecordName(texts.Source(), texts.Entry(position));
    for (const QString& line : PageNoteLines(page))
        lines << name + u' ' + line;
    return lines;
}

int MergedPages::Count()
{
    // An upper bound until the positions are complete: with 10 entries of which 4 are read and 3
    // printed, Bound is 3 + 6 = 9, so 2 copies give 18 pages.
    return positions_->Bound() * copies_;
}

QSizeF MergedPages::PaperMm() const
{
    return QSizeF(doc_.PaperWidthMm, doc_.PaperHeightMm);
}

void MergedPages::Draw(int index, PageOutput& out, const PagePlacement& page)
{
    // A page past the records found when the count was a bound: nothing to draw.
    if (!positions_->Reach(index / copies_)) {
        // Clearing keeps a page that draws nothing from reporting the previous record's notes.
        drawnNotes_.clear();
        return;
    }
    // Page index / copies_ is the record: with 3 copies, pages 6, 7 and 8 show record 2.
    const int position = RecordOf(index);
    // The copies of a record are one composition.
    if (position != lastPosition_) {
        last_ = ComposePage(doc_, PageRecords{&texts_.At(position), sender_}, services_);
        lastPosition_ = position;
        // The callback hears of each composition, not each copy; a record drawn again after
        // another one is composed and reported again.
        if (composed_)
            composed_(position, last_);
        // Notes are set only when composing, so every copy of a record reports the same lines.
        drawnNotes_ = RecordNoteLines(texts_, position, last_);
    }
    out.Draw(last_, WithOffsets(page, offsetX_, offsetY_));
}

std::optional<QString> LabelRunProblem(const LabelRun& run)
{
    // The checks run in this order and the first problem found is the one returned.
    if (const auto problem = LabelSheetProblem(run.Sheet))
        return problem;
    if (const auto problem = StartLabelProblem(run.Sheet, run.Start))
        return problem;
    if (run.Copies < 1)
        return QStringLiteral("1件の枚数 %1 が正しくありません（1 以上にして下さい）").arg(run.Copies);
    return std::nullopt;
}

LabelSheetPages::LabelSheetPages(const Document& doc, MergeTextsCursor& texts, std::vector<int> positions,
    const PageServices& services, const LabelRun& run, float offsetXMm, float offsetYMm)
    : LabelSheetPages(doc, texts, *new MergePositions(texts, std::move(positions)), services, run, offsetXMm, offsetYMm)
{
    own_.reset(positions_);
}

LabelSheetPages::LabelSheetPages(const Document& doc, MergeTextsCursor& texts, MergePositions& positions,
    const PageServices& services, const LabelRun& run, float offsetXMm, float offsetYMm)
    : doc_(doc)
    , texts_(texts)
    , positions_(&positions)
    , services_(services)
    , run_(run)
    , offsetX_(offsetXMm)
    , offsetY_(offsetYMm)
{
    // The pages treat a copy count below 1 as 1, even though LabelRunProblem reports it.
    run_.Copies = std::max(1, run_.Copies);
}

int LabelSheetPages::Labels() const
{
    // Labels for every record, an upper bound while the positions are incomplete, as in
    // MergedPages::Count.
    return positions_->Bound() * run_.Copies;
}

int LabelSheetPages::Count()
{
    return SheetsForLabels(run_.Sheet, run_.Start, Labels());
}

QSizeF LabelSheetPages::PaperMm() const
{
    return QSizeF(run_.Sheet.PaperWidthMm, run_.Sheet.PaperHeightMm);
}

int LabelSheetPages::FirstRecordOn(int index) const
{
    // Label n sits at sheet position Start - 1 + n, so the first label on sheet index is index *
    // Count() - (Start - 1), at least 0. With 12 labels a sheet, Start 5 and 2 copies, sheet 1
    // starts with label 8, the first label of record 4.
    const int firstLabel = std::max(0, index * run_.Sheet.Count() - (run_.Start - 1));
    return firstLabel / run_.Copies;
}

int LabelSheetPages::RecordsThrough(int index) const
{
    // Labels put on sheets 0..index, and the records all of whose labels are among them.
    const int labels = std::min(Labels(), (index + 1) * run_.Sheet.Count() - (run_.Start - 1));
    // Flooring leaves out a record whose copies run onto the next sheet: with 12 labels, Start 5
    // and 3 copies, sheet 0 takes labels 0..7, so records 0 and 1 end there and record 2 does not.
    return std::max(0, labels) / run_.Copies;
}

void LabelSheetPages::Draw(int index, PageOutput& out, const PagePlacement& page)
{
    const PagePlacement sheet = WithOffsets(page, offsetX_, offsetY_);
    const int count = run_.Sheet.Count();
    // Label number n lands at position start - 1 + n counted over all sheets.
    const int firstPosition = index * count;
    const int firstLabel = std::max(0, firstPosition - (run_.Start - 1));
    // endLabel also stops at the run's label count, so the last sheet can be partly empty.
    const int endLabel = std::min(Labels(), firstPosition + count - (run_.Start - 1));
    // On the first sheet the positions before the start label are already used and get no outline.
    if (run_.Outline)
        DrawLabelOutlines(out, sheet, run_.Sheet, index == 0 ? run_.Start - 1 : 0);
    // shown is the record composed last, so neighbouring copies on a sheet reuse one composition,
    // while the notes gather every record on the sheet.
    int shown = -1;
    ComposedPage composed;
    drawnNotes_.clear();
    for (int n = firstLabel; n < endLabel; ++n) {
        const int record = n / run_.Copies;
        // Past the records found when the count was a bound: the rest of the sheet stays empty.
        if (!positions_->Reach(record))
            break;
        if (record != shown) {
            const int position = PositionOf(record);
            composed = ComposePage(doc_, PageRecords{&texts_.At(position), sender_}, services_);
            shown = record;
            if (composed_)
                composed_(position, composed);
            drawnNotes_ << RecordNoteLines(texts_, position, composed);
        }
        const LabelCell cell = CellOfLabel(run_.Sheet, run_.Start, n);
        const PagePlacement label = LabelPlacement(sheet, run_.Sheet.LabelRect(cell.Index));
        // A label that its clip leaves empty is not drawn.
        if (!label.ClipMm.isEmpty())
            out.Draw(composed, label);
    }
}

PagePlacement LabelPlacement(const PagePlacement& page, const QRectF& labelMm)
{
    PagePlacement at = page;
    // The origin moves to the label's corner while the clip also takes the page offsets: with
    // origin (0,0), a 50x30 label at (10,20) and offsets (1,-2), OriginMm is (10,20) and the clip
    // is the 50x30 rect at (11,18).
    at.OriginMm = page.OriginMm + labelMm.topLeft();
    at.ClipMm = labelMm.translated(page.OriginMm + QPointF(page.OffsetXMm, page.OffsetYMm));
    // An empty page clip means no limit here, not an empty area.
    if (!page.ClipMm.isEmpty())
        at.ClipMm = at.ClipMm.intersected(page.ClipMm);
    return at;
}

void DrawLabelOutlines(PageOutput& out, const PagePlacement& page, const LabelSheet& sheet, int first)
{
    const QPointF shift = page.OriginMm + QPointF(page.OffsetXMm, page.OffsetYMm);
    // first is clamped to 0, and the outlines take the page origin plus offsets, the same shift as
    // a label's clip.
    for (int i = std::max(0, first); i < sheet.Count(); ++i)
        out.DrawOutline(sheet.LabelRect(i).translated(shift), kOutlineWidthMm, kOutlineColor, page.ClipMm);
}

} // namespace kavrel
