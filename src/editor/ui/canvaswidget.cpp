/*
 * Hosts the editor's page view. It builds the bordered page, one FrameSurfaceWidget per surface
 * (the drag ghost included), the handle, the drag outline, the rulers, the scroll bars and the
 * corner, and keeps them in step with CanvasView's layout and the DocumentSession's signals. Each
 * slot's frame is composed on demand and cached in composed_ until a change forgets it, and
 * rendering fills the FrameSurface that the matching widget shows. Mouse events from the child
 * widgets arrive through eventFilter, become PageElement hits in page-client coordinates and go to
 * the interaction object. During a drag, a timer repeats the last drag-over while the pointer
 * rests.
 */
#include "editor/ui/canvaswidget.h"

#include "common/numbers.h"
#include "editor/editorkeys.h"
#include "editor/framecommands.h"
#include "editor/ui/canvassurfaces.h"
#include "render/barcodelayout.h"
#include "render/pagecomposition.h"
#include "render/paintsink.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace kavrel {

namespace {

// How often a resting pointer repeats its drag-over while a drag is under way.
constexpr int kDragRepeatMs = 50;

} // namespace

CanvasWidget::CanvasWidget(DocumentSession& session, CanvasView& canvas, const PageServices& services,
    QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , canvas_(canvas)
    , services_(services)
    , interaction_(session, canvas, *this)
{
    // Only the view area's Window colour changes, and autofill paints it behind the page.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(RgbFromColorValue(kViewAreaColor)));
    setPalette(pal);
    setAutoFillBackground(true);
    setMouseTracking(true);
    // A click on the page gives it the keys (the page's own: arrows, Delete, Escape).
    setFocusPolicy(Qt::ClickFocus);

    // Stacking, bottom to top: the page with its surfaces, the rulers, the scroll bars and the corner.
    page_ = new PageSurfaceWidget(this);
    PageClientWidget* client = page_->Client();
    // The ghost keeps a fixed colour. Every other surface starts with its frame's colour, which
    // RenderFrame may change later.
    surfaces_[kGhostSurface].BackColor = kGhostColor;
    for (int i = 0; i < kSurfaceCount; ++i) {
        if (i != kGhostSurface)
            surfaces_[i].BackColor = FrameBackColor(session_.Frame(i), i);
        // Surface widgets are children of the page client, so their geometry is in page pixels.
        // The filter routes their mouse events here.
        surfaceWidgets_[i] = new FrameSurfaceWidget(surfaces_[i], i, client);
        surfaceWidgets_[i]->installEventFilter(this);
    }
    handle_ = new ResizeHandleWidget(client);
    outline_ = new DragOutlineWidget(client);
    // The ghost, handle and outline go above the frame surfaces now, and again after every
    // restack.
    KeepOnTop();
    // The handle, the page border and the client also route their mouse events through the filter.
    for (QWidget* w : {static_cast<QWidget*>(handle_), static_cast<QWidget*>(page_), static_cast<QWidget*>(client)})
        w->installEventFilter(this);

    hRuler_ = new RulerWidget(Qt::Horizontal, this);
    vRuler_ = new RulerWidget(Qt::Vertical, this);

    hScroll_ = new QScrollBar(Qt::Horizontal, this);
    vScroll_ = new QScrollBar(Qt::Vertical, this);
    // The bars start empty and disabled until ViewChanged copies CanvasView's state into them.
    for (QScrollBar* bar : {hScroll_, vScroll_}) {
        bar->setSingleStep(kScrollSmallStep);
        bar->setRange(0, 0);
        bar->setEnabled(false);
    }
    connect(hScroll_, &QScrollBar::valueChanged, this, [this](int v) { ScrollBarMoved(ScrollAxis::Horizontal, v); });
    connect(vScroll_, &QScrollBar::valueChanged, this, [this](int v) { ScrollBarMoved(ScrollAxis::Vertical, v); });

    corner_ = new QWidget(this);
    corner_->setAutoFillBackground(true);
    // The green belongs to the view area alone; bars and corner keep the system colours.
    QPalette system = QGuiApplication::palette();
    system.setColor(QPalette::Window, system.color(QPalette::Window));   // set, not inherited
    for (QWidget* w : {static_cast<QWidget*>(hScroll_), static_cast<QWidget*>(vScroll_), corner_})
        w->setPalette(system);

    dragRepeat_.setInterval(kDragRepeatMs);
    connect(&dragRepeat_, &QTimer::timeout, this, &CanvasWidget::RepeatDragOver);

    // The document's changes, drawn as they come.
    connect(&session_, &DocumentSession::FrameChanged, this, &CanvasWidget::FollowFrame);
    connect(&session_, &DocumentSession::StackingChanged, this, &CanvasWidget::RestackFrames);
    connect(&session_, &DocumentSession::PaperChanged, this, &CanvasWidget::PaperChanged);
    connect(&session_, &DocumentSession::UnderlayChanged, this, &CanvasWidget::BackgroundChanged);
    connect(&session_, &DocumentSession::SelectionChanged, this, &CanvasWidget::FollowSelection);
    connect(&session_, &DocumentSession::DocumentReplaced, this, &CanvasWidget::FollowNewDocument);

    // Initial build: page and rulers first, then the positions of everything, then every frame
    // drawn and stacked.
    PageChanged();
    ViewChanged();
    RedrawAllFrames();
}

CanvasWidget::~CanvasWidget() = default;

PageClientWidget* CanvasWidget::PageClient() const
{
    return page_->Client();
}

// ---- Layout, zoom and scrolling -------------------------------------------------------------

void CanvasWidget::Relayout(QSize windowSize)
{
    // CanvasView does the layout arithmetic; ViewChanged only moves widgets to its results.
    canvas_.SetWindowSize(windowSize);
    canvas_.LayoutMainWindow();
    ViewChanged();
}

void CanvasWidget::SetZoomStep(int step)
{
    // Only a step that CanvasView accepts as a change makes the interaction apply the zoom.
    if (canvas_.SetZoomStep(step))
        interaction_.ApplyZoom();
}

void CanvasWidget::ScrollBarMoved(ScrollAxis axis, int value)
{
    // ViewChanged's own setRange and setValue emit valueChanged, and this guard keeps those values
    // from being fed back into CanvasView.
    if (syncingBars_)
        return;
    if (canvas_.SetScrollValue(axis, value))
        ViewChanged();
}

void CanvasWidget::ViewChanged()
{
    // Only moves: the page, frame and ruler surfaces keep their images.
    setGeometry(canvas_.ViewArea());
    page_->move(canvas_.PagePosition());
    hRuler_->move(canvas_.HorizontalRulerRect().topLeft());
    vRuler_->move(canvas_.VerticalRulerRect().topLeft());

    syncingBars_ = true;
    const std::pair<QScrollBar*, ScrollAxis> bars[] = {
        {hScroll_, ScrollAxis::Horizontal}, {vScroll_, ScrollAxis::Vertical}};
    for (const auto& [bar, axis] : bars) {
        const ScrollBarState& s = canvas_.Bar(axis);
        bar->setGeometry(s.Geometry);
        // The maximum is clamped at zero and the page step at one, so a page that fits the view
        // gives a bar with no range.
        bar->setRange(0, std::max(0, s.Maximum));
        bar->setSingleStep(s.SmallStep);
        bar->setPageStep(std::max(1, s.LargeStep));
        bar->setValue(s.Value);
        bar->setEnabled(s.Enabled);
    }
    syncingBars_ = false;

    corner_->setGeometry(canvas_.CornerFiller());
    corner_->setVisible(canvas_.CornerFillerVisible());
}

void CanvasWidget::PageChanged()
{
    // The inner size is the outer page less the one-pixel border on each side, matching
    // SetOuterSize.
    const QSize outer = canvas_.PageRect().size();
    page_->SetOuterSize(outer);
    const PageBackground& background = canvas_.Background();
    PageClient()->SetBackground(background, session_.Doc().UnderlayPicture,
        QSize(std::max(0, outer.width() - 2), std::max(0, outer.height() - 2)));
    hRuler_->SetDrawing(background.HorizontalRuler);
    vRuler_->SetDrawing(background.VerticalRuler);
    emit PositionListsChanged(background.LeftPositions, background.TopPositions);
}

void CanvasWidget::BackgroundChanged()
{
    // CanvasView rebuilds the background first. The page size and rulers stay, so only the client
    // takes the new background.
    canvas_.RedrawPageBackground();
    const QSize outer = canvas_.PageRect().size();
    PageClient()->SetBackground(canvas_.Background(), session_.Doc().UnderlayPicture,
        QSize(std::max(0, outer.width() - 2), std::max(0, outer.height() - 2)));
}

void CanvasWidget::PaperChanged()
{
    // A barcode's room ends at the paper's edge.
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        if (DrawsBarcode(ShownFrame(slot), slot)) {
            // A barcode frame is recomposed and redrawn because the paper's edge bounds it.
            ForgetComposed(slot);
            RedrawFrame(slot);
        }
    // The page surface follows the text of the paper-size read-out: only a new text resizes it.
    const QString text = PaperSizeReadOut(session_.Doc());
    // Because the text is compared, a paper change that reads the same leaves the page surface,
    // rulers and position lists untouched.
    if (text != paperReadOut_) {
        paperReadOut_ = text;
        canvas_.ResizePageSurface();
        PageChanged();
    }
    // The read-out is emitted on every paper change, even when its text is the same.
    emit PaperSizeChanged(text);
    // The guides run across the whole page.
    FollowMarkedFrame();
}

void CanvasWidget::MarkersChanged()
{
    const FrameMarkers& m = canvas_.Markers();
    hRuler_->SetBand(m.HorizontalBand);
    vRuler_->SetBand(m.VerticalBand);
    PageClient()->SetGuides(m.VerticalGuides, m.HorizontalGuides, m.GuidesVisible);
    emit ReadOutsChanged(m.PositionText, m.SizeText);
}

// ---- Frame surfaces -------------------------------------------------------------------------

void CanvasWidget::SyncSurface(int index)
{
    surfaceWidgets_[index]->Sync();
}

QRect CanvasWidget::SurfaceRect(int surface) const
{
    const FrameSurface& s = surfaces_[surface];
    return QRect(s.Left, s.Top, s.Width(), s.Height());
}

const ComposedFrame& CanvasWidget::Composed(int slot)
{
    // A cached composition is reused until ForgetComposed. Composing clears the slot's notes
    // first, so ComposeFrame's notes replace the old ones. The returned reference lives in
    // composed_ until that slot is reset.
    std::optional<ComposedFrame>& kept = composed_[slot];
    if (!kept) {
        const Document& doc = session_.Doc();
        notes_[slot].clear();
        kept = ComposeFrame(ShownFrames(), slot, QSizeF(doc.PaperWidthMm, doc.PaperHeightMm), services_, &notes_[slot]);
    }
    return *kept;
}

QStringList CanvasWidget::NoteLines() const
{
    QStringList lines;
    // One line per note, prefixed with its slot number, in slot order.
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        for (const PageNote& note : notes_[slot])
            lines << QStringLiteral("枠%1: %2").arg(slot).arg(note.Text);
    return lines;
}

void CanvasWidget::FollowNotes()
{
    // A frame's notes also show where the pointer rests on it.
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        QStringList texts;
        for (const PageNote& note : notes_[slot])
            texts << note.Text;
        const QString tip = texts.join(u'\n');
        // A tooltip is set only when its text differs.
        if (surfaceWidgets_[slot]->toolTip() != tip)
            surfaceWidgets_[slot]->setToolTip(tip);
    }
    QStringList lines = NoteLines();
    // NotesChanged is emitted only when the combined list differs from the last one sent.
    if (lines == noteLines_)
        return;
    noteLines_ = std::move(lines);
    emit NotesChanged(noteLines_);
}

