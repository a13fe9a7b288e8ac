#pragma once

#include "document/framerecord.h"
#include "document/frametable.h"
#include "render/paintsink.h"
#include "render/textlayout.h"
#include "render/textmeasure.h"

#include <QImage>
#include <QRectF>
#include <QSize>

#include <vector>

namespace kavrel {

// Everything about where one frame is drawn that differs between a frame surface and a page: the
// unit mapping of positions, the sizes the layout and the shapes work from, and the font sizes.
struct FrameTarget {
    bool OnPage = false;
    int CanvasScale = 3;         // of the layout: the current one on a surface, 3 on a page
    double Left = 0;             // frame origin in target units: pixels on a surface, mm on a page
    double Top = 0;
    double DevicePerUnit = 1;    // device pixels per target unit
    int SurfaceWidth = 0;        // the frame's surface in canvas pixels
    int SurfaceHeight = 0;
    int BoxWidth = 0;            // layout box in canvas pixels
    int BoxHeight = 0;
    float MeasureSize = 0;       // canvas font size lines are measured at
    float DeviceFontSize = 0;    // point size text is drawn at
    QRectF PictureRect;          // device pixels
    const std::vector<int>* BarcodeSymbols = nullptr;   // a barcode frame's bars (none: no bars)
    double BarcodePoints = 0;                           // at this size
};

// The one drawing procedure for frame surfaces and pages. Draws the frame's content (text, shape or
// picture) through the sink.
void DrawFrame(PaintSink& sink, const FrameRecord& record, int slot, const FrameTarget& target, const QImage& picture,
    TextMeasurer& measurer);

// The largest size of the picture's proportions in the box (fw x fh), or an empty size when
// there is no picture or no box.
QSize FitPictureBox(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight);

} // namespace kavrel
