#pragma once

#include "document/framerecord.h"
#include "document/frametable.h"
#include "render/framefit.h"
#include "render/pagecomposition.h"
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

// What RenderFrame needs of the canvas: its zoom and the measurer; and, for a frame drawn from
// its record alone, its picture, the page's frames and the barcodes.
struct CanvasContext {
    int CanvasScale = 3;
    const QImage* Picture = nullptr;    // the slot's FramePicture; no picture when null
    TextMeasurer* Measurer = nullptr;   // the shared measurer when null
    PaintSink* Sink = nullptr;          // when set, drawing goes here instead of the surface image
    const FrameTable* Frames = nullptr; // the page's frames, which a barcode frame encodes
    const BarcodeSource* Barcodes = nullptr;
};

// Brings the surface up to date with a frame as the page composes it (ComposeFrame): its size,
// its texts and its barcode are the page's, so the screen shows what paper gets, at any zoom;
// only the font sizes follow the canvas scale. surfaceIndex is the slot for the frame's own
// surface and 0 for the drag ghost. With width and height both 0 the surface is sized from the
// frame and they return that size; otherwise the caller has sized the surface and they are the
// layout box. Returns the size the frame settles on: for a picture, its picture fitted into the
// box; for a text that needed more room than its record gives, the grown size.
FrameLayout RenderFrame(FrameSurface& surface, int surfaceIndex, const ComposedFrame& frame,
    const CanvasContext& canvas, int& width, int& height);

// The same for a record, composed first on its own (with the context's picture, frames and
// barcodes, on a page without edges).
FrameLayout RenderFrame(FrameSurface& surface, int surfaceIndex, const FrameRecord& record, int slot,
    const CanvasContext& canvas, int& width, int& height);

} // namespace kavrel
