/*
 * Tests the frame table and the frame commands that run on a DocumentSession. They check the
 * defaults of a new document, filling text frames up to slot 30 and reusing freed slots, merge
 * frames that have slots of their own, stacking order that stays a permutation of 1 to 52,
 * centring a frame in the view with clamping to the page, and telling a frame's kind from its
 * slot's own marker. ClosedEditors stands in for the dialogs, so adding a shape frame goes through
 * the shape editor's fill and store without showing anything.
 */
#include "document/frametable.h"
#include "dialogs/frameeditorlogic.h"
#include "editor/framecommands.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

namespace kavrel {
namespace {

const QString kFont = QStringLiteral("IPAGothic");

// A shape editor closed at once.
class ClosedEditors : public FrameEditors {
public:
    // Adding a text frame opens no dialog here.
    void EditTextFrame(Document&, int, QPointF) override {}
    void EditShapeFrame(Document& doc, int slot, QPointF origin) override
    {
        // Fill and store straight away, as if the shape dialog were closed untouched.
        ShapeFrameEditorValues v = FillShapeFrameValues(doc.Frames[slot], origin, QStringLiteral("5"));
        StoreShapeFrameValues(v, slot, doc.Frames[slot]);
    }
};

// Puts a record back to its defaults as a step, keeping its picture.
void Reset(DocumentSession& session, int slot)
{
    // Run through Perform, so the reset is a recorded step of the session.
    session.Perform(QStringLiteral("reset"), [&](Document& doc) { ResetFrame(doc, slot, kFont); });
}

TEST(FrameTable, NewDocumentHasThreeTextFramesWithSlotThreeOnTop)
{
    Document doc;
    // Set before NewDocument, to show that it clears InUse flags, pictures and the paper size.
    doc.Frames[40].InUse = true;
    doc.Frames.FramePicture(9) = QImage(4, 4, QImage::Format_RGB32);
    doc.PaperWidthMm = 100;
    NewDocument(doc, kFont);

    EXPECT_EQ(doc.PaperWidthMm, 210);
    EXPECT_EQ(doc.PaperHeightMm, 297);
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        const FrameRecord& r = doc.Frames[slot];
        SCOPED_TRACE(slot);
        EXPECT_EQ(r.InUse, slot <= 3);
        EXPECT_TRUE(doc.Frames.FramePicture(slot).isNull());
        // Slots 1 to 3 get 50, 51 and 52, so slot 3 is on top; slots 4 to 52 get 1 to 49.
        EXPECT_EQ(r.ZOrder, slot <= 3 ? 49 + slot : slot - 3);
        EXPECT_EQ(r.FontName, kFont);
        EXPECT_EQ(r.FontSize, 0);
        EXPECT_EQ(r.WidthMm, 50);
        EXPECT_EQ(r.HeightMm, 5);
    }
    const int lefts[] = {10, 70, 130};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(doc.Frames[k].Text, QStringLiteral("テキスト0%1").arg(k));
        EXPECT_EQ(doc.Frames[k].LeftMm, lefts[k - 1]);
        EXPECT_EQ(doc.Frames[k].TopMm, 10);
    }
    EXPECT_EQ(doc.Frames[31].Text, QStringLiteral("(郵便番号)"));
    EXPECT_EQ(doc.Frames[52].Text, QStringLiteral("(メモ)"));
    EXPECT_TRUE(doc.Frames.ZOrderIsPermutation());
}

TEST(FrameTable, AddFrameStopsAtThirtyAndReusesTheLowestFreeSlot)
{
    DocumentSession session(kFont);
    const ViewportGeometry view{600, 400, 50, 50, 3, 0, 0, false, false};
    ClosedEditors editors;
    // Text frames take slots 4 to 30 in order.
    for (int expected = 4; expected <= 30; ++expected)
        ASSERT_EQ(AddTextFrame(session, view), expected);
    EXPECT_EQ(session.SelectedFrame(), -1);   // text frames leave the selection alone

    // Snapshot used to prove that failed adds change nothing.
    const FrameTable before = session.Doc().Frames;
    EXPECT_EQ(AddTextFrame(session, view), kNoFreeSlot);
    EXPECT_EQ(AddShapeFrame(session, view, editors), kNoFreeSlot);
    EXPECT_TRUE(session.Doc().Frames == before);

    // Merge frames have their own slots and still come.
    ToggleMergeFrame(session, 4, view);
    EXPECT_TRUE(session.Frame(35).InUse);

    // Freeing slot 4 makes it the lowest free slot.
    Reset(session, 4);
    EXPECT_EQ(AddShapeFrame(session, view, editors), 4);
    EXPECT_EQ(session.SelectedFrame(), 4);
    // A new shape frame goes on top and becomes the selection.
    EXPECT_EQ(session.Frame(4).ZOrder, 52);
    EXPECT_TRUE(session.Doc().Frames.ZOrderIsPermutation());
}

