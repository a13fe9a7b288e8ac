/*
 * Tests paper size handling at every level. It covers the fixed-column list of sizes,
 * CheckPaperSize's refusal messages, and ApplyPaperSize's moving of frames, both on a bare
 * document and as one undo step on a session. It also covers the dialog, which fills its two
 * fields from the list, draws a scaled preview and refuses to close while the size is invalid.
 * MessageRecorder captures the messages the dialog shows, and those messages match the ones
 * CheckPaperSize returns.
 */
#include "dialogs/papersize.h"
#include "editor/papercommand.h"
#include "dialogs/ui/papersizedialog.h"

#include "support/dialogdriving.h"
#include "support/messagerecorder.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::Child;
using test::ChooseEntry;
using test::TypeInto;

TEST(PaperList, EntriesAreStoredInFixedColumns)
{
    // Entry 0 is a prompt, so entry i describes PaperTable()[i - 1].
    const QStringList entries = PaperListEntries();
    ASSERT_EQ(entries.size(), 23);
    EXPECT_EQ(entries[0], QStringLiteral("用紙選択"));
    EXPECT_EQ(entries[2], QStringLiteral("Ａ４　　　　　210 x 297        00"));
    EXPECT_EQ(entries[9], QStringLiteral("長型４号封筒横205 x  90        20"));
    EXPECT_EQ(entries[6], QStringLiteral("官製はがき　　100 x 148        00"));
    EXPECT_EQ(entries[20], QStringLiteral("洋型３号封筒横148 x  98        00"));
    EXPECT_EQ(entries[21], QStringLiteral("往復はがき　　200 x 148        00"));
    EXPECT_EQ(entries[22], QStringLiteral("往復はがき縦　148 x 200        00"));
    // Every size entry is 26 characters long: a seven-character full-width name, the width in
    // columns 7 to 9, " x ", the height right-aligned in columns 13 to 15, eight blanks, and two
    // final characters. PaperEntryTexts reads the width and height back from those columns.
    for (int i = 1; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        const QString& e = entries[i];
        EXPECT_EQ(e.size(), 26);
        EXPECT_EQ(e.mid(10, 3), " x ");
        EXPECT_EQ(e.mid(16, 8), QString(8, u' '));
        for (QChar c : e.left(7))
            EXPECT_GE(c.unicode(), 0x3000) << "names are full-width, padded with U+3000";
        QString w;
        QString h;
        ASSERT_TRUE(PaperEntryTexts(entries, i, w, h));
        EXPECT_EQ(w.toInt(), PaperTable()[i - 1].WidthMm);
        EXPECT_EQ(h.toInt(), PaperTable()[i - 1].HeightMm);
    }
}

TEST(PaperSizeChecks, FirstFailingCheckSelectsTheMessage)
{
    struct Case {
        QString width;
        QString height;
        QString message;   // empty: accepted
    };
    // The checks run in a fixed order, and only the first failure is reported: width too short,
    // height too short, width too long, height too long. So 500 by 5 reports the short height, not
    // the long width. Values are rounded half to even before the check, so 8.5 fails as 8 and
    // 421.5 fails as 422, while 420.5 passes as 420. Surrounding blanks are ignored, but a unit or
    // an empty field is not a number.
    const Case cases[] = {
        {"10", "10", ""},
        {"420", "420", ""},
        {"9", "100", "横が短過ぎます\r\n10以上に設定して下さい"},
        {"100", "9", "縦が短過ぎます\r\n10以上に設定して下さい"},
        {"421", "100", "横が長過ぎます\r\n420以下に設定して下さい"},
        {"100", "421", "縦が長過ぎます\r\n420以下に設定して下さい"},
        {"5", "500", "横が短過ぎます\r\n10以上に設定して下さい"},
        {"500", "5", "縦が短過ぎます\r\n10以上に設定して下さい"},
        {"500", "500", "横が長過ぎます\r\n420以下に設定して下さい"},
        {"9.5", "100", ""},   // rounds to 10, the even neighbour
        {"8.5", "100", "横が短過ぎます\r\n10以上に設定して下さい"},
        {"100", "420.5", ""},
        {"100", "421.5", "縦が長過ぎます\r\n420以下に設定して下さい"},
        {"70000", "100", "横が長過ぎます\r\n420以下に設定して下さい"},
        {"abc", "100", "数値を入力して下さい"},
        {"100", "", "数値を入力して下さい"},
        {"210mm", "297", "数値を入力して下さい"},
        {" 210.5 ", "297", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.width + " x " + c.height).toStdString());
        const std::optional<Message> refusal = CheckPaperSize(c.width, c.height);
        if (c.message.isEmpty()) {
            EXPECT_FALSE(refusal.has_value());
            continue;
        }
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->Text, c.message);
        EXPECT_EQ(refusal->Title, QStringLiteral("用紙サイズ変更"));
        EXPECT_EQ(refusal->Icon, MessageIcon::Warning);
        EXPECT_EQ(refusal->Buttons, MessageButtons::Ok);
    }
}

