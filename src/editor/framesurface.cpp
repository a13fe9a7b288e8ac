#include "editor/framesurface.h"

#include "common/numbers.h"
#include "document/frametable.h"
#include "render/framerenderer.h"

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

FrameLayout FitFrameToText(FrameSurface& surface, int surfaceIndex, const FrameRecord& record, int slot,
    int canvasScale, double size, TextMeasurer& measurer)
{
    // The drag ghost previews a size the user is choosing; growing it would fight the pointer.
    if (surfaceIndex != slot)
        return {};
    const FrameLayout layout = GrowTextToFit(record, canvasScale, surface.Width(), surface.Height(), size, measurer);
    if (layout.Sized)
        surface.Resize(layout.WidthMm * canvasScale, layout.HeightMm * canvasScale);
    return layout;
}

FrameLayout RenderFrame(FrameSurface& surface, int surfaceIndex, const FrameRecord& record, int slot,
    const CanvasContext& canvas, int& width, int& height)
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
    target.Frames = canvas.Frames;
    if (kind == FrameKindValue::Text) {
        target.MeasureSize = CanvasFontSize(measurer, record, cs, surface.Width(), surface.Height());
        target.DeviceFontSize = target.MeasureSize;
    }

    surface.Visible = record.InUse;
    surface.Left = record.LeftMm * cs;
    surface.Top = record.TopMm * cs;
    surface.Clear();

    static const QImage noPicture;
    const QImage& picture = canvas.Picture ? *canvas.Picture : noPicture;
    FrameLayout layout;
    if (kind == FrameKindValue::Picture) {
        const QSize fitted = FitPictureBox(width, height, picture.width(), picture.height());
        // With no picture to show the surface stays cleared and the record keeps its size.
        if (fitted.isEmpty())
            return layout;
        target.PictureRect = surfaceIndex == slot ? QRectF(0, 0, surface.Width(), surface.Height())
                                                  : QRectF(0, 0, fitted.width(), fitted.height());
        layout = {true, RoundToInt16(static_cast<double>(fitted.width()) / cs),
            RoundToInt16(static_cast<double>(fitted.height()) / cs)};
    }

    if (kind == FrameKindValue::Text && record.Style >= LayoutLeft && record.Style <= LayoutRight)
        layout = FitFrameToText(surface, surfaceIndex, record, slot, cs, target.MeasureSize, measurer);

    // What is drawn is the frame as the layout leaves it; the document stays as it is.
    FrameRecord laidOut = record;
    ApplyFrameLayout(laidOut, layout);
    if (canvas.Sink) {
        DrawFrame(*canvas.Sink, laidOut, slot, target, picture, measurer);
        return layout;
    }
    if (!surface.Image.isNull()) {
        QPainter painter(&surface.Image);
        PainterSink sink(painter, MeasuringDevice().logicalDpiY());
        DrawFrame(sink, laidOut, slot, target, picture, measurer);
    }
    return layout;
}

} // namespace kavrel
