/*
 * Tests how FrameInteraction turns presses, pointer moves, releases, keys and zoom changes into
 * frame moves, resizes, selection, markers and scrolling. FakeSurfaces implements FrameView: it
 * logs every request as a short string and keeps one rectangle per surface, following the
 * session's FrameChanged signal. Editor wires a DocumentSession, a CanvasView, FakeSurfaces and a
 * FrameInteraction over one document. Tests drive the interaction through Editor and then check
 * four things: the document records, the surface rectangles, the log and the canvas markers. All
 * pixel values are the record's millimetres times CanvasScale, which is 3 per zoom step (3 at step
 * 1, 6 at step 2).
 */
#include "editor/frameinteraction.h"

#include "editor/editorkeys.h"
#include "editor/framecommands.h"

#include "common/numbers.h"

#include <QObject>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace kavrel {
namespace {

// Stands in for the frame surfaces: places and sizes them as the renderer does (a picture is
// fitted into its box), follows the session as the canvas does, and records what the interaction
// asks for.
class FakeSurfaces : public FrameView {
public:
    // Only a Look change redraws the surface. Any other change just moves the rectangle to the
    // record's position times the scale and logs "move", so tests can tell a move from a redraw by
    // searching the log for "render".
    FakeSurfaces(DocumentSession& session, const CanvasView& canvas) : session_(session), canvas_(canvas)
    {
        QObject::connect(&session_, &DocumentSession::FrameChanged, &session_, [this](int slot, FrameChange change) {
            if (change == FrameChange::Look) {
                RenderFrame(slot, slot, 0, 0);
            } else {
                const FrameRecord& r = session_.Frame(slot);
                const int s = canvas_.CanvasScale();
                // For example, a record at 12 mm left on scale 3 puts the surface at x = 36; the
                // size is kept.
                rects[slot].moveTopLeft(QPoint(r.LeftMm * s, r.TopMm * s));
                log << QStringLiteral("move %1 %2,%3").arg(slot).arg(r.LeftMm * s).arg(r.TopMm * s);
            }
        });
    }

    QRect SurfaceRect(int surface) const override { return rects[surface]; }

    // Logs the request, then sizes the surface. A width and height of 0, 0 mean the record's size
    // times the scale. For a picture frame it also fits the picture into that box and returns the
    // fitted size in millimetres.
    FrameLayout RenderFrame(int surface, int slot, int width, int height) override
    {
        log << QStringLiteral("render %1 %2 %3 %4").arg(surface).arg(slot).arg(width).arg(height);
        const FrameRecord& r = session_.Frame(slot);
        const int s = canvas_.CanvasScale();
        // A zero pair is how RenderAll and the Look handler ask for the record's own size.
        if (width == 0 && height == 0) {
            width = r.WidthMm * s;
            height = r.HeightMm * s;
        }
        FrameLayout layout;
        if (FrameKindOf(r, slot) == FrameKindValue::Picture) {
            const QImage& picture = session_.Doc().Frames.FramePicture(slot);
            const double pw = picture.width(), ph = picture.height();
            double fw = width, fh = height;
            // If the box is proportionally wider than the picture, the width shrinks; otherwise
            // the height shrinks. For a 200 x 100 picture in a 180 x 180 box, 1 > 2 is false, so
            // fh = 180 / 200 * 100 = 90.
            if (static_cast<float>(width) / height > static_cast<float>(pw / ph))
                fw = RoundHalfEven(height / ph * pw);
            else
                fh = RoundHalfEven(width / pw * ph);
            // Converts the fitted pixels back to millimetres, so 180 x 90 at scale 3 gives 60 x
            // 30.
            layout = {true, RoundToInt16(fw / s), RoundToInt16(fh / s)};
        }
        // The rectangle takes the full box, not the fitted picture size; only the returned layout
        // carries the fitted size.
        rects[surface] = QRect(r.LeftMm * s, r.TopMm * s, width, height);
        return layout;
    }
    void ResizeSurface(int surface, QSize size) override
    {
        rects[surface].setSize(size);
        log << QStringLiteral("size %1 %2x%3").arg(surface).arg(size.width()).arg(size.height());
    }
    void SetGhostVisible(bool visible) override
    {
        ghostVisible = visible;
        log << (visible ? QStringLiteral("show ghost") : QStringLiteral("hide ghost"));
    }
    void SetHandle(QPoint topLeft, bool visible) override
    {
        log << (visible ? QStringLiteral("handle %1,%2").arg(topLeft.x()).arg(topLeft.y()) : QStringLiteral("hide handle"));
    }
    void SetDragOutline(QRect rect, bool visible) override
    {
        outline = rect;
        outlineVisible = visible;
    }
    void MarkersChanged() override { log << QStringLiteral("markers"); }
    void ViewChanged() override { log << QStringLiteral("view"); }
    void PageChanged() override { log << QStringLiteral("page"); }
    void ShowContextMenu(int slot, ContextMenuSetup setup) override
    {
        log << QStringLiteral("menu %1 edit=%2 rotate=%3").arg(slot).arg(setup.EditEnabled).arg(setup.RotateVisible);
    }
    void PointerOffFrames() override { log << QStringLiteral("clear hover"); }

    // Draws every slot into the surface of the same number at the record's size, then clears the
    // log so a test sees only the requests that follow.
    void RenderAll()
    {
        for (int i = kFirstSlot; i <= kLastSlot; ++i)
            RenderFrame(i, i, 0, 0);
        log.clear();
    }

