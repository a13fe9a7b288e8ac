#pragma once

#include "document/frametable.h"
#include "editor/canvasview.h"
#include "editor/documentsession.h"
#include "editor/frameview.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <Qt>

namespace kavrel {

constexpr int kGhostSurface = 0;       // surface 0: the drag ghost
constexpr int kHandleSize = 6;
constexpr int kMinResizeMm = 3;        // a drag never proposes less than this
constexpr int kMinAppliedPixels = 8;   // ghost sizes up to this leave an axis unchanged
constexpr std::uint32_t kHandleColor = 0x0000FF;

// The element of the page under the pointer.
struct PageElement {
    enum Kind { Outside, Page, Frame, Ghost, Handle };
    Kind What = Outside;
    int Slot = 0;  // for Frame

    static PageElement OutsidePage() { return {Outside, 0}; }
    static PageElement PageSurface() { return {Page, 0}; }
    static PageElement FrameSurface(int slot) { return {Frame, slot}; }
    static PageElement DragGhost() { return {Ghost, 0}; }
    static PageElement ResizeHandle() { return {Handle, 0}; }
};

enum class InteractionState { Idle, Moving, Resizing, ResizePending };

// Selecting, moving and resizing frames with the mouse. Events carry the pointer in the pixels
// of the element that receives them (page pixels for Outside); moves and resizes snap to whole
// millimetres. While a drag is under way, pointer moves are drag-over notifications and the
// release is the drop, which is one step of the session.
class FrameInteraction {
public:
    FrameInteraction(DocumentSession& session, CanvasView& canvas, FrameView& view);

    void PointerMoved(PageElement over, QPointF position);
    void Pressed(PageElement on, QPointF position, Qt::MouseButton button);
    void Released(PageElement over, QPointF position);

    // The keys of the page. Moving is a drop of the selected frame whole millimetres away:
    // snapped, handle and markers following, one step (presses on one frame in a row merge);
    // false without a frame in use selected or during a drag. CancelDrag ends a drag as if it had
    // never started (a resize drops its ghost); false when there was none.
    bool MoveSelectedBy(int dxMm, int dyMm);
    bool CancelDrag();

    // Operations shared with the frame commands.
    void PlaceResizeHandle(int slot);
    void HideResizeHandle();
    void ShowFrameMarkers(int slot);
    void ShowResizePreview(int slot, int width, int height);
    // The ghost's size becomes the selected frame's (a picture frame's: its picture fitted into
    // the ghost), one step.
    void ApplyResize();
    // Centres frame `slot` as far as the scroll ranges allow, selects it, shows its markers
    // and places its handle.
    void ScrollToFrame(int slot);
    // After CanvasView::SetZoomStep reported a change: rescale, re-render all 52 slots,
    // re-lay out and bring the selected frame back into view. False while the window is hidden.
    bool ApplyZoom();

    InteractionState State() const;
    bool Dragging() const { return drag_ != Drag::None; }
    QPoint DragOffset() const { return dragOffset_; }
    QPoint HandlePosition() const { return handlePos_; }
    bool HandleVisible() const { return handleVisible_; }

    // Page pixels of a position inside an element.
    QPointF PagePoint(PageElement element, QPointF position) const;

private:
    enum class Drag { None, Move, Resize };

    void Hover(PageElement over);
    void DragOver(PageElement over, QPointF position);
    void Drop(PageElement over, QPointF position);
    void EdgeScroll(QPointF page);
    void StartDrag(Drag kind, QPointF position, QRect source, QPointF page);
    void EndDrag();
    void UpdateOutline(QPointF page);
    void PressFrame(int slot, QPointF position, Qt::MouseButton button);
    void PressHandle(QPointF position);
    void PressGhost();
    bool IsPicture(int slot) const;
    bool ValidSlot(int slot) const { return slot >= kFirstSlot && slot <= kLastSlot; }
    const Document& Doc() const { return session_.Doc(); }

    DocumentSession& session_;
    CanvasView& canvas_;
    FrameView& view_;

    Drag drag_ = Drag::None;
    QPoint dragOffset_;
    QSize dragSourceSize_;
    QRect outline_;
    QPoint handlePos_;
    bool handleVisible_ = false;
    bool ghostVisible_ = false;
    int ghostSlot_ = 0;
    FrameLayout ghostLayout_;   // what the ghost's drawing settled on: a picture's fitted size
};

} // namespace kavrel