void CanvasWidget::ForgetComposed(int slot)
{
    // Its notes stay until it is composed again: a frame only moved keeps them.
    composed_[slot].reset();
}

void CanvasWidget::ForgetAllComposed()
{
    for (auto& kept : composed_)
        kept.reset();
}

FrameLayout CanvasWidget::RenderFrame(int surface, int slot, int width, int height)
{
    FrameSurface& target = surfaces_[surface];
    const ComposedFrame& frame = Composed(slot);
    // A slot's surface shows its kind; the ghost keeps its own colour.
    if (surface == slot)
        target.BackColor = FrameBackColor(frame.Record, slot);
    CanvasContext context;
    context.CanvasScale = canvas_.CanvasScale();
    context.Measurer = services_.Measurer;
    // The free RenderFrame draws into target. renderCount_ counts every render, the barcode
    // redraws included.
    const FrameLayout layout = ::kavrel::RenderFrame(target, surface, frame, context, width, height);
    ++renderCount_;
    SyncSurface(surface);
    // Barcode frames follow a source slot only when that slot is drawn on its own surface, so a
    // render onto the ghost sets off nothing.
    if (surface == slot && IsBarcodeSourceSlot(slot))
        RedrawBarcodeFrames(slot);
    if (surface == slot)
        FollowNotes();
    return layout;
}

