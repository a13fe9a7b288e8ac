/*
 * Turns a shape frame's record into outline geometry in device pixels and draws it through a
 * PaintSink. FontName picks the kind, FontSize gives the line width, Text gives a rounded box's
 * corner, and Color and Style give the pen's colour and fill. SurfaceShapeGeometry works on a
 * frame's own surface in pixels, and PageShapeGeometry on a page in millimetres times k. DrawShape
 * then reads only the members of the result's Kind, and a Kind of None draws nothing.
 */
#include "render/shapegeometry.h"

#include "common/numbers.h"
#include "document/frametable.h"

#include <algorithm>

namespace kavrel {

namespace {

// Any other name, an empty one too, gives None.
ShapeKind KindOfShape(const QString& type)
{
    if (type == kShapeRectangle)
        return ShapeKind::Box;
    if (type == kShapeRoundedRectangle)
        return ShapeKind::RoundBox;
    if (type == kShapeEllipse)
        return ShapeKind::Ellipse;
    if (type == kShapeDiamond)
        return ShapeKind::Diamond;
    return ShapeKind::None;
}

} // namespace

ShapeGeometry SurfaceShapeGeometry(const FrameRecord& record, int surfaceWidth, int surfaceHeight, int canvasScale)
{
    ShapeGeometry g;
    g.Kind = KindOfShape(record.FontName);
    // A 0 line still gets a one-pixel pen, round(0) + 1; otherwise FontSize 3 at scale 2 gives 6.
    const int dw = std::max(1, RoundToInt(static_cast<double>(record.FontSize) * canvasScale)
            + (record.FontSize == 0 ? 1 : 0));
    g.PenWidth = dw;
    // Half the pen insets the near edges, and an odd pen moves the far edges in one pixel more: dw
    // 6 gives a box from (3, 3) to (sw - 3, sh - 3).
    const int b = RoundToInt(dw / 2.0);
    const int m = dw % 2;
    const double sw = surfaceWidth;
    const double sh = surfaceHeight;
    switch (g.Kind) {
    case ShapeKind::Box:
        g.From = QPointF(b, b);
        g.To = QPointF(sw - b - m, sh - b - m);
        break;
    case ShapeKind::RoundBox: {
        double corner = 0;
        // An unreadable corner makes the shape None, so nothing is drawn.
        if (!ReadShapeCorner(record.Text, corner)) {
            g.Kind = ShapeKind::None;
            break;
        }
        g.Left = b;
        g.Top = b;
        g.Right = RoundToInt(sw - b - m + 1);
        g.Bottom = RoundToInt(sh - b - m + 1);
        // A corner of 2.5 at scale 2 gives a 10-pixel corner width and height.
        g.CornerWidth = g.CornerHeight = RoundToInt(corner * 2 * canvasScale);
        break;
    }
    case ShapeKind::Ellipse:
        // There is no ellipse on a surface no wider than the pen or lower than it, so neither
        // radius is ever negative.
        if (sw - dw <= 0 || sh - dw < 0) {
            g.Kind = ShapeKind::None;
            break;
        }
        g.Centre = QPointF(sw / 2, sh / 2);
        // sw 100 and dw 4 give a centre x of 50 and RadiusX 48, which leaves half the pen inside
        // each edge.
        g.RadiusX = (sw - dw) / 2;
        g.RadiusY = (sh - dw) / 2;
        break;
    case ShapeKind::Diamond:
        g.Points = {QPointF(sw / 2, b), QPointF(sw - b - m, sh / 2), QPointF(sw / 2, sh - b - m), QPointF(b, sh / 2)};
        break;
    case ShapeKind::None:
        break;
    }
    return g;
}

ShapeGeometry PageShapeGeometry(const FrameRecord& record, double left, double top, double k)
{
    ShapeGeometry g;
    g.Kind = KindOfShape(record.FontName);
    const double lw = record.FontSize;
    // On a page the inset is half the line width in millimetres, added before scaling by k.
    const double h = lw / 2;
    const double w = record.WidthMm;
    const double ht = record.HeightMm;
    g.PenWidth = lw == 0 ? 1 : std::max(1, RoundToInt(lw * k));
    switch (g.Kind) {
    case ShapeKind::Box:
        g.From = QPointF(RoundHalfEven((left + h) * k), RoundHalfEven((top + h) * k));
        g.To = QPointF(RoundHalfEven((left + w - h) * k), RoundHalfEven((top + ht - h) * k));
        break;
    case ShapeKind::RoundBox: {
        double corner = 0;
        if (!ReadShapeCorner(record.Text, corner)) {
            g.Kind = ShapeKind::None;
            break;
        }
        g.Left = RoundToInt((left + h) * k);
        g.Top = RoundToInt((top + h) * k);
        g.Right = RoundToInt((left + w - h) * k);
        g.Bottom = RoundToInt((top + ht - h) * k);
        g.CornerWidth = g.CornerHeight = RoundToInt(corner * 2 * k);
        break;
    }
    case ShapeKind::Ellipse:
        if (w - lw <= 0 || ht - lw < 0) {
            g.Kind = ShapeKind::None;
            break;
        }
        g.Centre = QPointF((left + w / 2) * k, (top + ht / 2) * k);
        g.RadiusX = (w - lw) / 2 * k;
        g.RadiusY = (ht - lw) / 2 * k;
        break;
    case ShapeKind::Diamond:
        g.Points = {QPointF((left + w / 2) * k, (top + h) * k), QPointF((left + w - h) * k, (top + ht / 2) * k),
            QPointF((left + w / 2) * k, (top + ht - h) * k), QPointF((left + h) * k, (top + ht / 2) * k)};
        break;
    case ShapeKind::None:
        break;
    }
    return g;
}

void DrawPolygon4(PaintSink& sink, const ShapePen& pen, float x1, float y1, float x2, float y2, float x3, float y3,
    float x4, float y4)
{
    sink.DrawPolygon({QPoint(RoundToInt(x1), RoundToInt(y1)), QPoint(RoundToInt(x2), RoundToInt(y2)),
                         QPoint(RoundToInt(x3), RoundToInt(y3)), QPoint(RoundToInt(x4), RoundToInt(y4))},
        pen);
}

void DrawShape(PaintSink& sink, const ShapeGeometry& g, const FrameRecord& record)
{
    const ShapePen pen{g.PenWidth, RgbFromColorValue(record.Color), record.Style == 1};
    switch (g.Kind) {
    case ShapeKind::Box:
        sink.DrawBox(g.From, g.To, pen);
        break;
    case ShapeKind::RoundBox:
        sink.DrawRoundBox(g.Left, g.Top, g.Right, g.Bottom, g.CornerWidth, g.CornerHeight, pen);
        break;
    case ShapeKind::Ellipse:
        sink.DrawEllipse(g.Centre, g.RadiusX, g.RadiusY, pen);
        break;
    case ShapeKind::Diamond: {
        const auto& p = g.Points;
        // The points pass through float here before DrawPolygon4 rounds each one to a whole pixel.
        DrawPolygon4(sink, pen, static_cast<float>(p[0].x()), static_cast<float>(p[0].y()),
            static_cast<float>(p[1].x()), static_cast<float>(p[1].y()), static_cast<float>(p[2].x()),
            static_cast<float>(p[2].y()), static_cast<float>(p[3].x()), static_cast<float>(p[3].y()));
        break;
    }
    case ShapeKind::None:
        break;
    }
}

} // namespace kavrel
