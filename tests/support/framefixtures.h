#pragma once

#include "document/frametable.h"
#include "render/textlayout.h"

#include <cstdint>

// Frame records the page and printing tests build their documents from.
namespace kavrel::test {

// A filled rectangle frame of slot at whole millimetres, in use.
inline FrameRecord FilledBox(int slot, int left, int top, int width, int height, std::uint32_t color)
{
    FrameRecord r;
    r.Text = ShapeMarkerText(slot, 0);
    r.FontName = kShapeRectangle;
    r.FontSize = 0;
    r.Style = 1;
    r.Color = color;
    r.LeftMm = static_cast<std::int16_t>(left);
    r.TopMm = static_cast<std::int16_t>(top);
    r.WidthMm = static_cast<std::int16_t>(width);
    r.HeightMm = static_cast<std::int16_t>(height);
    r.InUse = true;
    return r;
}

} // namespace kavrel::test