void CanvasWidget::RedrawBarcodeFrames(int changedSlot)
{
    // Barcode frames show the postal code and address frames, so they follow them; the frames
    // redrawn here never set off another round.
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        // These redraws call the free RenderFrame directly rather than the member. A barcode frame
        // therefore never starts another round, and FollowNotes runs once at the end.
        if (slot == changedSlot || !DrawsBarcode(ShownFrame(slot), slot))
            continue;
        ForgetComposed(slot);
        CanvasContext context;
        context.CanvasScale = canvas_.CanvasScale();
        context.Measurer = services_.Measurer;
        int width = 0;
        int height = 0;
        ::kavrel::RenderFrame(surfaces_[slot], slot, Composed(slot), context, width, height);
        ++renderCount_;
        SyncSurface(slot);
    }
    FollowNotes();
}

void CanvasWidget::BarcodesChanged()
{
    RedrawBarcodeFrames(0);
}

void CanvasWidget::ResizeSurface(int surface, QSize size)
{
    surfaces_[surface].Resize(size.width(), size.height());
    SyncSurface(surface);
}

void CanvasWidget::MoveFrameSurface(int slot)
{
    // Position in page pixels is millimetres times the canvas scale. For example, scale 4 and
    // LeftMm 25 put the surface at x=100. The surface keeps its image.
    const int s = canvas_.CanvasScale();
    const FrameRecord& r = session_.Frame(slot);
    surfaces_[slot].Left = r.LeftMm * s;
    surfaces_[slot].Top = r.TopMm * s;
    surfaceWidgets_[slot]->move(surfaces_[slot].Left, surfaces_[slot].Top);
}

