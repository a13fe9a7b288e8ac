#pragma once

#include "document/frametable.h"
#include "render/pagecomposition.h"
#include "render/paintsink.h"
#include "render/textmeasure.h"

namespace kavrel {

// Device pixels per millimetre at the given dots per inch.
inline double DevicePixelsPerMm(double deviceDpi) { return 0.03937 * deviceDpi; }

// Draws a composed frame onto a page at deviceDpi, in millimetres from the page's top-left plus
// the offsets. Layout offsets and font sizes are the composition's, measured at the page's scale.
// Printer pages, bitmaps and PDFs all draw through here.
void DrawComposedFrame(PaintSink& sink, double deviceDpi, const ComposedFrame& frame, float offsetX, float offsetY,
    TextMeasurer& measurer);

// Every frame of the page, bottom to top, with transparent text backgrounds.
void DrawComposedPage(PaintSink& sink, double deviceDpi, const ComposedPage& page, float offsetX, float offsetY,
    TextMeasurer& measurer);

// Frame slot of doc, composed alone and drawn; width and height receive its layout box.
void RenderFrameOnPage(PaintSink& sink, double deviceDpi, const Document& doc, int slot, int& width, int& height,
    float offsetX, float offsetY, TextMeasurer& measurer, const BarcodeSource* barcodes = nullptr);

// The page of doc, composed and drawn.
void DrawPage(PaintSink& sink, double deviceDpi, const Document& doc, float offsetX, float offsetY,
    TextMeasurer& measurer, const BarcodeSource* barcodes = nullptr);

} // namespace kavrel
