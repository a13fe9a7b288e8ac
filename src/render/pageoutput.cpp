/*
 * Draws composed pages onto any Qt paint device. PageOutput owns a QPainter and a paint sink built
 * on it: Begin opens the painter, fixes the resolution and applies the correction transform; the
 * drawing calls take millimetres and turn them into device pixels; NextPage starts further pages
 * on paged devices; End closes the painter. The page count starts at zero so that the first page
 * needs no new page. PagesPdf and WritePagesPdf drive a PageOutput over a QPdfWriter page by page
 * for an OutputPages source, and DrawPageBitmap draws one page into a white RGB32 image.
 */
#include "render/pageoutput.h"

#include "common/numbers.h"
#include "render/exportlimits.h"
#include "render/pagerenderer.h"
#include "render/paper.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>

#include <algorithm>
#include <utility>

namespace kavrel {

double DeviceDpiOf(const QPagedPaintDevice& device)
{
    // Qt lays a paged device's pixels out at exactly its resolution. Measuring it as printable
    // pixels over printable inches would take in the rounding of the page to whole points and of
    // the width to whole pixels: a print into a PDF would come out a few hundredths of a
    // millimetre larger or smaller than the same page exported.
    return device.logicalDpiX();
}

bool SetUpPdfPage(QPdfWriter& writer, QSizeF paperMm)
{
    // Negated comparisons, so that NaN sizes are refused too.
    if (!(paperMm.width() > 0) || !(paperMm.height() > 0))
        return false;
    writer.setCreator(QStringLiteral("kavrel"));
    // This resolution is what PagesPdf later hands PageOutput as its dpi.
    writer.setResolution(1200);
    // The size a print into a PDF gets: a PDF page is whole points, and both must round alike.
    const PaperChoice choice = ChoosePaper(static_cast<float>(paperMm.width()), static_cast<float>(paperMm.height()));
    return writer.setPageLayout(PageLayoutFor(choice));
}

// paged_ is null for a device that is not paged, such as an image, so NextPage there cannot go
// past the first page.
PageOutput::PageOutput(QPaintDevice& device, double deviceDpi, TextMeasurer& measurer)
    : device_(device)
    , paged_(dynamic_cast<QPagedPaintDevice*>(&device))
    , measurer_(measurer)
    , dpi_(deviceDpi)
{
}

PageOutput::~PageOutput()
{
    // The sink is dropped before the painter ends, since it was built on that painter.
    sink_.reset();
    if (painter_.isActive())
        painter_.end();
}

bool PageOutput::Begin(QString* error)
{
    // A dpi that is zero, negative or NaN is replaced by the device's own.
    if (!(dpi_ > 0))
        dpi_ = paged_ ? DeviceDpiOf(*paged_) : device_.logicalDpiX();
    if (!painter_.begin(&device_)) {
        if (error)
            *error = QStringLiteral("出力先に描画を始められません");
        return false;
    }
    sink_.emplace(painter_, dpi_);
    // The correction set before Begin takes effect here, so SetCorrection must come first; the
    // offset is turned into pixels at this dpi and the scale applies after the shift, about the
    // shifted origin.
    if (!correctionMm_.isNull() || correctionScale_ != 1) {
        const double k = DevicePixelsPerMm(dpi_);
        QTransform correction;
        correction.translate(correctionMm_.x() * k, correctionMm_.y() * k);
        correction.scale(correctionScale_, correctionScale_);
        painter_.setWorldTransform(correction);
    }
    // Back to no pages: the first NextPage or drawing call makes it 1 without starting a new page.
    pages_ = 0;
    return true;
}

void PageOutput::SetCorrection(QPointF offsetMm, double scale)
{
    correctionMm_ = offsetMm;
    // A scale that is not positive, NaN included, means no scaling.
    correctionScale_ = scale > 0 ? scale : 1;
}

void PageOutput::DrawWith(const std::function<void(QPainter& painter, double pixelsPerMm)>& draw)
{
    if (!painter_.isActive())
        return;
    Touch();
    painter_.save();
    // Between save and restore, so that whatever the callback changes on the painter does not
    // reach later drawing.
    draw(painter_, DevicePixelsPerMm(dpi_));
    painter_.restore();
}

void PageOutput::Touch()
{
    // Drawing on an untouched output counts as its first page, so the next NextPage starts page 2
    // instead of leaving page 1 blank.
    if (pages_ == 0)
        pages_ = 1;
}

void PageOutput::Draw(const ComposedPage& page, const PagePlacement& at)
{
    if (!painter_.isActive())
        return;
    Touch();
    const double k = DevicePixelsPerMm(dpi_);
    // The painter is saved only when a clip or an origin applies; the clip is set before the
    // translation, so ClipMm is in the page's unshifted millimetres and narrows any clip already
    // set.
    const bool moved = !at.OriginMm.isNull() || !at.ClipMm.isEmpty();
    if (moved) {
        painter_.save();
        if (!at.ClipMm.isEmpty())
            painter_.setClipRect(QRectF(at.ClipMm.topLeft() * k, at.ClipMm.size() * k), Qt::IntersectClip);
        painter_.translate(at.OriginMm * k);
    }
    // The placement's offsets go to the page drawing itself, not to the painter.
    DrawComposedPage(*sink_, dpi_, page, at.OffsetXMm, at.OffsetYMm, measurer_);
    if (moved)
        painter_.restore();
}

void PageOutput::MarkCorner(const PagePlacement& at)
{
    if (!painter_.isActive())
        return;
    Touch();
    const double k = DevicePixelsPerMm(dpi_);
    // A square one millimetre on a side at the placement's origin, drawn in white with a pen of 1.
    const QPointF corner = at.OriginMm * k;
    const QRgb white = qRgb(255, 255, 255);
    sink_->DrawBox(corner, corner + QPointF(k, k), ShapePen{1, white, true});
}

void PageOutput::DrawOutline(const QRectF& rectMm, double lineWidthMm, QRgb color, const QRectF& clipMm)
{
    if (!painter_.isActive())
        return;
    Touch();
    const double k = DevicePixelsPerMm(dpi_);
    const bool clipped = !clipMm.isEmpty();
    if (clipped) {
        painter_.save();
        painter_.setClipRect(QRectF(clipMm.topLeft() * k, clipMm.size() * k), Qt::IntersectClip);
    }
    // The line is at least one device pixel: a width that rounds to 0 pixels becomes 1.
    const ShapePen pen{std::max(1, RoundToInt(lineWidthMm * k)), color, false};
    sink_->DrawBox(rectMm.topLeft() * k, rectMm.bottomRight() * k, pen);
    if (clipped)
        painter_.restore();
}

bool PageOutput::NextPage()
{
    if (!painter_.isActive())
        return false;
    // The first page is the one the painter opened; only later pages call newPage, which only a
    // paged device can do.
    if (pages_ == 0) {
        pages_ = 1;
        return true;
    }
    if (!paged_ || !paged_->newPage())
        return false;
    ++pages_;
    return true;
}

bool PageOutput::End(QString* error)
{
    sink_.reset();
    // Ending twice, or without a Begin that succeeded, returns true without doing anything.
    if (!painter_.isActive())
        return true;
    if (!painter_.end()) {
        if (error)
            *error = QStringLiteral("出力を終えられません");
        return false;
    }
    return true;
}

PagePlacement WithOffsets(PagePlacement page, float offsetXMm, float offsetYMm)
{
    page.OffsetXMm += offsetXMm;
    page.OffsetYMm += offsetYMm;
    return page;
}

DocumentPages::DocumentPages(ComposedPage page, int copies, float offsetXMm, float offsetYMm)
    : page_(std::move(page))
    , copies_(std::max(1, copies))
    , offsetX_(offsetXMm)
    , offsetY_(offsetYMm)
{
}

void DocumentPages::Draw(int, PageOutput& out, const PagePlacement& page)
{
    out.Draw(page_, WithOffsets(page, offsetX_, offsetY_));
}

PagesPdf::PagesPdf(QIODevice& device, TextMeasurer& measurer)
    : device_(device)
    , measurer_(measurer)
{
}

PagesPdf::~PagesPdf()
{
    out_.reset();
}

bool PagesPdf::Begin(QSizeF paperMm, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!(paperMm.width() > 0) || !(paperMm.height() > 0))
        return fail(QStringLiteral("用紙の大きさが正しくありません"));
    writer_ = std::make_unique<QPdfWriter>(&device_);
    if (!SetUpPdfPage(*writer_, paperMm))
        return fail(QStringLiteral("PDFの用紙を設定できません"));
    // The writer's own resolution is passed as dpi, so PageOutput does not derive it from the
    // device.
    out_ = std::make_unique<PageOutput>(*writer_, writer_->resolution(), measurer_);
    if (!out_->Begin())
        return fail(QStringLiteral("PDFを書き始められません"));
    pages_ = 0;
    return true;
}

