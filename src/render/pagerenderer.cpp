#include "render/pagerenderer.h"

#include "common/numbers.h"
#include "render/framerenderer.h"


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

} // namespace kavrel
