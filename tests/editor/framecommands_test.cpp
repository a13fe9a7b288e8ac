/*
 * Tests of the frame commands (edit, delete, add text, shape and merge frames, duplicate,
 * restack), run against a DocumentSession with FakeEditors in place of the dialogs. FakeEditors
 * records each editor it opens, then fills, optionally types, corrects and stores the values with
 * the dialog helpers, so the document changes as a closed dialog would change it. The fixture's
 * Given opens an edited copy of the document, so each test starts with an empty history.
 * ExpectOneStep then checks that the command left exactly one named undo step, and that undo and
 * redo move the frames between the states before and after it.
 */
#include "editor/framecommands.h"

#include "dialogs/frameeditorlogic.h"

#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace kavrel {
namespace {

const QString kFont = QStringLiteral("IPAPGothic");

// Editors closed by the user: the boxes are corrected on closing and stored, as the real dialogs
// do. Before closing, `typing` may change what the boxes hold.
class FakeEditors : public FrameEditors {
public:
    // One entry per editor opened, formatted as "kind slot at x,y"; tests compare it with literal
    // strings such as "text 2 at 70,10".
    QStringList Calls;
    // Plays the shape editor's corner box, which keeps its text from one opening to the next:
    // EditShapeFrame reads it into the values and writes back what the box held on closing.
    QString CornerText = QStringLiteral("5");
    // Left empty, the editor closes with the values it was filled with, which
    // AnEditorClosedWithoutChangesIsNoStep shows produces no undo step.
    std::function<void(TextFrameEditorValues&)> TypeText;
    std::function<void(ShapeFrameEditorValues&)> TypeShape;

    // Works on the document it is handed, in place: fill from the frame and its origin, apply any
    // typing, correct, then store back into the same slot.
    void EditTextFrame(Document& doc, int slot, QPointF origin) override
    {
        Calls << QStringLiteral("text %1 at %2,%3").arg(slot).arg(origin.x()).arg(origin.y());
        TextFrameEditorValues v = FillTextFrameValues(doc.Frames[slot], origin);
        if (TypeText)
            TypeText(v);
        // The correction uses this document's paper size, so it runs after typing and sees
        // whatever placement was typed.
        CorrectPlacementOnClose(v.Placement, doc.PaperWidthMm, doc.PaperHeightMm);
        StoreTextFrameValues(v, doc.Frames[slot]);
    }
    void EditShapeFrame(Document& doc, int slot, QPointF origin) override
    {
        Calls << QStringLiteral("shape %1 at %2,%3").arg(slot).arg(origin.x()).arg(origin.y());
        ShapeFrameEditorValues v = FillShapeFrameValues(doc.Frames[slot], origin, CornerText);
        if (TypeShape)
            TypeShape(v);
        // Writes the box back before storing, so the next shape edit or new shape starts from what
        // this one closed with.
        CornerText = v.CornerText;
        CorrectPlacementOnClose(v.Placement, doc.PaperWidthMm, doc.PaperHeightMm);
        // Takes the slot because the stored marker text carries the slot number; EditFrame's test
        // expects ShapeMarkerText(5, 2.5) to be rebuilt for slot 5.
        StoreShapeFrameValues(v, slot, doc.Frames[slot]);
    }
};

// A 600 x 400 view area with the A4 page at 50, 50, zoom 1: a free slot of 50 x 5 mm is centred at
// x = (300 - 50 - 75) / 3 = 58.3 -> 58 and y = (200 - 50 - 7.5) / 3 = 47.5 -> 48 (half to even).
const ViewportGeometry kView{600, 400, 50, 50, 3, 0, 0, false, false};
constexpr int kCentredLeft = 58;
constexpr int kCentredTop = 48;

class FrameCommands : public testing::Test {
protected:
    // Changes the document as a test's starting point, with an empty history afterwards.
    void Given(const std::function<void(Document&)>& change)
    {
        // OpenDocument empties the history and clears the unsaved state, so later history counts
        // and dirty checks see only the command under test.
        Document doc = session_.Doc();
        change(doc);
        session_.OpenDocument(doc, QString());
    }