    // Indexed by surface number, so slot n uses rects[n]; the resize tests also read
    // rects[kGhostSurface] here.
    std::array<QRect, kSlotCount + 1> rects{};
    // One entry per request, in call order; tests compare it whole, search it, or check its last
    // entry.
    QStringList log;
    QRect outline;
    bool outlineVisible = false;
    bool ghostVisible = false;

private:
    DocumentSession& session_;
    const CanvasView& canvas_;
};

// A document with the three frames of a new document, on a canvas whose view area is 800 x 600.
struct Editor {
    // Members are built in this order and each one takes references to those above it, so the
    // order must not change.
    DocumentSession session{QStringLiteral("IPAGothic")};  // slots 1, 2, 3 at (10|70|130, 10), 50 x 5
    const Document& doc = session.Doc();
    CanvasView canvas{session.Doc()};
    FakeSurfaces surfaces{session, canvas};
    FrameInteraction ui{session, canvas, surfaces};

    // Window sizes here add 176 x 80 to the view area a test wants, so 800 x 600 results after
    // LayoutMainWindow.
    explicit Editor(int zoomStep = 1)
    {
        canvas.SetWindowVisible(true);
        canvas.SetWindowSize(QSize(800 + 176, 600 + 80));
        canvas.LayoutMainWindow();
        surfaces.RenderAll();
        // A zoom other than step 1 is applied through the interaction, and its renders are then
        // cleared from the log.
        if (zoomStep != 1) {
            canvas.SetZoomStep(zoomStep);
            ui.ApplyZoom();
            surfaces.log.clear();
        }
    }

    // The document as a test starts from: changed, drawn again, unchanged as far as saving goes.
    void Given(const std::function<void(Document&)>& change)
    {
        // Edits a copy and reopens it with OpenDocument, so the change arrives as a fresh document
        // rather than as an edit. Every surface is then redrawn from the new records and the log
        // cleared.
        Document d = session.Doc();
        change(d);
        session.OpenDocument(d, QString());
        surfaces.RenderAll();
    }

    bool Dirty() const { return session.IsDirty(); }
    int Selected() const { return session.SelectedFrame(); }

    // Page pixel -> position inside frame surface `slot`.
    QPointF InFrame(int slot, QPointF page) const { return page - QPointF(surfaces.rects[slot].topLeft()); }

    // Selects a frame by clicking it.
    void Select(int slot)
    {
        // Pressing and releasing at the same point is a click and moves nothing. MarkSaved then
        // clears the dirty flag so each test starts clean.
        ui.Pressed(PageElement::FrameSurface(slot), QPointF(0, 0), Qt::LeftButton);
        ui.Released(PageElement::FrameSurface(slot), QPointF(0, 0));
        session.MarkSaved(QString());
        surfaces.log.clear();
    }

