#include "editor/framecommands.h"

#include "dialogs/frameeditorlogic.h"

#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace kavrel {
namespace {

const QString kFont = QStringLiteral("IPAPGothic");

// Records what the window is asked to do, in order.
class RecordingHooks : public FrameView {
public:
    QStringList Calls;
    ViewportGeometry View;
    std::map<int, QPoint> Surfaces;   // surface positions in pixels, where the window has them
    Document* Doc = nullptr;

    void SetFrameBackColor(int slot, std::uint32_t color) override
    {
        Calls << QStringLiteral("back %1 %2").arg(slot).arg(color, 6, 16, QChar('0'));
    }
    void RedrawFrame(int slot) override { Calls << QStringLiteral("redraw %1").arg(slot); }
    void ShowFrame(int slot) override { Calls << QStringLiteral("show %1").arg(slot); }
    void MoveFrame(int slot) override
    {
        Calls << QStringLiteral("move %1").arg(slot);
        if (Doc)
            Surfaces[slot] = QPoint(Doc->Frames[slot].LeftMm * View.CanvasScale, Doc->Frames[slot].TopMm * View.CanvasScale);
    }
    void RaiseFrame(int slot) override { Calls << QStringLiteral("raise %1").arg(slot); }
    void LowerFrame(int slot) override { Calls << QStringLiteral("lower %1").arg(slot); }
    void HideResizeHandle() override { Calls << QStringLiteral("hide handle"); }
    void PlaceResizeHandle(int slot) override { Calls << QStringLiteral("handle %1").arg(slot); }
    void ShowFrameMarkers(int slot) override { Calls << QStringLiteral("markers %1").arg(slot); }
    void RaiseGhostAndHandle() override { Calls << QStringLiteral("ghost"); }
    void LimitReached() override { Calls << QStringLiteral("limit"); }
    ViewportGeometry Viewport() const override { return View; }
    std::optional<QPoint> FrameSurfacePos(int slot) const override
    {
        const auto it = Surfaces.find(slot);
        return it == Surfaces.end() ? std::nullopt : std::optional<QPoint>(it->second);
    }
};

// Editors closed by the user without changing anything: the boxes are corrected on closing
// and stored, as the real dialogs do.
class UntouchedEditors : public FrameEditors {
public:
    QStringList Calls;
    double Corner = 5;

    void EditTextFrame(Document& doc, int slot, QPointF origin) override
    {
        Calls << QStringLiteral("text %1 at %2,%3").arg(slot).arg(origin.x()).arg(origin.y());
        TextFrameEditorValues v = FillTextFrameValues(doc.Frames[slot], origin);
        CorrectPlacementOnClose(v.Placement, doc.PaperWidthMm, doc.PaperHeightMm);
        StoreTextFrameValues(v, doc.Frames[slot]);
    }
    void EditShapeFrame(Document& doc, int slot, QPointF origin) override
    {
        Calls << QStringLiteral("shape %1 at %2,%3").arg(slot).arg(origin.x()).arg(origin.y());
        ShapeFrameEditorValues v = FillShapeFrameValues(doc.Frames[slot], origin, QStringLiteral("5"));
        CorrectPlacementOnClose(v.Placement, doc.PaperWidthMm, doc.PaperHeightMm);
        StoreShapeFrameValues(v, slot, doc.Frames[slot]);
    }
    double ShapeCornerSize() const override { return Corner; }
};

class FrameCommands : public testing::Test {
protected:
    void SetUp() override
    {
        hooks_.View = {600, 400, 50, 50, 3, 0, 0, false, false};
        hooks_.Doc = &doc_;
        NewDocument(doc_, kFont, &hooks_);
        hooks_.Calls.clear();
    }

