/*
 * Checks the wheel rule that turns one wheel event into a scroll-bar move. WheelScroll picks the
 * axis from the pointer position, the sideways flag and which bars are enabled. It then steps that
 * bar 30 units against the sign of the delta and clamps the result to the bar's range. TurnOfWheel
 * first reduces an angle delta and the Shift key to that single delta and flag.
 * CanvasView::ApplyWheel applies the same rule with the bar positions of the laid-out window.
 */
#include "editor/canvasview.h"
#include "editor/wheelscroll.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

TEST(WheelScroll, StepsThirtyUnitsBySignAndClamps)
{
    // Bars read as value, maximum, enabled; with the horizontal bar at 50, a forward notch leaves
    // 20 and a backward one 80.
    const WheelScrollBar enabledH{50, 400, true};
    const WheelScrollBar disabledH{50, 400, false};
    // Each row gives the pointer, delta and sideways flag, and expects whether anything scrolls
    // and, if so, the axis and new value; a delta of 30 moves 100 to 70 just as 120 does.
    const struct {
        const char* what;
        QPointF pointer;
        int delta;
        bool sideways;
        WheelScrollBar h, v;
        bool scrolls;
        ScrollAxis axis;
        int value;
    } cases[] = {
        {"notch forward", {500, 300}, 120, false, enabledH, {100, 500, true}, true, ScrollAxis::Vertical, 70},
        {"clamped at 0", {500, 300}, 120, false, enabledH, {20, 500, true}, true, ScrollAxis::Vertical, 0},
        {"notch back", {500, 300}, -120, false, enabledH, {100, 500, true}, true, ScrollAxis::Vertical, 130},
        {"clamped at max", {500, 300}, -120, false, enabledH, {490, 500, true}, true, ScrollAxis::Vertical, 500},
        {"fine wheel", {500, 300}, 30, false, enabledH, {100, 500, true}, true, ScrollAxis::Vertical, 70},
        {"on the view area's left edge", {168, 300}, 120, false, enabledH, {100, 500, true}, true, ScrollAxis::Vertical, 70},
        {"over the top bar", {500, 10}, 120, false, enabledH, {100, 500, true}, true, ScrollAxis::Vertical, 70},
        {"left panel", {167, 300}, 120, false, enabledH, {100, 500, true}, false, ScrollAxis::Vertical, 0},
        {"at the horizontal bar's top", {500, 600}, 120, false, enabledH, {100, 500, true}, true, ScrollAxis::Horizontal, 20},
        {"below the horizontal bar", {500, 900}, -120, false, enabledH, {100, 500, true}, true, ScrollAxis::Horizontal, 80},
        {"disabled horizontal bar", {500, 600}, 120, false, disabledH, {100, 500, true}, true, ScrollAxis::Vertical, 70},
        {"disabled vertical bar", {500, 300}, 120, false, enabledH, {100, 500, false}, false, ScrollAxis::Vertical, 0},
        // A tilted wheel or a sideways swipe: across, wherever the pointer is over the view.
        {"sideways to the left", {500, 300}, 120, true, enabledH, {100, 500, true}, true, ScrollAxis::Horizontal, 20},
        {"sideways to the right", {500, 10}, -120, true, enabledH, {100, 500, true}, true, ScrollAxis::Horizontal, 80},
        {"sideways, nothing across", {500, 300}, -120, true, disabledH, {100, 500, true}, false, ScrollAxis::Vertical, 0},
        {"sideways over the left panel", {167, 300}, 120, true, enabledH, {100, 500, true}, false, ScrollAxis::Vertical, 0},
    };
    // Every row shares ViewAreaLeft 168 and HScrollTop 600: x 167 scrolls nothing, and y 600
    // already counts as the horizontal bar when that bar is enabled.
    for (const auto& c : cases) {
        WheelInput in;
        in.Pointer = c.pointer;
        in.Delta = c.delta;
        in.Sideways = c.sideways;
        in.ViewAreaLeft = 168;
        in.HScrollTop = 600;
        in.Horizontal = c.h;
        in.Vertical = c.v;
        const WheelScrollResult r = WheelScroll(in);
        EXPECT_EQ(r.Scrolls, c.scrolls) << c.what;
        // Axis and value are compared only when a scroll both happened and was expected; a
        // mismatch in Scrolls has already failed just above.
        if (r.Scrolls && c.scrolls) {
            EXPECT_EQ(r.Axis, c.axis) << c.what;
            EXPECT_EQ(r.Value, c.value) << c.what;
        }
    }
}

TEST(WheelScroll, ATiltASidewaysSwipeOrShiftTurnsTheWheelAcross)
{
    // The larger angle component wins with its sign, and the turn is sideways when that is x or
    // Shift is held, so {-40, 15} gives -40 across and {15, -40} gives -40 down.
    const struct { QPoint angle; bool shift; int delta; bool sideways; } cases[] = {
        {{0, 120}, false, 120, false}, {{0, -15}, false, -15, false},  // the wheel, a fine wheel
        {{-120, 0}, false, -120, true}, {{120, 0}, false, 120, true},  // tilted
        {{-40, 15}, false, -40, true}, {{15, -40}, false, -40, false}, // diagonal swipes: the larger way
        {{0, -120}, true, -120, true}, {{-120, 0}, true, -120, true},  // Shift, as given or already across
        {{0, 0}, false, 0, false},
    };
    for (const auto& c : cases) {
        const WheelTurn turn = TurnOfWheel(c.angle, c.shift);
        EXPECT_EQ(turn.Delta, c.delta) << c.angle.x() << "," << c.angle.y() << " shift " << c.shift;
        EXPECT_EQ(turn.Sideways, c.sideways) << c.angle.x() << "," << c.angle.y() << " shift " << c.shift;
    }
}

TEST(WheelScroll, CanvasFindsTheHorizontalBarInWindowPixels)
{
    Document doc;
    doc.PaperWidthMm = 400;  // 1202 pixels outside: both axes scroll in an 800 x 600 view area
    CanvasView view(doc);
    view.SetWindowSize(QSize(800 + 176, 600 + 80));
    view.LayoutMainWindow();
    view.SetScrollValue(ScrollAxis::Vertical, 100);
    view.SetScrollValue(ScrollAxis::Horizontal, 100);

    EXPECT_TRUE(view.ApplyWheel(QPointF(400, 300), 120));
    EXPECT_EQ(view.VerticalBar().Value, 70);
    // The page's top tracks the vertical value: 50 minus 70.
    EXPECT_EQ(view.PagePosition().y(), 50 - 70);
    // The horizontal bar's top is at 72 + 583 in window pixels.
    EXPECT_TRUE(view.ApplyWheel(QPointF(400, 655), 120));
    EXPECT_EQ(view.HorizontalBar().Value, 70);
    // One pixel above the bar's top the wheel is vertical again, taking 70 to 40.
    EXPECT_TRUE(view.ApplyWheel(QPointF(400, 654), 120));
    EXPECT_EQ(view.VerticalBar().Value, 40);
    // Left of the view area nothing scrolls, and ApplyWheel reports that by returning false.
    EXPECT_FALSE(view.ApplyWheel(QPointF(100, 300), 120));
}

} // namespace
} // namespace kavrel
