#include "render/framerenderer.h"

#include "common/numbers.h"
#include "document/frametable.h"
#include "render/shapegeometry.h"
#include "render/verticallayout.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kavrel {

namespace {

QImage NewSurfaceImage(int width, int height, std::uint32_t backColor)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // The surface is a 96-dpi device, like the measuring one.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(QColor(RgbFromColorValue(backColor)));
    return image;
}

} // namespace

void FrameSurface::Resize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == width_ && height == height_)
        return;
    QImage old = Image;
    width_ = width;
    height_ = height;
    if (width == 0 || height == 0) {
        Image = QImage();
        return;
    }
    Image = NewSurfaceImage(width, height, BackColor);
    if (!old.isNull() && !Image.isNull()) {
        QPainter painter(&Image);
        painter.drawImage(QPoint(0, 0), old);
    }
}

void FrameSurface::Clear()
{
    if (Image.isNull())
        return;
    Image.fill(QColor(RgbFromColorValue(BackColor)));
    if (!HeldPicture.isNull()) {
        QPainter painter(&Image);
        painter.drawImage(QPoint(0, 0), HeldPicture);
    }
}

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
    if (IsVerticalLayout(record.Style)) {
        const double unit = target.OnPage ? 1.0 / target.CanvasScale : 1;
        LayoutVerticalText(sink, record, target.BoxWidth, target.BoxHeight, target.DeviceFontSize,
            {target.Left, target.Top, unit, target.DevicePerUnit});
        return;
    }
    LayoutMapping map;
    map.Left = target.Left;
    map.Top = target.Top;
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
    if (boxWidth <= 0 || boxHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    const float boxRatio = static_cast<float>(boxWidth) / static_cast<float>(boxHeight);
    const float pictureRatio = static_cast<float>(pictureWidth) / static_cast<float>(pictureHeight);
    if (boxRatio > pictureRatio)
        return {RoundToInt(static_cast<double>(boxHeight) / pictureHeight * pictureWidth), boxHeight};
    return {boxWidth, RoundToInt(static_cast<double>(boxWidth) / pictureWidth * pictureHeight)};
}

bool FitFrameToText(FrameSurface& surface, int surfaceIndex, FrameRecord& record, int slot, int canvasScale,
    double size, TextMeasurer& measurer)
{
    // The drag ghost previews a size the user is choosing; growing it would fight the pointer.
    if (record.FontSize == 0 || surfaceIndex != slot || record.Text.isEmpty() || canvasScale <= 0)
        return false;
    const QSizeF measured = MeasureText(measurer, record.Text, record, size);
    if (measured.width() <= surface.Width() && measured.height() <= surface.Height())
        return false;
    const auto wholeMm = [canvasScale](double pixels, std::int16_t current) {
        return std::max(current, ClampToInt16(std::ceil(pixels / canvasScale)));
    };
    const std::int16_t widthMm = wholeMm(measured.width(), record.WidthMm);
    const std::int16_t heightMm = wholeMm(measured.height(), record.HeightMm);
    if (widthMm == record.WidthMm && heightMm == record.HeightMm)
        return false;
    record.WidthMm = widthMm;
    record.HeightMm = heightMm;
    surface.Resize(widthMm * canvasScale, heightMm * canvasScale);
    return true;
}

void RenderFrame(FrameSurface& surface, int surfaceIndex, FrameRecord& record, int slot, const CanvasContext& canvas,
    int& width, int& height)
{
    TextMeasurer& measurer = canvas.Measurer ? *canvas.Measurer : SharedTextMeasurer();
    const int cs = canvas.CanvasScale;
    const FrameKindValue kind = FrameKindOf(record, slot);

    if (width == 0 && height == 0) {
        surface.Resize(record.WidthMm * cs, record.HeightMm * cs);
        width = surface.Width();
        height = surface.Height();
    }

    FrameTarget target;
    target.CanvasScale = cs;
    target.SurfaceWidth = surface.Width();
    target.SurfaceHeight = surface.Height();
    target.BoxWidth = width;
    target.BoxHeight = height;
    if (kind == FrameKindValue::Text) {
        target.MeasureSize = CanvasFontSize(measurer, record, cs, surface.Width(), surface.Height());
        target.DeviceFontSize = target.MeasureSize;
    }

    surface.Visible = record.InUse;
    surface.Left = record.LeftMm * cs;
    surface.Top = record.TopMm * cs;
    surface.Clear();

    static const QImage noPicture;
    const QImage& picture = canvas.WorkPicture ? *canvas.WorkPicture : noPicture;
    if (kind == FrameKindValue::Picture) {
        const QSize fitted = FitPictureBox(width, height, picture.width(), picture.height());
        // With no picture to show the surface stays cleared and the record keeps its size.
        if (fitted.isEmpty())
            return;
        target.PictureRect = surfaceIndex == slot ? QRectF(0, 0, surface.Width(), surface.Height())
                                                  : QRectF(0, 0, fitted.width(), fitted.height());
        record.WidthMm = RoundToInt16(static_cast<double>(fitted.width()) / cs);
        record.HeightMm = RoundToInt16(static_cast<double>(fitted.height()) / cs);
    }

    if (kind == FrameKindValue::Text && record.Style >= LayoutLeft && record.Style <= LayoutRight)
        FitFrameToText(surface, surfaceIndex, record, slot, cs, target.MeasureSize, measurer);

    if (canvas.Sink) {
        DrawFrame(*canvas.Sink, record, slot, target, picture, measurer);
        return;
    }
    if (surface.Image.isNull())
        return;
    QPainter painter(&surface.Image);
    PainterSink sink(painter, MeasuringDevice().logicalDpiY());
    DrawFrame(sink, record, slot, target, picture, measurer);
}

} // namespace kavrel
