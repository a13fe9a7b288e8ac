/*
 * Tests the shape frame editor. It covers the editor's layout and lists, how the editor reads a
 * frame's shape type, rectangle, line width, fill, colour and corner size from a document slot and
 * stores them back, and how the corner size carries over to the next new shape frame. Each edit is
 * FillShapeFrameEditor, show, the user's actions, close, and then StoreShapeFrameEditor. The
 * fixture's Edit runs that sequence on slot 7, which is preset as a 50 by 40 mm rectangle at 20,
 * 30.
 */
#include "dialogs/ui/shapeframeeditor.h"

#include "dialogs/ui/colorbutton.h"
#include "dialogs/ui/frameeditors.h"
#include "support/dialogdriving.h"
#include "support/messagerecorder.h"

#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace kavrel {
namespace {

using test::Child;
using test::ChooseEntry;
using test::Text;
using test::TypeInto;

class ShapeEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        editor_ = std::make_unique<ShapeFrameEditor>(nullptr);
        NewDocument(doc_, QStringLiteral("IPAPGothic"));
        FrameRecord& r = doc_.Frames[7];
        // ShapeMarkerText builds slot 7's marker with a corner size of 5, and FontName holds the
        // shape type.
        r.Text = ShapeMarkerText(7, 5);
        r.FontName = kShapeRectangle;
        r.LeftMm = 20;
        r.TopMm = 30;
        r.WidthMm = 50;
        r.HeightMm = 40;
        r.InUse = true;
    }

    QComboBox* Combo(const char* name) { return Child<QComboBox>(editor_.get(), name); }

    // The close is expected to be accepted, and storing comes only after it.
    void Edit(const std::function<void()>& user)
    {
        editor_->FillShapeFrameEditor(doc_, 7, QPointF(doc_.Frames[7].LeftMm, doc_.Frames[7].TopMm));
        editor_->show();
        user();
        editor_->close();
        EXPECT_FALSE(editor_->isVisible());
        editor_->StoreShapeFrameEditor(doc_, 7);
    }

    Document doc_;
    std::unique_ptr<ShapeFrameEditor> editor_;
};

TEST_F(ShapeEditorTest, ControlsSitAtTheirPlacesWithTheirLists)
{
    EXPECT_EQ(editor_->windowTitle(), QStringLiteral("図形枠-編集"));
    EXPECT_EQ(editor_->size(), QSize(576, 112));
    const struct {
        const char* name;
        QRect place;
    } places[] = {
        {"ComboType", {8, 24, 193, 27}}, {"ComboLeft", {288, 24, 65, 27}}, {"ComboTop", {360, 24, 65, 27}},
        {"ComboWidth", {432, 24, 65, 27}}, {"ComboHeight", {504, 24, 65, 27}}, {"CommandColor", {8, 72, 57, 33}},
        {"ComboFillStyle", {72, 72, 81, 27}}, {"ComboDrawWidth", {168, 72, 65, 27}}, {"ComboRound", {240, 72, 65, 27}},
    };
    for (const auto& p : places)
        EXPECT_EQ(Child<QWidget>(editor_.get(), p.name)->geometry(), p.place) << p.name;

    auto items = [](QComboBox* combo) {
        QStringList list;
        for (int k = 0; k < combo->count(); ++k)
            list << combo->itemText(k);
        return list;
    };
    EXPECT_EQ(items(Combo("ComboType")), QStringList({"四角", "角の丸い四角", "丸", "ひし形"}));
    EXPECT_EQ(items(Combo("ComboFillStyle")), QStringList({"なし", "塗潰し"}));
    EXPECT_EQ(items(Combo("ComboDrawWidth")), QStringList({"0", "0.5", "1", "2", "2.5", "3", "4", "5"}));
    EXPECT_EQ(items(Combo("ComboRound")), QStringList({"2.5", "3", "5", "10", "15", "20"}));
    EXPECT_EQ(items(Combo("ComboHeight")).first(), "10") << "no 5 in the shape editor's heights";
    EXPECT_EQ(Combo("ComboRound")->currentText(), "5");
    EXPECT_FALSE(Combo("ComboType")->isEditable());
    EXPECT_FALSE(Combo("ComboFillStyle")->isEditable());
    EXPECT_EQ(editor_->CornerSizeValue(), 5.0);
}