bool PagesPdf::Write(OutputPages& pages, int first, int end, QString* error)
{
    for (int page = first; page < end; ++page) {
        // Each page needs a NextPage first; a missing output or a refused new page ends the run
        // with an error.
        if (!out_ || !out_->NextPage()) {
            if (error)
                *error = QStringLiteral("PDFを書き終えられません");
            return false;
        }
        pages.Draw(page, *out_);
        ++pages_;
    }
    return true;
}

bool PagesPdf::End(QString* error)
{
    if (!out_ || !out_->End()) {
        if (error)
            *error = QStringLiteral("PDFを書き終えられません");
        return false;
    }
    return true;
}

PagesPdfResult WritePagesPdf(OutputPages& pages, QIODevice& device, TextMeasurer& measurer,
    const std::function<bool(int page)>& before)
{
    PagesPdfResult result;
    const int count = pages.Count();
    if (count == 0) {
        result.Error = QStringLiteral("印刷するページがありません");
        return result;
    }
    PagesPdf pdf(device, measurer);
    if (!pdf.Begin(pages.PaperMm(), &result.Error))
        return result;
    bool failed = false;
    bool stopped = false;
    // before may stop the run ahead of any page; the pages drawn so far are still closed into the
    // PDF, and the result is then not Ok and says it was stopped.
    for (int page = 0; page < count && !failed; ++page) {
        if (before && !before(page)) {
            stopped = true;
            break;
        }
        failed = !pdf.Write(pages, page, page + 1, &result.Error);
    }
    // The count of pages actually written, reported even on failure.
    result.Pages = pdf.Pages();
    // A failed End writes its reason over a failed page's reason; either way Ok stays false.
    if (!pdf.End(&result.Error) || failed)
        return result;
    result.Ok = !stopped;
    if (stopped)
        result.Error = QStringLiteral("中止しました");
    return result;
}