void CanvasWidget::SetGhostVisible(bool visible)
{
    surfaces_[kGhostSurface].Visible = visible;
    SyncSurface(kGhostSurface);
}

void CanvasWidget::SetHandle(QPoint topLeft, bool visible)
{
    handle_->move(topLeft);
    handle_->setVisible(visible);
}

void CanvasWidget::SetDragOutline(QRect rect, bool visible)
{
    // Geometry changes only when the outline is shown; hiding it keeps the old rectangle.
    if (visible)
        outline_->setGeometry(rect);
    outline_->setVisible(visible);
}

void CanvasWidget::RedrawFrame(int slot)
{
    RenderFrame(slot, slot, 0, 0);
}

void CanvasWidget::RedrawAllFrames()
{
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        RedrawFrame(slot);
    RestackFrames();
}

void CanvasWidget::KeepOnTop()
{
    // Raised in this order, so the outline ends topmost, above the handle and the ghost.
    surfaceWidgets_[kGhostSurface]->raise();
    handle_->raise();
    outline_->raise();
}

void CanvasWidget::RestackFrames()
{
    // Each raise puts a surface above all those raised before it, so the last slot listed ends on
    // top.
    for (int slot : session_.Doc().Frames.SlotsByZOrder())
        surfaceWidgets_[slot]->raise();
    KeepOnTop();
}

void CanvasWidget::ShowMergePage(const FrameTable* page)
{
    // mergePage_ is not owned; a null pointer returns to the document's frames. Only merge slots
    // are recomposed and redrawn.
    mergePage_ = page;
    for (int slot = kFirstMergeSlot; slot <= kLastSlot; ++slot) {
        ForgetComposed(slot);
        RedrawFrame(slot);
    }
}

const FrameTable& CanvasWidget::ShownFrames() const
{
    return mergePage_ ? *mergePage_ : session_.Doc().Frames;
}