TEST(PaperSizeCommand, FramesBeyondTheNewPageAreMovedBackAndReported)
{
    Document doc;
    NewDocument(doc, QStringLiteral("IPAPGothic"));
    // place sets a slot's rectangle in whole millimetres, cast into the record's 16-bit fields.
    auto place = [&](int slot, int left, int top, int width, int height, bool inUse) {
        FrameRecord& r = doc.Frames[slot];
        r.LeftMm = static_cast<std::int16_t>(left);
        r.TopMm = static_cast<std::int16_t>(top);
        r.WidthMm = static_cast<std::int16_t>(width);
        r.HeightMm = static_cast<std::int16_t>(height);
        r.InUse = inUse;
    };
    place(1, 90, 10, 50, 5, true);    // left edge still on a 100 mm page: stays, 40 mm past the edge
    place(2, 130, 10, 50, 5, true);   // moved to 100 - 50
    place(3, 10, 200, 50, 20, true);  // top moved to 148 - 20
    place(9, 150, 10, 50, 5, false);  // a free slot is moved but not reported
    // A frame is pulled back only when one of its edges starts beyond the new page, and then just
    // far enough for its far side to meet the page edge. LastMovedSlot is the last in-use slot
    // moved, here 3, so the free slot 9 neither counts nor raises the notice.
    PaperSizeOutcome out = ApplyPaperSize(doc, 100, 148);
    EXPECT_EQ(doc.PaperWidthMm, 100.0f);
    EXPECT_EQ(doc.PaperHeightMm, 148.0f);
    EXPECT_EQ(doc.Frames[1].LeftMm, 90);
    EXPECT_EQ(doc.Frames[2].LeftMm, 50);
    EXPECT_EQ(doc.Frames[3].TopMm, 128);
    EXPECT_EQ(doc.Frames[3].LeftMm, 10);
    EXPECT_EQ(doc.Frames[9].LeftMm, 50);
    EXPECT_EQ(out.LastMovedSlot, 3);
    ASSERT_TRUE(out.Notice.has_value());
    EXPECT_EQ(out.Notice->Text, QStringLiteral("はみ出してしまう枠があります\r\n用紙内に収まるように移動します"));
    EXPECT_EQ(out.Notice->Icon, MessageIcon::Information);
    EXPECT_EQ(out.Notice->Title, QStringLiteral("Mirandol５"));

    // The same size again: nothing moves, nothing is said.
    out = ApplyPaperSize(doc, 100, 148);
    EXPECT_EQ(out.LastMovedSlot, 0);
    EXPECT_FALSE(out.Notice.has_value());

    // On the session the change is one step with the frames it moves; the same size again
    // changes nothing and is no step.
    DocumentSession session(QStringLiteral("IPAPGothic"));
    SetPaperSize(session, 100, 148);
    EXPECT_TRUE(session.IsDirty());
    EXPECT_EQ(session.History().undoText(), QStringLiteral("用紙サイズの変更"));
    EXPECT_EQ(session.Frame(3).LeftMm, 50);
    // After the session is marked saved, setting the same size must leave it clean, which shows
    // that no undo step was pushed. The undo then reverts the first change, page and frame
    // together.
    session.MarkSaved(QString());
    SetPaperSize(session, 100, 148);
    EXPECT_FALSE(session.IsDirty());
    session.History().undo();
    EXPECT_EQ(session.Doc().PaperWidthMm, 210.0f);
    EXPECT_EQ(session.Frame(3).LeftMm, 130);
}

// Field(0) is the width and Field(1) the height, as the entries chosen below show.
class PaperDialogTest : public testing::Test {
protected:
    QLineEdit* Field(int k) { return Child<QLineEdit>(&dialog_, QStringLiteral("Text1_%1").arg(k)); }
    QComboBox* List() { return Child<QComboBox>(&dialog_, "Combo1"); }

    PaperSizeDialog dialog_{nullptr};
    test::MessageRecorder messages_;
};

TEST_F(PaperDialogTest, ChoosingAnEntryFillsTheFieldsAndTheEmptyPromptChangesNothing)
{
    EXPECT_EQ(dialog_.windowTitle(), QStringLiteral("用紙サイズ変更"));
    EXPECT_EQ(List()->currentIndex(), 0);
    EXPECT_EQ(List()->count(), 23);
    // The list starts on the prompt entry, and SetPaperSize fills only the fields.
    dialog_.SetPaperSize(210, 297);
    dialog_.show();
    ChooseEntry(List(), 21);   // 往復はがき
    EXPECT_EQ(Field(0)->text(), "200");
    EXPECT_EQ(Field(1)->text(), "148");
    ChooseEntry(List(), 8);   // 長型４号封筒
    EXPECT_EQ(Field(0)->text(), "90");
    EXPECT_EQ(Field(1)->text(), "205");
    // Choosing the prompt entry leaves the typed text in the fields untouched.
    TypeInto(Field(0), "123");
    ChooseEntry(List(), 0);
    EXPECT_EQ(Field(0)->text(), "123");
    EXPECT_EQ(Field(1)->text(), "205");
    dialog_.close();
    EXPECT_FALSE(dialog_.isVisible());

    // Reopened, the fields show the page size although the list keeps its last entry.
    ChooseEntry(List(), 8);
    dialog_.SetPaperSize(100, 148);
    EXPECT_EQ(List()->currentIndex(), 8);
    EXPECT_EQ(Field(0)->text(), "100");
    EXPECT_EQ(Field(1)->text(), "148");
}

