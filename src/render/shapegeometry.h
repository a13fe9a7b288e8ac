#pragma once

#include "document/framerecord.h"
#include "render/paintsink.h"

#include <QPointF>

#include <array>

namespace kavrel {

enum class ShapeKind { None, Box, RoundBox, Ellipse, Diamond };

// Where a shape frame's outline goes, in device pixels. Only the members of Kind are used.
struct ShapeGeometry {
    ShapeKind Kind = ShapeKind::None;
    int PenWidth = 1;
    QPointF From, To;                                 // Box
    int Left = 0, Top = 0, Right = 0, Bottom = 0;     // RoundBox
    int CornerWidth = 0, CornerHeight = 0;
    QPointF Centre;                                   // Ellipse
    double RadiusX = 0, RadiusY = 0;
    std::array<QPointF, 4> Points{};                  // Diamond: top, right, bottom, left
};

// On a frame surface of SW x SH pixels at the given CanvasScale: the pen width from FontSize
// (+1 for a 0 line), and the outline inset by half the pen.
ShapeGeometry SurfaceShapeGeometry(const FrameRecord& record, int surfaceWidth, int surfaceHeight, int canvasScale);

// On a page: the frame at (left, top) in millimetres, k device pixels per millimetre.
ShapeGeometry PageShapeGeometry(const FrameRecord& record, double left, double top, double k);

// The four points rounded to whole pixels, drawn as one closed polygon.
void DrawPolygon4(PaintSink& sink, const ShapePen& pen, float x1, float y1, float x2, float y2, float x3, float y3,
    float x4, float y4);

// Draws the geometry in the frame's colour; filled when the frame's Style is 1.
void DrawShape(PaintSink& sink, const ShapeGeometry& shape, const FrameRecord& record);

} // namespace kavrel
