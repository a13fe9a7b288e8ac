#include "print/outputpages.h"


#include <QPdfWriter>

#include <algorithm>
#include <utility>

namespace kavrel {

namespace {

constexpr double kOutlineWidthMm = 0.1;
constexpr QRgb kOutlineColor = qRgb(96, 96, 96);

int LabelsOf(const MergeTextsCursor& texts, const LabelRun& run)
{
    return texts.Count() * std::max(1, run.Copies);
}

PagePlacement WithOffsets(PagePlacement page, float offsetXMm, float offsetYMm)
{
    page.OffsetXMm += offsetXMm;
    page.OffsetYMm += offsetYMm;
    return page;
}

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

const MergeTexts& MergeTextsCursor::At(int i)
{
    if (i == index_)
        return current_;
    // The nearest kept point at or before i; a step back must start from one.
    const int k = std::min(i / kKeepEvery, static_cast<int>(kept_.size()) - 1);
    if (i < index_ || k * kKeepEvery - 1 > index_) {
        current_ = kept_[static_cast<size_t>(k)];
        index_ = k * kKeepEvery - 1;
    }
    while (index_ < i) {
        const int next = index_ + 1;
        if (next % kKeepEvery == 0 && next / kKeepEvery == static_cast<int>(kept_.size()))
            kept_.push_back(current_);
        source_.Read(entries_[static_cast<size_t>(next)], honorific_, current_);
        index_ = next;
    }
    return current_;
}

DocumentPages::DocumentPages(const Document& doc, int copies, float offsetXMm, float offsetYMm)
    : doc_(doc)
    , copies_(std::max(1, copies))
    , offsetX_(offsetXMm)
    , offsetY_(offsetYMm)
{
}

QSizeF DocumentPages::PaperMm() const
{
    return QSizeF(doc_.PaperWidthMm, doc_.PaperHeightMm);
}

void DocumentPages::Draw(int, PageOutput& out, const PagePlacement& page)
{
    out.Draw(doc_, WithOffsets(page, offsetX_, offsetY_));
}

MergedPages::MergedPages(const Document& doc, const MergeSource& source, std::vector<int> entries, bool honorific,
    int copies, float offsetXMm, float offsetYMm)
    : work_(doc)
    , texts_(ReadMergeTexts(doc.Frames), source, std::move(entries), honorific)
    , copies_(std::max(1, copies))
    , offsetX_(offsetXMm)
    , offsetY_(offsetYMm)
{
}

int MergedPages::Count()
{
    return texts_.Count() * copies_;
}

QSizeF MergedPages::PaperMm() const
{
    return QSizeF(work_.PaperWidthMm, work_.PaperHeightMm);
}

void MergedPages::Draw(int index, PageOutput& out, const PagePlacement& page)
{
    SetMergeTexts(work_.Frames, texts_.At(RecordOf(index)));
    out.Draw(work_, WithOffsets(page, offsetX_, offsetY_));
}

LabelSheetPages::LabelSheetPages(const Document& doc, const MergeSource& source, std::vector<int> entries,
    bool honorific, const LabelRun& run, float offsetXMm, float offsetYMm)
    : work_(doc)
    , texts_(ReadMergeTexts(doc.Frames), source, std::move(entries), honorific)
    , run_(run)
    , offsetX_(offsetXMm)
    , offsetY_(offsetYMm)
{
    run_.Copies = std::max(1, run_.Copies);
}

int LabelSheetPages::Count()
{
    return SheetsForLabels(run_.Sheet, run_.Start, LabelsOf(texts_, run_));
}

QSizeF LabelSheetPages::PaperMm() const
{
    return QSizeF(run_.Sheet.PaperWidthMm, run_.Sheet.PaperHeightMm);
}

int LabelSheetPages::FirstRecordOn(int index) const
{
    const int firstLabel = std::max(0, index * run_.Sheet.Count() - (run_.Start - 1));
    return firstLabel / run_.Copies;
}

int LabelSheetPages::RecordsThrough(int index) const
{
    // Labels put on sheets 0..index, and the records all of whose labels are among them.
    const int labels = std::min(LabelsOf(texts_, run_), (index + 1) * run_.Sheet.Count() - (run_.Start - 1));
    return std::max(0, labels) / run_.Copies;
}

void LabelSheetPages::Draw(int index, PageOutput& out, const PagePlacement& page)
{
    const PagePlacement sheet = WithOffsets(page, offsetX_, offsetY_);
    const int count = run_.Sheet.Count();
    const int labels = LabelsOf(texts_, run_);
    // Label number n lands at position start - 1 + n counted over all sheets.
    const int firstPosition = index * count;
    const int firstLabel = std::max(0, firstPosition - (run_.Start - 1));
    const int endLabel = std::min(labels, firstPosition + count - (run_.Start - 1));
    if (run_.Outline)
        DrawLabelOutlines(out, sheet, run_.Sheet, index == 0 ? run_.Start - 1 : 0);
    int shown = -1;
    for (int n = firstLabel; n < endLabel; ++n) {
        const int record = n / run_.Copies;
        if (record != shown) {
            SetMergeTexts(work_.Frames, texts_.At(record));
            shown = record;
        }
        const LabelCell cell = CellOfLabel(run_.Sheet, run_.Start, n);
        const PagePlacement label = LabelPlacement(sheet, run_.Sheet.LabelRect(cell.Index));
        if (!label.ClipMm.isEmpty())
            out.Draw(work_, label);
    }
}

PagePlacement LabelPlacement(const PagePlacement& page, const QRectF& labelMm)
{
    PagePlacement at = page;
    at.OriginMm = page.OriginMm + labelMm.topLeft();
    at.ClipMm = labelMm.translated(page.OriginMm + QPointF(page.OffsetXMm, page.OffsetYMm));
    if (!page.ClipMm.isEmpty())
        at.ClipMm = at.ClipMm.intersected(page.ClipMm);
    return at;
}

void DrawLabelOutlines(PageOutput& out, const PagePlacement& page, const LabelSheet& sheet, int first)
{
    const QPointF shift = page.OriginMm + QPointF(page.OffsetXMm, page.OffsetYMm);
    for (int i = std::max(0, first); i < sheet.Count(); ++i)
        out.DrawOutline(sheet.LabelRect(i).translated(shift), kOutlineWidthMm, kOutlineColor, page.ClipMm);
}

PagesPdfResult WritePagesPdf(OutputPages& pages, QIODevice& device, TextMeasurer& measurer,
    const std::function<bool(int page)>& before)
{
    PagesPdfResult result;
    const QSizeF paper = pages.PaperMm();
    if (!(paper.width() > 0) || !(paper.height() > 0)) {
        result.Error = QStringLiteral("用紙の大きさが正しくありません");
        return result;
    }
    const int count = pages.Count();
    if (count == 0) {
        result.Error = QStringLiteral("差し込むデータがありません");
        return result;
    }
    QPdfWriter writer(&device);
    if (!SetUpPdfPage(writer, paper)) {
        result.Error = QStringLiteral("PDFの用紙を設定できません");
        return result;
    }
    PageOutput out(writer, writer.resolution(), measurer);
    if (!out.Begin()) {
        result.Error = QStringLiteral("PDFを書き始められません");
        return result;
    }
    bool failed = false;
    bool stopped = false;
    for (int page = 0; page < count; ++page) {
        if (before && !before(page)) {
            stopped = true;
            break;
        }
        if (!out.NextPage()) {
            failed = true;
            break;
        }
        pages.Draw(page, out);
        ++result.Pages;
    }
    if (!out.End() || failed) {
        result.Error = QStringLiteral("PDFを書き終えられません");
        return result;
    }
    result.Ok = !stopped;
    if (stopped)
        result.Error = QStringLiteral("中止しました");
    return result;
}

} // namespace kavrel
