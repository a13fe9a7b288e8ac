#pragma once

#include "document/frametable.h"
#include "editor/viewport.h"
#include "editor/pagebackground.h"
#include "editor/wheelscroll.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

namespace kavrel {

// Fixed geometry of the main window below the toolbar, in pixels.
constexpr int kViewAreaLeft = 168;
constexpr int kViewAreaTop = 72;
constexpr int kViewAreaMargin = 8;       // right and bottom
constexpr int kTopBarHeight = 65;
constexpr int kScrollBarThickness = 17;
constexpr int kScrollSmallStep = 10;
constexpr int kPageMargin = 50;          // scroll value 0 puts the page this far inside
constexpr int kFitSlack = 100;           // a page fits when it is more than this narrower
constexpr int kMinZoomStep = 1;
constexpr int kMaxZoomStep = 4;

constexpr std::uint32_t kViewAreaColor = 0x80FF80;
constexpr std::uint32_t kRulerBandColor = 0x8080FF;   // ANDed with the ruler
constexpr std::uint32_t kGuideColor = 0x0000FF;       // dotted, ANDed with the page

// "( a , b )", the form of every read-out.
QString ReadOutText(const QString& first, const QString& second);
QString ReadOutText(int first, int second);
// The paper-size read-out of a document.
QString PaperSizeReadOut(const Document& doc);

struct ScrollBarState {
    QRect Geometry;        // inside the view area
    int Value = 0;
    int Maximum = 0;
    int SmallStep = kScrollSmallStep;
    int LargeStep = 1;
    bool Enabled = false;
};

// The markers of the frame under the pointer or being dragged, and the two read-outs.
struct FrameMarkers {
    QRect HorizontalBand;    // on the horizontal ruler, in ruler pixels
    QRect VerticalBand;      // on the vertical ruler
    QRect VerticalGuides;    // dotted outline on the page: two lines along the frame's left and right edges
    QRect HorizontalGuides;  // dotted outline on the page: two lines along its top and bottom edges
    bool GuidesVisible = false;
    QString PositionText;    // beside "位置"
    QString SizeText;        // beside "サイズ"
};

// Geometry and state of the canvas: where every element of the main window below the toolbar
// lies, the scroll bars, the zoom, the page background as data and the frame markers. It is
// fed with the window's size and scroll values; the widgets apply what it computes. All
// positions inside the view area are view-area pixels; frames, markers on the page and the
// page background are page pixels from the page's inner top-left corner.
class CanvasView {
public:
    explicit CanvasView(const Document& doc);

    // What the window reports.
    void SetWindowSize(QSize innerSize);
    void SetToolbarWidth(int width);
    void SetWindowVisible(bool visible);

    // Re-lays out the window and both scroll axes; every scrollable axis returns to value 0.
    void LayoutMainWindow();
    // Moves the page (and the rulers) to the scroll bar's value; redraws nothing.
    void ScrollPage(ScrollAxis axis);
    // Sets a bar's value, clamped to 0..maximum; runs ScrollPage when it changed.
    bool SetScrollValue(ScrollAxis axis, int value);
    void PlaceRulers();
    // Page outer size from the paper size at CanvasScale, then RedrawPageBackground.
    void ResizePageSurface();
    void RedrawPageBackground();

    // The zoom slider. False when the step is already shown (no change, no ApplyZoom).
    bool SetZoomStep(int step);
    // The scale part of ApplyZoom: false (nothing changed) while the window is hidden; otherwise
    // CanvasScale = 3 x step and ResizePageSurface. The caller then re-renders all 52 slots,
    // runs LayoutMainWindow and scrolls to the selected frame (FrameInteraction::ApplyZoom).
    bool ApplyZoomScale();

    // Markers for a frame whose surface lies at `surface` (page pixels).
    void ShowFrameMarkers(int slot, QRect surface);
    // No markers and empty read-outs: the frame they showed is gone, or the document is new.
    void ClearMarkers();
    // The slot the markers show, -1 when none.
    int MarkedFrame() const { return markedSlot_; }
    // Markers while a frame is dragged to the proposed page position (left, top).
    void ShowMoveMarkers(int slot, QRect surface, int left, int top);
    // Markers while a frame is resized to the proposed width and height in pixels.
    void ShowResizeMarkers(int slot, QRect surface, int width, int height);

    // The wheel message at `pointer` (main-window pixels); applies it and reports whether a
    // scroll value changed. sideways: from a tilted wheel or a touchpad's sideways swipe.
    WheelInput WheelAt(QPointF pointer, int delta, bool sideways = false) const;
    bool ApplyWheel(QPointF pointer, int delta, bool sideways = false);

    // What the frame commands need to know of the view.
    ViewportGeometry Viewport() const;

    int ZoomStep() const { return zoomStep_; }
    int CanvasScale() const { return canvasScale_; }

    int TopBarWidth() const { return topBarWidth_; }        // also the version label's width
    int ToolbarLeft() const { return toolbarLeft_; }
    QRect ViewArea() const { return viewArea_; }            // in main-window pixels
    // The page surface's outer rectangle in the view area; its outer size may be fractional.
    QRect PageRect() const;
    QPoint PagePosition() const { return pagePos_; }
    QRect HorizontalRulerRect() const;
    QRect VerticalRulerRect() const;
    const ScrollBarState& HorizontalBar() const { return hBar_; }
    const ScrollBarState& VerticalBar() const { return vBar_; }
    const ScrollBarState& Bar(ScrollAxis axis) const { return axis == ScrollAxis::Horizontal ? hBar_ : vBar_; }
    QRect CornerFiller() const { return corner_; }
    bool CornerFillerVisible() const { return cornerVisible_; }
    const PageBackground& Background() const { return background_; }
    const FrameMarkers& Markers() const { return markers_; }

private:
    void LayoutAxis(ScrollAxis axis);
    ScrollBarState& bar(ScrollAxis axis) { return axis == ScrollAxis::Horizontal ? hBar_ : vBar_; }
    void PlaceBands(int left, int top, int width, int height);

    const Document& doc_;
    QSize windowSize_;
    int toolbarWidth_ = 0;
    bool windowVisible_ = false;

    int zoomStep_ = kMinZoomStep;
    int canvasScale_ = 3 * kMinZoomStep;

    int topBarWidth_ = 0;
    int toolbarLeft_ = 0;
    QRect viewArea_{kViewAreaLeft, kViewAreaTop, 0, 0};
    QPoint pagePos_{kPageMargin, kPageMargin};
    double pageOuterWidth_ = 0;
    double pageOuterHeight_ = 0;
    QPoint hRulerPos_;
    QPoint vRulerPos_;
    ScrollBarState hBar_;
    ScrollBarState vBar_;
    QRect corner_;
    bool cornerVisible_ = false;
    PageBackground background_;
    FrameMarkers markers_;
    int markedSlot_ = -1;
};

} // namespace kavrel
