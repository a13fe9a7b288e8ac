#include "editor/frameinteraction.h"

#include "common/numbers.h"

namespace kavrel {

namespace {

// Scroll zone depth used by edge scrolling while dragging, in pixels.
constexpr int kEdgeZone = 64;

} // namespace

FrameInteraction::FrameInteraction(DocumentSession& session, CanvasView& canvas, FrameView& view)
    : session_(session)
    , canvas_(canvas)
    , view_(view)
{
}

InteractionState FrameInteraction::State() const
{
    if (drag_ == Drag::Move)
        return InteractionState::Moving;
    if (drag_ == Drag::Resize)
        return InteractionState::Resizing;
    return ghostVisible_ ? InteractionState::ResizePending : InteractionState::Idle;
}

QPointF FrameInteraction::PagePoint(PageElement element, QPointF position) const
{
    switch (element.What) {
    case PageElement::Frame:
        return ValidSlot(element.Slot) ? position + QPointF(view_.SurfaceRect(element.Slot).topLeft()) : position;
    case PageElement::Ghost:
        return position + QPointF(view_.SurfaceRect(kGhostSurface).topLeft());
    case PageElement::Handle:
        return position + QPointF(handlePos_);
    case PageElement::Page:
    case PageElement::Outside:
        break;
    }
    return position;
}

bool FrameInteraction::IsPicture(int slot) const
{
    return FrameKindOf(Doc().Frames[slot], slot) == FrameKindValue::Picture;
}

// ---- Events -------------------------------------------------------------------------------

void FrameInteraction::PointerMoved(PageElement over, QPointF position)
{
    if (drag_ != Drag::None)
        DragOver(over, position);
    else
        Hover(over);
}

void FrameInteraction::Pressed(PageElement on, QPointF position, Qt::MouseButton button)
{
    if (drag_ != Drag::None)
        return;
    switch (on.What) {
    case PageElement::Frame:
        PressFrame(on.Slot, position, button);
        break;
    case PageElement::Handle:
        PressHandle(position);
        break;
    case PageElement::Ghost:
        PressGhost();
        break;
    case PageElement::Page:     // the selection and the handle stay
    case PageElement::Outside:
        break;
    }
}

void FrameInteraction::Released(PageElement over, QPointF position)
{
    if (drag_ != Drag::None)
        Drop(over, position);
}

void FrameInteraction::Hover(PageElement over)
{
    switch (over.What) {
    case PageElement::Frame:
        if (ValidSlot(over.Slot) && Doc().Frames[over.Slot].InUse)
            ShowFrameMarkers(over.Slot);
        break;
    case PageElement::Handle:
        if (ValidSlot(session_.SelectedFrame()))
            ShowFrameMarkers(session_.SelectedFrame());
        break;
    case PageElement::Page:
    case PageElement::Outside:
        view_.PointerOffFrames();
        break;
    case PageElement::Ghost:  // not a frame: the read-outs keep what they show
        break;
    }
}

void FrameInteraction::PressFrame(int slot, QPointF position, Qt::MouseButton button)
{
    if (!ValidSlot(slot))
        return;
    session_.Select(slot);
    const bool picture = IsPicture(slot);
    if (button == Qt::LeftButton) {
        const QRect surface = view_.SurfaceRect(slot);
        StartDrag(Drag::Move, position, surface, PagePoint(PageElement::FrameSurface(slot), position));
        PlaceResizeHandle(slot);
        return;
    }
    ContextMenuSetup setup;
    setup.EditEnabled = !picture;
    setup.RotateVisible = picture;
    PlaceResizeHandle(slot);
    view_.ShowContextMenu(slot, setup);
}

void FrameInteraction::PressHandle(QPointF position)
{
    const int slot = session_.SelectedFrame();
    if (!handleVisible_ || !ValidSlot(slot))
        return;
    StartDrag(Drag::Resize, position, QRect(handlePos_, QSize(kHandleSize, kHandleSize)),
        PagePoint(PageElement::ResizeHandle(), position));
    // A fresh ghost at the frame's own size and place.
    ghostSlot_ = slot;
    ghostLayout_ = view_.RenderFrame(kGhostSurface, slot, 0, 0);
    ghostVisible_ = true;
    view_.SetGhostVisible(true);
}

void FrameInteraction::PressGhost()
{
    if (!ghostVisible_)
        return;
    // The pending resize belongs to the frame it was started on, even when another frame has
    // been selected since; a ghost whose frame is gone is only taken away.
    const int slot = ghostSlot_;
    if (!ValidSlot(slot) || !Doc().Frames[slot].InUse) {
        ghostVisible_ = false;
        view_.SetGhostVisible(false);
        return;
    }
    // Completing a resize this way changes the document just as the drop does.
    session_.Select(slot);
    ApplyResize();
    ShowFrameMarkers(slot);
    HideResizeHandle();
}

// ---- Dragging -----------------------------------------------------------------------------

void FrameInteraction::StartDrag(Drag kind, QPointF position, QRect source, QPointF page)
{
    drag_ = kind;
    dragOffset_ = QPoint(RoundToInt(position.x()), RoundToInt(position.y()));
    dragSourceSize_ = source.size();
    UpdateOutline(page);
}

void FrameInteraction::UpdateOutline(QPointF page)
{
    outline_ = QRect(QPoint(RoundToInt(page.x()) - dragOffset_.x(), RoundToInt(page.y()) - dragOffset_.y()),
        dragSourceSize_);
    view_.SetDragOutline(outline_, true);
}

void FrameInteraction::EndDrag()
{
    drag_ = Drag::None;
    outline_ = QRect();
    view_.SetDragOutline(outline_, false);
}

void FrameInteraction::EdgeScroll(QPointF page)
{
    // Both tests of an axis use the value before this notification scrolls, and each axis moves
    // by at most one pixel. A disabled bar never scrolls: the page it belongs to is centred.
    const ScrollBarState& vb = canvas_.VerticalBar();
    const ScrollBarState& hb = canvas_.HorizontalBar();
    const double px = page.x();
    const double py = page.y();
    const int v = vb.Value;
    const int h = hb.Value;
    const int innerHeight = canvas_.ViewArea().height();
    const int innerWidth = canvas_.ViewArea().width();

    int dv = 0;
    if (vb.Enabled) {
        if (py < v + kEdgeZone && v > 0)
            dv = -1;
        else if (py > v + (innerHeight - kEdgeZone - kScrollBarThickness) - kEdgeZone && v < vb.Maximum)
            dv = 1;
    }
    int dh = 0;
    if (hb.Enabled) {
        if (px < h + kEdgeZone && h > 0)
            dh = -1;
        else if (px > h + (innerWidth - kScrollBarThickness) - kEdgeZone && h < hb.Maximum)
            dh = 1;
    }
    bool changed = false;
    if (dv != 0)
        changed |= canvas_.SetScrollValue(ScrollAxis::Vertical, v + dv);
    if (dh != 0)
        changed |= canvas_.SetScrollValue(ScrollAxis::Horizontal, h + dh);
    if (changed)
        view_.ViewChanged();
}

void FrameInteraction::DragOver(PageElement over, QPointF position)
{
    const QPointF page = PagePoint(over, position);
    UpdateOutline(page);
    if (over.What == PageElement::Outside)
        return;
    if (over.What == PageElement::Page)
        EdgeScroll(page);

    const int slot = session_.SelectedFrame();
    if (!ValidSlot(slot))
        return;
    const double s = canvas_.CanvasScale();
    if (drag_ == Drag::Move) {
        const int left = RoundToInt(RoundHalfEven((page.x() - dragOffset_.x()) / s) * s);
        const int top = RoundToInt(RoundHalfEven((page.y() - dragOffset_.y()) / s) * s);
        canvas_.ShowMoveMarkers(slot, view_.SurfaceRect(slot), left, top);
        view_.MarkersChanged();
        return;
    }
    const QRect surface = view_.SurfaceRect(slot);
    const int width = RoundToInt(RoundHalfEven((page.x() - dragOffset_.x() - surface.left()) / s) * s);
    const int height = RoundToInt(RoundHalfEven((page.y() - dragOffset_.y() - surface.top()) / s) * s);
    ShowResizePreview(slot, width, height);
}

void FrameInteraction::Drop(PageElement over, QPointF position)
{
    const Drag kind = drag_;
    EndDrag();
    const int slot = session_.SelectedFrame();
    // Drops off the page change nothing; a resize then stays pending with its ghost shown.
    if (over.What == PageElement::Outside || !ValidSlot(slot))
        return;

    const QPointF page = PagePoint(over, position);
    const double s = canvas_.CanvasScale();
    const int left = RoundToInt(RoundHalfEven((page.x() - dragOffset_.x()) / s) * s);
    const int top = RoundToInt(RoundHalfEven((page.y() - dragOffset_.y()) / s) * s);
    if (kind == Drag::Move) {
        // Only moved, not redrawn.
        session_.MoveFrame(slot, RoundToInt16(left / s), RoundToInt16(top / s));
    } else {
        // The handle itself goes back to the frame's corner just below.
        ApplyResize();
        ShowFrameMarkers(slot);
    }
    PlaceResizeHandle(slot);
}

// ---- Keys ---------------------------------------------------------------------------------

bool FrameInteraction::MoveSelectedBy(int dxMm, int dyMm)
{
    const int slot = session_.SelectedFrame();
    if (drag_ != Drag::None || !ValidSlot(slot) || !Doc().Frames[slot].InUse)
        return false;
    // Where a drop would put the frame: the surface's place snapped to whole millimetres, the
    // step added, kept to what a record can hold so that surface and record agree.
    const double s = canvas_.CanvasScale();
    const QRect surface = view_.SurfaceRect(slot);
    const std::int16_t leftMm = ClampToInt16(RoundHalfEven(surface.left() / s) + dxMm);
    const std::int16_t topMm = ClampToInt16(RoundHalfEven(surface.top() / s) + dyMm);
    session_.MoveFrame(slot, leftMm, topMm, true);
    ShowFrameMarkers(slot);
    PlaceResizeHandle(slot);
    return true;
}

bool FrameInteraction::CancelDrag()
{
    if (drag_ == Drag::None)
        return false;
    const Drag kind = drag_;
    EndDrag();
    if (kind == Drag::Resize) {
        ghostVisible_ = false;
        view_.SetGhostVisible(false);
    }
    const int slot = session_.SelectedFrame();
    if (ValidSlot(slot)) {
        ShowFrameMarkers(slot);
        PlaceResizeHandle(slot);
    }
    return true;
}

// ---- Shared operations --------------------------------------------------------------------

void FrameInteraction::PlaceResizeHandle(int slot)
{
    if (!ValidSlot(slot))
        return;
    const QRect r = view_.SurfaceRect(slot);
    handlePos_ = QPoint(r.left() + r.width(), r.top() + r.height());
    handleVisible_ = true;
    view_.SetHandle(handlePos_, true);
}

void FrameInteraction::HideResizeHandle()
{
    handleVisible_ = false;
    view_.SetHandle(handlePos_, false);
}

void FrameInteraction::ShowFrameMarkers(int slot)
{
    if (!ValidSlot(slot))
        return;
    canvas_.ShowFrameMarkers(slot, view_.SurfaceRect(slot));
    view_.MarkersChanged();
}

void FrameInteraction::ShowResizePreview(int slot, int width, int height)
{
    if (!ValidSlot(slot))
        return;
    const QRect surface = view_.SurfaceRect(slot);
    const int minimum = kMinResizeMm * canvas_.CanvasScale();
    // Never smaller than 3 mm by dragging: a smaller proposal keeps the present size on that axis.
    if (width < minimum)
        width = surface.width();
    if (height < minimum)
        height = surface.height();
    view_.ResizeSurface(kGhostSurface, QSize(width, height));
    ghostSlot_ = slot;
    ghostLayout_ = view_.RenderFrame(kGhostSurface, slot, width, height);
    canvas_.ShowResizeMarkers(slot, surface, width, height);
    view_.MarkersChanged();
}

void FrameInteraction::ApplyResize()
{
    const int slot = session_.SelectedFrame();
    if (!ValidSlot(slot))
        return;
    const FrameRecord& r = Doc().Frames[slot];
    std::int16_t widthMm = r.WidthMm;
    std::int16_t heightMm = r.HeightMm;
    if (IsPicture(slot)) {
        // A picture frame takes the size its picture was fitted to in the ghost.
        if (ghostSlot_ == slot && ghostLayout_.Sized) {
            widthMm = ghostLayout_.WidthMm;
            heightMm = ghostLayout_.HeightMm;
        }
    } else {
        const QRect ghost = view_.SurfaceRect(kGhostSurface);
        const double s = canvas_.CanvasScale();
        if (ghost.width() > kMinAppliedPixels)
            widthMm = RoundToInt16(ghost.width() / s);
        if (ghost.height() > kMinAppliedPixels)
            heightMm = RoundToInt16(ghost.height() / s);
    }
    ghostVisible_ = false;
    ghostLayout_ = {};
    view_.SetGhostVisible(false);
    // The frame is drawn again at its new size as the session announces it.
    session_.ResizeFrame(slot, widthMm, heightMm);
}

void FrameInteraction::ScrollToFrame(int slot)
{
    if (!ValidSlot(slot))
        return;
    const ScrollRequest request = ScrollToFramePosition(Doc(), slot, canvas_.Viewport());
    bool changed = false;
    if (request.SetV)
        changed |= canvas_.SetScrollValue(ScrollAxis::Vertical, request.V);
    if (request.SetH)
        changed |= canvas_.SetScrollValue(ScrollAxis::Horizontal, request.H);
    if (changed)
        view_.ViewChanged();
    session_.Select(slot);
    ShowFrameMarkers(slot);
    PlaceResizeHandle(slot);
}

bool FrameInteraction::ApplyZoom()
{
    if (!canvas_.ApplyZoomScale())
        return false;
    // The frames are laid out at the new scale, then drawn there.
    session_.SetCanvasScale(canvas_.CanvasScale());
    view_.PageChanged();
    // Free slots are drawn too; the renderer keeps them hidden.
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        view_.RenderFrame(slot, slot, 0, 0);
    canvas_.LayoutMainWindow();
    view_.ViewChanged();
    if (session_.SelectedFrame() > 0)
        ScrollToFrame(session_.SelectedFrame());
    return true;
}

} // namespace kavrel
