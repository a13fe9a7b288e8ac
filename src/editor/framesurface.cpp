/*
 * Keeps each canvas frame surface's image over a pixel buffer that is reused across resizes, and
 * draws frames into it. Resize keeps what was drawn and writes in place only when BufferIsOurs
 * finds no outside image still showing the buffer; ImageOver ties the buffer's lifetime to every
 * QImage made over it. RenderFrame sizes and places the surface, clears it, then draws the
 * composed frame onto the image or into a sink and reports the settled layout. The record overload
 * composes the frame first and then delegates to it.
 */
#include "editor/framesurface.h"

#include "common/numbers.h"
#include "document/frametable.h"
#include "render/barcodelayout.h"
#include "render/fonts.h"
#include "render/framerenderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace kavrel {

namespace {

using Pixels = std::shared_ptr<std::uint32_t[]>;

// An image over the buffer that keeps the buffer alive for as long as any copy of it lives.
QImage ImageOver(const Pixels& pixels, int width, int height)
{
    // The heap copy of the shared pointer is the image's clean-up argument, so the buffer stays
    // alive until Qt releases the last image made here.
    auto* keep = new Pixels(pixels);
    QImage image(reinterpret_cast<uchar*>(pixels.get()), width, height,
        static_cast<qsizetype>(width) * static_cast<qsizetype>(sizeof(std::uint32_t)), QImage::Format_RGB32,
        [](void* kept) { delete static_cast<Pixels*>(kept); }, keep);
    if (image.isNull()) {   // Qt calls the clean-up only for an image it made
        delete keep;
        return image;
    }
    // The surface is a 96-dpi device, like the measuring one.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return image;
}

// A barcode frame without bars shows, on the screen only, its caption and why there are none,
// in small print that fits the frame at any zoom.
void DrawUnmadeBarcode(QImage& image, const ComposedFrame& frame, int canvasScale)
{
    // Below 6 pixels on a side there is no room for even the smallest font.
    const int height = image.height();
    const int width = image.width();
    if (height < 6 || width < 6)
        return;
    QFont font(DefaultFontFace());
    // A third of the frame height, between 6 and 4 per canvas scale: a 30-pixel frame at scale 3
    // gets 10 pixels, a 60-pixel one is capped at 12.
    font.setPixelSize(std::clamp(height / 3, 6, 4 * canvasScale));
    QPainter painter(&image);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QRect box = image.rect().adjusted(2, 1, -2, -1);
    // Line breaks become spaces so the caption stays on one line, cut with an ellipsis; the reason
    // starts one line height lower and wraps.
    const QString caption = QString(frame.Record.Text).replace(u'\r', u' ').replace(u'\n', u' ');
    painter.setPen(QColor(RgbFromColorValue(frame.Record.Color)));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(caption, Qt::ElideRight, box.width()));
    painter.setPen(QColor(0xC0, 0, 0));
    const QRect below = box.adjusted(0, metrics.height(), 0, 0);
    painter.drawText(below, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, frame.Unmade);
}

} // namespace

bool FrameSurface::BufferIsOurs() const
{
    if (!pixels_)
        return false;
    const bool shown = !Image.isNull() && Image.constBits() == reinterpret_cast<const uchar*>(pixels_.get());
    // Our own reference, plus the one the shown image holds when it is ours alone.
    return shown ? Image.isDetached() && pixels_.use_count() == 2 : pixels_.use_count() == 1;
}

