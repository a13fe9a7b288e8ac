/*
 * Implements the paint sink on a QPainter by turning each call into painter state. Every text and
 * column call wraps its transforms and clip in save/restore, so the painter comes back unchanged.
 * Fonts come from FontForDevice at the sink's dpi and are cached for the last spec only. Shape
 * calls instead set the pen and brush through UsePen and leave them set.
 */
#include "render/paintsink.h"

#include "render/vertshaper.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace kavrel {

QRgb RgbFromColorValue(std::uint32_t color)
{
    // Red sits in the low byte, so 0x0000FF gives qRgb(255, 0, 0) and 0xFF0000 gives blue; any
    // bits above the third byte are dropped.
    return qRgb(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
        static_cast<int>((color >> 16) & 0xFF));
}

PainterSink::PainterSink(QPainter& painter, double dpi)
    : painter_(painter)
    , dpi_(dpi)
    , font_{QFont(), QFontMetricsF(QFont()), 1}
{
    // Only the synthetic bold stroke turns antialiasing on, and it does so inside a save/restore.
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setBackgroundMode(Qt::TransparentMode);
}

const DeviceFont& PainterSink::Font(const FontSpec& spec)
{
    // A one-entry cache: switching back and forth between two specs rebuilds the font on every
    // switch.
    if (!fontSet_ || !(spec == fontSpec_)) {
        font_ = FontForDevice(spec, dpi_);
        fontSpec_ = spec;
        fontSet_ = true;
    }
    return font_;
}

double PainterSink::LineHeight(const FontSpec& font)
{
    // A point size that is zero, negative or NaN measures as 0 without building a font.
    return font.PointSize > 0 ? Font(font).LineHeight() : 0;
}

double PainterSink::TextWidth(const QString& text, const FontSpec& font)
{
    return font.PointSize > 0 ? Font(font).Width(text) : 0;
}

void PainterSink::DrawText(QPointF topLeft, const QString& text, const FontSpec& font, QRgb color)
{
    DrawTextNarrowed(topLeft, text, font, color, 1);
}

