#pragma once

#include "render/framefit.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kavrel {

// How the frame context menu is prepared before it pops up.
struct ContextMenuSetup {
    bool EditEnabled = true;    // "編集"
    bool RotateVisible = false; // "回転" and the separator before it
};

// What the mouse interaction needs of the view: the surfaces it points at, the drag ghost, the
// handle, the markers and the outline it moves. The document itself the view follows through
// the session. Every notification does nothing by default, so that a fake takes only what it
// watches. The window's CanvasWidget is the one real view.
class FrameView {
public:
    virtual ~FrameView() = default;

    // Present geometry of a surface in page pixels: a slot's own (1..52) or the drag ghost (0).
    virtual QRect SurfaceRect(int) const { return {}; }

    // Draws frame `slot` on a surface: its own (surface == slot) at its record's size, or the
    // drag ghost (surface 0), placed at the frame's position, at width x height (both 0: the
    // record's size). Only reads the document. Returns the size the drawing settled on: for a
    // picture, its picture fitted into the box.
    virtual FrameLayout RenderFrame(int, int, int, int) { return {}; }
    virtual void ResizeSurface(int, QSize) {}
    virtual void SetGhostVisible(bool) {}

    // ---- Handle, markers, outline
    virtual void SetHandle(QPoint, bool) {}        // top-left corner, visible
    virtual void MarkersChanged() {}               // CanvasView::Markers() changed
    // The dragged element's dotted outline, following the pointer (page pixels), visible.
    virtual void SetDragOutline(QRect, bool) {}

    // ---- Page and view
    virtual void PageChanged() {}                  // page surface resized, background redrawn
    virtual void ViewChanged() {}                  // scroll values, page and ruler positions moved

    // ---- What the pointer asks of the window
    virtual void ShowContextMenu(int, ContextMenuSetup) {}
    virtual void PointerOffFrames() {}             // over the bare page or beside it
};

} // namespace kavrel
