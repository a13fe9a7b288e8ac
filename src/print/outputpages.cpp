#include "print/outputpages.h"

#include "common/numbers.h"
#include "render/pagerenderer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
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

void DocumentPages::Draw(int, const PageCanvas& canvas)
{
    DrawPage(canvas.Sink, canvas.Dpi, doc_, offsetX_, offsetY_, canvas.Measurer);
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

void MergedPages::Draw(int index, const PageCanvas& canvas)
{
    SetMergeTexts(work_.Frames, texts_.At(RecordOf(index)));
    DrawPage(canvas.Sink, canvas.Dpi, work_, offsetX_, offsetY_, canvas.Measurer);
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

void LabelSheetPages::Draw(int index, const PageCanvas& canvas)
{
    const int count = run_.Sheet.Count();
    const int labels = LabelsOf(texts_, run_);
    // Label number n lands at position start - 1 + n counted over all sheets.
    const int firstPosition = index * count;
    const int firstLabel = std::max(0, firstPosition - (run_.Start - 1));
    const int endLabel = std::min(labels, firstPosition + count - (run_.Start - 1));
    if (run_.Outline)
        DrawLabelOutlines(canvas, run_.Sheet, index == 0 ? run_.Start - 1 : 0, offsetX_, offsetY_);
    int shown = -1;
    for (int n = firstLabel; n < endLabel; ++n) {
        const int record = n / run_.Copies;
        if (record != shown) {
            SetMergeTexts(work_.Frames, texts_.At(record));
            shown = record;
        }
        const LabelCell cell = CellOfLabel(run_.Sheet, run_.Start, n);
        DrawLabel(canvas, run_.Sheet.LabelRect(cell.Index), work_, offsetX_, offsetY_);
    }
}

void DrawLabel(const PageCanvas& canvas, const QRectF& labelMm, const Document& doc, float offsetXMm, float offsetYMm)
{
    const double k = DevicePixelsPerMm(canvas.Dpi);
    const QRectF clip((labelMm.left() + offsetXMm) * k, (labelMm.top() + offsetYMm) * k, labelMm.width() * k,
        labelMm.height() * k);
    canvas.Painter.save();
    canvas.Painter.setClipRect(clip, Qt::IntersectClip);
    DrawPage(canvas.Sink, canvas.Dpi, doc, static_cast<float>(labelMm.left() + offsetXMm),
        static_cast<float>(labelMm.top() + offsetYMm), canvas.Measurer);
    canvas.Painter.restore();
}

void DrawLabelOutlines(const PageCanvas& canvas, const LabelSheet& sheet, int first, float offsetXMm, float offsetYMm)
{
    const double k = DevicePixelsPerMm(canvas.Dpi);
    const ShapePen pen{std::max(1, RoundToInt(kOutlineWidthMm * k)), kOutlineColor, false};
    for (int i = std::max(0, first); i < sheet.Count(); ++i) {
        const QRectF r = sheet.LabelRect(i).translated(offsetXMm, offsetYMm);
        canvas.Sink.DrawBox(r.topLeft() * k, r.bottomRight() * k, pen);
    }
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
    writer.setCreator(QStringLiteral("kavrel"));
    writer.setResolution(1200);
    const QPageSize size(paper, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    if (!writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)))) {
        result.Error = QStringLiteral("PDFの用紙を設定できません");
        return result;
    }
    QPainter painter;
    if (!painter.begin(&writer)) {
        result.Error = QStringLiteral("PDFを書き始められません");
        return result;
    }
    const double dpi = writer.resolution();
    PainterSink sink(painter, dpi);
    const PageCanvas canvas{painter, sink, dpi, measurer};
    bool failed = false;
    bool stopped = false;
    for (int page = 0; page < count; ++page) {
        if (before && !before(page)) {
            stopped = true;
            break;
        }
        if (page > 0 && !writer.newPage()) {
            failed = true;
            break;
        }
        pages.Draw(page, canvas);
        ++result.Pages;
    }
    if (!painter.end() || failed) {
        result.Error = QStringLiteral("PDFを書き終えられません");
        return result;
    }
    result.Ok = !stopped;
    if (stopped)
        result.Error = QStringLiteral("中止しました");
    return result;
}

} // namespace kavrel
