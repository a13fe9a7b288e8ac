#pragma once

#include "document/framerecord.h"
#include "render/paintsink.h"
#include "render/textlayout.h"
#include "render/textmeasure.h"

#include <QImage>
#include <QRectF>
#include <QSize>

#include <cstdint>

namespace kavrel {

// One frame surface of the canvas (Picture2): geometry in canvas pixels and a retained image that
// the canvas widget paints. Slot surfaces 1..52 and the drag ghost 0 are all of this kind.
class FrameSurface {
public:
    int Left = 0;
    int Top = 0;
    std::uint32_t BackColor = 0xFFFFFF;   // 0xBBGGRR, set by whoever creates or copies the frame
    bool Visible = false;
    QImage HeldPicture;                   // put back at (0, 0) whenever the surface is cleared
    QImage Image;                         // what the surface shows; null while it has no area

    int Width() const { return width_; }
    int Height() const { return height_; }

    // New size in pixels (negative counts as 0); what was drawn stays, new area gets the back colour.
    void Resize(int width, int height);
    // Back colour everywhere, then the held picture.
    void Clear();

private:
    int width_ = 0;
    int height_ = 0;
};

// What RenderFrame reads besides the record: the canvas zoom, the work picture (PictureWPic) and
// the measurer.
struct CanvasContext {
    int CanvasScale = 3;
    const QImage* WorkPicture = nullptr;
    TextMeasurer* Measurer = nullptr;   // the shared measurer when null
    PaintSink* Sink = nullptr;          // when set, drawing goes here instead of the surface image
};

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
};

// The one drawing procedure for frame surfaces and pages. Draws the frame's content (text, shape or
// picture) through the sink.
void DrawFrame(PaintSink& sink, const FrameRecord& record, int slot, const FrameTarget& target, const QImage& picture,
    TextMeasurer& measurer);

// The largest size of the picture's proportions in the box (fw x fh), or an empty size when
// there is no picture or no box.
QSize FitPictureBox(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight);

// Fit check before left, centred and right text on the frame's own surface: when the whole text at
// size does not fit the surface, the frame grows to the whole millimetres that hold it (never
// shrinks), in the record and on the surface. Does nothing for an automatic size, an empty text or
// the drag ghost. Returns true when the frame grew.
bool FitFrameToText(FrameSurface& surface, int surfaceIndex, FrameRecord& record, int slot, int canvasScale,
    double size, TextMeasurer& measurer);

// Brings the surface up to date with the frame in slot. surfaceIndex is the slot for the frame's
// own surface and 0 for the drag ghost. With width and height both 0 the surface is sized from the
// record and they return that size; otherwise the caller has sized the surface and they are the
// layout box. Picture frames write their fitted size back into WidthMm and HeightMm.
void RenderFrame(FrameSurface& surface, int surfaceIndex, FrameRecord& record, int slot, const CanvasContext& canvas,
    int& width, int& height);

} // namespace kavrel