TEST(FrameTable, ToggleMergeFrameAddsOnTopAndRemovesToTheCaption)
{
    DocumentSession session(kFont);
    const ViewportGeometry view{600, 400, 50, 50, 3, 0, 0, false, false};
    // Merge field 21 uses slot 52.
    ToggleMergeFrame(session, 21, view);
    EXPECT_TRUE(session.Frame(52).InUse);
    EXPECT_EQ(session.Frame(52).ZOrder, 52);

    session.Perform(QStringLiteral("edit"), [](Document& doc) {
        doc.Frames[52].Text = QStringLiteral("書き換え");
        doc.Frames[52].LeftMm = 33;
    });
    // Removing puts back the caption text and the left position of 0, but keeps the stacking
    // position.
    const int z = session.Frame(52).ZOrder;
    ToggleMergeFrame(session, 21, view);
    EXPECT_FALSE(session.Frame(52).InUse);
    EXPECT_EQ(session.Frame(52).Text, QStringLiteral("(メモ)"));
    EXPECT_EQ(session.Frame(52).LeftMm, 0);
    EXPECT_EQ(session.Frame(52).ZOrder, z);

    const FrameTable before = session.Doc().Frames;
    // Fields with no slot are ignored.
    ToggleMergeFrame(session, 22, view);   // no such field
    ToggleMergeFrame(session, -1, view);
    EXPECT_TRUE(session.Doc().Frames == before);
}

TEST(FrameTable, ZOrderStaysAPermutationUnderAnyMoves)
{
    Document doc;
    NewDocument(doc, kFont);
    // A fixed seed makes any failing step repeatable.
    QRandomGenerator random(1234);
    for (int step = 0; step < 2000; ++step) {
        const int slot = random.bounded(kFirstSlot, kLastSlot + 1);
        const bool top = random.bounded(2) == 0;
        ChangeZOrder(doc, slot, top ? kZOrderTop : kZOrderBottom);
        // Top is always 52 and bottom always 1.
        ASSERT_EQ(doc.Frames[slot].ZOrder, top ? 52 : 1);
        ASSERT_TRUE(doc.Frames.ZOrderIsPermutation()) << "after step " << step;
    }
    // Moving to the top keeps the others in their relative order.
    const auto before = doc.Frames.SlotsByZOrder();
    ChangeZOrder(doc, before[10], kZOrderTop);
    const auto after = doc.Frames.SlotsByZOrder();
    EXPECT_EQ(after[51], before[10]);
    // Slots below position 10 keep their places; those above it shift down by one.
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(after[i], before[i < 10 ? i : i + 1]);
}

TEST(FrameTable, CentreFrameClampsToThePage)
{
    Document doc;
    NewDocument(doc, kFont);
    FrameRecord& r = doc.Frames[1];
    r.WidthMm = 20;
    r.HeightMm = 10;
    struct Case {
        int pageLeft, pageTop, scale;
        int left, top;
    } cases[] = {
        // Viewport 600 x 400 at scale 3: (300 - 50 - 30) / 3 = 73.3 -> 73, (200 - 50 - 15) / 3 = 45.
        {50, 50, 3, 73, 45},
        // Scrolled far right and down: clamped 10 mm inside the right and bottom edges.
        {-3000, -3000, 3, 200, 287},
        // The page lies right of and below the centre: 0.
        {500, 300, 3, 0, 0},
        // Halves go to the even neighbour: (300 - 36 - 60) / 6 = 34, (200 - 47 - 30) / 6 = 20.5 -> 20.
        {36, 47, 6, 34, 20},
    };
    for (const Case& c : cases) {
        ViewportGeometry view;
        view.ViewportWidth = 600;
        view.ViewportHeight = 400;
        view.PageLeft = c.pageLeft;
        view.PageTop = c.pageTop;
        view.CanvasScale = c.scale;
        // Each case sets only the view fields the cases vary, on a default-constructed view.
        const FramePosition at = CentreFramePosition(doc, 1, view);
        EXPECT_EQ(at.LeftMm, c.left) << c.pageLeft;
        EXPECT_EQ(at.TopMm, c.top) << c.pageTop;
    }
}

TEST(FrameTable, KindComesFromTheSlotsOwnMarker)
{
    struct Case {
        int slot;
        QString text;
        FrameKindValue kind;
    } cases[] = {
        {7, QStringLiteral("<---kavrWPic007--->"), FrameKindValue::Picture},
        {5, QStringLiteral("<---kavrWPic004--->"), FrameKindValue::Text},   // another slot's marker
        {7, QStringLiteral("<---kavrWPic007---> "), FrameKindValue::Text},  // not the whole text
        {7, QStringLiteral("<---KAVRWPIC007--->"), FrameKindValue::Text},   // case matters
        {4, QStringLiteral("<---kavrWShape004---><Round=002.5>"), FrameKindValue::Shape},
        {4, QStringLiteral("<---kavrWShape004--->anything"), FrameKindValue::Shape},
        {4, QStringLiteral("<---kavrWShape004--"), FrameKindValue::Text},
        {12, QStringLiteral("<---kavrWShape004---><Round=000.0>"), FrameKindValue::Text},
        {31, QStringLiteral("(郵便番号)"), FrameKindValue::Text},
    };
    for (const Case& c : cases) {
        FrameRecord r;
        r.Text = c.text;
        EXPECT_EQ(FrameKindOf(r, c.slot), c.kind) << c.text.toStdString();
    }
    // The picture marker is 19 characters long and the shape prefix 21.
    EXPECT_EQ(PictureMarker(7).size(), 19);
    EXPECT_EQ(ShapeMarkerPrefix(4).size(), 21);
    EXPECT_EQ(ShapeMarkerText(4, 2.5), QStringLiteral("<---kavrWShape004---><Round=002.5>"));
    double corner = 0;
    // The marker keeps one decimal, so 12.25 comes back as 12.2.
    ASSERT_TRUE(ReadShapeCorner(ShapeMarkerText(4, 12.25), corner));
    EXPECT_DOUBLE_EQ(corner, 12.2);
}

} // namespace
} // namespace kavrel
