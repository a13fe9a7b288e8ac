#pragma once

#include "document/frametable.h"
#include "editor/canvasview.h"
#include "editor/documentsession.h"
#include "editor/frameinteraction.h"
#include "editor/framesurface.h"
#include "render/pagecomposition.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>

class QScrollBar;

namespace kavrel {

class DragOutlineWidget;
class FrameSurfaceWidget;
class PageClientWidget;
class PageSurfaceWidget;
class ResizeHandleWidget;
class RulerWidget;

constexpr int kSurfaceCount = kSlotCount + 1;   // the drag ghost and the 52 slots

// The view area of the main window (PictureFrm) with everything inside it: the page surface, the
// 52 frame surfaces and the drag ghost, the resize handle, both rulers, both scroll bars and the
// corner filler. It applies what CanvasView computes, keeps the frame surfaces, feeds the mouse to
// FrameInteraction, and follows the session: what changed in the document is drawn again, and
// only that. Each surface shows its frame as the page composes it (with the services given), so
// the screen shows the sizes, texts and barcodes that paper gets. Drawing never writes the
// document.
class CanvasWidget : public QWidget, public FrameView {
    Q_OBJECT
public:
    CanvasWidget(DocumentSession& session, CanvasView& canvas, const PageServices& services, QWidget* parent);
    ~CanvasWidget() override;

    FrameInteraction& Interaction() { return interaction_; }

    // The main window's inner size changed (or a command asks for a fresh layout):
    // LayoutMainWindow and apply it.
    void Relayout(QSize windowSize);
    // The zoom slider moved: ApplyZoom when the step changed and the window is visible.
    void SetZoomStep(int step);
    // Redraws every slot on its own surface and restacks them by ZOrder (a whole new document).
    void RedrawAllFrames();
    void RedrawFrame(int slot);
    void RestackFrames();
    // Only the page background (underlay and grid) is redrawn: the underlay was shifted or resized.
    void BackgroundChanged();
    // The page-size read-out and the page surface follow the paper size.
    void PaperChanged();
    // While a merge run prints: the merge frames show the texts of `page` (the frames of a record's
    // page), without touching the document; nullptr shows the document's own again.
    void ShowMergePage(const FrameTable* page);
    // The record a slot's surface shows: the document's, or a merge page's while one prints.
    const FrameRecord& ShownFrame(int slot) const;
    // The frames the surfaces show: the document's, or the merge page's while one prints.
    const FrameTable& ShownFrames() const;
    // Frame slot as the surfaces show it: composed as the page composes it.
    const ComposedFrame& Composed(int slot);
    // The barcode source changed (new postcode data): barcode frames are drawn again.
    void BarcodesChanged();
    // What of the shown frames cannot be drawn as their records ask, and why, one line each
    // ("枠2: …"), in slot order. NotesChanged tells when it changes.
    QStringList NoteLines() const;

    // What the window shows, for the main window and for tests.
    const FrameSurface& Surface(int index) const { return surfaces_[index]; }
    FrameSurfaceWidget* SurfaceWidget(int index) const { return surfaceWidgets_[index]; }
    PageSurfaceWidget* Page() const { return page_; }
    PageClientWidget* PageClient() const;
    ResizeHandleWidget* Handle() const { return handle_; }
    DragOutlineWidget* Outline() const { return outline_; }
    RulerWidget* HorizontalRuler() const { return hRuler_; }
    RulerWidget* VerticalRuler() const { return vRuler_; }
    QScrollBar* HorizontalScrollBar() const { return hScroll_; }
    QScrollBar* VerticalScrollBar() const { return vScroll_; }
    QWidget* CornerFiller() const { return corner_; }
    // Frames drawn by RenderFrame since the widget was made.
    int RenderCount() const { return renderCount_; }

    // What the frame commands need to know of the view.
    ViewportGeometry Viewport() const;

    // FrameView
    QRect SurfaceRect(int surface) const override;
    FrameLayout RenderFrame(int surface, int slot, int width, int height) override;
    void ResizeSurface(int surface, QSize size) override;
    void SetGhostVisible(bool visible) override;
    void SetHandle(QPoint topLeft, bool visible) override;
    void SetDragOutline(QRect rect, bool visible) override;
    void MarkersChanged() override;
    void ViewChanged() override;
    void PageChanged() override;
    void ShowContextMenu(int slot, ContextMenuSetup setup) override;
    void PointerOffFrames() override;

signals:
    void ReadOutsChanged(const QString& position, const QString& size);
    void PaperSizeChanged(const QString& readOut);
    void ToolbarHoverCleared();
    void ContextMenuRequested(int slot, kavrel::ContextMenuSetup setup);
    // A press with another button than the left one on the bare page.
    void PageContextMenuRequested();
    void FrameDoubleClicked(int slot);
    // The page background was redrawn: the frame editors' position lists follow it.
    void PositionListsChanged(const QStringList& left, const QStringList& top);
    // NoteLines changed.
    void NotesChanged(const QStringList& lines);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Redraws every barcode frame but changedSlot on its own surface.
    void RedrawBarcodeFrames(int changedSlot);
    struct Hit {
        PageElement Element;
        QPointF Position;   // in the element's pixels (page pixels for Outside)
    };

    Hit ElementOf(QWidget* widget, QPointF position) const;
    Hit ElementAt(QPointF windowPosition) const;
    void MousePressed(QWidget* widget, QMouseEvent* event);
    void MouseMoved(QWidget* widget, QMouseEvent* event);
    void MouseReleased(QWidget* widget, QMouseEvent* event);
    void DragOverAt(QPointF windowPosition);
    void RepeatDragOver();
    void SyncSurface(int index);
    void KeepOnTop();
    void ScrollBarMoved(ScrollAxis axis, int value);
    void MoveFrameSurface(int slot);
    void FollowFrame(int slot, FrameChange change);
    void FollowSelection(int slot);
    void FollowNewDocument();
    void FollowMarkedFrame();
    void ForgetComposed(int slot);
    void ForgetAllComposed();
    void FollowNotes();

    DocumentSession& session_;
    CanvasView& canvas_;
    PageServices services_;
    FrameInteraction interaction_;

    std::array<FrameSurface, kSurfaceCount> surfaces_;
    std::array<FrameSurfaceWidget*, kSurfaceCount> surfaceWidgets_{};
    const FrameTable* mergePage_ = nullptr;
    // Each slot's frame as composed, kept until the document changes it: a zoom only draws.
    std::array<std::optional<ComposedFrame>, kSurfaceCount> composed_;
    // And what could not be drawn of it.
    std::array<std::vector<PageNote>, kSurfaceCount> notes_;
    QStringList noteLines_;

    PageSurfaceWidget* page_ = nullptr;
    ResizeHandleWidget* handle_ = nullptr;
    DragOutlineWidget* outline_ = nullptr;
    RulerWidget* hRuler_ = nullptr;
    RulerWidget* vRuler_ = nullptr;
    QScrollBar* hScroll_ = nullptr;
    QScrollBar* vScroll_ = nullptr;
    QWidget* corner_ = nullptr;

    // A drag keeps the button that started it; the drag-over repeats while the pointer rests on
    // the page, as the platform's drag loop does, so that edge scrolling goes on.
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPointF lastDragPosition_;   // main-window pixels
    QTimer dragRepeat_;
    bool syncingBars_ = false;
    QString paperReadOut_;
    int renderCount_ = 0;
};

} // namespace kavrel
