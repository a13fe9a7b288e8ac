/*
 * Tests for CanvasView that need no window. Each test builds a Canvas, which is a Document and a
 * view on it, made visible and zoomed, and lays it out for a window size. It then checks the
 * geometry the view computes: page size, main-window layout, scroll bars and page position,
 * rulers, grid, underlay, zoom, frame markers and viewport. Call order matters: SetWindowVisible
 * comes before ApplyZoomScale, and SetWindowSize comes before LayoutMainWindow.
 */
#include "editor/canvasview.h"

#include "common/numbers.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

// Window inner size that gives a view area of the given size.
QSize WindowFor(int viewWidth, int viewHeight)
{
    // Adds back the layout's left, top and margin offsets, so Layout(800, 600) yields a view area
    // of exactly 800 x 600.
    return QSize(viewWidth + kViewAreaLeft + kViewAreaMargin, viewHeight + kViewAreaTop + kViewAreaMargin);
}

// doc is declared before view so that it is built first; the view is constructed holding a
// reference to it.
struct Canvas {
    Document doc;
    CanvasView view{doc};

    // The view is made visible before ApplyZoomScale, because a hidden view ignores the zoom step
    // (see ZoomChangesOnlyWhenShownAndDifferent). Step 1 gives scale 3.
    explicit Canvas(int zoomStep = 1)
    {
        view.SetWindowVisible(true);
        view.SetZoomStep(zoomStep);
        view.ApplyZoomScale();
    }
    void Layout(int viewWidth, int viewHeight)
    {
        view.SetWindowSize(WindowFor(viewWidth, viewHeight));
        view.LayoutMainWindow();
    }
};

TEST(CanvasView, PageSurfaceSizeFollowsPaperAndZoom)
{
    // Sizes are listed per step rather than derived from step 1: 1262 is not 2 x 632.
    const struct { int step; int width, height; } cases[] = {
        {1, 632, 893}, {2, 1262, 1784}, {3, 1892, 2675}, {4, 2522, 3566},
    };
    for (const auto& c : cases) {
        Canvas canvas(c.step);
        EXPECT_EQ(canvas.view.CanvasScale(), 3 * c.step);
        EXPECT_EQ(canvas.view.PageRect().size(), QSize(c.width, c.height)) << "step " << c.step;
    }
}

TEST(CanvasView, MainWindowLayout)
{
    Canvas canvas;
    canvas.view.SetToolbarWidth(500);
    canvas.view.SetWindowSize(QSize(1200, 900));
    canvas.view.LayoutMainWindow();
    const CanvasView& v = canvas.view;
    // With a 1200 x 900 window, the view area is inset 168 + 8 across (1200 - 1024) and 72 + 8
    // down (900 - 820). The toolbar's left of 350 equals (1200 - 500) / 2.
    EXPECT_EQ(v.TopBarWidth(), 1200);
    EXPECT_EQ(v.ToolbarLeft(), 350);
    EXPECT_EQ(v.ViewArea(), QRect(168, 72, 1024, 820));
    // Bar geometry is in view-area coordinates. The 17-pixel bars meet at (1007, 803), which is
    // 1024 - 17 and 820 - 17, where the corner filler sits.
    EXPECT_EQ(v.HorizontalBar().Geometry, QRect(0, 803, 1007, 17));
    EXPECT_EQ(v.VerticalBar().Geometry, QRect(1007, 0, 17, 803));
    EXPECT_EQ(v.CornerFiller(), QRect(1007, 803, 17, 17));
    EXPECT_TRUE(v.CornerFillerVisible());
}