const FrameRecord& CanvasWidget::ShownFrame(int slot) const
{
    // Slots outside the merge range always come from the document.
    return mergePage_ && IsMergeSlot(slot) ? (*mergePage_)[slot] : session_.Frame(slot);
}

// ---- Following the document ----------------------------------------------------------------

void CanvasWidget::FollowFrame(int slot, FrameChange change)
{
    // Composition is forgotten on any change. A plain move of a frame without a barcode only
    // shifts the surface, keeping its image and notes.
    ForgetComposed(slot);
    // A barcode's room depends on where its frame stands, so a barcode frame is drawn again.
    if (change == FrameChange::Look || DrawsBarcode(session_.Frame(slot), slot))
        RedrawFrame(slot);
    else
        MoveFrameSurface(slot);
    // The selected frame's handle and read-outs go with it.
    if (slot == session_.SelectedFrame() && session_.Frame(slot).InUse) {
        interaction_.PlaceResizeHandle(slot);
        interaction_.ShowFrameMarkers(slot);
    }
    if (slot == canvas_.MarkedFrame())
        FollowMarkedFrame();
}

void CanvasWidget::FollowMarkedFrame()
{
    // The guides and read-outs show the frame as it is now, or nothing once it is gone.
    const int slot = canvas_.MarkedFrame();
    // A negative marked frame means nothing is marked.
    if (slot < 0)
        return;
    // A marked frame that is out of range or no longer in use loses its guides and read-outs.
    if (slot >= kFirstSlot && slot <= kLastSlot && session_.Frame(slot).InUse) {
        interaction_.ShowFrameMarkers(slot);
    } else {
        canvas_.ClearMarkers();
        MarkersChanged();
    }
}

void CanvasWidget::FollowSelection(int slot)
{
    if (slot >= kFirstSlot && slot <= kLastSlot && session_.Frame(slot).InUse) {
        interaction_.PlaceResizeHandle(slot);
        interaction_.ShowFrameMarkers(slot);
    } else {
        interaction_.HideResizeHandle();
    }
}

void CanvasWidget::FollowNewDocument()
{
    // Every cached composition belongs to the old document.
    ForgetAllComposed();
    // The underlay, every surface's colour and drawing, the stacking, the page size.
    canvas_.RedrawPageBackground();
    PageChanged();
    RedrawAllFrames();
    // PaperChanged runs after the redraw, so barcodes and the read-out follow the new paper. It
    // compares the read-out with the old document's.
    PaperChanged();
    interaction_.HideResizeHandle();
    // Nothing of the old document is marked any more.
    canvas_.ClearMarkers();
    MarkersChanged();
}

ViewportGeometry CanvasWidget::Viewport() const
{
    return canvas_.Viewport();
}

void CanvasWidget::ShowContextMenu(int slot, ContextMenuSetup setup)
{
    emit ContextMenuRequested(slot, setup);
}

void CanvasWidget::PointerOffFrames()
{
    emit ToolbarHoverCleared();
}

// ---- Mouse ----------------------------------------------------------------------------------

CanvasWidget::Hit CanvasWidget::ElementOf(QWidget* widget, QPointF position) const
{
    PageClientWidget* client = PageClient();
    if (widget == client)
        return {PageElement::PageSurface(), position};
    if (widget == page_)   // its border: page pixels lie inside it
        return {PageElement::PageSurface(), position - QPointF(1, 1)};
    if (widget == handle_)
        return {PageElement::ResizeHandle(), position};
    // Only frame surfaces placed under this client count; the ghost's index maps to DragGhost.
    if (auto* surface = qobject_cast<FrameSurfaceWidget*>(widget); surface && surface->parentWidget() == client) {
        if (surface->Index() == kGhostSurface)
            return {PageElement::DragGhost(), position};
        return {PageElement::FrameSurface(surface->Index()), position};
    }
    // Any other widget of the window: not necessarily related to the page, so through the screen.
    return {PageElement::OutsidePage(), client->mapFromGlobal(widget->mapToGlobal(position))};
}

