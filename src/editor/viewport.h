#pragma once

#include "document/frametable.h"

#include <cstdint>

namespace kavrel {

// What the canvas tells the frame commands about the view (all in canvas pixels).
struct ViewportGeometry {
    int ViewportWidth = 0;   // client size of the view area
    int ViewportHeight = 0;
    int PageLeft = 0;        // page position inside the view area
    int PageTop = 0;
    int CanvasScale = 3;     // pixels per millimetre
    int HScrollMax = 0;      // scroll bar maxima and whether the bars are enabled
    int VScrollMax = 0;
    bool HScrollEnabled = false;
    bool VScrollEnabled = false;
};

// Where a frame ends up after CentreFrame, in millimetres.
struct FramePosition {
    std::int16_t LeftMm = 0;
    std::int16_t TopMm = 0;
};

// Scroll values ScrollToFrame asks for; a value is left alone when its bar is disabled.
struct ScrollRequest {
    bool SetH = false;
    int H = 0;
    bool SetV = false;
    int V = 0;
};

// The position that puts the frame in the middle of the visible part of the page, clamped.
FramePosition CentreFramePosition(const Document& doc, int slot, const ViewportGeometry& view);

// Scroll values that centre frame i in the viewport (the page sits at 50 - scroll value).
ScrollRequest ScrollToFramePosition(const Document& doc, int slot, const ViewportGeometry& view);

} // namespace kavrel