    // A shape frame in the slot: filled, bold, with a flag text, corner 2.5.
    static void MakeFilledShape(Document& doc, int slot)
    {
        // Style 1, Bold and FlagText are set so the duplicate test can show that a shape copy
        // drops each of them while keeping the font name, size and colour.
        FrameRecord& r = doc.Frames[slot];
        r.Text = ShapeMarkerText(slot, 2.5);
        r.FontName = kShapeRoundedRectangle;
        r.FontSize = 1.5f;
        r.Color = 0x0000FF;
        r.Style = 1;
        r.Bold = true;
        r.FlagText = QStringLiteral("flag");
        r.LeftMm = 20;
        r.TopMm = 30;
        r.WidthMm = 40;
        r.HeightMm = 25;
        r.InUse = true;
    }

    // The command ran as exactly one step named `name`, which undo takes back whole and redo
    // brings again.
    void ExpectOneStep(const Document& before, const QString& name)
    {
        QUndoStack& history = session_.History();
        // A fatal assertion here leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_EQ(history.count(), 1);
        EXPECT_EQ(history.undoText(), name);
        EXPECT_TRUE(session_.IsDirty());
        const Document after = session_.Doc();
        // The state before is the clean one Given or a cleared history left, so undo must restore
        // the frames and the paper width and clear the unsaved state.
        history.undo();
        EXPECT_TRUE(session_.Doc().Frames == before.Frames);
        EXPECT_EQ(session_.Doc().PaperWidthMm, before.PaperWidthMm);
        EXPECT_FALSE(session_.IsDirty());
        // Redo must reproduce the frames exactly, which fails if the command changed anything
        // outside its step.
        history.redo();
        EXPECT_TRUE(session_.Doc().Frames == after.Frames);
    }

