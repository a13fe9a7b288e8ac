#include "editor/documentsession.h"

#include "editor/framecommands.h"
#include "editor/framesurface.h"
#include "editor/papercommand.h"
#include "images/picturecommands.h"
#include "images/underlaycommands.h"
#include "render/framefit.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

const QString kFont = QStringLiteral("IPAPGothic");

class Session : public testing::Test {
protected:
    DocumentSession session{kFont};
    QUndoStack& history = session.History();
};

TEST_F(Session, KeyMovesOfOneFrameInARowAreOneStep)
{
    session.Select(1);
    for (int left = 11; left <= 14; ++left)
        session.MoveFrame(1, static_cast<std::int16_t>(left), 10, true);
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(history.undoText(), QStringLiteral("枠の移動"));
    // Another frame, then a drag of the first: steps of their own.
    session.MoveFrame(2, 71, 10, true);
    session.MoveFrame(1, 20, 20);
    session.MoveFrame(1, 21, 20);
    EXPECT_EQ(history.count(), 4);

    history.undo();
    history.undo();
    history.undo();
    EXPECT_EQ(session.Frame(1).LeftMm, 14);
    history.undo();
    EXPECT_EQ(session.Frame(1).LeftMm, 10);
    EXPECT_FALSE(session.IsDirty());

    // Moved there and back by keys: nothing is left to undo.
    history.clear();
    session.MoveFrame(3, 131, 10, true);
    session.MoveFrame(3, 130, 10, true);
    EXPECT_EQ(history.count(), 0);
    EXPECT_FALSE(session.IsDirty());
}

TEST_F(Session, TheUnsavedStateFollowsTheHistory)
{
    QSignalSpy dirty(&session, &DocumentSession::DirtyChanged);
    EXPECT_FALSE(session.IsDirty());
    session.MoveFrame(1, 11, 10, true);
    EXPECT_TRUE(session.IsDirty());
    session.MarkSaved(QStringLiteral("/tmp/card"));
    EXPECT_FALSE(session.IsDirty());
    EXPECT_EQ(session.FilePath(), QStringLiteral("/tmp/card"));
    // A key press after the save is a step of its own, not part of the saved one.
    session.MoveFrame(1, 12, 10, true);
    EXPECT_EQ(history.count(), 2);
    EXPECT_TRUE(session.IsDirty());
    history.undo();
    EXPECT_FALSE(session.IsDirty()) << "back at the saved state";
    history.undo();
    EXPECT_TRUE(session.IsDirty()) << "before the saved state";
    ASSERT_GE(dirty.count(), 4);
    EXPECT_EQ(dirty.last().at(0).toBool(), true);

    // New and open start an empty history, unchanged.
    session.NewDocument();
    EXPECT_EQ(history.count(), 0);
    EXPECT_FALSE(session.IsDirty());
    Document other = session.Doc();
    other.Frames[1].Text = QStringLiteral("開いた");
    session.MoveFrame(1, 40, 40);
    session.OpenDocument(other, QStringLiteral("/tmp/other"));
    EXPECT_EQ(history.count(), 0);
    EXPECT_FALSE(session.IsDirty());
    EXPECT_EQ(session.Frame(1).Text, QStringLiteral("開いた"));
}

TEST_F(Session, StepsTellWhatChanged)
{
    QSignalSpy frames(&session, &DocumentSession::FrameChanged);
    QSignalSpy stacking(&session, &DocumentSession::StackingChanged);
    QSignalSpy paper(&session, &DocumentSession::PaperChanged);
    QSignalSpy selection(&session, &DocumentSession::SelectionChanged);

    session.MoveFrame(2, 80, 10);
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames[0][0].toInt(), 2);
    EXPECT_EQ(frames[0][1].value<FrameChange>(), FrameChange::Place);
    EXPECT_EQ(stacking.count(), 0);

    frames.clear();
    session.ResizeFrame(2, 60, 5);
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames[0][1].value<FrameChange>(), FrameChange::Look);

    frames.clear();
    ChangeZOrder(session, 1, kZOrderTop);
    EXPECT_EQ(stacking.count(), 1);
    EXPECT_EQ(frames.count(), 0) << "only restacked, nothing to redraw";

    // The paper step moves the frame beyond the new page back.
    frames.clear();
    SetPaperSize(session, 100, 148);
    EXPECT_EQ(paper.count(), 1);
    EXPECT_EQ(session.Frame(3).LeftMm, 50);
    history.undo();
    EXPECT_EQ(paper.count(), 2);
    EXPECT_EQ(session.Doc().PaperWidthMm, 210.0f);
    EXPECT_EQ(session.Frame(3).LeftMm, 130) << "the frames it moved are back";

    // Undoing a delete brings the frame back selected.
    session.Select(2);
    selection.clear();
    DeleteFrame(session);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(selection.last().at(0).toInt(), -1);
    history.undo();
    EXPECT_EQ(selection.last().at(0).toInt(), 2);
    EXPECT_TRUE(session.Frame(2).InUse);
}

