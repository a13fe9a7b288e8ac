#include "render/pagerenderer.h"

#include "common/numbers.h"
#include "render/exportlimits.h"
#include "render/framerenderer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace kavrel {

void RenderFrameOnPage(PaintSink& sink, double deviceDpi, const Document& doc, int slot, int& width, int& height,
    float offsetX, float offsetY, TextMeasurer& measurer)
{
    const FrameRecord& record = doc.Frames[slot];
    constexpr int zoomOneScale = 3;
    const double k = DevicePixelsPerMm(deviceDpi);
    const float left = offsetX + record.LeftMm;
    const float top = offsetY + record.TopMm;
    const int screenWidth = record.WidthMm * zoomOneScale;
    const int screenHeight = record.HeightMm * zoomOneScale;
    if (width == 0 && height == 0) {
        width = screenWidth;
        height = screenHeight;
    }

    FrameTarget target;
    target.OnPage = true;
    target.CanvasScale = zoomOneScale;
    target.Left = left;
    target.Top = top;
    target.DevicePerUnit = k;
    target.SurfaceWidth = screenWidth;
    target.SurfaceHeight = screenHeight;
    target.BoxWidth = width;
    target.BoxHeight = height;
    const FrameKindValue kind = FrameKindOf(record, slot);
    if (kind == FrameKindValue::Text) {
        target.MeasureSize = CanvasFontSize(measurer, record, zoomOneScale, screenWidth, screenHeight);
        target.DeviceFontSize = record.FontSize > 0
            ? record.FontSize
            : static_cast<float>(target.MeasureSize / kCanvasFontRatio);
    } else if (kind == FrameKindValue::Picture) {
        target.PictureRect = QRectF(left * k, top * k, record.WidthMm * k, record.HeightMm * k);
    }
    target.Frames = &doc.Frames;
    DrawFrame(sink, record, slot, target, doc.Frames.FramePicture(slot), measurer);
}

std::vector<int> PageDrawingOrder(const FrameTable& frames)
{
    std::vector<int> order;
    order.reserve(kSlotCount);
    for (int z = 1; z <= kSlotCount; ++z)
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
            if (frames[slot].ZOrder == z && frames[slot].InUse)
                order.push_back(slot);
    return order;
}

void DrawPage(PaintSink& sink, double deviceDpi, const Document& doc, float offsetX, float offsetY,
    TextMeasurer& measurer)
{
    for (int slot : PageDrawingOrder(doc.Frames)) {
        int width = 0;
        int height = 0;
        RenderFrameOnPage(sink, deviceDpi, doc, slot, width, height, offsetX, offsetY, measurer);
    }
}

QImage DrawPageBitmap(const Document& doc, TextMeasurer& measurer, double dpi)
{
    QImage page(PageBitmapSize(doc, dpi), QImage::Format_RGB32);
    if (page.isNull())
        return page;
    const int dotsPerMetre = RoundToInt(dpi / 0.0254);
    page.setDotsPerMeterX(dotsPerMetre);
    page.setDotsPerMeterY(dotsPerMetre);
    page.fill(Qt::white);
    QPainter painter(&page);
    PainterSink sink(painter, dpi);
    DrawPage(sink, dpi, doc, 0, 0, measurer);
    return page;
}

bool WritePagePdf(const Document& doc, QIODevice& device, TextMeasurer& measurer)
{
    if (!(doc.PaperWidthMm > 0) || !(doc.PaperHeightMm > 0))
        return false;
    QPdfWriter writer(&device);
    writer.setCreator(QStringLiteral("kavrel"));
    writer.setResolution(1200);
    const QPageSize size(QSizeF(doc.PaperWidthMm, doc.PaperHeightMm), QPageSize::Millimeter, QString(),
        QPageSize::ExactMatch);
    const QPageLayout layout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    if (!writer.setPageLayout(layout))
        return false;
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    PainterSink sink(painter, writer.resolution());
    DrawPage(sink, writer.resolution(), doc, 0, 0, measurer);
    return painter.end();
}

} // namespace kavrel