    DocumentSession session_{kFont};
    FakeEditors editors_;
};

TEST_F(FrameCommands, EditFrameOpensTheEditorOfTheKindAtTheFramesPlace)
{
    // Slot 35 is placed at 12, 34 so its editor call shows that the origin comes from the frame's
    // own place; slot 6 is made a picture frame.
    Given([](Document& doc) {
        MakeFilledShape(doc, 5);
        doc.Frames[6].Text = PictureMarker(6);
        doc.Frames[6].InUse = true;
        doc.Frames[35].InUse = true;
        doc.Frames[35].LeftMm = 12;
        doc.Frames[35].TopMm = 34;
    });
    struct Case {
        int slot;
        EditFrameResult result;
        QString editorCall;
        QString step;
    };
    // Picture frames open no editor and return PictureMenu, leaving the history empty; the other
    // kinds each open one editor and leave one named step.
    const Case cases[] = {
        {2, EditFrameResult::Edited, QStringLiteral("text 2 at 70,10"), QStringLiteral("文字の編集")},
        {35, EditFrameResult::Edited, QStringLiteral("text 35 at 12,34"), QStringLiteral("文字の編集")},
        {5, EditFrameResult::Edited, QStringLiteral("shape 5 at 20,30"), QStringLiteral("図形の編集")},
        {6, EditFrameResult::PictureMenu, QString(), QString()},
    };
    // The typing makes each edit a real change: new text for text frames, and fill 0 against
    // MakeFilledShape's style 1 for the shape.
    editors_.TypeText = [](TextFrameEditorValues& v) { v.Text = QStringLiteral("ご案内"); };
    editors_.TypeShape = [](ShapeFrameEditorValues& v) { v.FillStyle = 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // Clearing the history makes the current state the clean one, so ExpectOneStep's count of
        // one and its dirty checks apply to this case alone.
        session_.History().clear();
        editors_.Calls.clear();
        const Document before = session_.Doc();
        EXPECT_EQ(EditFrame(session_, c.slot, editors_), c.result);
        if (c.result == EditFrameResult::PictureMenu) {
            EXPECT_TRUE(editors_.Calls.isEmpty());
            EXPECT_EQ(session_.History().count(), 0);
            continue;
        }
        EXPECT_EQ(editors_.Calls, QStringList{c.editorCall});
        ExpectOneStep(before, c.step);
        EXPECT_TRUE(session_.Frame(c.slot).InUse);
    }
    EXPECT_EQ(session_.Frame(2).Text, QStringLiteral("ご案内"));
    // The shape editor rebuilt the marker and kept the corner; only the fill was changed.
    EXPECT_EQ(session_.Frame(5).Text, ShapeMarkerText(5, 2.5));
    EXPECT_EQ(session_.Frame(5).Style, 0);

    // The menu for a picture frame disables editing and shows the turn entry; a shape frame gets
    // the reverse.
    EXPECT_EQ(FrameMenuStateFor(session_.Doc(), 6).EditEnabled, false);
    EXPECT_EQ(FrameMenuStateFor(session_.Doc(), 6).TurnVisible, true);
    EXPECT_EQ(FrameMenuStateFor(session_.Doc(), 5).EditEnabled, true);
    EXPECT_EQ(FrameMenuStateFor(session_.Doc(), 5).TurnVisible, false);
}

TEST_F(FrameCommands, AnEditorClosedWithoutChangesIsNoStep)
{
    // The editor opened, so the result is Edited, but the stored values equal the frame's, so no
    // step is recorded and the document stays clean.
    EXPECT_EQ(EditFrame(session_, 1, editors_), EditFrameResult::Edited);
    EXPECT_EQ(editors_.Calls.size(), 1);
    EXPECT_EQ(session_.History().count(), 0);
    EXPECT_FALSE(session_.IsDirty());
}

TEST_F(FrameCommands, DeleteFreesTheSlotClearsThePictureAndTheSelection)
{
    Given([](Document& doc) {
        doc.Frames[4].Text = PictureMarker(4);
        doc.Frames[4].LeftMm = 33;
        doc.Frames[4].InUse = true;
        doc.Frames.FramePicture(4) = QImage(8, 8, QImage::Format_RGB32);
    });
    // Recorded before the delete to show that a freed slot keeps its place in the stacking.
    const std::int16_t z = session_.Frame(4).ZOrder;
    session_.Select(4);
    const Document before = session_.Doc();
    DeleteFrame(session_);
    EXPECT_EQ(session_.SelectedFrame(), -1);
    EXPECT_FALSE(session_.Frame(4).InUse);
    // A freed ordinary slot gets its default caption, built from the slot number, and its left
    // edge goes back to 0.
    EXPECT_EQ(session_.Frame(4).Text, QStringLiteral("テキスト04"));
    EXPECT_EQ(session_.Frame(4).LeftMm, 0);
    EXPECT_EQ(session_.Frame(4).ZOrder, z);
    EXPECT_TRUE(session_.Doc().Frames.FramePicture(4).isNull());
    ExpectOneStep(before, QStringLiteral("枠の削除"));
    // Undoing the delete selects the frame again.
    session_.History().undo();
    EXPECT_EQ(session_.SelectedFrame(), 4);

    // A merge frame gets its caption back.
    Given([](Document& doc) {
        doc.Frames[35].InUse = true;
        doc.Frames[35].Text = QStringLiteral("山田太郎");
    });
    session_.Select(35);
    DeleteFrame(session_);
    EXPECT_FALSE(session_.Frame(35).InUse);
    EXPECT_EQ(session_.Frame(35).Text, QStringLiteral("(氏名１)"));

    // Nothing selected: nothing happens.
    const FrameTable unchanged = session_.Doc().Frames;
    session_.History().clear();
    DeleteFrame(session_);
    EXPECT_TRUE(session_.Doc().Frames == unchanged);
    EXPECT_EQ(session_.History().count(), 0);
}

TEST_F(FrameCommands, ANewShapeFrameTakesTheDefaultsTheCornerBoxAndTheCentredPlace)
{
    // With the box holding 2.5, the new marker ends in "<Round=002.5>", and the box text is left
    // as it was.
    editors_.CornerText = QStringLiteral("2.5");
    const Document before = session_.Doc();
    // A new document uses slots 1 to 3, so slot 4 is the lowest free ordinary slot.
    const int slot = AddShapeFrame(session_, kView, editors_);
    ASSERT_EQ(slot, 4);
    EXPECT_EQ(session_.SelectedFrame(), 4);
    const FrameRecord& r = session_.Frame(4);
    // The corner comes from the editor's own box, untouched.
    EXPECT_EQ(editors_.CornerText, QStringLiteral("2.5"));
    EXPECT_EQ(r.Text, QStringLiteral("<---kavrWShape004---><Round=002.5>"));
    EXPECT_EQ(r.FontName, QStringLiteral("四角"));
    EXPECT_EQ(r.FontSize, 0.0f);
    EXPECT_EQ(r.Color, 0u);
    EXPECT_EQ(r.Style, 0);
    EXPECT_EQ(r.WidthMm, 50);
    EXPECT_EQ(r.HeightMm, 50);
    EXPECT_TRUE(r.InUse);
    // New frames take the highest stacking value, 52, one for each of the 52 slots that
    // ChangeZOrder's test walks through.
    EXPECT_EQ(r.ZOrder, 52);
    // The editor showed the place that centres the free slot, and the frame keeps it.
    EXPECT_EQ(editors_.Calls, QStringList({QStringLiteral("shape 4 at 58,48")}));
    EXPECT_EQ(r.LeftMm, kCentredLeft);
    EXPECT_EQ(r.TopMm, kCentredTop);
    ExpectOneStep(before, QStringLiteral("図形枠の追加"));
}

TEST_F(FrameCommands, ShapeDefaultsLeaveStackingAlone)
{
    // ZOrder 17 and the set flags show that the defaults reset content, placement and InUse but
    // leave the stacking alone.
    FrameRecord r;
    r.Bold = r.Italic = r.Underline = true;
    r.FlagText = QStringLiteral("x");
    r.LeftMm = 70;
    r.ZOrder = 17;
    r.InUse = true;
    ApplyShapeDefaults(r, 2);
    EXPECT_EQ(r.Text, QStringLiteral("<---kavrWShape002--->"));
    EXPECT_FALSE(r.Bold || r.Italic || r.Underline || r.InUse);
    EXPECT_TRUE(r.FlagText.isEmpty());
    EXPECT_EQ(r.LeftMm, 0);
    EXPECT_EQ(r.WidthMm, 50);
    EXPECT_EQ(r.ZOrder, 17);
}

TEST_F(FrameCommands, TextAndMergeFramesComeCentredOnTop)
{
    const Document before = session_.Doc();
    ASSERT_EQ(AddTextFrame(session_, kView), 4);
    EXPECT_TRUE(session_.Frame(4).InUse);
    EXPECT_EQ(session_.Frame(4).LeftMm, kCentredLeft);
    EXPECT_EQ(session_.Frame(4).TopMm, kCentredTop);
    EXPECT_EQ(session_.Frame(4).ZOrder, 52);
    EXPECT_EQ(session_.SelectedFrame(), -1) << "a text frame leaves the selection alone";
    ExpectOneStep(before, QStringLiteral("文字枠の追加"));

    session_.History().clear();
    const Document withText = session_.Doc();
    // Index 4 toggles merge slot 35 and index 0 toggles slot 31; the second call with the same
    // index removes the frame as its own named step.
    ToggleMergeFrame(session_, 4, kView);
    EXPECT_TRUE(session_.Frame(35).InUse);
    EXPECT_EQ(session_.Frame(35).ZOrder, 52);
    ExpectOneStep(withText, QStringLiteral("Pelno枠の追加"));
    session_.History().clear();
    ToggleMergeFrame(session_, 4, kView);
    EXPECT_FALSE(session_.Frame(35).InUse);
    EXPECT_EQ(session_.History().undoText(), QStringLiteral("Pelno枠の削除"));

    // All 30 ordinary slots in use: no slot, no step; merge frames still come.
    Given([](Document& doc) {
        // Only slots 1 to 30 are filled, so text and shape frames find no slot while merge slots
        // 31 and up remain available.
        for (int i = 1; i <= 30; ++i)
            doc.Frames[i].InUse = true;
    });
    EXPECT_EQ(AddTextFrame(session_, kView), kNoFreeSlot);
    EXPECT_EQ(AddShapeFrame(session_, kView, editors_), kNoFreeSlot);
    EXPECT_EQ(session_.History().count(), 0);
    ToggleMergeFrame(session_, 0, kView);
    EXPECT_TRUE(session_.Frame(31).InUse);
}

TEST_F(FrameCommands, DuplicateCopiesByKindIntoTheLowestFreeSlotOnTop)
{
    QImage picture(6, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    Given([&](Document& doc) {
        // Text frame 2: everything that is copied differs from the defaults.
        FrameRecord& text = doc.Frames[2];
        // The CRLF line break must survive the copy unchanged.
        text.Text = QStringLiteral("一行目\r\n二行目");
        text.FontName = QStringLiteral("IPAMincho");
        text.FontSize = 10.5f;
        text.Color = 0x123456;
        text.Bold = text.Italic = text.Underline = true;
        text.Style = 4;
        text.FlagText = QStringLiteral("flag");
        text.LeftMm = 150;
        text.TopMm = 200;
        text.WidthMm = 48;
        text.HeightMm = 9;
        MakeFilledShape(doc, 5);
        // A picture frame of its picture's proportions, as the designer leaves one.
        doc.Frames[6].Text = PictureMarker(6);
        doc.Frames[6].InUse = true;
        doc.Frames[6].WidthMm = 30;
        doc.Frames[6].HeightMm = 15;
        doc.Frames[6].Bold = true;
        doc.Frames.FramePicture(6) = picture;
    });

    struct Case {
        int source;
        int copy;
    };
    // Each copy goes to the lowest free slot, and ExpectOneStep ends with a redo that keeps it, so
    // the copies land in 4, then 7 (5 and 6 are taken), then 8.
    for (const Case c : {Case{2, 4}, Case{5, 7}, Case{6, 8}}) {
        SCOPED_TRACE(c.source);
        session_.History().clear();
        session_.Select(c.source);
        const Document before = session_.Doc();
        const FrameRecord from = session_.Frame(c.source);
        // Kept so the picture case can show the copy retains the free slot's own font name and
        // Bold instead of the source's.
        const FrameRecord freeSlot = session_.Frame(c.copy);
        ASSERT_EQ(DuplicateFrame(session_, kView), c.copy);
        const FrameRecord& to = session_.Frame(c.copy);
        EXPECT_EQ(session_.SelectedFrame(), c.copy);
        EXPECT_EQ(to.ZOrder, 52);
        // After the copy takes 52, every value from 1 to 52 must still appear exactly once.
        EXPECT_TRUE(session_.Doc().Frames.ZOrderIsPermutation());
        EXPECT_TRUE(to.InUse);
        EXPECT_EQ(to.WidthMm, from.WidthMm);
        EXPECT_EQ(to.HeightMm, from.HeightMm);
        // Centred in view with the free slot's 50 x 5, not offset from the original.
        EXPECT_EQ(to.LeftMm, kCentredLeft);
        EXPECT_EQ(to.TopMm, kCentredTop);
        EXPECT_EQ(FrameKindOf(to, c.copy), FrameKindOf(from, c.source));

        switch (FrameKindOf(from, c.source)) {
        case FrameKindValue::Text:
            EXPECT_EQ(to.Text, from.Text);
            EXPECT_EQ(to.FontName, from.FontName);
            EXPECT_EQ(to.FontSize, from.FontSize);
            EXPECT_EQ(to.Color, from.Color);
            EXPECT_TRUE(to.Bold && to.Italic && to.Underline);
            EXPECT_EQ(to.Style, 4);
            EXPECT_EQ(to.FlagText, QStringLiteral("flag"));
            break;
        case FrameKindValue::Shape:
            EXPECT_EQ(to.Text, QStringLiteral("<---kavrWShape007---><Round=002.5>"));
            EXPECT_EQ(to.FontName, kShapeRoundedRectangle);
            EXPECT_EQ(to.FontSize, 1.5f);
            EXPECT_EQ(to.Color, 0x0000FFu);
            EXPECT_EQ(to.Style, 0) << "the copy of a filled shape is not filled";
            EXPECT_FALSE(to.Bold);
            EXPECT_TRUE(to.FlagText.isEmpty());
            break;
        case FrameKindValue::Picture:
            EXPECT_EQ(to.Text, PictureMarker(8));
            EXPECT_EQ(to.FontName, freeSlot.FontName);
            EXPECT_FALSE(to.Bold) << "kept as the free slot had it";
            // The picture itself is copied into the new slot's picture store, alongside the marker
            // rebuilt for slot 8.
            EXPECT_EQ(session_.Doc().Frames.FramePicture(8), picture);
            break;
        }
        ExpectOneStep(before, QStringLiteral("枠の複製"));
    }
}

TEST_F(FrameCommands, DuplicateDoesNothingForMergeFramesAndReportsAFullTable)
{
    // A merge frame is not duplicated: the result is 0, not kNoFreeSlot, and both the frames and
    // the selection stay as they were.
    Given([](Document& doc) { doc.Frames[31].InUse = true; });
    session_.Select(31);
    const FrameTable before = session_.Doc().Frames;
    EXPECT_EQ(DuplicateFrame(session_, kView), 0);
    EXPECT_TRUE(session_.Doc().Frames == before);
    EXPECT_EQ(session_.SelectedFrame(), 31);

    Given([](Document& doc) {
        for (int i = 1; i <= 30; ++i)
            doc.Frames[i].InUse = true;
    });
    session_.Select(2);
    const FrameTable full = session_.Doc().Frames;
    EXPECT_EQ(DuplicateFrame(session_, kView), kNoFreeSlot);
    EXPECT_TRUE(session_.Doc().Frames == full);
    EXPECT_FALSE(session_.IsDirty());
    EXPECT_EQ(session_.SelectedFrame(), 2);
}

TEST_F(FrameCommands, DuplicatingADamagedShapeKeepsWhatFollowsItsMarker)
{
    Given([](Document& doc) {
        // The text after the prefix is no valid corner field; the copy keeps it as it is and only
        // swaps in the new slot's prefix.
        doc.Frames[5].Text = ShapeMarkerPrefix(5) + QStringLiteral("junk");
        doc.Frames[5].InUse = true;
    });
    session_.Select(5);
    ASSERT_EQ(DuplicateFrame(session_, kView), 4);
    EXPECT_EQ(session_.Frame(4).Text, ShapeMarkerPrefix(4) + QStringLiteral("junk"));
}

TEST_F(FrameCommands, StackingKeepsAPermutationAndIsAStep)
{
    // The frame on top sent to the bottom: it gets 1, all others move up by one.
    const int top = session_.Doc().Frames.SlotsByZOrder().back();
    const Document before = session_.Doc();
    ChangeZOrder(session_, top, kZOrderBottom);
    // For example, the top frame goes from 52 to 1, a frame at 1 goes to 2, and a frame at 51 goes
    // to 52.
    for (int i = 1; i <= 52; ++i)
        EXPECT_EQ(session_.Frame(i).ZOrder, i == top ? 1 : before.Frames[i].ZOrder + 1) << i;
    ExpectOneStep(before, QStringLiteral("最背面へ移動"));

    // The frame on top raised again changes nothing, and is no step.
    session_.History().clear();
    const int nowTop = session_.Doc().Frames.SlotsByZOrder().back();
    const FrameTable unchanged = session_.Doc().Frames;
    ChangeZOrder(session_, nowTop, kZOrderTop);
    EXPECT_TRUE(session_.Doc().Frames == unchanged);
    EXPECT_EQ(session_.History().count(), 0);

    const FrameTable start = session_.Doc().Frames;
    // The fixed seed repeats the same 300 restackings on every run; moves that change nothing add
    // no step, so the history holds only real changes.
    std::mt19937 random(7);
    for (int step = 0; step < 300; ++step) {
        const int slot = 1 + static_cast<int>(random() % 52);
        ChangeZOrder(session_, slot, random() % 2 ? kZOrderTop : kZOrderBottom);
        ASSERT_TRUE(session_.Doc().Frames.ZOrderIsPermutation()) << step;
    }
    // Undone all the way, the stacking is the first one again.
    while (session_.History().canUndo())
        session_.History().undo();
    EXPECT_TRUE(session_.Doc().Frames == start);
}

} // namespace
} // namespace kavrel
