#pragma once

#include "render/fonts.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <array>
#include <cstdint>

class QPainter;

namespace kavrel {

// 0xBBGGRR (red in the low byte) to Qt's 0xAARRGGBB.
QRgb RgbFromColorValue(std::uint32_t color);

// Outline and fill of a drawn shape. The pen width is in device pixels, at least 1.
struct ShapePen {
    int Width = 1;
    QRgb Color = 0;
    bool Filled = false;
};

// Where a renderer's drawing calls go, in the device pixels of the surface or page. Painting
// goes to a QPainter (PainterSink); tests record the calls instead.
class PaintSink {
public:
    virtual ~PaintSink() = default;

    // Metrics of the device's own font, in device pixels.
    virtual double LineHeight(const FontSpec& font) = 0;
    virtual double TextWidth(const QString& text, const FontSpec& font) = 0;

    // A string with its top-left at the position.
    virtual void DrawText(QPointF topLeft, const QString& text, const FontSpec& font, QRgb color) = 0;
    // A column of vertical text whose first character cell has its top centre at the position;
    // nothing of it shows outside clip.
    virtual void DrawColumn(QPointF topCentre, const QString& column, const FontSpec& font, QRgb color,
        const QRectF& clip) = 0;
    // The same narrowed along the line (長体: xScale of the width, the height unchanged; 平体 for a
    // column: yScale of its length). A sink that cannot narrow draws the text as it is.
    virtual void DrawTextNarrowed(QPointF topLeft, const QString& text, const FontSpec& font, QRgb color, double xScale)
    {
        Q_UNUSED(xScale);
        DrawText(topLeft, text, font, color);
    }
    virtual void DrawColumnNarrowed(QPointF topCentre, const QString& column, const FontSpec& font, QRgb color,
        const QRectF& clip, double yScale)
    {
        Q_UNUSED(yScale);
        DrawColumn(topCentre, column, font, color, clip);
    }
    // A box between two corners; the pen is centred on the outline.
    virtual void DrawBox(QPointF from, QPointF to, const ShapePen& pen) = 0;
    // A rounded box; right and bottom lie just outside it, as the platform's RoundRect has them.
    virtual void DrawRoundBox(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight,
        const ShapePen& pen) = 0;
    virtual void DrawEllipse(QPointF centre, double radiusX, double radiusY, const ShapePen& pen) = 0;
    virtual void DrawPolygon(const std::array<QPoint, 4>& points, const ShapePen& pen) = 0;
    // The picture stretched into the rectangle.
    virtual void DrawPicture(const QImage& picture, const QRectF& target) = 0;
    // A filled rectangle without an outline, kept as a rectangle on vector devices.
    virtual void FillRect(const QRectF& rect, QRgb color) = 0;
};

// Paints on an active QPainter whose device has dpi dots per inch, without antialiasing for
// outlines and fills so that pixels land where the arithmetic puts them.
class PainterSink : public PaintSink {
public:
    PainterSink(QPainter& painter, double dpi);

    double LineHeight(const FontSpec& font) override;
    double TextWidth(const QString& text, const FontSpec& font) override;
    void DrawText(QPointF topLeft, const QString& text, const FontSpec& font, QRgb color) override;
    void DrawColumn(QPointF topCentre, const QString& column, const FontSpec& font, QRgb color,
        const QRectF& clip) override;
    void DrawTextNarrowed(QPointF topLeft, const QString& text, const FontSpec& font, QRgb color, double xScale) override;
    void DrawColumnNarrowed(QPointF topCentre, const QString& column, const FontSpec& font, QRgb color,
        const QRectF& clip, double yScale) override;
    void DrawBox(QPointF from, QPointF to, const ShapePen& pen) override;
    void DrawRoundBox(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight,
        const ShapePen& pen) override;
    void DrawEllipse(QPointF centre, double radiusX, double radiusY, const ShapePen& pen) override;
    void DrawPolygon(const std::array<QPoint, 4>& points, const ShapePen& pen) override;
    void DrawPicture(const QImage& picture, const QRectF& target) override;
    void FillRect(const QRectF& rect, QRgb color) override;

private:
    const DeviceFont& Font(const FontSpec& spec);
    void UsePen(const ShapePen& pen, Qt::PenJoinStyle join);

    QPainter& painter_;
    double dpi_;
    FontSpec fontSpec_;
    DeviceFont font_;
    bool fontSet_ = false;
};

} // namespace kavrel