TEST_F(PaperDialogTest, PreviewIsDrawnAtThreeAndAHalfMillimetresAPixelCentred)
{
    // The preview is the Label1 frame, sized at 3.5 mm a pixel and centred within a pixel in
    // Picture1's contents. For example, 297 by 420 gives 84.9 by 120, rounded to 85 by 120, and
    // 100 by 148 gives 28.6 by 42.3, rounded to 29 by 42.
    const QSize area = Child<QFrame>(&dialog_, "Picture1")->contentsRect().size();
    struct Case {
        QString w;
        QString h;
        QSize size;
    };
    for (const Case& c : {Case{"297", "420", {85, 120}}, Case{"100", "148", {29, 42}}, Case{"35", "7", {10, 2}}}) {
        TypeInto(Field(0), c.w);
        TypeInto(Field(1), c.h);
        const QRect r = dialog_.PreviewRect();
        EXPECT_EQ(r.size(), c.size) << c.w.toStdString();
        EXPECT_LE(std::abs(2 * r.left() + r.width() - area.width()), 1);
        EXPECT_LE(std::abs(2 * r.top() + r.height() - area.height()), 1);
        EXPECT_EQ(Child<QFrame>(&dialog_, "Label1")->size(), c.size);
    }
    // A negative width (pasted in one piece) cannot be drawn: the old width stays, the rest
    // still follows.
    Field(0)->setText("-50");
    TypeInto(Field(1), "70");
    EXPECT_EQ(dialog_.PreviewRect().size(), QSize(10, 20));
}

TEST_F(PaperDialogTest, ClosingIsRefusedUntilTheSizeIsValid)
{
    dialog_.SetPaperSize(210, 297);
    dialog_.show();
    TypeInto(Field(0), "5");
    TypeInto(Field(1), "500");
    // The refused close records exactly one message, the width's, even though the height fails
    // too.
    dialog_.close();
    EXPECT_TRUE(dialog_.isVisible()) << "the dialog stays open";
    ASSERT_EQ(messages_.Messages.size(), 1u);
    EXPECT_EQ(messages_.Messages[0].Text, QStringLiteral("横が短過ぎます\r\n10以上に設定して下さい"));
    EXPECT_EQ(Field(0)->text(), "5") << "the user's text is left as typed";

    TypeInto(Field(0), "abc");
    TypeInto(Field(1), "297");
    // Escape is refused the same way as close, with the number message because the width is not a
    // number.
    QTest::keyClick(&dialog_, Qt::Key_Escape);
    EXPECT_TRUE(dialog_.isVisible());
    EXPECT_EQ(messages_.Messages.back().Text, QStringLiteral("数値を入力して下さい"));

    struct Case {
        QString typed;
        int taken;
    };
    // An accepted close adds no message, and the values taken are the rounded ones: 210.5 and
    // 211.5 round to their even neighbours 210 and 212. The height stays at the 297 typed earlier.
    for (const Case& c : {Case{"210.5", 210}, Case{"211.5", 212}, Case{"10", 10}, Case{"420", 420}}) {
        SCOPED_TRACE(c.typed.toStdString());
        dialog_.show();
        TypeInto(Field(0), c.typed);
        const size_t shown = messages_.Messages.size();
        dialog_.close();
        EXPECT_FALSE(dialog_.isVisible());
        EXPECT_EQ(messages_.Messages.size(), shown);
        EXPECT_EQ(dialog_.PaperWidthValue(), c.taken);
        EXPECT_EQ(dialog_.PaperHeightValue(), 297);
    }
}

TEST_F(PaperDialogTest, ShowModalReturnsOnlyWithAValidSize)
{
    dialog_.SetPaperSize(210, 297);
    // ShowModal runs its own event loop, so the user's actions are queued to run inside it.
    // ShowModal returns only after the second, valid close, and the refused close leaves one
    // message.
    QTimer::singleShot(0, &dialog_, [&] {
        TypeInto(Field(1), "421");
        dialog_.close();   // refused
        EXPECT_TRUE(dialog_.isVisible());
        TypeInto(Field(1), "148");
        dialog_.close();
    });
    dialog_.ShowModal();
    EXPECT_EQ(messages_.Messages.size(), 1u);
    EXPECT_EQ(dialog_.PaperWidthValue(), 210);
    EXPECT_EQ(dialog_.PaperHeightValue(), 148);
}

} // namespace
} // namespace kavrel
