#pragma once

#include <QPoint>
#include <QPointF>

namespace kavrel {

enum class ScrollAxis { Horizontal, Vertical };

// Scroll units per wheel message, whatever the size of the delta.
constexpr int kWheelStep = 30;

struct WheelScrollBar {
    int Value = 0;
    int Maximum = 0;
    bool Enabled = false;
};

// A wheel message over the main window, all positions in the main window's client pixels.
struct WheelInput {
    QPointF Pointer;
    int Delta = 0;              // only its sign counts; positive = away from the user (or to the left)
    bool Sideways = false;      // a tilted wheel or a touchpad's sideways swipe
    double ViewAreaLeft = 0;    // left edge of the view area
    double HScrollTop = 0;      // top edge of the horizontal scroll bar
    WheelScrollBar Horizontal;
    WheelScrollBar Vertical;
};

struct WheelScrollResult {
    bool Scrolls = false;       // false: leave both bars alone
    ScrollAxis Axis = ScrollAxis::Vertical;
    int Value = 0;              // the new value of that bar
};

// Which bar a wheel message scrolls and to which value.
WheelScrollResult WheelScroll(const WheelInput& input);

// Which way a wheel message turns: the wheel's own turn, or across for a wheel tilted sideways,
// a touchpad swiped more across than up or down, or the wheel turned with Shift held.
struct WheelTurn {
    int Delta = 0;
    bool Sideways = false;
};
WheelTurn TurnOfWheel(QPoint angleDelta, bool shiftHeld);

} // namespace kavrel