QImage DrawPageBitmap(const ComposedPage& composed, TextMeasurer& measurer, double dpi)
{
    // The bitmap's size comes from the paper and dpi; a size too large to allocate gives a null
    // image, returned as it is.
    QImage page(PageBitmapSize(composed.PaperMm(), dpi), QImage::Format_RGB32);
    if (page.isNull())
        return page;
    // dpi to dots per metre for the image's metadata: 300 / 0.0254 = 11811.02, rounded to 11811.
    const int dotsPerMetre = RoundToInt(dpi / 0.0254);
    page.setDotsPerMeterX(dotsPerMetre);
    page.setDotsPerMeterY(dotsPerMetre);
    // The new image's pixels are not set, so the page is filled white before drawing.
    page.fill(Qt::white);
    PageOutput out(page, dpi, measurer);
    if (out.Begin())
        out.Draw(composed);
    out.End();
    return page;
}

bool WritePagePdf(const ComposedPage& page, QIODevice& device, TextMeasurer& measurer)
{
    // One copy, no offsets.
    DocumentPages pages(page, 1, 0, 0);
    return WritePagesPdf(pages, device, measurer).Ok;
}

QImage DrawPageBitmap(const Document& doc, TextMeasurer& measurer, double dpi, const BarcodeSource* barcodes)
{
    return DrawPageBitmap(ComposePage(doc, {&measurer, barcodes}), measurer, dpi);
}

bool WritePagePdf(const Document& doc, QIODevice& device, TextMeasurer& measurer, const BarcodeSource* barcodes)
{
    return WritePagePdf(ComposePage(doc, {&measurer, barcodes}), device, measurer);
}

} // namespace kavrel