TEST_F(Session, TheUnderlaysShiftAndStretchAreNoSteps)
{
    QImage scan(40, 30, QImage::Format_RGB32);
    scan.fill(Qt::gray);
    QSignalSpy underlay(&session, &DocumentSession::UnderlayChanged);
    session.Perform(step::kLoadUnderlay, [&](Document& doc) { SetUnderlayImage(doc, scan); });
    EXPECT_EQ(history.count(), 1);
    session.MarkSaved(QString());
    NudgeUnderlay(session, NudgeDirection::Up);
    session.SetUnderlayPlacement(session.Doc().UnderlayLeftMm, session.Doc().UnderlayTopMm, 10, -10);
    EXPECT_EQ(session.Doc().UnderlayTopMm, -1);
    EXPECT_EQ(session.Doc().UnderlayExtraWidthMm, 10);
    EXPECT_EQ(history.count(), 1);
    EXPECT_FALSE(session.IsDirty());
    EXPECT_EQ(underlay.count(), 3);

    DeleteUnderlay(session);
    EXPECT_TRUE(session.Doc().UnderlayPicture.isNull());
    history.undo();
    EXPECT_EQ(session.Doc().UnderlayPicture.cacheKey(), scan.cacheKey());
}

TEST_F(Session, AFrameIsLaidOutAsTheCanvasWouldDrawItAtEveryZoom)
{
    // A fixed-size text too long for its frame, and a picture of other proportions: the session's
    // sizes are the ones drawing the frame on its surface settles on.
    Document doc = session.Doc();
    FrameRecord& text = doc.Frames[1];
    text.Text = QStringLiteral("とても長い一行の文字で枠からはみ出します");
    text.FontSize = 12;
    text.Style = 1;
    doc.Frames[2].Text = PictureMarker(2);
    doc.Frames[2].WidthMm = 40;
    doc.Frames[2].HeightMm = 40;
    doc.Frames.FramePicture(2) = QImage(301, 97, QImage::Format_RGB32);
    for (int zoom = 1; zoom <= 4; ++zoom) {
        SCOPED_TRACE(zoom);
        const int scale = 3 * zoom;
        DocumentSession laidOut(kFont);
        laidOut.SetCanvasScale(scale);
        laidOut.OpenDocument(doc, QString());
        for (int slot : {1, 2}) {
            FrameRecord drawn = doc.Frames[slot];
            FrameSurface surface;
            int w = 0;
            int h = 0;
            CanvasContext canvas{scale, &doc.Frames.FramePicture(slot), nullptr, nullptr};
            ApplyFrameLayout(drawn, RenderFrame(surface, slot, drawn, slot, canvas, w, h));
            EXPECT_EQ(laidOut.Frame(slot).WidthMm, drawn.WidthMm) << slot;
            EXPECT_EQ(laidOut.Frame(slot).HeightMm, drawn.HeightMm) << slot;
        }
        EXPECT_GT(laidOut.Frame(1).WidthMm, 50) << "the text grew its frame";
    }

    // Output takes the sizes the canvas would have after switching to zoom 1, without switching.
    DocumentSession viewer(kFont);
    viewer.SetCanvasScale(12);
    viewer.OpenDocument(doc, QString());
    const Document shown = viewer.Doc();
    const Document output = DocumentForOutput(viewer.Doc(), viewer.CanvasScale());
    EXPECT_TRUE(viewer.Doc().Frames == shown.Frames) << "the document stays as the canvas shows it";
    viewer.SetCanvasScale(3);
    for (int slot : {1, 2}) {
        EXPECT_EQ(output.Frames[slot].WidthMm, viewer.Frame(slot).WidthMm) << slot;
        EXPECT_EQ(output.Frames[slot].HeightMm, viewer.Frame(slot).HeightMm) << slot;
    }
    EXPECT_TRUE(DocumentForOutput(viewer.Doc(), 3).Frames == viewer.Doc().Frames) << "at zoom 1 already as output takes it";
}

TEST_F(Session, PicturesLoadedAgainAreSharedNotCopied)
{
    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(qRgb(10, 200, 30));
    photo.setPixel(5, 5, qRgb(1, 2, 3));
    const QImage again = photo.copy();
    ASSERT_NE(again.cacheKey(), photo.cacheKey());

    AddPictureFrame(session, ViewportGeometry{}, photo);
    ASSERT_EQ(session.Frame(4).Text, PictureMarker(4));
    session.ResizeFrame(4, 10, 10);
    SetFramePictureImage(session, again, 4);
    EXPECT_EQ(history.count(), 3);
    EXPECT_EQ(session.Doc().Frames.FramePicture(4).cacheKey(), photo.cacheKey()) << "the same pixels, one copy";

    // Another picture is another.
    QImage other = photo.copy();
    other.setPixel(6, 6, qRgb(9, 9, 9));
    SetFramePictureImage(session, other, 4);
    EXPECT_EQ(session.Doc().Frames.FramePicture(4).cacheKey(), other.cacheKey());
    history.undo();
    EXPECT_EQ(session.Doc().Frames.FramePicture(4).cacheKey(), photo.cacheKey());
}

} // namespace
} // namespace kavrel