void PainterSink::DrawTextNarrowed(QPointF topLeft, const QString& text, const FontSpec& font, QRgb color,
    double xScale)
{
    // The !(x > 0) form also rejects NaN sizes and scales.
    if (!(font.PointSize > 0) || text.isEmpty() || !(xScale > 0))
        return;
    const DeviceFont& f = Font(font);
    painter_.save();
    // The reference font drawn through a scale gives the exact fractional size.
    painter_.translate(topLeft);
    // A narrowed line is the same text through a narrower scale.
    painter_.scale(f.Scale * xScale, f.Scale);
    // The origin is the text's top-left, so the baseline lies one ascent down in the reference
    // font's units.
    const QPointF baseline(0, f.Metrics.ascent());
    if (f.SyntheticItalic) {
        // Leaning about the baseline, so that lines stay where they are.
        painter_.translate(baseline);
        // With the origin on the baseline, x gains −shear × y, so points above it (negative y)
        // move right.
        painter_.shear(-kSyntheticItalicShear, 0);
        painter_.translate(-baseline);
    }
    painter_.setPen(QColor(color));
    painter_.setFont(f.Font);
    // Text stays text (a PDF keeps it searchable); the synthetic bold is a stroke of the same
    // outlines laid over it, which every device draws alike.
    painter_.drawText(baseline, text);
    if (f.SyntheticBold) {
        QPainterPath outline;
        outline.addText(baseline, f.Font, text);
        painter_.setRenderHint(QPainter::Antialiasing, true);
        // The stroke is given in the scaled coordinates, so its width follows the text's scale
        // like the glyphs do.
        painter_.strokePath(outline, QPen(QColor(color), f.BoldStroke(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    if (f.Underline) {
        // At least 1/Scale, which is one device pixel after the scale, so a thin underline still
        // shows.
        const double thickness = std::max(f.Metrics.lineWidth(), 1.0 / f.Scale);
        painter_.fillRect(QRectF(0, baseline.y() + f.Metrics.underlinePos() - thickness / 2,
                              f.Metrics.horizontalAdvance(text), thickness),
            QColor(color));
    }
    // Restores the transform, pen, font and antialiasing as they were before the call.
    painter_.restore();
}

void PainterSink::DrawColumnNarrowed(QPointF topCentre, const QString& column, const FontSpec& font, QRgb color,
    const QRectF& clip, double yScale)
{
    // A scale of exactly 1 takes the plain path.
    if (yScale == 1) {
        DrawColumn(topCentre, column, font, color, clip);
        return;
    }
    if (!(font.PointSize > 0) || column.isEmpty() || clip.isEmpty() || !(yScale > 0))
        return;
    painter_.save();
    painter_.setClipRect(clip, Qt::IntersectClip);
    painter_.translate(topCentre);
    // The clip was set before the scale, so it stays in the caller's coordinates while only the
    // column's length shrinks about its top centre.
    painter_.scale(1, yScale);
    DrawShapedColumn(painter_, Font(font), QPointF(0, 0), column, color);
    painter_.restore();
}

void PainterSink::DrawColumn(QPointF topCentre, const QString& column, const FontSpec& font, QRgb color,
    const QRectF& clip)
{
    if (!(font.PointSize > 0) || column.isEmpty() || clip.isEmpty())
        return;
    painter_.save();
    // IntersectClip keeps any clip the caller already had; restore brings it back.
    painter_.setClipRect(clip, Qt::IntersectClip);
    DrawShapedColumn(painter_, Font(font), topCentre, column, color);
    painter_.restore();
}

void PainterSink::UsePen(const ShapePen& pen, Qt::PenJoinStyle join)
{
    // Widths below 1 become 1; square caps carry line ends out by half the width.
    QPen qpen(QColor(pen.Color), std::max(1, pen.Width), Qt::SolidLine, Qt::SquareCap, join);
    painter_.setPen(qpen);
    painter_.setBrush(pen.Filled ? QBrush(QColor(pen.Color)) : QBrush(Qt::NoBrush));
}

void PainterSink::DrawBox(QPointF from, QPointF to, const ShapePen& pen)
{
    UsePen(pen, Qt::MiterJoin);
    // The corners may come in either order.
    painter_.drawRect(QRectF(from, to).normalized());
}

void PainterSink::DrawRoundBox(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight,
    const ShapePen& pen)
{
    UsePen(pen, Qt::RoundJoin);
    // The platform call leaves out the last column and row; the outline runs through the
    // pixels before them.
    // In double: right and bottom may sit at the ends of the int range.
    const QRectF box(QPointF(left, top), QPointF(static_cast<double>(right) - 1, static_cast<double>(bottom) - 1));
    // The radii are half the corner sizes: a 20 × 10 corner gives radii 10 and 5.
    painter_.drawRoundedRect(box.normalized(), cornerWidth / 2.0, cornerHeight / 2.0);
}

void PainterSink::DrawEllipse(QPointF centre, double radiusX, double radiusY, const ShapePen& pen)
{
    UsePen(pen, Qt::RoundJoin);
    painter_.drawEllipse(centre, radiusX, radiusY);
}

void PainterSink::DrawPolygon(const std::array<QPoint, 4>& points, const ShapePen& pen)
{
    UsePen(pen, Qt::MiterJoin);
    painter_.drawPolygon(points.data(), static_cast<int>(points.size()));
}

void PainterSink::DrawPicture(const QImage& picture, const QRectF& target)
{
    // A null picture or an empty target draws nothing.
    if (picture.isNull() || target.isEmpty())
        return;
    painter_.drawImage(target, picture);
}

void PainterSink::FillRect(const QRectF& rect, QRgb color)
{
    // A rectangle with zero or negative width or height draws nothing.
    if (rect.isEmpty())
        return;
    painter_.fillRect(rect, QColor(color));
}

} // namespace kavrel