TEST(CanvasView, FitTestUsesWholeViewAreaAndKeepsFiftyPixelMargins)
{
    // A4 at step 1 is 632 x 893 outside.
    Canvas canvas;
    // At 632 + 100 the bar is still enabled, with a range of zero.
    canvas.Layout(732, 600);  // exactly 100 wider than the page: not centred
    const CanvasView& v = canvas.view;
    EXPECT_TRUE(v.HorizontalBar().Enabled);
    EXPECT_EQ(v.HorizontalBar().Maximum, 0);
    EXPECT_EQ(v.PagePosition().x(), 50);

    canvas.Layout(733, 600);  // one more pixel and the page is centred: (733 - 632) / 2 = 50.5 -> 50
    EXPECT_FALSE(v.HorizontalBar().Enabled);
    EXPECT_EQ(v.PagePosition().x(), 50);
    // 84 is (800 - 632) / 2.
    canvas.Layout(800, 600);
    EXPECT_FALSE(v.HorizontalBar().Enabled);
    EXPECT_EQ(v.PagePosition().x(), 84);

    // Vertically the page scrolls with a 50-pixel margin at both ends.
    const ScrollBarState& bar = v.VerticalBar();
    EXPECT_TRUE(bar.Enabled);
    // 893 - 600 + 100 = 393 of scroll range. The large step is half of that, rounded with
    // RoundToInt.
    EXPECT_EQ(bar.Maximum, 893 - 600 + 100);
    EXPECT_EQ(bar.LargeStep, RoundToInt(393 / 2.0));
    EXPECT_EQ(v.PagePosition().y(), 50);
    canvas.view.SetScrollValue(ScrollAxis::Vertical, bar.Maximum);
    // At the maximum the page top is 50 - 393 = -343, so its bottom lands at 550, leaving the
    // 50-pixel margin below.
    EXPECT_EQ(v.PagePosition().y() + 893, 600 - 50);

    // The vertical scroll bar's strip counts as room: 632 + 100 < 733 even though the bar covers 17.
    canvas.Layout(740, 2000);
    EXPECT_FALSE(v.VerticalBar().Enabled);
    // Centred vertically: (2000 - 893) / 2 = 553.5, rounded.
    EXPECT_EQ(v.PagePosition().y(), RoundToInt((2000 - 893) / 2.0));
}

TEST(CanvasView, LayoutResetsScrollableAxesAndLeavesDisabledValues)
{
    Canvas canvas(2);  // 1262 x 1784
    canvas.Layout(800, 600);
    CanvasView& v = canvas.view;
    v.SetScrollValue(ScrollAxis::Horizontal, 200);
    v.SetScrollValue(ScrollAxis::Vertical, 300);
    // The page moves opposite to the scroll: 50 - 200 and 50 - 300.
    EXPECT_EQ(v.PagePosition(), QPoint(50 - 200, 50 - 300));

    // Relaying out with both axes still scrollable sets both values back to zero.
    canvas.Layout(820, 640);
    EXPECT_EQ(v.HorizontalBar().Value, 0);
    EXPECT_EQ(v.VerticalBar().Value, 0);
    EXPECT_EQ(v.PagePosition(), QPoint(50, 50));

    // Wide enough for the page: the disabled bar keeps its value, the page is centred.
    v.SetScrollValue(ScrollAxis::Horizontal, 120);
    canvas.Layout(1500, 640);
    EXPECT_FALSE(v.HorizontalBar().Enabled);
    EXPECT_EQ(v.HorizontalBar().Value, 120);
    EXPECT_EQ(v.PagePosition().x(), 119);  // (1500 - 1262) / 2
    EXPECT_EQ(v.VerticalBar().Value, 0);
}

// A zero window would give the view area and bars negative sizes, so those steps keep their old
// geometry.
TEST(CanvasView, StepsThatWouldGiveNegativeSizesAreSkipped)
{
    Canvas canvas(2);
    canvas.Layout(800, 600);
    CanvasView& v = canvas.view;
    v.SetScrollValue(ScrollAxis::Vertical, 300);

    // A minimised window: the view area and the bars keep their sizes, the axes still reset.
    v.SetWindowSize(QSize(0, 0));
    v.LayoutMainWindow();
    EXPECT_EQ(v.ViewArea(), QRect(168, 72, 800, 600));
    EXPECT_EQ(v.HorizontalBar().Geometry, QRect(0, 583, 783, 17));
    EXPECT_EQ(v.VerticalBar().Value, 0);
    // The top bar width still follows the window, down to zero.
    EXPECT_EQ(v.TopBarWidth(), 0);
}