CanvasWidget::Hit CanvasWidget::ElementAt(QPointF windowPosition) const
{
    QWidget* top = window();
    // The pointer may be over any widget of the window during a drag, not only the one that got
    // the press.
    QWidget* under = top->childAt(windowPosition.toPoint());
    if (!under)
        return {PageElement::OutsidePage(), PageClient()->mapFrom(top, windowPosition)};
    return ElementOf(under, under->mapFrom(top, windowPosition));
}

bool CanvasWidget::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // Press, move and release are consumed here, so the watched widgets never handle them
    // themselves.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        MousePressed(widget, static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        MouseMoved(widget, static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        MouseReleased(widget, static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonDblClick: {
        const Hit hit = ElementOf(widget, static_cast<QMouseEvent*>(event)->position());
        // A double-click opens a frame only outside a drag, but every double-click is consumed.
        if (hit.Element.What == PageElement::Frame && !interaction_.Dragging())
            emit FrameDoubleClicked(hit.Element.Slot);
        return true;
    }
    default:
        break;
    }
    return false;
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event)
{
    // The view area's own background: outside the page.
    if (!interaction_.Dragging())
        interaction_.PointerMoved(PageElement::OutsidePage(), PageClient()->mapFrom(this, event->position()));
}

void CanvasWidget::keyPressEvent(QKeyEvent* event)
{
    const EditorKeyCommand command = EditorKeyFor(event->key(), event->modifiers());
    if (command.What == EditorKey::None) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A key that RunEditorKey reports as not run changes nothing here.
    if (!RunEditorKey(command, session_, interaction_))
        return;
    if (command.What == EditorKey::CancelDrag) {
        // The button still held now only points.
        dragRepeat_.stop();
        dragButton_ = Qt::NoButton;
    }
}

void CanvasWidget::MousePressed(QWidget* widget, QMouseEvent* event)
{
    // A second press during a drag is ignored.
    if (interaction_.Dragging())
        return;
    const Hit hit = ElementOf(widget, event->position());
    interaction_.Pressed(hit.Element, hit.Position, event->button());
    // A non-left press on the bare page asks for the page menu, after the interaction has seen the
    // press.
    if (hit.Element.What == PageElement::Page && event->button() != Qt::LeftButton)
        emit PageContextMenuRequested();
    // Only a press that starts a drag records the button that must end it, and the pointer in
    // window coordinates for the repeat timer.
    if (interaction_.Dragging()) {
        dragButton_ = event->button();
        lastDragPosition_ = widget->mapTo(window(), event->position());
    }
}

void CanvasWidget::MouseMoved(QWidget* widget, QMouseEvent* event)
{
    if (interaction_.Dragging()) {
        // During a drag, moves keep arriving at the widget that got the press, so the hit is found
        // again from window coordinates.
        DragOverAt(widget->mapTo(window(), event->position()));
        return;
    }
    const Hit hit = ElementOf(widget, event->position());
    interaction_.PointerMoved(hit.Element, hit.Position);
}

void CanvasWidget::DragOverAt(QPointF windowPosition)
{
    lastDragPosition_ = windowPosition;
    const Hit hit = ElementAt(windowPosition);
    interaction_.PointerMoved(hit.Element, hit.Position);
    // Only the bare page scrolls at its edges; elsewhere there is nothing to repeat.
    if (hit.Element.What == PageElement::Page && interaction_.Dragging()) {
        // The timer starts only when it is not already running, so moves don't keep resetting its
        // 50 ms period.
        if (!dragRepeat_.isActive())
            dragRepeat_.start();
    } else {
        dragRepeat_.stop();
    }
}

void CanvasWidget::RepeatDragOver()
{
    // If the drag ended without a release reaching here, the timer stops itself.
    if (!interaction_.Dragging()) {
        dragRepeat_.stop();
        return;
    }
    DragOverAt(lastDragPosition_);
}

void CanvasWidget::MouseReleased(QWidget* widget, QMouseEvent* event)
{
    // Releases outside a drag, or of any button other than the one that started it, do nothing.
    if (!interaction_.Dragging() || event->button() != dragButton_)
        return;
    dragRepeat_.stop();
    dragButton_ = Qt::NoButton;
    const Hit hit = ElementAt(widget->mapTo(window(), event->position()));
    interaction_.Released(hit.Element, hit.Position);
}

} // namespace kavrel
