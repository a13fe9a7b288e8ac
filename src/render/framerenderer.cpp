/*
 * Draws one frame's content through a PaintSink, with FrameTarget describing whether that is a
 * frame surface or a page. Picture and shape frames are handled by kind. A text frame then goes,
 * in this order, to the customer barcode, vertical text, joint names or the general line layout,
 * so the first style test that matches decides. FitPictureBox gives the picture's size inside its
 * box, which LayoutFrame also uses for sizing.
 */
#include "render/framerenderer.h"

#include "common/numbers.h"
#include "document/frametable.h"
#include "render/barcodelayout.h"
#include "render/jointnames.h"
#include "render/shapegeometry.h"
#include "render/verticallayout.h"

namespace kavrel {

void DrawFrame(PaintSink& sink, const FrameRecord& record, int slot, const FrameTarget& target, const QImage& picture,
    TextMeasurer& measurer)
{
    switch (FrameKindOf(record, slot)) {
    case FrameKindValue::Picture:
        sink.DrawPicture(picture, target.PictureRect);
        return;
    case FrameKindValue::Shape: {
        const ShapeGeometry shape = target.OnPage
            ? PageShapeGeometry(record, target.Left, target.Top, target.DevicePerUnit)
            : SurfaceShapeGeometry(record, target.SurfaceWidth, target.SurfaceHeight, target.CanvasScale);
        DrawShape(sink, shape, record);
        return;
    }
    case FrameKindValue::Text:
        break;
    }
    if (IsCustomerBarcodeLayout(record.Style)) {
        // A barcode frame without computed symbols draws nothing.
        if (!target.BarcodeSymbols)
            return;
        // On a page, canvas pixels become millimetres by dividing by the scale, so a 90-pixel box
        // at scale 3 is 30 mm. On a surface, canvas pixels are already target units.
        const double unit = target.OnPage ? 1.0 / target.CanvasScale : 1;
        DrawCustomerBarcode(sink, record, *target.BarcodeSymbols, target.BarcodePoints,
            {target.Left, target.Top, target.BoxWidth * unit, target.BoxHeight * unit,
                target.OnPage ? 1.0 : target.CanvasScale, target.DevicePerUnit});
        return;
    }
    if (IsVerticalLayout(record.Style)) {
        const double unit = target.OnPage ? 1.0 / target.CanvasScale : 1;
        // The last field is target units per point: millimetres per point on a page, pixels per
        // point at 96 dpi on a surface.
        LayoutVerticalText(sink, record, target.BoxWidth, target.BoxHeight, target.DeviceFontSize,
            {target.Left, target.Top, unit, target.DevicePerUnit, target.OnPage ? 25.4 / 72 : 96.0 / 72});
        return;
    }
    if (IsJointNamesLayout(record.Style)) {
        const double unit = target.OnPage ? 1.0 / target.CanvasScale : 1;
        DrawJointNames(sink, record, target.BoxWidth, target.BoxHeight, target.MeasureSize, target.DeviceFontSize,
            {target.Left, target.Top, unit, target.DevicePerUnit}, measurer);
        return;
    }
    LayoutMapping map;
    map.Left = target.Left;
    map.Top = target.Top;
    // On a page positions are in millimetres, so canvas pixels shrink by the scale, and the postal
    // width comes from the record's millimetres. On a surface millimetres grow by the scale, the
    // surface width is used, and centring snaps to whole pixels.
    if (target.OnPage) {
        map.UnitsPerCanvasPixel = 1.0 / target.CanvasScale;
        map.UnitsPerMm = 1;
        map.PostalWidth = record.WidthMm;
        map.WholePixelCentre = false;
    } else {
        map.UnitsPerCanvasPixel = 1;
        map.UnitsPerMm = target.CanvasScale;
        map.PostalWidth = target.SurfaceWidth;
        map.WholePixelCentre = true;
    }
    TextSurface surface(sink, FrameFont(record, target.DeviceFontSize), RgbFromColorValue(record.Color),
        target.DevicePerUnit);
    LayoutFrameText(record, target.BoxWidth, target.BoxHeight, target.MeasureSize, map, measurer, surface);
}

QSize FitPictureBox(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight)
{
    // Any non-positive dimension gives an empty QSize, which LayoutFrame treats as no picture.
    if (boxWidth <= 0 || boxHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    const float boxRatio = static_cast<float>(boxWidth) / static_cast<float>(boxHeight);
    const float pictureRatio = static_cast<float>(pictureWidth) / static_cast<float>(pictureHeight);
    // A box wider in proportion than the picture binds on height. For example, a 300 x 100 box and
    // a 200 x 100 picture give 200 x 100, while a 100 x 300 box gives 100 x 50.
    if (boxRatio > pictureRatio)
        return {RoundToInt(static_cast<double>(boxHeight) / pictureHeight * pictureWidth), boxHeight};
    return {boxWidth, RoundToInt(static_cast<double>(boxWidth) / pictureWidth * pictureHeight)};
}

} // namespace kavrel