TEST(CanvasView, ScrollingMovesPageAndRulersOnly)
{
    Canvas canvas(2);
    canvas.Layout(800, 600);
    CanvasView& v = canvas.view;
    const PageBackground before = v.Background();
    EXPECT_TRUE(v.SetScrollValue(ScrollAxis::Horizontal, 40));
    EXPECT_TRUE(v.SetScrollValue(ScrollAxis::Vertical, 7));
    // 50 - 40 = 10 and 50 - 7 = 43.
    EXPECT_EQ(v.PagePosition(), QPoint(10, 43));
    // Each ruler starts at the page position and is the page length plus 30 long, 17 thick.
    EXPECT_EQ(v.HorizontalRulerRect(), QRect(10, 0, 1262 + 30, 17));
    EXPECT_EQ(v.VerticalRulerRect(), QRect(0, 43, 17, 1784 + 30));
    // Scrolling does not rebuild the background; the grid keeps its line count.
    EXPECT_EQ(v.Background().Grid.size(), before.Grid.size());

    // Returns false when the value is unchanged. Out-of-range values are clamped to 0..Maximum.
    EXPECT_FALSE(v.SetScrollValue(ScrollAxis::Vertical, 7));
    v.SetScrollValue(ScrollAxis::Vertical, 100000);
    EXPECT_EQ(v.VerticalBar().Value, v.VerticalBar().Maximum);
    v.SetScrollValue(ScrollAxis::Vertical, -5);
    EXPECT_EQ(v.VerticalBar().Value, 0);
}

TEST(CanvasView, RulersTicksLabelsAndPositionLists)
{
    // Above step 1 the last millimetre is dropped (209, 296). LeftPositions holds one entry per 5
    // mm, so 210 / 5 + 1 = 43 entries ending at "210", and 209 / 5 + 1 = 42 ending at "205".
    const struct { int step; int lastH, lastV; const char* lastLeft; } cases[] = {
        {1, 210, 297, "210"}, {2, 209, 296, "205"}, {3, 209, 296, "205"}, {4, 209, 296, "205"},
    };
    for (const auto& c : cases) {
        Canvas canvas(c.step);
        const PageBackground& bg = canvas.view.Background();
        const double s = 3 * c.step;
        EXPECT_EQ(bg.HorizontalRuler.TickCount, c.lastH) << c.step;
        EXPECT_EQ(bg.VerticalRuler.TickCount, c.lastV) << c.step;
        ASSERT_EQ(bg.HorizontalRuler.Ticks.size(), static_cast<size_t>(c.lastH + 1));
        EXPECT_EQ(bg.LeftPositions.first(), "0");
        EXPECT_EQ(bg.LeftPositions.last(), c.lastLeft);
        EXPECT_EQ(bg.LeftPositions.size(), c.lastH / 5 + 1);

        // Full-height ticks every 5 mm, quarter ticks otherwise; centimetre numbers every 10 mm.
        EXPECT_EQ(bg.HorizontalRuler.Ticks[5], QLineF(5 * s, 0, 5 * s, 17));
        // 12.75 is three quarters of the 17-pixel ruler, so a short tick covers only its bottom
        // quarter.
        EXPECT_EQ(bg.HorizontalRuler.Ticks[7], QLineF(7 * s, 12.75, 7 * s, 17));
        EXPECT_EQ(bg.VerticalRuler.Ticks[7], QLineF(12.75, 7 * s, 17, 7 * s));
        ASSERT_GE(bg.HorizontalRuler.Labels.size(), 3u);
        EXPECT_EQ(bg.HorizontalRuler.Labels[2].Text, "2");
        // Labels sit one pixel past their centimetre tick.
        EXPECT_EQ(bg.HorizontalRuler.Labels[2].TopLeft, QPointF(20 * s + 1, 0));
        EXPECT_EQ(bg.VerticalRuler.Labels[2].TopLeft, QPointF(0, 20 * s + 1));
        // Page width in pixels, plus 2, plus the 30 the ruler runs past the page.
        EXPECT_EQ(bg.HorizontalRuler.Length, 210 * s + 2 + 30);
    }
}