    // A shape frame in slot 5: filled, bold, with a flag text, corner 2.5.
    void MakeFilledShape(int slot)
    {
        FrameRecord& r = doc_.Frames[slot];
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

    Document doc_;
    RecordingHooks hooks_;
    UntouchedEditors editors_;
    int dirty_ = 0;
    int selected_ = -1;
};

TEST_F(FrameCommands, EditFrameOpensTheEditorOfTheKindAndAlwaysSetsDirty)
{
    MakeFilledShape(5);
    doc_.Frames[6].Text = PictureMarker(6);
    doc_.Frames[6].InUse = true;
    ToggleMergeFrame(doc_, 4, kFont);   // slot 35
    hooks_.Surfaces[2] = QPoint(211, 31);
    hooks_.Calls.clear();

    struct Case {
        int slot;
        EditFrameResult result;
        QString editorCall;
    };
    const Case cases[] = {
        {2, EditFrameResult::Edited, QStringLiteral("text 2 at 70.3333,10.3333")},   // the surface's place
        {35, EditFrameResult::Edited, QStringLiteral("text 35 at %1,%2")},
        {5, EditFrameResult::Edited, QStringLiteral("shape 5 at 20,30")},
        {6, EditFrameResult::PictureMenu, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        dirty_ = 0;
        editors_.Calls.clear();
        hooks_.Calls.clear();
        const FrameRecord before = doc_.Frames[c.slot];
        EXPECT_EQ(EditFrame(doc_, c.slot, 3, dirty_, editors_, &hooks_), c.result);
        if (c.result == EditFrameResult::PictureMenu) {
            EXPECT_TRUE(editors_.Calls.isEmpty());
            EXPECT_TRUE(hooks_.Calls.isEmpty());
            EXPECT_EQ(dirty_, 0);
            EXPECT_EQ(doc_.Frames[c.slot], before);
            continue;
        }
        ASSERT_EQ(editors_.Calls.size(), 1);
        if (c.slot == 35)
            EXPECT_EQ(editors_.Calls[0], c.editorCall.arg(before.LeftMm).arg(before.TopMm));
        else
            EXPECT_EQ(editors_.Calls[0], c.editorCall);
        EXPECT_EQ(dirty_, 1) << "closing an editor without changes still marks the document";
        EXPECT_EQ(hooks_.Calls, QStringList({QStringLiteral("redraw %1").arg(c.slot), "handle 3", "markers 3"}));
        EXPECT_TRUE(doc_.Frames[c.slot].InUse);
    }
    // Frame 2's surface sat at 211, 31 pixels: the untouched editor stores that place.
    EXPECT_EQ(doc_.Frames[2].LeftMm, 70);
    EXPECT_EQ(doc_.Frames[2].TopMm, 10);
    // The shape editor rebuilt the marker and kept the corner.
    EXPECT_EQ(doc_.Frames[5].Text, ShapeMarkerText(5, 2.5));

    EXPECT_EQ(FrameMenuStateFor(doc_, 6).EditEnabled, false);
    EXPECT_EQ(FrameMenuStateFor(doc_, 6).TurnVisible, true);
    EXPECT_EQ(FrameMenuStateFor(doc_, 5).EditEnabled, true);
    EXPECT_EQ(FrameMenuStateFor(doc_, 5).TurnVisible, false);
}

TEST_F(FrameCommands, DeleteFreesTheSlotClearsThePictureAndTheSelection)
{
    doc_.Frames[4].Text = PictureMarker(4);
    doc_.Frames[4].LeftMm = 33;
    doc_.Frames[4].InUse = true;
    doc_.Frames.FramePicture(4) = QImage(8, 8, QImage::Format_RGB32);
    const std::int16_t z = doc_.Frames[4].ZOrder;
    selected_ = 4;
    DeleteFrame(doc_, selected_, dirty_, kFont, &hooks_);
    EXPECT_EQ(dirty_, 1);
    EXPECT_EQ(selected_, -1);
    EXPECT_FALSE(doc_.Frames[4].InUse);
    EXPECT_EQ(doc_.Frames[4].Text, QStringLiteral("テキスト04"));
    EXPECT_EQ(doc_.Frames[4].LeftMm, 0);
    EXPECT_EQ(doc_.Frames[4].ZOrder, z);
    EXPECT_TRUE(doc_.Frames.FramePicture(4).isNull());
    EXPECT_EQ(hooks_.Calls, QStringList({"back 4 c0ffff", "redraw 4", "hide handle"}));

    // A merge frame goes through the merge-field toggle and gets its caption back.
    ToggleMergeFrame(doc_, 4, kFont);
    doc_.Frames[35].Text = QStringLiteral("山田太郎");
    selected_ = 35;
    dirty_ = 0;
    DeleteFrame(doc_, selected_, dirty_, kFont, &hooks_);
    EXPECT_FALSE(doc_.Frames[35].InUse);
    EXPECT_EQ(doc_.Frames[35].Text, QStringLiteral("(氏名１)"));
    EXPECT_EQ(dirty_, 1);

    // Nothing selected: nothing happens.
    const FrameTable before = doc_.Frames;
    dirty_ = 0;
    DeleteFrame(doc_, selected_, dirty_, kFont, &hooks_);
    EXPECT_EQ(dirty_, 0);
    EXPECT_EQ(doc_.Frames, before);
}

TEST_F(FrameCommands, ANewShapeFrameTakesTheDefaultsTheCornerBoxAndTheCentredPlace)
{
    editors_.Corner = 2.5;
    hooks_.View = {600, 400, 50, 50, 3, 0, 0, false, false};
    // The window runs the shape follow-up of AddFrame.
    const int slot = AddFrame(doc_, 1, false, selected_, &hooks_);
    ASSERT_EQ(slot, 4);
    MakeShapeFrame(doc_, slot, dirty_, editors_, &hooks_);
    EXPECT_EQ(selected_, 4);
    const FrameRecord& r = doc_.Frames[4];
    EXPECT_EQ(r.Text, QStringLiteral("<---kavrWShape004---><Round=002.5>"));
    EXPECT_EQ(r.FontName, QStringLiteral("四角"));
    EXPECT_EQ(r.FontSize, 0.0f);
    EXPECT_EQ(r.Color, 0u);
    EXPECT_EQ(r.Style, 0);
    EXPECT_EQ(r.WidthMm, 50);
    EXPECT_EQ(r.HeightMm, 50);
    EXPECT_TRUE(r.InUse) << "the editor's store puts the frame in use";
    EXPECT_EQ(dirty_, 1);
    EXPECT_EQ(r.ZOrder, 52);
    // The editor showed where AddFrame had put the surface (centred for the free slot's 50 x 5)
    // and stored that place.
    EXPECT_EQ(editors_.Calls, QStringList({QStringLiteral("shape 4 at 58,48")}));
    EXPECT_EQ(r.LeftMm, 58);
    EXPECT_EQ(r.TopMm, 48);
    EXPECT_TRUE(hooks_.Calls.contains("back 4 f0ffff"));
    const qsizetype redraw = hooks_.Calls.indexOf("redraw 4");
    ASSERT_GE(redraw, 0);
    EXPECT_EQ(hooks_.Calls.mid(redraw, 3), QStringList({"redraw 4", "handle 4", "markers 4"}));
}

TEST_F(FrameCommands, ShapeDefaultsLeaveStackingAndPictureAlone)
{
    FrameRecord& r = doc_.Frames[2];
    r.Bold = r.Italic = r.Underline = true;
    r.FlagText = QStringLiteral("x");
    r.LeftMm = 70;
    doc_.Frames.FramePicture(2) = QImage(4, 4, QImage::Format_RGB32);
    const std::int16_t z = r.ZOrder;
    ApplyShapeDefaults(doc_, 2, 5, &hooks_);
    EXPECT_EQ(r.Text, QStringLiteral("<---kavrWShape002---><Round=005.0>"));
    EXPECT_FALSE(r.Bold || r.Italic || r.Underline || r.InUse);
    EXPECT_TRUE(r.FlagText.isEmpty());
    EXPECT_EQ(r.LeftMm, 0);
    EXPECT_EQ(r.ZOrder, z);
    EXPECT_FALSE(doc_.Frames.FramePicture(2).isNull());
    EXPECT_EQ(hooks_.Calls, QStringList({"back 2 f0ffff"}));
}

TEST_F(FrameCommands, DuplicateCopiesByKindIntoTheLowestFreeSlotOnTop)
{
    // Text frame 2: everything that is copied differs from the defaults.
    FrameRecord& text = doc_.Frames[2];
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
    MakeFilledShape(5);
    doc_.Frames[6].Text = PictureMarker(6);
    doc_.Frames[6].InUse = true;
    doc_.Frames[6].WidthMm = 31;
    doc_.Frames[6].HeightMm = 22;
    doc_.Frames[6].Bold = true;
    QImage picture(6, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    doc_.Frames.FramePicture(6) = picture;

    struct Case {
        int source;
        int copy;
    };
    for (const Case c : {Case{2, 4}, Case{5, 7}, Case{6, 8}}) {
        SCOPED_TRACE(c.source);
        selected_ = c.source;
        dirty_ = 0;
        hooks_.Calls.clear();
        const FrameRecord from = doc_.Frames[c.source];
        const FrameRecord freeSlot = doc_.Frames[c.copy];
        ASSERT_EQ(DuplicateFrame(doc_, selected_, dirty_, &hooks_), c.copy);
        const FrameRecord& to = doc_.Frames[c.copy];
        EXPECT_EQ(selected_, c.copy);
        EXPECT_EQ(dirty_, 1);
        EXPECT_EQ(to.ZOrder, 52);
        EXPECT_TRUE(doc_.Frames.ZOrderIsPermutation());
        EXPECT_TRUE(to.InUse);
        EXPECT_EQ(to.WidthMm, from.WidthMm);
        EXPECT_EQ(to.HeightMm, from.HeightMm);
        // Centred in view with the free slot's size, not offset from the original.
        Document probe = doc_;
        probe.Frames[c.copy].WidthMm = freeSlot.WidthMm;
        probe.Frames[c.copy].HeightMm = freeSlot.HeightMm;
        const FramePosition centred = CentreFramePosition(probe, c.copy, hooks_.View);
        EXPECT_EQ(to.LeftMm, centred.LeftMm);
        EXPECT_EQ(to.TopMm, centred.TopMm);
        EXPECT_EQ(hooks_.Calls.mid(hooks_.Calls.size() - 3),
            QStringList({QStringLiteral("redraw %1").arg(c.copy), QStringLiteral("handle %1").arg(c.copy),
                QStringLiteral("markers %1").arg(c.copy)}));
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
            EXPECT_TRUE(hooks_.Calls.contains("back 7 f0ffff"));
            break;
        case FrameKindValue::Picture:
            EXPECT_EQ(to.Text, PictureMarker(8));
            EXPECT_EQ(to.FontName, freeSlot.FontName);
            EXPECT_FALSE(to.Bold) << "kept as the free slot had it";
            EXPECT_EQ(doc_.Frames.FramePicture(8), picture);
            break;
        }
    }
}

TEST_F(FrameCommands, DuplicateDoesNothingForMergeFramesAndReportsAFullTable)
{
    ToggleMergeFrame(doc_, 0, kFont);
    selected_ = 31;
    const Document before = doc_;
    EXPECT_EQ(DuplicateFrame(doc_, selected_, dirty_, &hooks_), 0);
    EXPECT_EQ(doc_.Frames, before.Frames);
    EXPECT_EQ(selected_, 31);

    for (int i = 1; i <= 30; ++i)
        doc_.Frames[i].InUse = true;
    selected_ = 2;
    hooks_.Calls.clear();
    const FrameTable full = doc_.Frames;
    EXPECT_EQ(DuplicateFrame(doc_, selected_, dirty_, &hooks_), 0);
    EXPECT_EQ(hooks_.Calls, QStringList({"limit"}));
    EXPECT_EQ(doc_.Frames, full);
    EXPECT_EQ(dirty_, 0);
    EXPECT_EQ(selected_, 2);
}

TEST_F(FrameCommands, DuplicatingADamagedShapeKeepsWhatFollowsItsMarker)
{
    doc_.Frames[5].Text = ShapeMarkerPrefix(5) + QStringLiteral("junk");
    doc_.Frames[5].InUse = true;
    selected_ = 5;
    ASSERT_EQ(DuplicateFrame(doc_, selected_, dirty_, &hooks_), 4);
    EXPECT_EQ(doc_.Frames[4].Text, ShapeMarkerPrefix(4) + QStringLiteral("junk"));
}

TEST_F(FrameCommands, StackingKeepsAPermutationAndTheGhostAndHandleOnTop)
{
    // The frame on top sent to the bottom: it gets 1, all others move up by one.
    const int top = doc_.Frames.SlotsByZOrder().back();
    FrameTable before = doc_.Frames;
    ChangeZOrder(doc_, top, kZOrderBottom, &hooks_);
    for (int i = 1; i <= 52; ++i)
        EXPECT_EQ(doc_.Frames[i].ZOrder, i == top ? 1 : before[i].ZOrder + 1) << i;
    EXPECT_EQ(hooks_.Calls, QStringList({QStringLiteral("lower %1").arg(top), "ghost"}));

    // The frame on top raised again changes nothing.
    const int nowTop = doc_.Frames.SlotsByZOrder().back();
    before = doc_.Frames;
    ChangeZOrder(doc_, nowTop, kZOrderTop, &hooks_);
    EXPECT_EQ(doc_.Frames, before);

    std::mt19937 random(7);
    for (int step = 0; step < 300; ++step) {
        const int slot = 1 + static_cast<int>(random() % 52);
        ChangeZOrder(doc_, slot, random() % 2 ? kZOrderTop : kZOrderBottom, &hooks_);
        ASSERT_TRUE(doc_.Frames.ZOrderIsPermutation()) << step;
        ASSERT_EQ(hooks_.Calls.back(), "ghost");
    }
}

} // namespace
} // namespace kavrel