    // There is no release, so the interaction stays Resizing and the ghost shows the proposed
    // size.
    void DragHandle(QPointF grab, QPointF pageTo)
    {
        ui.Pressed(PageElement::ResizeHandle(), grab, Qt::LeftButton);
        ui.PointerMoved(PageElement::PageSurface(), pageTo);
    }
};

// Fixture for tests that need only the default zoom step 1.
class Interaction : public ::testing::Test, protected Editor {
};

TEST(FrameInteraction, MovesSnapToWholeMillimetresHalvesToEven)
{
    // Frame 1 is grabbed at offset (0, 0), so its left edge is x / s rounded half to even. At step
    // 1: 37 / 3 = 12.3 gives 12, and -20 / 3 = -6.7 gives -7. At step 2: 75 / 6 = 12.5 gives 12,
    // 81 / 6 = 13.5 gives 14, and 78 / 6 = 13.
    const struct { int step; double x; int leftMm; } cases[] = {
        {1, 37, 12}, {1, 38, 13}, {2, 75, 12}, {2, 81, 14}, {2, 78, 13}, {1, -20, -7},
    };
    for (const auto& c : cases) {
        Editor e(c.step);
        const int s = 3 * c.step;
        // Grab frame 1 at its top-left pixel and let go with the pointer at page x.
        e.ui.Pressed(PageElement::FrameSurface(1), QPointF(0, 0), Qt::LeftButton);
        EXPECT_EQ(e.ui.State(), InteractionState::Moving);
        // A y of 40 * s lands on exactly 40 mm at every step.
        e.ui.Released(PageElement::PageSurface(), QPointF(c.x, 40 * s));
        EXPECT_EQ(e.doc.Frames[1].LeftMm, c.leftMm) << c.step << " " << c.x;
        EXPECT_EQ(e.doc.Frames[1].TopMm, 40);
        EXPECT_EQ(e.surfaces.rects[1].topLeft(), QPoint(c.leftMm * s, 40 * s));
        EXPECT_TRUE(e.Dirty());
        EXPECT_EQ(e.ui.State(), InteractionState::Idle);
        EXPECT_FALSE(e.surfaces.outlineVisible);
        // The frame is moved, not redrawn; the handle follows it.
        EXPECT_FALSE(e.surfaces.log.join('|').contains("render"));
        // The handle sits at the frame's far corner: the left edge plus the 50 mm width, and the
        // top plus the 5 mm height, all times s.
        EXPECT_EQ(e.ui.HandlePosition(), QPoint(c.leftMm * s + 50 * s, 40 * s + 5 * s));
    }
}

// A click only selects: it is no step, so the document stays unchanged.
TEST_F(Interaction, ClickWithoutMovingDropsInPlace)
{
    const QPointF grab(7.4, 2.6);
    ui.Pressed(PageElement::FrameSurface(2), grab, Qt::LeftButton);
    EXPECT_EQ(Selected(), 2);
    // The grab point rounds to whole pixels: 7.4 becomes 7 and 2.6 becomes 3.
    EXPECT_EQ(ui.DragOffset(), QPoint(7, 3));
    ui.Released(PageElement::FrameSurface(2), grab);
    EXPECT_EQ(doc.Frames[2].LeftMm, 70);
    EXPECT_EQ(doc.Frames[2].TopMm, 10);
    EXPECT_FALSE(Dirty());
    EXPECT_EQ(session.History().count(), 0);
    EXPECT_TRUE(ui.HandleVisible());
    // Frame 2's bottom-right corner at scale 3 is (210 + 150, 30 + 15).
    EXPECT_EQ(ui.HandlePosition(), QPoint(210 + 150, 30 + 15));
}

TEST_F(Interaction, DropOffThePageChangesNothing)
{
    ui.Pressed(PageElement::FrameSurface(1), QPointF(3, 3), Qt::LeftButton);
    ui.PointerMoved(PageElement::OutsidePage(), QPointF(-200, 40));
    // The outline follows the pointer minus the grab offset, (-200 - 3, 40 - 3), even off the
    // page, and keeps the frame's 150 x 15 size.
    EXPECT_EQ(surfaces.outline, QRect(-203, 37, 150, 15));
    ui.Released(PageElement::OutsidePage(), QPointF(-200, 40));
    EXPECT_EQ(doc.Frames[1].LeftMm, 10);
    EXPECT_FALSE(Dirty());
    EXPECT_EQ(ui.State(), InteractionState::Idle);
    EXPECT_FALSE(surfaces.outlineVisible);
}

TEST_F(Interaction, DragOverShowsSnappedMarkersAndAnOutlineFollowingThePointer)
{
    ui.Pressed(PageElement::FrameSurface(1), QPointF(4, 1), Qt::LeftButton);
    EXPECT_TRUE(surfaces.outlineVisible);
    // On the press the outline already covers the frame's own rectangle, before any pointer move.
    EXPECT_EQ(surfaces.outline, QRect(30, 30, 150, 15));

    // Over another frame: positions are taken in that frame's pixels.
    ui.PointerMoved(PageElement::FrameSurface(2), InFrame(2, QPointF(215, 34)));
    // The pointer converted back to page pixels is (215, 34); minus the grab offset (4, 1), the
    // outline starts at (211, 33), unsnapped.
    EXPECT_EQ(surfaces.outline, QRect(211, 33, 150, 15));
    const FrameMarkers& m = canvas.Markers();
    EXPECT_EQ(m.PositionText, "( 70 , 11 )");  // (215 - 4) / 3 = 70.3, (34 - 1) / 3 = 11
    EXPECT_EQ(m.SizeText, "( 50 , 5 )");
    // The bands come from the snapped position times the scale, so they start at 70 * 3 = 210 and
    // 11 * 3 = 33. Each is one pixel longer than the frame: 151 across and 16 down.
    EXPECT_EQ(m.HorizontalBand, QRect(210, 0, 151, 17));
    EXPECT_EQ(m.VerticalBand, QRect(0, 33, 17, 16));
    // Nothing is stored before the drop.
    EXPECT_EQ(doc.Frames[1].LeftMm, 10);
    EXPECT_EQ(surfaces.rects[1].topLeft(), QPoint(30, 30));
}

TEST_F(Interaction, PressingSelectsAndOtherButtonsOpenThePreparedContextMenu)
{
    // Frame 3 becomes a picture frame so the two menus can be compared.
    Given([](Document& d) {
        d.Frames[3].Text = PictureMarker(3);
        d.Frames.FramePicture(3) = QImage(200, 100, QImage::Format_RGB32);
    });
    // The text frame gets editing enabled and rotation hidden; the picture frame gets editing
    // disabled and rotation shown.
    const struct { int slot; const char* menu; } cases[] = {
        {1, "menu 1 edit=1 rotate=0"},
        {3, "menu 3 edit=0 rotate=1"},
    };
    for (const auto& c : cases) {
        surfaces.log.clear();
        ui.Pressed(PageElement::FrameSurface(c.slot), QPointF(2, 2), Qt::RightButton);
        EXPECT_EQ(Selected(), c.slot);
        // A non-left press selects and opens the menu but starts no drag.
        EXPECT_EQ(ui.State(), InteractionState::Idle);
        const QStringList& log = surfaces.log;
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), c.menu);
        EXPECT_TRUE(ui.HandleVisible());
        // QRect::bottomRight is the last pixel inside, so adding (1, 1) gives the corner the
        // handle sits at, for example (180, 45) for frame 1.
        EXPECT_EQ(ui.HandlePosition(), surfaces.rects[c.slot].bottomRight() + QPoint(1, 1));
    }
}

TEST_F(Interaction, PressOnBarePageKeepsSelectionAndHandle)
{
    ui.Pressed(PageElement::FrameSurface(2), QPointF(1, 1), Qt::LeftButton);
    ui.Released(PageElement::FrameSurface(2), QPointF(1, 1));
    session.MarkSaved(QString());
    surfaces.log.clear();
    // Left and right presses on bare page leave the selection alone; the empty log shows no
    // surface request was made at all.
    ui.Pressed(PageElement::PageSurface(), QPointF(500, 500), Qt::LeftButton);
    ui.Released(PageElement::PageSurface(), QPointF(500, 500));
    ui.Pressed(PageElement::PageSurface(), QPointF(500, 500), Qt::RightButton);
    EXPECT_EQ(Selected(), 2);
    EXPECT_TRUE(ui.HandleVisible());
    EXPECT_FALSE(Dirty());
    EXPECT_TRUE(surfaces.log.isEmpty()) << surfaces.log.join('|').toStdString();
}

