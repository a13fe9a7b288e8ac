#pragma once

#include "editor/viewport.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>

namespace kavrel {

// How the frame context menu is prepared before it pops up.
struct ContextMenuSetup {
    bool EditEnabled = true;   // "編集"
    bool RotateVisible = false; // "回転" and the separator before it
};

// What the commands and the mouse tell the view. The document and the commands change records
// only; the view keeps a surface for every slot (0 is the drag ghost) and follows them here, in
// the order the effects must happen. Every notification does nothing by default, so that a fake
// takes only what it watches. The window's CanvasWidget is the one real view.
class FrameView {
public:
    virtual ~FrameView() = default;

    // ---- What the view knows
    virtual ViewportGeometry Viewport() const { return {}; }
    // Present geometry of a surface in page pixels.
    virtual QRect SurfaceRect(int) const { return {}; }
    // Present top-left corner of the slot's surface in canvas pixels, when the view has one.
    virtual std::optional<QPoint> FrameSurfacePos(int) const { return std::nullopt; }

    // ---- Frame surfaces
    // Draws frame `slot` on `surface` (its own, or 0 for the ghost) and places the surface at the
    // record's position. Width and height 0 size the surface from the record; otherwise the
    // surface was already sized to them. Returns the surface's size afterwards. The size the
    // drawing settles on (a picture's fit, a text's growth) is applied to the record.
    virtual QSize RenderFrame(int, int, int, int) { return {}; }
    virtual void RedrawFrame(int) {}               // RenderFrame on the slot's own surface
    virtual void SetFrameBackColor(int, std::uint32_t) {}
    virtual void ShowFrame(int) {}                 // show the slot's surface at once
    virtual void MoveFrame(int) {}                 // move the surface to LeftMm/TopMm
    virtual void ResizeSurface(int, QSize) {}
    virtual void MoveSurface(int, QPoint) {}
    virtual void RaiseFrame(int) {}                // raise the surface to the top
    virtual void LowerFrame(int) {}                // lower the surface to the bottom
    virtual void RaiseGhostAndHandle() {}          // drag ghost, then resize handle, above every frame
    virtual void SetGhostVisible(bool) {}
    // A picture frame was selected: its FramePicture becomes the work picture, which the
    // picture commands act on. Drawing does not use it.
    virtual void LoadWorkPicture(int) {}

    // ---- Handle, markers, outline
    virtual void HideResizeHandle() {}
    virtual void PlaceResizeHandle(int) {}         // handle at the frame's lower right corner, shown
    virtual void SetHandle(QPoint, bool) {}        // top-left corner, visible
    virtual void ShowFrameMarkers(int) {}          // ruler markers and position and size read-outs
    virtual void MarkersChanged() {}               // CanvasView::Markers() changed
    // The dragged element's dotted outline, following the pointer (page pixels), visible.
    virtual void SetDragOutline(QRect, bool) {}

    // ---- Page and view
    virtual void PaperChanged() {}                 // page-size label and page surface
    virtual void PageChanged() {}                  // page surface resized, background redrawn
    virtual void ViewChanged() {}                  // scroll values, page and ruler positions moved

    // ---- What the window shows
    virtual void ShowContextMenu(int, ContextMenuSetup) {}
    virtual void ClearToolbarHover() {}
    virtual void LimitReached() {}                 // "これ以上枠を追加することはできません"
};

} // namespace kavrel
