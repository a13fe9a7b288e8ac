#pragma once

#include "document/framerecord.h"
#include "document/frametable.h"
#include "render/framefit.h"
#include "render/paintsink.h"
#include "render/textmeasure.h"

#include <QImage>

#include <cstdint>
#include <memory>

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
    // The image's pixels live in a buffer the surface keeps at the largest size it has had, so
    // that zooming back in writes into memory the process already has instead of fresh pages.
    // A buffer that an outside copy of Image still shows is never written again.
    bool BufferIsOurs() const;
    std::shared_ptr<std::uint32_t[]> pixels_;
    qsizetype capacity_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// What RenderFrame reads besides the record: the canvas zoom, the frame's picture from the
// document and the measurer.
struct CanvasContext {
    int CanvasScale = 3;
    const QImage* Picture = nullptr;    // the slot's FramePicture; no picture when null
    TextMeasurer* Measurer = nullptr;   // the shared measurer when null
    PaintSink* Sink = nullptr;          // when set, drawing goes here instead of the surface image
    const FrameTable* Frames = nullptr; // the document's frames, which a barcode frame encodes
};

// Fit check before left, centred and right text on the frame's own surface: when the whole text at
// size does not fit the surface, the frame grows to the whole millimetres that hold it (never
// shrinks), and the surface with it. Nothing for an automatic size, an empty text or the drag
// ghost. Returns the grown size (unsized when the frame keeps its size). A record laid out by the
// rule of LayoutFrame at this scale fits already.
FrameLayout FitFrameToText(FrameSurface& surface, int surfaceIndex, const FrameRecord& record,
    int slot, int canvasScale, double size, TextMeasurer& measurer);

// Brings the surface up to date with the frame in slot. surfaceIndex is the slot for the frame's
// own surface and 0 for the drag ghost. With width and height both 0 the surface is sized from the
// record and they return that size; otherwise the caller has sized the surface and they are the
// layout box. The record is drawn as the returned layout changes it; the record itself is only read.
FrameLayout RenderFrame(FrameSurface& surface, int surfaceIndex, const FrameRecord& record, int slot,
    const CanvasContext& canvas, int& width, int& height);

} // namespace kavrel