TEST_F(Interaction, PointerOverElementsWithoutDrag)
{
    // Hovering a frame shows its own position and band: 130 mm * 3 = 390.
    ui.PointerMoved(PageElement::FrameSurface(3), QPointF(5, 5));
    EXPECT_EQ(canvas.Markers().PositionText, "( 130 , 10 )");
    EXPECT_EQ(canvas.Markers().HorizontalBand, QRect(390, 0, 151, 17));
    EXPECT_TRUE(canvas.Markers().GuidesVisible);

    ui.Pressed(PageElement::FrameSurface(1), QPointF(1, 1), Qt::LeftButton);
    ui.Released(PageElement::FrameSurface(1), QPointF(1, 1));
    // Hovering the handle reports the selected frame, frame 1, not a frame under the pointer.
    ui.PointerMoved(PageElement::ResizeHandle(), QPointF(2, 2));
    EXPECT_EQ(canvas.Markers().PositionText, "( 10 , 10 )");

    surfaces.log.clear();
    ui.PointerMoved(PageElement::PageSurface(), QPointF(600, 600));
    ui.PointerMoved(PageElement::OutsidePage(), QPointF(-10, 600));
    // Each hover over bare page or outside it asks once to clear the hover.
    EXPECT_EQ(surfaces.log, QStringList({"clear hover", "clear hover"}));
    ui.PointerMoved(PageElement::FrameSurface(9), QPointF(1, 1));  // a free slot shows nothing
    EXPECT_EQ(canvas.Markers().PositionText, "( 10 , 10 )");
}

TEST_F(Interaction, ResizeKeepsThreeMillimetreMinimum)
{
    // Frame 1 becomes 50 x 20 mm, which is (30, 30) 150 x 60 at scale 3.
    Given([](Document& d) { d.Frames[1].HeightMm = 20; });  // frame 1: (30, 30) 150 x 60
    // Each drop proposes a height of 10 mm; the first one also changes the height (from 20).
    const struct { int proposedWidthMm; int storedWidthMm; const char* readOut; bool changed; } cases[] = {
        {2, 50, "( 50 , 10 )", true}, {3, 3, "( 3 , 10 )", true}, {-4, 50, "( 50 , 10 )", false},
        {71, 71, "( 71 , 10 )", true},
    };
    for (const auto& c : cases) {
        // Only the width is reset each round, so the height keeps the 10 mm of earlier drops. That
        // is why only the first case changes the height.
        Given([](Document& d) { d.Frames[1].WidthMm = 50; });
        // The selection is cleared first, so the click that follows selects frame 1 afresh each
        // round.
        session.Select(-1);
        Select(1);

        // Grab the handle at (2, 3) and drag its corner to the proposed size.
        const QPointF to(30 + c.proposedWidthMm * 3 + 2, 30 + 10 * 3 + 3);
        DragHandle(QPointF(2, 3), to);
        EXPECT_TRUE(surfaces.ghostVisible);
        EXPECT_EQ(canvas.Markers().SizeText, c.readOut) << c.proposedWidthMm;
        // The ghost already shows the width that will be stored. A proposal under 3 mm, such as 2
        // or -4, keeps the old 50 mm instead of being raised to 3.
        EXPECT_EQ(surfaces.rects[kGhostSurface].width(), c.storedWidthMm * 3);
        EXPECT_EQ(doc.Frames[1].WidthMm, 50);  // nothing stored before the drop

        ui.Released(PageElement::PageSurface(), to);
        EXPECT_EQ(doc.Frames[1].WidthMm, c.storedWidthMm) << c.proposedWidthMm;
        EXPECT_EQ(doc.Frames[1].HeightMm, 10);
        EXPECT_EQ(surfaces.rects[1], QRect(30, 30, c.storedWidthMm * 3, 30));
        EXPECT_FALSE(surfaces.ghostVisible);
        // The handle moves to the new corner: the right edge, and 30 + 30 = 60 down.
        EXPECT_EQ(ui.HandlePosition(), QPoint(30 + c.storedWidthMm * 3, 60));
        EXPECT_EQ(canvas.Markers().SizeText, ReadOutText(c.storedWidthMm, 10));
        // The -4 case stores 50 x 10 over an existing 50 x 10, so nothing changes and the document
        // stays clean.
        EXPECT_EQ(Dirty(), c.changed);
        EXPECT_EQ(ui.State(), InteractionState::Idle);
    }
}

TEST_F(Interaction, ApplyResizeLeavesAxesOfEightPixelsOrLessAlone)
{
    Select(1);
    // An axis of 8 px or less keeps its old size; any larger axis becomes pixels / 3 rounded. So
    // {9, 8} gives 3 mm and keeps 5, and {61, 14} gives 20.3 as 20 and 4.7 as 5.
    const struct { int w, h; int widthMm, heightMm; } cases[] = {
        {8, 30, 50, 10}, {9, 8, 3, 5}, {0, 0, 50, 5}, {61, 14, 20, 5},
    };
    for (const auto& c : cases) {
        Given([](Document& d) {
            d.Frames[1].WidthMm = 50;
            d.Frames[1].HeightMm = 5;
        });
        // ApplyResize reads the ghost rectangle as it is, so the test sets it directly without a
        // drag.
        surfaces.rects[kGhostSurface] = QRect(30, 30, c.w, c.h);
        ui.ApplyResize();
        EXPECT_EQ(doc.Frames[1].WidthMm, c.widthMm) << c.w;
        EXPECT_EQ(doc.Frames[1].HeightMm, c.heightMm) << c.h;
        EXPECT_EQ(surfaces.rects[1].size(), QSize(c.widthMm * 3, c.heightMm * 3));
    }
}

