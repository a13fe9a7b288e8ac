#include "editor/documentsession.h"

#include "editor/framecommands.h"
#include "editor/framesurface.h"
#include "editor/papercommand.h"
#include "images/picturecommands.h"
#include "images/underlaycommands.h"
#include "common/numbers.h"
#include "render/framefit.h"
#include "render/pagecomposition.h"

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

// The underlay's shift and stretch are saved with the template: a run of presses and slider
// moves is one step, which marks the document changed and is undone whole.
TEST_F(Session, TheUnderlaysShiftAndStretchInARowAreOneStep)
{
    QImage scan(40, 30, QImage::Format_RGB32);
    scan.fill(Qt::gray);
    QSignalSpy underlay(&session, &DocumentSession::UnderlayChanged);
    session.Perform(step::kLoadUnderlay, [&](Document& doc) { SetUnderlayImage(doc, scan); });
    EXPECT_EQ(history.count(), 1);
    session.MarkSaved(QString());
    NudgeUnderlay(session, NudgeDirection::Up);
    NudgeUnderlay(session, NudgeDirection::Up);
    session.SetUnderlayPlacement(session.Doc().UnderlayLeftMm, session.Doc().UnderlayTopMm, 10, -10);
    NudgeUnderlay(session, NudgeDirection::Right);
    EXPECT_EQ(session.Doc().UnderlayTopMm, -2);
    EXPECT_EQ(session.Doc().UnderlayLeftMm, 1);
    EXPECT_EQ(session.Doc().UnderlayExtraWidthMm, 10);
    EXPECT_EQ(history.count(), 2);
    EXPECT_EQ(history.undoText(), step::kPlaceUnderlay);
    EXPECT_TRUE(session.IsDirty());
    EXPECT_EQ(underlay.count(), 5);

    history.undo();
    EXPECT_EQ(session.Doc().UnderlayTopMm, 0);
    EXPECT_EQ(session.Doc().UnderlayLeftMm, 0);
    EXPECT_EQ(session.Doc().UnderlayExtraWidthMm, 0);
    EXPECT_FALSE(session.IsDirty()) << "back at the saved placement";
    history.redo();
    EXPECT_EQ(session.Doc().UnderlayExtraHeightMm, -10);

    // Moved there and back: nothing is left to undo.
    session.MarkSaved(QString());
    NudgeUnderlay(session, NudgeDirection::Down);
    NudgeUnderlay(session, NudgeDirection::Up);
    EXPECT_FALSE(session.IsDirty());

    // Another step between two presses parts them.
    NudgeUnderlay(session, NudgeDirection::Down);
    session.Perform(step::kPaperSize, [](Document& doc) { doc.PaperWidthMm = 100; });
    NudgeUnderlay(session, NudgeDirection::Down);
    history.undo();
    EXPECT_EQ(session.Doc().UnderlayTopMm, -1);

    // The stretch the settings carry over from the last run is part of the empty document.
    DocumentSession fresh(kFont);
    fresh.RestoreUnderlayStretch(7, -3);
    EXPECT_EQ(fresh.Doc().UnderlayExtraWidthMm, 7);
    EXPECT_EQ(fresh.History().count(), 0);
    EXPECT_FALSE(fresh.IsDirty());

    DeleteUnderlay(session);
    EXPECT_TRUE(session.Doc().UnderlayPicture.isNull());
    history.undo();
    EXPECT_EQ(session.Doc().UnderlayPicture.cacheKey(), scan.cacheKey());
}

// Frames are laid out at the page's scale, in the step that changes them: the document is the
// same whatever the zoom, opening leaves it as read, and output composes what it needs itself.
TEST_F(Session, TheLayoutRuleIsThePagesAndPartOfTheStepThatChangesAFrame)
{
    Document doc = session.Doc();
    FrameRecord& text = doc.Frames[1];
    text.Text = QStringLiteral("とても長い一行の文字で枠からはみ出します");
    text.FontSize = 12;
    text.Style = 1;
    doc.Frames[2].Text = PictureMarker(2);
    doc.Frames[2].WidthMm = 40;
    doc.Frames[2].HeightMm = 40;
    doc.Frames[2].InUse = true;
    doc.Frames.FramePicture(2) = QImage(301, 97, QImage::Format_RGB32);

    const ComposedPage page = ComposePage(doc, {});
    const auto composed = [&](int slot) {
        for (const ComposedFrame& f : page.Frames)
            if (f.Slot == slot)
                return f.Record;
        return FrameRecord();
    };
    EXPECT_GT(composed(1).WidthMm, 50) << "the page grows the text's frame";
    EXPECT_EQ(composed(2).HeightMm, RoundToInt16(40.0 * 97 / 301)) << "and fits the picture";

    for (int zoom = 1; zoom <= 4; ++zoom) {
        SCOPED_TRACE(zoom);
        DocumentSession opened(kFont);
        opened.SetCanvasScale(3 * zoom);
        opened.OpenDocument(doc, QString());
        EXPECT_TRUE(opened.Doc().Frames == doc.Frames) << "opening changes nothing";
        EXPECT_FALSE(opened.IsDirty());

        // Editing the text is the step that grows the frame, to the page's size at every zoom.
        opened.Perform(step::kEditText, [](Document& d) { d.Frames[1].Text += QStringLiteral("！"); });
        EXPECT_GT(opened.Frame(1).WidthMm, 50);
        FrameRecord expected = opened.Frame(1);
        expected.WidthMm = doc.Frames[1].WidthMm;
        expected.HeightMm = doc.Frames[1].HeightMm;
        ApplyFrameLayout(expected, LayoutFrame(expected, 1, QImage(), kPageCanvasScale, SharedTextMeasurer()));
        EXPECT_EQ(opened.Frame(1).WidthMm, expected.WidthMm);
        EXPECT_EQ(opened.Frame(1).HeightMm, expected.HeightMm);
        EXPECT_EQ(opened.History().count(), 1);
        opened.History().undo();
        EXPECT_TRUE(opened.Doc().Frames == doc.Frames) << "undone with its growth";
    }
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
