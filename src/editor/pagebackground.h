#pragma once

#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace kavrel {

struct Document;

// Colours of the page background and the rulers, 0xBBGGRR.
constexpr std::uint32_t kGridColor = 0xE0E0E0;
constexpr std::uint32_t kGridFiftyColor = 0xC0C0C0;
constexpr std::uint32_t kRulerBackColor = 0xE0E0E0;
constexpr std::uint32_t kRulerForeColor = 0x808080;
inline const QString kRulerFontName = QStringLiteral("ＭＳ Ｐゴシック");
constexpr double kRulerFontPointSize = 6.75;
constexpr int kRulerThickness = 17;

struct GridLine {
    QLineF Line;          // page pixels, from the page's inner top-left corner
    std::uint32_t Color;  // kGridColor or kGridFiftyColor
};

struct RulerLabel {
    QPointF TopLeft;      // ruler pixels
    QString Text;         // whole centimetres
};

// One ruler as drawn into its retained image, in its own pixels, in the ruler's fore colour.
struct RulerDrawing {
    double Length = 0;    // width of the horizontal ruler, height of the vertical one
    int TickCount = 0;    // ticks run from 0 to TickCount millimetres
    std::vector<QLineF> Ticks;
    std::vector<RulerLabel> Labels;
};

// Everything the page background shows, as data for a painter.
struct PageBackground {
    double InnerWidth = 0;    // page inner size in pixels (paper size x scale)
    double InnerHeight = 0;
    bool HasUnderlay = false;
    QRectF UnderlayRect;      // where the underlay image is stretched; clipped by the page
    std::vector<GridLine> Grid;
    RulerDrawing HorizontalRuler;
    RulerDrawing VerticalRuler;
    QStringList LeftPositions;  // the frame editors' position lists: "0", "5", ...
    QStringList TopPositions;
};

// Last tick of a ruler along a page side of the given outer size in pixels.
int RulerTickCount(double pageOuterSize, double scale);

// The grid, the underlay placement, both rulers and the position lists for a page of the
// document's paper size at the given scale, whose outer size is pageOuterWidth x pageOuterHeight.
PageBackground ComputePageBackground(const Document& doc, double scale, double pageOuterWidth,
    double pageOuterHeight);

} // namespace kavrel