TEST_F(Interaction, PictureFrameKeepsItsProportions)
{
    Given([](Document& d) {
        d.Frames[2].Text = PictureMarker(2);
        d.Frames[2].WidthMm = 50;
        d.Frames[2].HeightMm = 25;
        d.Frames.FramePicture(2) = QImage(200, 100, QImage::Format_RGB32);
    });  // frame 2: (210, 30) 150 x 75

    Select(2);
    // Propose 60 x 60 mm: the ghost takes the proposal; the record waits for the drop, which
    // gives it the picture's proportions.
    const QPointF to(210 + 180, 30 + 180);
    // The handle is grabbed at (0, 0), so the corner lands on the pointer: 180 x 180 px, which is
    // 60 x 60 mm.
    DragHandle(QPointF(0, 0), to);
    EXPECT_EQ(surfaces.rects[kGhostSurface].size(), QSize(180, 180));
    EXPECT_EQ(doc.Frames[2].WidthMm, 50);
    EXPECT_EQ(doc.Frames[2].HeightMm, 25);

    ui.Released(PageElement::PageSurface(), to);
    // On the drop the 200 x 100 picture is fitted into the 180 x 180 box, giving 180 x 90 px,
    // which is stored as 60 x 30 mm.
    EXPECT_EQ(doc.Frames[2].WidthMm, 60);
    EXPECT_EQ(doc.Frames[2].HeightMm, 30);
    EXPECT_EQ(surfaces.rects[2].size(), QSize(180, 90));
    EXPECT_TRUE(Dirty());
}

TEST_F(Interaction, ResizeDroppedOffThePageStaysPendingUntilTheGhostIsPressed)
{
    Select(1);
    DragHandle(QPointF(0, 0), QPointF(30 + 90, 30 + 45));  // 30 x 15 mm
    // Dropping off the page neither applies nor discards the resize; it stays pending with the
    // ghost shown.
    ui.Released(PageElement::OutsidePage(), QPointF(-40, 75));
    EXPECT_EQ(ui.State(), InteractionState::ResizePending);
    EXPECT_TRUE(surfaces.ghostVisible);
    EXPECT_EQ(doc.Frames[1].WidthMm, 50);
    EXPECT_FALSE(Dirty());

    // Other work goes on while the resize is pending: frame 2 is moved and selected.
    ui.Pressed(PageElement::FrameSurface(2), QPointF(0, 0), Qt::LeftButton);
    // Frame 2 is grabbed at (0, 0) and dropped at (240, 60), so it lands at 80 x 20 mm.
    ui.Released(PageElement::PageSurface(), QPointF(240, 60));
    EXPECT_EQ(doc.Frames[2].LeftMm, 80);
    EXPECT_EQ(ui.State(), InteractionState::ResizePending);
    // Clearing the dirty flag here shows that the ghost press below makes its own change.
    session.MarkSaved(QString());

    // A press on the ghost completes the resize of the frame it shows, and the document changed.
    ui.Pressed(PageElement::DragGhost(), QPointF(5, 5), Qt::LeftButton);
    // The pending 30 x 15 goes to frame 1, the frame the ghost was drawn from, although frame 2 is
    // selected. Frame 1 becomes selected again.
    EXPECT_EQ(doc.Frames[1].WidthMm, 30);
    EXPECT_EQ(doc.Frames[1].HeightMm, 15);
    EXPECT_EQ(doc.Frames[2].WidthMm, 50);
    EXPECT_EQ(doc.Frames[2].HeightMm, 5);
    EXPECT_EQ(Selected(), 1);
    EXPECT_TRUE(Dirty());
    EXPECT_FALSE(surfaces.ghostVisible);
    EXPECT_FALSE(ui.HandleVisible());
    EXPECT_EQ(canvas.Markers().SizeText, "( 30 , 15 )");
    EXPECT_EQ(ui.State(), InteractionState::Idle);
}

TEST_F(Interaction, GhostOfAFrameDeletedMeanwhileIsOnlyTakenAway)
{
    Select(1);
    DragHandle(QPointF(0, 0), QPointF(30 + 90, 30 + 45));
    ui.Released(PageElement::OutsidePage(), QPointF(-40, 75));
    // Resetting frame 1 through Given frees it while its resize is still pending.
    Given([](Document& d) { ResetFrame(d, 1, QStringLiteral("IPAGothic")); });
    Select(2);
    // With the ghost's frame freed, the press only hides the ghost and ends the pending state;
    // frame 2 and the selection are untouched.
    ui.Pressed(PageElement::DragGhost(), QPointF(5, 5), Qt::LeftButton);
    EXPECT_FALSE(surfaces.ghostVisible);
    EXPECT_EQ(ui.State(), InteractionState::Idle);
    EXPECT_EQ(doc.Frames[2].WidthMm, 50);
    EXPECT_EQ(Selected(), 2);
    EXPECT_FALSE(Dirty());
}

TEST_F(Interaction, NewHandlePressStartsAFreshGhost)
{
    Select(1);
    DragHandle(QPointF(0, 0), QPointF(30 + 90, 30 + 45));
    ui.Released(PageElement::OutsidePage(), QPointF(-40, 75));
    surfaces.log.clear();
    ui.Pressed(PageElement::ResizeHandle(), QPointF(1, 1), Qt::LeftButton);
    EXPECT_EQ(ui.State(), InteractionState::Resizing);
    // The ghost surface is redrawn from slot 1 at the record's size, so the old 30 x 15 proposal
    // is gone before the new drag starts.
    EXPECT_EQ(surfaces.log, QStringList({"render 0 1 0 0", "show ghost"}));
    EXPECT_EQ(surfaces.rects[kGhostSurface], QRect(30, 30, 150, 15));
}

