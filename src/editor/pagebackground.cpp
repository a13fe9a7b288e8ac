/*
 * Turns the document's paper size and a pixel scale into drawable data: grid lines every
 * millimetre, the stretched underlay's rectangle, two rulers and the position lists the frame
 * editors offer. ComputePageBackground fills the page data itself and calls DrawRuler once per
 * side; RulerTickCount decides where each ruler stops.
 */
#include "editor/pagebackground.h"

#include "common/numbers.h"
#include "document/frametable.h"

#include <algorithm>
#include <cmath>

namespace kavrel {

int RulerTickCount(double pageOuterSize, double scale)
{
    // A whole paper size always leaves an outer size that is not a multiple of 3, which
    // gives the last millimetre at zoom 1 and drops it at the larger zoom steps.
    const double whole = RoundHalfEven(pageOuterSize);
    // Example at scale 3: an outer 600 is a multiple of 3, giving 200 ticks; 631 leaves remainder
    // 1, so 210.33 - 1 rounds to 209.
    const int c = std::fmod(whole, 3.0) != 0.0 ? 1 : 0;
    return RoundToInt(pageOuterSize / scale - c);
}

namespace {

RulerDrawing DrawRuler(double pageOuterSize, double scale, bool horizontal, QStringList& positions)
{
    RulerDrawing ruler;
    ruler.Length = pageOuterSize + 30;
    ruler.TickCount = RulerTickCount(pageOuterSize, scale);
    const double thick = kRulerThickness;
    for (int i = 0; i <= ruler.TickCount; ++i) {
        const double at = i * scale;
        // Every fifth tick spans the full thickness; the others cover only its last quarter, from
        // 12.75 to 17 pixels.
        const double from = i % 5 == 0 ? 0.0 : thick * 3.0 / 4.0;
        ruler.Ticks.push_back(horizontal ? QLineF(at, from, at, thick) : QLineF(from, at, thick, at));
        if (i % 10 == 0) {
            const QPointF corner = horizontal ? QPointF(at + 1, 0) : QPointF(0, at + 1);
            ruler.Labels.push_back({corner, QString::number(i / 10)});
        }
        // Positions are appended, so the list passed in must start empty; a TickCount of 23 adds
        // "0" to "20" and labels "0" to "2".
        if (i % 5 == 0)
            positions.append(QString::number(i));
    }
    return ruler;
}

} // namespace

PageBackground ComputePageBackground(const Document& doc, double scale, double pageOuterWidth,
    double pageOuterHeight)
{
    PageBackground bg;
    bg.InnerWidth = doc.PaperWidthMm * scale;
    bg.InnerHeight = doc.PaperHeightMm * scale;

    bg.HasUnderlay = !doc.UnderlayPicture.isNull();
    if (bg.HasUnderlay) {
        bg.UnderlayRect = QRectF(doc.UnderlayLeftMm * scale, doc.UnderlayTopMm * scale,
            bg.InnerWidth + doc.UnderlayExtraWidthMm * scale, bg.InnerHeight + doc.UnderlayExtraHeightMm * scale);
    }

    const int nw = RoundToInt(doc.PaperWidthMm);
    const int nh = RoundToInt(doc.PaperHeightMm);
    // The max guards keep a negative paper size from reserving a wrapped huge count.
    bg.Grid.reserve(static_cast<std::size_t>(std::max(0, nw + 1) + std::max(0, nh + 1)));
    for (int i = 0; i <= nw; ++i)
        bg.Grid.push_back({QLineF(i * scale, 0, i * scale, bg.InnerHeight), i % 50 == 0 ? kGridFiftyColor : kGridColor});
    for (int i = 0; i <= nh; ++i)
        bg.Grid.push_back({QLineF(0, i * scale, bg.InnerWidth, i * scale), i % 50 == 0 ? kGridFiftyColor : kGridColor});

    bg.HorizontalRuler = DrawRuler(pageOuterWidth, scale, true, bg.LeftPositions);
    bg.VerticalRuler = DrawRuler(pageOuterHeight, scale, false, bg.TopPositions);
    return bg;
}

} // namespace kavrel
