#pragma once

#include "document/frametable.h"
#include "render/paintsink.h"
#include "render/textmeasure.h"

#include <QImage>
#include <QString>

#include <vector>

namespace kavrel {

// Device pixels per millimetre at the given dots per inch.
inline double DevicePixelsPerMm(double deviceDpi) { return 0.03937 * deviceDpi; }

// Draws frame slot onto a page at deviceDpi, in millimetres from the page's top-left plus the
// offsets. Layout offsets and font sizes come from the frame's zoom-1 surface
// (WidthMm x 3 by HeightMm x 3). With width and height both 0 they become that surface's size.
// Printer pages, bitmaps and PDFs all draw through here; the document is only read.
void RenderFrameOnPage(PaintSink& sink, double deviceDpi, const Document& doc, int slot, int& width, int& height,
    float offsetX, float offsetY, TextMeasurer& measurer);

// Slots in use in the order a page draws them: ascending ZOrder 1..52, slot order within a rank.
std::vector<int> PageDrawingOrder(const FrameTable& frames);

// Every frame in use, bottom to top, with transparent text backgrounds.
void DrawPage(PaintSink& sink, double deviceDpi, const Document& doc, float offsetX, float offsetY,
    TextMeasurer& measurer);

} // namespace kavrel