TEST(EditorKeys, KeysAndModifiersToCommands)
{
    // Arrows move 1 mm, or 5 mm with Shift. The keypad modifier is ignored, and Ctrl or Alt turn
    // an arrow into nothing. Delete acts only without modifiers, Escape acts with or without
    // Shift, and every other key maps to None.
    const struct { int key; Qt::KeyboardModifiers mods; EditorKey what; int dx, dy; } cases[] = {
        {Qt::Key_Left, Qt::NoModifier, EditorKey::MoveFrame, -1, 0},
        {Qt::Key_Right, Qt::NoModifier, EditorKey::MoveFrame, 1, 0},
        {Qt::Key_Up, Qt::NoModifier, EditorKey::MoveFrame, 0, -1},
        {Qt::Key_Down, Qt::KeypadModifier, EditorKey::MoveFrame, 0, 1},
        {Qt::Key_Left, Qt::ShiftModifier, EditorKey::MoveFrame, -5, 0},
        {Qt::Key_Down, Qt::ShiftModifier | Qt::KeypadModifier, EditorKey::MoveFrame, 0, 5},
        {Qt::Key_Right, Qt::ControlModifier, EditorKey::None, 0, 0},
        {Qt::Key_Up, Qt::AltModifier, EditorKey::None, 0, 0},
        {Qt::Key_Delete, Qt::NoModifier, EditorKey::DeleteFrame, 0, 0},
        {Qt::Key_Delete, Qt::ShiftModifier, EditorKey::None, 0, 0},
        {Qt::Key_Backspace, Qt::NoModifier, EditorKey::None, 0, 0},
        {Qt::Key_Escape, Qt::NoModifier, EditorKey::CancelDrag, 0, 0},
        {Qt::Key_Escape, Qt::ShiftModifier, EditorKey::CancelDrag, 0, 0},
        {Qt::Key_N, Qt::ControlModifier, EditorKey::None, 0, 0},
        {Qt::Key_A, Qt::NoModifier, EditorKey::None, 0, 0},
    };
    for (const auto& c : cases) {
        const EditorKeyCommand command = EditorKeyFor(c.key, c.mods);
        EXPECT_EQ(command.What, c.what) << c.key;
        EXPECT_EQ(command.DxMm, c.dx) << c.key;
        EXPECT_EQ(command.DyMm, c.dy) << c.key;
    }
}

// The arrows move the selected frame as a drop would: snapped to whole millimetres, the record,
// the surface, the handle and the read-outs following, one step, nothing redrawn.
TEST(EditorKeys, ArrowsMoveTheSelectedFrameLikeADrop)
{
    const struct { int step; int key; Qt::KeyboardModifiers mods; int leftMm, topMm; } cases[] = {
        {1, Qt::Key_Right, Qt::NoModifier, 11, 10},
        {1, Qt::Key_Up, Qt::ShiftModifier, 10, 5},
        {2, Qt::Key_Left, Qt::ShiftModifier, 5, 10},
        {3, Qt::Key_Down, Qt::NoModifier, 10, 11},
    };
    for (const auto& c : cases) {
        Editor e(c.step);
        e.Select(1);
        const int s = 3 * c.step;
        // RunEditorKey returns true when the key acted on the selected frame.
        EXPECT_TRUE(RunEditorKey(EditorKeyFor(c.key, c.mods), e.session, e.ui));
        EXPECT_EQ(e.doc.Frames[1].LeftMm, c.leftMm) << c.step;
        EXPECT_EQ(e.doc.Frames[1].TopMm, c.topMm) << c.step;
        EXPECT_EQ(e.surfaces.rects[1].topLeft(), QPoint(c.leftMm * s, c.topMm * s));
        EXPECT_EQ(e.ui.HandlePosition(), QPoint((c.leftMm + 50) * s, (c.topMm + 5) * s));
        EXPECT_EQ(e.canvas.Markers().PositionText, QStringLiteral("( %1 , %2 )").arg(c.leftMm).arg(c.topMm));
        EXPECT_TRUE(e.Dirty());
        // There is one undo step, and its text names the move.
        EXPECT_EQ(e.session.History().undoText(), QStringLiteral("枠の移動"));
        EXPECT_FALSE(e.surfaces.log.join('|').contains("render"));
    }

    // A surface between millimetres (as a drop leaves none, but a record of another zoom might)
    // snaps first, halves to even; the record never leaves what it can hold.
    Editor e(2);
    e.Select(1);
    // At step 2, s = 6. The position snaps half to even first, so 10.5 goes to 10 and 9.5 goes to
    // 10, and then the 1 mm step gives 11 and 11.
    e.surfaces.rects[1].moveTopLeft(QPoint(63, 57));   // 10.5 and 9.5 mm
    EXPECT_TRUE(e.ui.MoveSelectedBy(1, 1));
    EXPECT_EQ(e.doc.Frames[1].LeftMm, 11);
    EXPECT_EQ(e.doc.Frames[1].TopMm, 11);
    // 32767 is the largest value of a signed 16-bit integer. A further 5 mm step still reports
    // success but leaves both the record and the surface where they are.
    e.session.MoveFrame(1, 32767, 0);
    e.surfaces.rects[1].moveTopLeft(QPoint(32767 * 6, 0));
    EXPECT_TRUE(e.ui.MoveSelectedBy(5, 0));
    EXPECT_EQ(e.doc.Frames[1].LeftMm, 32767);
    EXPECT_EQ(e.surfaces.rects[1].left(), 32767 * 6);
}

TEST_F(Interaction, KeysDoNothingWithoutAFrameInUseSelectedOrDuringADrag)
{
    // Every key here is tried without modifiers, so Delete and Escape map to commands.
    const auto run = [this](int key) {
        return RunEditorKey(EditorKeyFor(key, Qt::NoModifier), session, ui);
    };
    // Nothing selected; then a free slot selected.
    for (int selected : {-1, 9}) {
        session.Select(selected);
        EXPECT_FALSE(run(Qt::Key_Right));
        EXPECT_FALSE(run(Qt::Key_Delete));
        EXPECT_FALSE(run(Qt::Key_Escape));
    }
    // During a drag only Escape acts.
    ui.Pressed(PageElement::FrameSurface(2), QPointF(0, 0), Qt::LeftButton);
    EXPECT_FALSE(run(Qt::Key_Left));
    EXPECT_FALSE(run(Qt::Key_Delete));
    EXPECT_TRUE(doc.Frames[2].InUse);
    EXPECT_EQ(doc.Frames[2].LeftMm, 70);
    EXPECT_FALSE(Dirty());
    // Escape cancels the drag once; the second Escape finds no drag and returns false.
    EXPECT_TRUE(run(Qt::Key_Escape));
    EXPECT_FALSE(run(Qt::Key_Escape));
}

