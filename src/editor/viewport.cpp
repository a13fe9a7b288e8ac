/*
 * Turns a frame's millimetre record and the view's pixel geometry into one of two things: a frame
 * position that centres the frame in view, or the scroll values that bring the frame to the
 * centre.
 */
#include "editor/viewport.h"

#include "common/numbers.h"

namespace kavrel {

FramePosition CentreFramePosition(const Document& doc, int slot, const ViewportGeometry& view)
{
    const FrameRecord& r = doc.Frames[slot];
    // A scale of zero or less falls back to 3 pixels per mm.
    const double s = view.CanvasScale > 0 ? view.CanvasScale : 3;
    // Example: viewport 600 wide, page at 50, a 40 mm frame at scale 3 gives (300 − 50 − 60) / 3 =
    // 63.33, so 63 mm.
    double x = RoundHalfEven((view.ViewportWidth / 2.0 - view.PageLeft - r.WidthMm * s / 2.0) / s);
    double y = RoundHalfEven((view.ViewportHeight / 2.0 - view.PageTop - r.HeightMm * s / 2.0) / s);
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    // Keeps each position at least 10 mm inside the paper's right and bottom edges.
    if (x > doc.PaperWidthMm - 10)
        x = RoundHalfEven(doc.PaperWidthMm - 10);
    if (y > doc.PaperHeightMm - 10)
        y = RoundHalfEven(doc.PaperHeightMm - 10);
    return {ClampToInt16(x), ClampToInt16(y)};
}

ScrollRequest ScrollToFramePosition(const Document& doc, int slot, const ViewportGeometry& view)
{
    const FrameRecord& r = doc.Frames[slot];
    const double s = view.CanvasScale;
    int ty = RoundToInt(view.ViewportHeight / 2.0 - r.HeightMm * s / 2.0 - r.TopMm * s) - 50;
    int tx = RoundToInt(view.ViewportWidth / 2.0 - r.WidthMm * s / 2.0 - r.LeftMm * s) - 50;
    if (ty > 0)
        ty = 0;
    if (tx > 0)
        tx = 0;
    // Negative targets are limited to the scroll maxima; each bar is set only when enabled.
    if (-ty > view.VScrollMax)
        ty = -view.VScrollMax;
    if (-tx > view.HScrollMax)
        tx = -view.HScrollMax;
    ScrollRequest req;
    req.SetV = view.VScrollEnabled;
    req.V = -ty;
    req.SetH = view.HScrollEnabled;
    req.H = -tx;
    return req;
}

} // namespace kavrel
