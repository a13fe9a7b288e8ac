#include "editor/wheelscroll.h"

#include <algorithm>
#include <cstdlib>

namespace kavrel {

WheelScrollResult WheelScroll(const WheelInput& input)
{
    WheelScrollResult result;
    // Left of the view area lies the button panel, which the wheel must not scroll.
    if (input.Pointer.x() < input.ViewAreaLeft)
        return result;
    // No test against the right, bottom or top edge: the wheel also scrolls over the top bar.
    // A sideways wheel scrolls across or not at all.
    const bool horizontal =
        input.Sideways || (input.Pointer.y() >= input.HScrollTop && input.Horizontal.Enabled);
    const WheelScrollBar& bar = horizontal ? input.Horizontal : input.Vertical;
    if (!bar.Enabled)
        return result;
    const int sign = (input.Delta > 0) - (input.Delta < 0);
    result.Scrolls = true;
    result.Axis = horizontal ? ScrollAxis::Horizontal : ScrollAxis::Vertical;
    result.Value = std::clamp(bar.Value - kWheelStep * sign, 0, std::max(0, bar.Maximum));
    return result;
}

WheelTurn TurnOfWheel(QPoint angleDelta, bool shiftHeld)
{
    if (shiftHeld && angleDelta.x() == 0)
        angleDelta = QPoint(angleDelta.y(), 0);
    WheelTurn turn;
    turn.Sideways = std::abs(angleDelta.x()) > std::abs(angleDelta.y());
    turn.Delta = turn.Sideways ? angleDelta.x() : angleDelta.y();
    return turn;
}

} // namespace kavrel