TEST_F(Interaction, DeleteKeyFreesTheSelectedFrameAsTheMenuDoes)
{
    // Slot 35 is marked in use so that a slot other than the three default frames is deleted too.
    Given([](Document& d) { d.Frames[35].InUse = true; });
    for (int slot : {2, 35}) {
        Select(slot);
        EXPECT_TRUE(RunEditorKey(EditorKeyFor(Qt::Key_Delete, {}), session, ui));
        EXPECT_FALSE(doc.Frames[slot].InUse) << slot;
        EXPECT_EQ(Selected(), -1);
        EXPECT_TRUE(Dirty());
        EXPECT_EQ(session.History().undoText(), QStringLiteral("枠の削除"));
    }
    // Freeing slot 35 clears InUse but leaves its text as it was.
    EXPECT_EQ(doc.Frames[35].Text, QStringLiteral("(氏名１)"));
}

TEST_F(Interaction, EscapeEndsADragWhereItStarted)
{
    // A move: the frame stays, the outline goes, the release that follows changes nothing.
    Select(1);
    ui.Pressed(PageElement::FrameSurface(1), QPointF(2, 2), Qt::LeftButton);
    // The pointer moves far from the frame first, so the cancel has a moved outline and changed
    // markers to undo.
    ui.PointerMoved(PageElement::PageSurface(), QPointF(300, 200));
    ASSERT_TRUE(ui.CancelDrag());
    EXPECT_EQ(ui.State(), InteractionState::Idle);
    EXPECT_FALSE(surfaces.outlineVisible);
    // The position read-out goes back to the frame's stored 10, 10.
    EXPECT_EQ(canvas.Markers().PositionText, "( 10 , 10 )");
    // The release after a cancel is ignored, so the drop point (300, 200) moves nothing.
    ui.Released(PageElement::PageSurface(), QPointF(300, 200));
    EXPECT_EQ(doc.Frames[1].LeftMm, 10);
    EXPECT_EQ(surfaces.rects[1].topLeft(), QPoint(30, 30));
    EXPECT_FALSE(Dirty());

    // A resize: the ghost goes too and no resize stays pending; the handle is back at the corner.
    DragHandle(QPointF(0, 0), QPointF(30 + 90, 30 + 45));
    ASSERT_TRUE(ui.CancelDrag());
    EXPECT_FALSE(surfaces.ghostVisible);
    EXPECT_EQ(ui.State(), InteractionState::Idle);
    EXPECT_TRUE(ui.HandleVisible());
    // The handle is back at frame 1's unchanged corner, (30 + 150, 30 + 15).
    EXPECT_EQ(ui.HandlePosition(), QPoint(180, 45));
    EXPECT_EQ(canvas.Markers().SizeText, "( 50 , 5 )");
    ui.Released(PageElement::PageSurface(), QPointF(30 + 90, 30 + 45));
    EXPECT_EQ(doc.Frames[1].WidthMm, 50);
    EXPECT_FALSE(Dirty());
}

// Edge scrolling while a frame is dragged over the page: an A4 page at zoom 2 in an
// 800 x 600 view area, scrolled to (100, 100), so the page sits at (-50, -50).
TEST(FrameInteraction, EdgeScrollingOnePixelPerAxisInTheZones)
{
    // At scale 6 the page sits at 50 minus the scroll values. Traced limits: the top zone reaches
    // view y 113, the left zone view x 113, the bottom zone starts at y 506 and the right zone at
    // x 770. Each step scrolls one pixel per axis. "at the start" cannot go below 0, and "over a
    // frame" never scrolls.
    const struct { const char* what; QPoint view; bool overFrame; int h, v; int dh, dv; } cases[] = {
        {"top zone", {400, 113}, false, 100, 100, 0, -1},
        {"below top zone", {400, 114}, false, 100, 100, 0, 0},
        {"left zone", {113, 300}, false, 100, 100, -1, 0},
        {"top-left corner", {20, 20}, false, 100, 100, -1, -1},
        {"bottom zone", {400, 600 - 17 - 77}, false, 100, 100, 0, 1},
        {"above bottom zone", {400, 600 - 17 - 78}, false, 100, 100, 0, 0},
        {"right zone", {800 - 17 - 13, 300}, false, 100, 100, 1, 0},
        {"left of right zone", {800 - 17 - 15, 300}, false, 100, 100, 0, 0},
        {"at the start", {20, 20}, false, 0, 0, 0, 0},
        {"over a frame", {20, 20}, true, 100, 100, 0, 0},
    };
    for (const auto& c : cases) {
        Editor e(2);
        CanvasView& canvas = e.canvas;
        FrameInteraction& ui = e.ui;
        canvas.SetScrollValue(ScrollAxis::Horizontal, c.h);
        canvas.SetScrollValue(ScrollAxis::Vertical, c.v);
        const int vMax = canvas.VerticalBar().Maximum;
        // The vertical bar must be able to move past the start value, or the bottom-zone cases
        // could not scroll.
        ASSERT_GT(vMax, c.v);
        // Converts the view point to page pixels using the page position as scrolled.
        const QPointF page = QPointF(c.view - canvas.PagePosition());
        if (c.overFrame) {
            e.Given([&](Document& d) {
                // Places frame 1 one millimetre up and left of the pointer, so the pointer falls
                // inside that frame's surface.
                d.Frames[1].LeftMm = RoundToInt16(page.x() / 6 - 1);
                d.Frames[1].TopMm = RoundToInt16(page.y() / 6 - 1);
            });
        }
        ui.Pressed(PageElement::FrameSurface(1), QPointF(0, 0), Qt::LeftButton);
        e.surfaces.log.clear();
        if (c.overFrame)
            ui.PointerMoved(PageElement::FrameSurface(1), e.InFrame(1, page));
        else
            ui.PointerMoved(PageElement::PageSurface(), page);
        EXPECT_EQ(canvas.HorizontalBar().Value, c.h + c.dh) << c.what;
        EXPECT_EQ(canvas.VerticalBar().Value, c.v + c.dv) << c.what;
        // A "view" request is logged exactly when a scroll happened.
        EXPECT_EQ(e.surfaces.log.contains("view"), c.dh != 0 || c.dv != 0) << c.what;
        EXPECT_EQ(canvas.PagePosition(), QPoint(50 - c.h - c.dh, 50 - c.v - c.dv)) << c.what;
        ui.Released(PageElement::OutsidePage(), page);
    }
}