TEST_F(ShapeEditorTest, CornerSizeIsStoredInTheMarkerAndShownShortest)
{
    Edit([&] { EXPECT_EQ(Text(Combo("ComboRound")), "5"); });
    // Storing without changes rewrites the marker with the slot in three digits and the corner
    // size with one decimal, zero-padded to at least five characters.
    EXPECT_EQ(doc_.Frames[7].Text, QStringLiteral("<---kavrWShape007---><Round=005.0>"));

    struct Case {
        QString typed;
        QString stored;
        QString shown;
    };
    // The stored text pads to three integer digits with one decimal but does not cut longer
    // numbers, so 1000 gives 1000.0. The shown text drops a trailing .0.
    const Case cases[] = {
        {"2.5", "002.5", "2.5"},
        {"15", "015.0", "15"},
        {"abc", "000.0", "0"},   // no number: square corners
        {"1000", "1000.0", "1000"},
    };
    // Choosing index 1, the rounded rectangle, makes the corner box visible for the edits below.
    ChooseEntry(Combo("ComboType"), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Edit([&] { TypeInto(Combo("ComboRound"), c.typed); });
        EXPECT_EQ(doc_.Frames[7].Text, QStringLiteral("<---kavrWShape007---><Round=") + c.stored + ">");
        Edit([&] { EXPECT_EQ(Text(Combo("ComboRound")), c.shown); });
    }

    // The marker is rebuilt from the slot the editor stores into.
    doc_.Frames[7].Text = QStringLiteral("<---kavrWShape007---><Round=002.5>");
    editor_->FillShapeFrameEditor(doc_, 7, QPointF(20, 30));
    // Filling from slot 7 and storing into slot 9 writes 009 in the marker and keeps the corner
    // size read from slot 7's text.
    editor_->StoreShapeFrameEditor(doc_, 9);
    EXPECT_EQ(doc_.Frames[9].Text, QStringLiteral("<---kavrWShape009---><Round=002.5>"));
}

TEST_F(ShapeEditorTest, CornerBoxIsShownOnlyForTheRoundedRectangle)
{
    auto* round = Combo("ComboRound");
    auto* label = Child<QLabel>(editor_.get(), "LabelRound");
    // Slot 7 is made a rounded rectangle so that the box shows when the editor opens.
    doc_.Frames[7].FontName = kShapeRoundedRectangle;
    Edit([&] {
        EXPECT_TRUE(round->isVisible());
        EXPECT_TRUE(label->isVisible());
        ChooseEntry(Combo("ComboType"), 2);   // 丸
        EXPECT_FALSE(round->isVisible());
        EXPECT_FALSE(label->isVisible());
        ChooseEntry(Combo("ComboType"), 1);   // 角の丸い四角
        EXPECT_TRUE(round->isVisible());
        EXPECT_TRUE(label->isVisible());
        ChooseEntry(Combo("ComboType"), 3);   // ひし形
    });
    EXPECT_EQ(doc_.Frames[7].FontName, kShapeDiamond);
    // Filling from a frame of another type hides the box as well.
    Edit([&] { EXPECT_FALSE(round->isVisible()); });
}

