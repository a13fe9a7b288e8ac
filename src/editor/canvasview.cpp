/*
 * Computes the layout of the main window below the toolbar, the two scroll axes, the page's place
 * and outer size at the zoom, and the frame markers with their read-outs; it touches no widget.
 * The window passes in its size, toolbar width and visibility, then LayoutMainWindow sizes the
 * view area and bars and runs LayoutAxis for each axis, which either centres the page or enables
 * its bar and scrolls to 0. SetScrollValue and ScrollPage move the page and rulers, and a zoom
 * change goes through SetZoomStep, then ApplyZoomScale, which recomputes the page size and
 * background. Only a reference to the document is kept, so the document must outlive the view.
 */
#include "editor/canvasview.h"

#include "common/numbers.h"

#include <algorithm>

namespace kavrel {

// Example: "12" and "34" give "( 12 , 34 )".
QString ReadOutText(const QString& first, const QString& second)
{
    return QStringLiteral("( ") + first + QStringLiteral(" , ") + second + QStringLiteral(" )");
}

QString ReadOutText(int first, int second)
{
    return ReadOutText(QString::number(first), QString::number(second));
}

QString PaperSizeReadOut(const Document& doc)
{
    return ReadOutText(ShortestFloat(doc.PaperWidthMm), ShortestFloat(doc.PaperHeightMm));
}

CanvasView::CanvasView(const Document& doc)
    : doc_(doc)
{
    // The page size and background exist from construction at scale 3, before any zoom.
    ResizePageSurface();
}

void CanvasView::SetWindowSize(QSize innerSize) { windowSize_ = innerSize; }

void CanvasView::SetToolbarWidth(int width) { toolbarWidth_ = width; }

void CanvasView::SetWindowVisible(bool visible) { windowVisible_ = visible; }

void CanvasView::LayoutMainWindow()
{
    // Each step stands on its own: one that would give a negative size (a minimised window)
    // is skipped and leaves its elements as they were, and the next step still runs.
    if (windowSize_.width() >= 0)
        topBarWidth_ = windowSize_.width();

    // Example: an 800 x 600 window gives a 624 x 520 view area.
    const int viewWidth = windowSize_.width() - kViewAreaLeft - kViewAreaMargin;
    const int viewHeight = windowSize_.height() - kViewAreaTop - kViewAreaMargin;
    if (viewWidth >= 0 && viewHeight >= 0)
        viewArea_.setSize(QSize(viewWidth, viewHeight));

    // Example: a top bar 800 wide and a toolbar 500 wide give a left of 150; a wider toolbar gives
    // a negative left.
    toolbarLeft_ = RoundToInt((topBarWidth_ - toolbarWidth_) / 2.0);

    // The bar stops short of the corner filler: a 624 x 520 view puts it at y 503 with width 607.
    const int hBarWidth = viewArea_.width() - kScrollBarThickness;
    if (hBarWidth >= 0)
        hBar_.Geometry = QRect(0, viewArea_.height() - kScrollBarThickness, hBarWidth, kScrollBarThickness);

    // The horizontal pass reads the old vertical bar geometry in PlaceRulers, but the vertical
    // pass calls PlaceRulers again after both bars are placed.
    LayoutAxis(ScrollAxis::Horizontal);

    const int vBarHeight = viewArea_.height() - kScrollBarThickness;
    if (vBarHeight >= 0)
        vBar_.Geometry = QRect(viewArea_.width() - kScrollBarThickness, 0, kScrollBarThickness, vBarHeight);

    LayoutAxis(ScrollAxis::Vertical);

    corner_ = QRect(viewArea_.width() - kScrollBarThickness, viewArea_.height() - kScrollBarThickness,
        kScrollBarThickness, kScrollBarThickness);
    cornerVisible_ = true;
}

void CanvasView::LayoutAxis(ScrollAxis axis)
{
    const bool horizontal = axis == ScrollAxis::Horizontal;
    // The fit test takes the whole view area, the strip under the other scroll bar included.
    const double view = horizontal ? viewArea_.width() : viewArea_.height();
    const double page = horizontal ? pageOuterWidth_ : pageOuterHeight_;
    ScrollBarState& b = bar(axis);
    // Example: with a view of 624, a page of 400 fits (524 > 400) and is centred at 112; a page of
    // 600 does not, and the maximum becomes 76.
    if (view - kFitSlack > page) {
        const int centred = RoundToInt((view - page) / 2.0);
        if (horizontal)
            pagePos_.setX(centred);
        else
            pagePos_.setY(centred);
        b.Enabled = false;  // the bar keeps its value
        PlaceRulers();
        return;
    }
    b.Enabled = false;
    b.Maximum = RoundToInt(page - view + kFitSlack);
    // Example: a maximum of 76 at scale 3 gives 38, and at scale 6 gives 19.
    b.LargeStep = RoundToInt(b.Maximum / 2.0 / canvasScale_ * 3.0);
    b.Value = 0;
    b.Enabled = true;
    ScrollPage(axis);
}

void CanvasView::ScrollPage(ScrollAxis axis)
{
    if (axis == ScrollAxis::Horizontal)
        pagePos_.setX(kPageMargin - hBar_.Value);
    else
        pagePos_.setY(kPageMargin - vBar_.Value);
    PlaceRulers();
}

bool CanvasView::SetScrollValue(ScrollAxis axis, int value)
{
    ScrollBarState& b = bar(axis);
    // max(0, …) keeps the low bound of std::clamp at or below the high one when the maximum is
    // negative; a value of 100 with a maximum of 76 becomes 76.
    value = std::clamp(value, 0, std::max(0, b.Maximum));
    if (value == b.Value)
        return false;
    b.Value = value;
    ScrollPage(axis);
    return true;
}

void CanvasView::PlaceRulers()
{
    // Each ruler follows the page along its own axis, and its other coordinate comes from the bar
    // geometry.
    hRulerPos_ = QPoint(pagePos_.x(), vBar_.Geometry.top());
    vRulerPos_ = QPoint(hBar_.Geometry.left(), pagePos_.y());
}

void CanvasView::ResizePageSurface()
{
    // Example: 210 mm at scale 3 gives 632; a fractional paper size can give a fractional outer
    // size.
    pageOuterWidth_ = static_cast<double>(doc_.PaperWidthMm * static_cast<float>(canvasScale_)) + 2.0;
    pageOuterHeight_ = static_cast<double>(doc_.PaperHeightMm * static_cast<float>(canvasScale_)) + 2.0;
    RedrawPageBackground();
}

void CanvasView::RedrawPageBackground()
{
    background_ = ComputePageBackground(doc_, canvasScale_, pageOuterWidth_, pageOuterHeight_);
}

bool CanvasView::SetZoomStep(int step)
{
    // Example: 7 becomes 4; an unchanged step returns false and nothing is rescaled.
    step = std::clamp(step, kMinZoomStep, kMaxZoomStep);
    if (step == zoomStep_)
        return false;
    zoomStep_ = step;
    return true;
}

bool CanvasView::ApplyZoomScale()
{
    // While the window is hidden, the step is kept but the scale stays, so a later call applies
    // it.
    if (!windowVisible_)
        return false;
    // Steps 1 to 4 give scales 3 to 12.
    canvasScale_ = 3 * zoomStep_;
    ResizePageSurface();
    return true;
}

void CanvasView::PlaceBands(int left, int top, int width, int height)
{
    const double s = canvasScale_;
    markers_.HorizontalBand = QRect(left, 0, width + 1, kRulerThickness);
    markers_.VerticalBand = QRect(0, top, kRulerThickness, height + 1);
    // Example: 297 mm at scale 3 gives guides 893 high, starting one pixel above the page.
    markers_.VerticalGuides = QRect(left, -1, width + 1, RoundToInt(doc_.PaperHeightMm * s + 2));
    markers_.HorizontalGuides = QRect(-1, top, RoundToInt(doc_.PaperWidthMm * s + 2), height + 1);
}

void CanvasView::ClearMarkers()
{
    markers_ = FrameMarkers{};
    markedSlot_ = -1;
}

void CanvasView::ShowFrameMarkers(int slot, QRect surface)
{
    markedSlot_ = slot;
    // slot must be a valid index into the frame table.
    const FrameRecord& r = doc_.Frames[slot];
    PlaceBands(surface.left(), surface.top(), surface.width(), surface.height());
    markers_.GuidesVisible = true;
    markers_.SizeText = ReadOutText(r.WidthMm, r.HeightMm);
    markers_.PositionText = ReadOutText(r.LeftMm, r.TopMm);
}

void CanvasView::ShowMoveMarkers(int slot, QRect surface, int left, int top)
{
    markedSlot_ = slot;
    const FrameRecord& r = doc_.Frames[slot];
    PlaceBands(left, top, surface.width(), surface.height());
    const float s = static_cast<float>(canvasScale_);
    markers_.SizeText = ReadOutText(r.WidthMm, r.HeightMm);
    // The proposed pixels go back to millimetres: a left of 150 at scale 3 reads 50.
    markers_.PositionText = ReadOutText(ShortestFloat(static_cast<float>(left) / s),
        ShortestFloat(static_cast<float>(top) / s));
}

void CanvasView::ShowResizeMarkers(int slot, QRect surface, int width, int height)
{
    markedSlot_ = slot;
    const FrameRecord& r = doc_.Frames[slot];
    PlaceBands(surface.left(), surface.top(), width, height);
    const float s = static_cast<float>(canvasScale_);
    markers_.SizeText = ReadOutText(ShortestFloat(static_cast<float>(width) / s),
        ShortestFloat(static_cast<float>(height) / s));
    markers_.PositionText = ReadOutText(r.LeftMm, r.TopMm);
}

WheelInput CanvasView::WheelAt(QPointF pointer, int delta, bool sideways) const
{
    WheelInput in;
    in.Pointer = pointer;
    in.Delta = delta;
    in.Sideways = sideways;
    in.ViewAreaLeft = viewArea_.left();
    // In main-window pixels, the view area's top plus the bar's top inside it.
    in.HScrollTop = viewArea_.top() + hBar_.Geometry.top();
    in.Horizontal = {hBar_.Value, hBar_.Maximum, hBar_.Enabled};
    in.Vertical = {vBar_.Value, vBar_.Maximum, vBar_.Enabled};
    return in;
}

bool CanvasView::ApplyWheel(QPointF pointer, int delta, bool sideways)
{
    const WheelScrollResult r = WheelScroll(WheelAt(pointer, delta, sideways));
    // A value is set only when WheelScroll says the wheel scrolls, and the result is true only
    // when the value actually changed.
    return r.Scrolls && SetScrollValue(r.Axis, r.Value);
}

ViewportGeometry CanvasView::Viewport() const
{
    ViewportGeometry v;
    v.ViewportWidth = viewArea_.width();
    v.ViewportHeight = viewArea_.height();
    v.PageLeft = pagePos_.x();
    v.PageTop = pagePos_.y();
    v.CanvasScale = canvasScale_;
    v.HScrollMax = hBar_.Maximum;
    v.VScrollMax = vBar_.Maximum;
    v.HScrollEnabled = hBar_.Enabled;
    v.VScrollEnabled = vBar_.Enabled;
    return v;
}

QRect CanvasView::PageRect() const
{
    // The fractional outer size is rounded for the rectangle.
    return QRect(pagePos_, QSize(RoundToInt(pageOuterWidth_), RoundToInt(pageOuterHeight_)));
}

QRect CanvasView::HorizontalRulerRect() const
{
    return QRect(hRulerPos_, QSize(RoundToInt(background_.HorizontalRuler.Length), kRulerThickness));
}

QRect CanvasView::VerticalRulerRect() const
{
    return QRect(vRulerPos_, QSize(kRulerThickness, RoundToInt(background_.VerticalRuler.Length)));
}

} // namespace kavrel
