/*
 * Turns composed frames into drawing calls on a sink. Each frame's millimetre position, plus the
 * caller's offsets, goes into a FrameTarget along with the device's pixels per millimetre, and
 * DrawFrame does the painting. The Document overloads first compose with the measurer and the
 * optional barcodes, then take this same path.
 */
#include "render/pagerenderer.h"

#include "render/framerenderer.h"

namespace kavrel {

void DrawComposedFrame(PaintSink& sink, double deviceDpi, const ComposedFrame& frame, float offsetX, float offsetY,
    TextMeasurer& measurer)
{
    const FrameRecord& record = frame.Record;
    // k is device pixels per millimetre; at 300 dpi it is 0.03937 × 300 ≈ 11.81.
    const double k = DevicePixelsPerMm(deviceDpi);
    const float left = offsetX + record.LeftMm;
    const float top = offsetY + record.TopMm;

    FrameTarget target;
    target.OnPage = true;
    target.CanvasScale = kPageCanvasScale;
    target.Left = left;
    target.Top = top;
    target.DevicePerUnit = k;
    target.SurfaceWidth = frame.BoxWidth;
    target.SurfaceHeight = frame.BoxHeight;
    target.BoxWidth = frame.BoxWidth;
    target.BoxHeight = frame.BoxHeight;
    target.MeasureSize = frame.MeasureSize;
    target.DeviceFontSize = frame.PaperFontSize;
    target.BarcodeSymbols = &frame.BarcodeSymbols;
    target.BarcodePoints = frame.BarcodePoints;
    // Only pictures get a device-pixel rectangle, sized by the record's own width and height
    // rather than the composed box; at 300 dpi a picture 10 mm from the left starts at about 118
    // px.
    if (frame.Kind == FrameKindValue::Picture)
        target.PictureRect = QRectF(left * k, top * k, record.WidthMm * k, record.HeightMm * k);
    DrawFrame(sink, record, frame.Slot, target, frame.Picture, measurer);
}

void DrawComposedPage(PaintSink& sink, double deviceDpi, const ComposedPage& page, float offsetX, float offsetY,
    TextMeasurer& measurer)
{
    for (const ComposedFrame& frame : page.Frames)
        DrawComposedFrame(sink, deviceDpi, frame, offsetX, offsetY, measurer);
}

void RenderFrameOnPage(PaintSink& sink, double deviceDpi, const Document& doc, int slot, int& width, int& height,
    float offsetX, float offsetY, TextMeasurer& measurer, const BarcodeSource* barcodes)
{
    // Only this slot is composed, against the document's paper size; width and height are filled
    // from its box before it is drawn.
    const ComposedFrame frame
        = ComposeFrame(doc.Frames, slot, QSizeF(doc.PaperWidthMm, doc.PaperHeightMm), {&measurer, barcodes});
    width = frame.BoxWidth;
    height = frame.BoxHeight;
    DrawComposedFrame(sink, deviceDpi, frame, offsetX, offsetY, measurer);
}

void DrawPage(PaintSink& sink, double deviceDpi, const Document& doc, float offsetX, float offsetY,
    TextMeasurer& measurer, const BarcodeSource* barcodes)
{
    DrawComposedPage(sink, deviceDpi, ComposePage(doc, {&measurer, barcodes}), offsetX, offsetY, measurer);
}

} // namespace kavrel