TEST_F(ShapeEditorTest, TypedValuesAreStoredAsTheRulesSay)
{
    // The stub supplies the colour that the colour button's dialog returns.
    test::ColorDialogStub colours;
    colours.Choices = {QColor(0, 0, 255)};
    doc_.Frames[7].Bold = true;   // untouched by the shape editor
    doc_.Frames[7].FlagText = QStringLiteral("x");
    Edit([&] {
        // Each typed value is outside its range or missing from its list, to show how it is
        // stored.
        TypeInto(Combo("ComboDrawWidth"), "1.5");
        TypeInto(Combo("ComboTop"), "-4");
        TypeInto(Combo("ComboHeight"), "1");
        TypeInto(Combo("ComboLeft"), "300");
        TypeInto(Combo("ComboWidth"), "70000");
        ChooseEntry(Combo("ComboFillStyle"), 1);
        QTest::mouseClick(Child<QPushButton>(editor_.get(), "CommandColor"), Qt::LeftButton);
    });
    // The line width is kept in FontSize. The top of -4 is raised to 0, the height of 1 to 3, the
    // left of 300 becomes 207, and the width of 70000 is capped at 32767, the 16-bit maximum. Fill
    // index 1 becomes Style 1.
    const FrameRecord& r = doc_.Frames[7];
    EXPECT_EQ(r.FontSize, 1.5f) << "a width not in the list";
    EXPECT_EQ(r.TopMm, 0);
    EXPECT_EQ(r.HeightMm, 3);
    EXPECT_EQ(r.LeftMm, 207);
    EXPECT_EQ(r.WidthMm, 32767);
    EXPECT_EQ(r.Style, 1);
    // Blue 0, 0, 255 is stored with blue in the high byte, so Color holds blue, green and red from
    // high to low.
    EXPECT_EQ(r.Color, 0xFF0000u);
    EXPECT_TRUE(r.InUse);
    EXPECT_TRUE(r.Bold);
    EXPECT_EQ(r.FlagText, QStringLiteral("x"));
    // Reopening shows 1.5 even though it is not in the list, and shows the fill style by its name.
    Edit([&] {
        EXPECT_EQ(Text(Combo("ComboDrawWidth")), "1.5");
        EXPECT_EQ(Text(Combo("ComboFillStyle")), "塗潰し");
    });
}

TEST_F(ShapeEditorTest, CornerBoxKeepsItsValueForTheNextNewShapeFrame)
{
    DialogFrameEditors editors(nullptr, QStringLiteral("IPAPGothic"));
    // ShapeCornerSize follows the value stored through ShapeEditor(): 5 at first, 7.5 after this
    // edit.
    EXPECT_EQ(editors.ShapeCornerSize(), 5.0) << "5 until the user changes the box";
    ShapeFrameEditor& editor = editors.ShapeEditor();
    editor.FillShapeFrameEditor(doc_, 7, QPointF(20, 30));
    editor.show();
    TypeInto(Child<QComboBox>(&editor, "ComboRound"), "7.5");
    editor.close();
    editor.StoreShapeFrameEditor(doc_, 7);
    EXPECT_EQ(editors.ShapeCornerSize(), 7.5);

    // The next new shape frame starts with that corner; a shape text without corner text
    // (a damaged template) leaves the box as it is.
    DocumentSession session(QStringLiteral("IPAPGothic"));
    // AddShapeFrame shows the editor modally. The queued check runs inside that loop and closes
    // the editor, which shows that the new frame's editor opened with 7.5.
    QTimer::singleShot(0, &editor, [&] {
        EXPECT_EQ(Text(Child<QComboBox>(&editor, "ComboRound")), "7.5");
        editor.close();
    });
    // Here the new frame lands in slot 4 of the fresh session, and its marker carries 7.5.
    ASSERT_EQ(AddShapeFrame(session, ViewportGeometry{}, editors), 4);
    EXPECT_EQ(session.Frame(4).Text, QStringLiteral("<---kavrWShape004---><Round=007.5>"));
    EXPECT_TRUE(session.IsDirty());

    doc_.Frames[8].Text = ShapeMarkerPrefix(8);
    doc_.Frames[8].InUse = true;
    editor.FillShapeFrameEditor(doc_, 8, QPointF(0, 0));
    EXPECT_EQ(Text(Child<QComboBox>(&editor, "ComboRound")), "7.5");
}

} // namespace
} // namespace kavrel