TEST(CanvasView, RulerTickCountWithFractionalPage)
{
    // 100.5 mm at s = 3: outer 303.5, rounds to 304 (not a multiple of 3), 101.17 - 1 -> 100.
    EXPECT_EQ(RulerTickCount(303.5, 3), 100);
    // An outer size that is a multiple of 3 keeps its last millimetre.
    EXPECT_EQ(RulerTickCount(300, 3), 100);
}

TEST(CanvasView, GridHasOneLinePerMillimetreAndDarkerEveryFifty)
{
    Canvas canvas(2);
    const PageBackground& bg = canvas.view.Background();
    // At scale 6, 211 vertical lines (0..210 mm) come first, then 298 horizontal lines (0..297
    // mm).
    ASSERT_EQ(bg.Grid.size(), static_cast<size_t>(211 + 298));
    EXPECT_EQ(bg.Grid[0].Line, QLineF(0, 0, 0, 297 * 6));
    EXPECT_EQ(bg.Grid[0].Color, kGridFiftyColor);
    EXPECT_EQ(bg.Grid[1].Line.x1(), 6);
    EXPECT_EQ(bg.Grid[1].Color, kGridColor);
    EXPECT_EQ(bg.Grid[50].Color, kGridFiftyColor);
    // Index 211 + 100 is the horizontal line at 100 mm: 100 x 6 = 600.
    EXPECT_EQ(bg.Grid[211 + 100].Line, QLineF(0, 600, 210 * 6, 600));
    EXPECT_EQ(bg.Grid[211 + 100].Color, kGridFiftyColor);
    EXPECT_FALSE(bg.HasUnderlay);
}

TEST(CanvasView, UnderlayPlacement)
{
    Canvas canvas(2);
    canvas.doc.UnderlayPicture = QImage(10, 10, QImage::Format_RGB32);
    canvas.doc.UnderlayLeftMm = -2;
    canvas.doc.UnderlayTopMm = 3;
    canvas.doc.UnderlayExtraWidthMm = 5;
    canvas.doc.UnderlayExtraHeightMm = -30;
    canvas.view.RedrawPageBackground();
    const PageBackground& bg = canvas.view.Background();
    EXPECT_TRUE(bg.HasUnderlay);
    // Offsets and extras are in millimetres at scale 6. Left is -2 x 6 = -12 and top is 3 x 6 =
    // 18. Width is (210 + 5) x 6 and height is (297 - 30) x 6; the picture's own 10 x 10 size
    // plays no part.
    EXPECT_EQ(bg.UnderlayRect, QRectF(-12, 18, 215 * 6, 267 * 6));
}

TEST(CanvasView, ZoomChangesOnlyWhenShownAndDifferent)
{
    Document doc;
    CanvasView view(doc);
    // False because step 1 is already set. SetZoomStep only records the step; the scale changes at
    // ApplyZoomScale.
    EXPECT_FALSE(view.SetZoomStep(1));
    EXPECT_TRUE(view.SetZoomStep(3));
    EXPECT_FALSE(view.ApplyZoomScale());  // window hidden: nothing changes
    EXPECT_EQ(view.CanvasScale(), 3);
    EXPECT_EQ(view.PageRect().size(), QSize(632, 893));
    view.SetWindowVisible(true);
    EXPECT_TRUE(view.ApplyZoomScale());
    EXPECT_EQ(view.CanvasScale(), 9);
    // True because the clamped 4 differs from the current 3.
    EXPECT_TRUE(view.SetZoomStep(9));  // clamped to 4
    EXPECT_EQ(view.ZoomStep(), 4);
}