TEST(FrameInteraction, EdgeScrollingStopsAtMaximumAndNeverMovesACentredPage)
{
    Editor e(2);
    CanvasView& canvas = e.canvas;
    FrameInteraction& ui = e.ui;
    const int vMax = canvas.VerticalBar().Maximum;
    canvas.SetScrollValue(ScrollAxis::Vertical, vMax);
    ui.Pressed(PageElement::FrameSurface(1), QPointF(0, 0), Qt::LeftButton);
    ui.PointerMoved(PageElement::PageSurface(), QPointF(QPoint(400, 590) - canvas.PagePosition()));
    // In the bottom zone at the maximum, the value stays at the maximum.
    EXPECT_EQ(canvas.VerticalBar().Value, vMax);
    ui.Released(PageElement::OutsidePage(), QPointF());

    // The page fits across: its disabled bar still holds an old value, which must not scroll it.
    canvas.SetScrollValue(ScrollAxis::Horizontal, 200);
    // A 1500 px view fits the page across, so the horizontal bar is disabled but keeps its old
    // value of 200.
    canvas.SetWindowSize(QSize(1500 + 176, 600 + 80));
    canvas.LayoutMainWindow();
    ASSERT_FALSE(canvas.HorizontalBar().Enabled);
    ASSERT_EQ(canvas.HorizontalBar().Value, 200);
    const QPoint centred = canvas.PagePosition();
    ui.Pressed(PageElement::FrameSurface(1), QPointF(0, 0), Qt::LeftButton);
    // x = 5 lies in the left zone, yet the centred page and the stale bar value must both stay
    // put.
    ui.PointerMoved(PageElement::PageSurface(), QPointF(5, 300));
    EXPECT_EQ(canvas.PagePosition().x(), centred.x());
    EXPECT_EQ(canvas.HorizontalBar().Value, 200);
}

TEST_F(Interaction, ZoomKeepsTheSelectedFrameSelectedAndCentred)
{
    Given([](Document& d) {
        d.Frames[2].LeftMm = 100;
        d.Frames[2].TopMm = 150;
    });
    Select(2);

    // Step 3 means scale 9: frame 2 at (100, 150) mm is at (900, 1350), and its corner (150, 155)
    // mm is at (1350, 1395).
    ASSERT_TRUE(canvas.SetZoomStep(3));
    ASSERT_TRUE(ui.ApplyZoom());
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(surfaces.log.filter("render ").size(), 52);
    // The page change is reported before any surface is redrawn.
    EXPECT_EQ(surfaces.log.first(), "page");
    // Centred: the frame's middle lies in the middle of the 800 x 600 view area.
    const QRect frame = surfaces.rects[2].translated(canvas.PagePosition());
    EXPECT_EQ(frame.left() + frame.width() / 2, 400);
    EXPECT_EQ(frame.top() + frame.height() / 2, 300);
    EXPECT_EQ(ui.HandlePosition(), QPoint(1350, 1395));
    EXPECT_TRUE(ui.HandleVisible());
    EXPECT_EQ(canvas.Markers().PositionText, "( 100 , 150 )");
    // The band is 50 mm * 9 + 1 = 451 wide.
    EXPECT_EQ(canvas.Markers().HorizontalBand, QRect(900, 0, 451, 17));

    // Near the top-left corner the scroll range stops the centring.
    ui.ScrollToFrame(1);
    EXPECT_EQ(canvas.HorizontalBar().Value, 0);
    EXPECT_EQ(canvas.VerticalBar().Value, 0);
    EXPECT_EQ(Selected(), 1);
}

TEST_F(Interaction, ZoomWithoutSelectionShowsTopLeftOrCentresAFittingPage)
{
    canvas.SetWindowSize(QSize(1000 + 176, 600 + 80));  // A4 at zoom 1 fits across
    canvas.LayoutMainWindow();
    ASSERT_TRUE(canvas.SetZoomStep(2));
    ASSERT_TRUE(ui.ApplyZoom());
    // With nothing selected, a zoom that does not fit shows the page's top-left.
    EXPECT_EQ(canvas.PagePosition(), QPoint(50, 50));
    EXPECT_FALSE(ui.HandleVisible());
    ASSERT_TRUE(canvas.SetZoomStep(1));
    ASSERT_TRUE(ui.ApplyZoom());
    // At step 1 the 632 px page fits the 1000 px view and is centred across.
    EXPECT_EQ(canvas.PagePosition(), QPoint(184, 50));  // (1000 - 632) / 2

    // While the window is hidden a zoom change leaves everything as it is.
    canvas.SetWindowVisible(false);
    surfaces.log.clear();
    ASSERT_TRUE(canvas.SetZoomStep(4));
    // ApplyZoom returns false while the window is hidden. The scale stays at step 1's 3 and
    // nothing is asked of the surfaces.
    EXPECT_FALSE(ui.ApplyZoom());
    EXPECT_EQ(canvas.CanvasScale(), 3);
    EXPECT_TRUE(surfaces.log.isEmpty());
}

} // namespace
} // namespace kavrel