void FrameSurface::Resize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == width_ && height == height_)
        return;
    const std::uint32_t back = RgbFromColorValue(BackColor) | 0xFF000000u;
    const qsizetype needed = static_cast<qsizetype>(width) * height;
    QImage old = Image;
    // Image is dropped first so that, once old is released too, only pixels_ and outside copies
    // hold the buffer; width_ and height_ take the new size even when no image follows.
    Image = QImage();
    const int oldWidth = old.isNull() ? 0 : old.width();
    const int oldHeight = old.isNull() ? 0 : old.height();
    width_ = width;
    height_ = height;
    // A zero area leaves Image null but keeps the buffer and its capacity.
    if (needed == 0)
        return;

    const bool oldInBuffer = !old.isNull() && old.constBits() == reinterpret_cast<const uchar*>(pixels_.get());
    if (oldInBuffer)
        old = QImage();   // the buffer still holds it
    // In place needs room, no outside viewer, and an old picture that is the buffer itself or
    // absent; an old image held elsewhere is painted in below instead.
    if (needed <= capacity_ && BufferIsOurs() && (oldInBuffer || oldWidth == 0)) {
        // The rows move inside the buffer: downwards (from the last row) when they get longer,
        // upwards (from the first) when they get shorter, so no row is overwritten before it moves.
        std::uint32_t* const bits = pixels_.get();
        // Example: 10x5 to 12x4 keeps 4 rows of 10 columns; row y moves from offset y*10 to y*12,
        // so the last row goes first and each row's 2 new columns get the back colour.
        const int keptRows = std::min(oldHeight, height);
        const int keptColumns = std::min(oldWidth, width);
        const auto moveRow = [&](int y) {
            std::uint32_t* to = bits + static_cast<qsizetype>(y) * width;
            std::memmove(to, bits + static_cast<qsizetype>(y) * oldWidth, keptColumns * sizeof(std::uint32_t));
            std::fill(to + keptColumns, to + width, back);
        };
        if (width > oldWidth)
            for (int y = keptRows - 1; y >= 0; --y)
                moveRow(y);
        else
            for (int y = 0; y < keptRows; ++y)
                moveRow(y);
        // With no old image keptRows is 0 and this fills the whole area.
        std::fill(bits + static_cast<qsizetype>(keptRows) * width, bits + needed, back);
        Image = ImageOver(pixels_, width, height);
        return;
    }

    if (oldInBuffer)   // someone else shows the buffer: what was drawn moves out of it
        old = ImageOver(pixels_, oldWidth, oldHeight).copy();
    // A failed allocation returns with Image null and capacity 0 while Width and Height already
    // report the new size.
    if (needed > capacity_ || !BufferIsOurs()) {
        pixels_.reset();
        capacity_ = 0;
        Pixels fresh(new (std::nothrow) std::uint32_t[needed]);
        if (!fresh)
            return;
        pixels_ = std::move(fresh);
        capacity_ = needed;
    }
    Image = ImageOver(pixels_, width, height);
    Image.fill(back);
    if (!old.isNull()) {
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

FrameLayout RenderFrame(FrameSurface& surface, int surfaceIndex, const ComposedFrame& frame,
    const CanvasContext& canvas, int& width, int& height)
{
    TextMeasurer& measurer = canvas.Measurer ? *canvas.Measurer : SharedTextMeasurer();
    const int cs = canvas.CanvasScale;
    const FrameRecord& record = frame.Record;
    const int slot = frame.Slot;

    // Example: a 40 x 20 mm record at canvas scale 3 makes a 120 x 60 surface, and both arguments
    // return those values.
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
    target.BarcodeSymbols = &frame.BarcodeSymbols;
    target.BarcodePoints = frame.BarcodePoints;
    if (frame.Kind == FrameKindValue::Text) {
        target.MeasureSize = CanvasFontSize(measurer, record, cs, surface.Width(), surface.Height());
        target.DeviceFontSize = target.MeasureSize;
    }

    surface.Visible = record.InUse;
    surface.Left = record.LeftMm * cs;
    surface.Top = record.TopMm * cs;
    // Every render starts from the back colour and held picture, never from the previous drawing.
    surface.Clear();

    FrameLayout layout;
    // Only the frame's own surface reports a grown text's record size; the ghost keeps the default
    // layout unless it draws a picture.
    if (frame.Grown && surfaceIndex == slot)
        layout = {true, record.WidthMm, record.HeightMm};
    if (frame.Kind == FrameKindValue::Picture) {
        const QSize fitted = FitPictureBox(width, height, frame.Picture.width(), frame.Picture.height());
        // With no picture to show the surface stays cleared and the record keeps its size.
        if (fitted.isEmpty())
            return layout;
        // The own surface stretches the picture over the whole surface; the ghost draws it at its
        // fitted size from the top-left corner.
        target.PictureRect = surfaceIndex == slot ? QRectF(0, 0, surface.Width(), surface.Height())
                                                  : QRectF(0, 0, fitted.width(), fitted.height());
        // Fitted pixels go back to millimetres: 100 x 61 pixels at scale 3 give 33 x 20 mm.
        layout = {true, RoundToInt16(static_cast<double>(fitted.width()) / cs),
            RoundToInt16(static_cast<double>(fitted.height()) / cs)};
    }

    if (canvas.Sink) {
        DrawFrame(*canvas.Sink, record, slot, target, frame.Picture, measurer);
        return layout;
    }
    if (!surface.Image.isNull()) {
        {
            QPainter painter(&surface.Image);
            PainterSink sink(painter, MeasuringDevice().logicalDpiY());
            DrawFrame(sink, record, slot, target, frame.Picture, measurer);
        }
        if (record.InUse && frame.BarcodeSymbols.empty() && !frame.Unmade.isEmpty() && DrawsBarcode(record, slot))
            DrawUnmadeBarcode(surface.Image, frame, cs);
    }
    return layout;
}

FrameLayout RenderFrame(FrameSurface& surface, int surfaceIndex, const FrameRecord& record, int slot,
    const CanvasContext& canvas, int& width, int& height)
{
    // The table is a copy, so this slot's record and picture are swapped in without touching the
    // document.
    FrameTable frames = canvas.Frames ? *canvas.Frames : FrameTable();
    frames[slot] = record;
    frames.FramePicture(slot) = canvas.Picture ? *canvas.Picture : QImage();
    const ComposedFrame frame = ComposeFrame(frames, slot, QSizeF(), {canvas.Measurer, canvas.Barcodes});
    return RenderFrame(surface, surfaceIndex, frame, canvas, width, height);
}

} // namespace kavrel