TEST(CanvasView, MarkersAndReadOuts)
{
    Canvas canvas(2);
    // The read-outs come from the record in millimetres, and the bands and guides from the pixel
    // rectangle passed in.
    FrameRecord& r = canvas.doc.Frames[1];
    r.LeftMm = 12;
    r.TopMm = 30;
    r.WidthMm = 50;
    r.HeightMm = 5;
    CanvasView& v = canvas.view;
    EXPECT_FALSE(v.Markers().GuidesVisible);

    v.ShowFrameMarkers(1, QRect(72, 180, 300, 30));
    const FrameMarkers& m = v.Markers();
    // Band lengths are the rectangle's size plus one: 300 becomes 301 and 30 becomes 31.
    EXPECT_EQ(m.HorizontalBand, QRect(72, 0, 301, 17));
    EXPECT_EQ(m.VerticalBand, QRect(0, 180, 17, 31));
    // Guides run one pixel past the page at each end: from -1, over 297 x 6 + 2.
    EXPECT_EQ(m.VerticalGuides, QRect(72, -1, 301, 297 * 6 + 2));
    EXPECT_EQ(m.HorizontalGuides, QRect(-1, 180, 210 * 6 + 2, 31));
    EXPECT_TRUE(m.GuidesVisible);
    EXPECT_EQ(m.SizeText, "( 50 , 5 )");
    EXPECT_EQ(m.PositionText, "( 12 , 30 )");

    // Moved by 6 pixels each way, which is 1 mm at scale 6, so the position reads 13, 31. The size
    // is unchanged.
    v.ShowMoveMarkers(1, QRect(72, 180, 300, 30), 78, 186);
    EXPECT_EQ(m.HorizontalBand, QRect(78, 0, 301, 17));
    EXPECT_EQ(m.HorizontalGuides, QRect(-1, 186, 210 * 6 + 2, 31));
    EXPECT_EQ(m.PositionText, "( 13 , 31 )");
    EXPECT_EQ(m.SizeText, "( 50 , 5 )");

    // 120 x 18 pixels at scale 6 is 20 x 3 mm, and the position stays at the record's.
    v.ShowResizeMarkers(1, QRect(72, 180, 300, 30), 120, 18);
    EXPECT_EQ(m.HorizontalBand, QRect(72, 0, 121, 17));
    EXPECT_EQ(m.VerticalBand, QRect(0, 180, 17, 19));
    EXPECT_EQ(m.SizeText, "( 20 , 3 )");
    EXPECT_EQ(m.PositionText, "( 12 , 30 )");

    canvas.doc.PaperWidthMm = 100.5f;
    canvas.doc.PaperHeightMm = 148;
    // A fractional size keeps its decimal; a whole one prints without it.
    EXPECT_EQ(PaperSizeReadOut(canvas.doc), "( 100.5 , 148 )");
}

TEST(CanvasView, ViewportForFrameOperations)
{
    Canvas canvas(2);
    canvas.Layout(800, 600);
    canvas.view.SetScrollValue(ScrollAxis::Vertical, 30);
    const ViewportGeometry g = canvas.view.Viewport();
    EXPECT_EQ(g.ViewportWidth, 800);
    EXPECT_EQ(g.ViewportHeight, 600);
    // PageTop is 50 - 30. HScrollMax is the page width minus the viewport width plus both margins:
    // 1262 - 800 + 100.
    EXPECT_EQ(g.PageLeft, 50);
    EXPECT_EQ(g.PageTop, 20);
    EXPECT_EQ(g.CanvasScale, 6);
    EXPECT_EQ(g.HScrollMax, 1262 - 800 + 100);
    EXPECT_TRUE(g.VScrollEnabled);
}

} // namespace
} // namespace kavrel
