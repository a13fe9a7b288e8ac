/*
 * Tests the text-frame editor dialog from the outside: each test fills it from slot 2 of a fresh
 * document, shows it, drives its child widgets by object name as a user would, closes it, and
 * stores it back into the record. The fixture owns one editor and one document, and Edit keeps the
 * fixed order fill, show, act, close, store, so the checks also prove that corrections happen when
 * the dialog closes. Later tests cover layout codes, fonts the font list does not hold, the colour
 * dialog's starting colour, caret placement, and the modal path through DialogFrameEditors that
 * closes on Escape.
 */
#include "dialogs/ui/textframeeditor.h"

#include "dialogs/ui/colorbutton.h"
#include "dialogs/ui/frameeditors.h"
#include "support/messagerecorder.h"
#include "support/dialogdriving.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace kavrel {
namespace {

using test::Child;
using test::ChooseEntry;
using test::Text;
using test::TypeInto;

// Passed to the editor as the main window's font; the font list must show this exact name as its
// first entry.
const QString kMainFont = QStringLiteral("IPAPGothic");

class TextEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A new editor for every test. The first position list fills ComboLeft, which must end up
        // holding exactly "0", "5" and "10".
        editor_ = std::make_unique<TextFrameEditor>(nullptr, kMainFont);
        editor_->SetPositionLists({"0", "5", "10"}, {"0", "5"});
        NewDocument(doc_, kMainFont);
        // Slot 2 is the frame that every test edits. FontSize 12 is what the font-size box must
        // later show as "12.0".
        FrameRecord& r = doc_.Frames[2];
        r.Text = QStringLiteral("宛名");
        r.FontSize = 12;
        r.LeftMm = 70;
        r.TopMm = 10;
        r.WidthMm = 50;
        r.HeightMm = 5;
    }

    QComboBox* Combo(const char* name) { return Child<QComboBox>(editor_.get(), name); }

    // Fill frame 2 from its record's place, show the dialog, let the user act, close it.
    void Edit(const std::function<void()>& user)
    {
        // The origin handed to the editor is the record's own left and top.
        editor_->FillTextFrameEditor(doc_, 2, QPointF(doc_.Frames[2].LeftMm, doc_.Frames[2].TopMm));
        editor_->show();
        user();
        // Storing comes after close, so the stored values are whatever the close handling left in
        // the boxes.
        editor_->close();
        EXPECT_FALSE(editor_->isVisible()) << "closing hides the editor";
        editor_->StoreTextFrameEditor(doc_, 2);
    }

    Document doc_;
    std::unique_ptr<TextFrameEditor> editor_;
};

TEST_F(TextEditorTest, ControlsSitAtTheirPlacesWithTheirLists)
{
    EXPECT_EQ(editor_->windowTitle(), QStringLiteral("文字枠-編集"));
    // The dialog has a fixed size, and equal minimum and maximum sizes keep it from being resized.
    EXPECT_EQ(editor_->size(), QSize(576, 272));
    EXPECT_EQ(editor_->minimumSize(), editor_->maximumSize()) << "not resizable";
    EXPECT_FALSE(editor_->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // Each control's expected geometry, looked up by object name; a missing name fails the ASSERT
    // below before its geometry is compared.
    const struct {
        const char* name;
        QRect place;
    } places[] = {
        {"ComboFontName", {8, 24, 193, 27}}, {"ComboFontSize", {208, 24, 65, 27}}, {"ComboLeft", {288, 24, 65, 27}},
        {"ComboTop", {360, 24, 65, 27}}, {"ComboWidth", {432, 24, 65, 27}}, {"ComboHeight", {504, 24, 65, 27}},
        {"CommandColor", {8, 72, 57, 33}}, {"Check1_0", {72, 72, 33, 33}}, {"Check1_1", {104, 72, 33, 33}},
        {"Check1_2", {136, 72, 33, 33}}, {"OptionLayout_0", {176, 72, 33, 33}}, {"OptionLayout_1", {208, 72, 33, 33}},
        {"OptionLayout_2", {240, 72, 33, 33}}, {"OptionLayout_3", {272, 72, 33, 33}},
        {"OptionLayout_4", {304, 72, 33, 33}}, {"OptionLayout_5", {336, 72, 33, 33}},
        {"OptionLayout_6", {368, 72, 33, 33}}, {"Text1", {8, 112, 561, 153}},
    };
    for (const auto& p : places) {
        QWidget* w = Child<QWidget>(editor_.get(), p.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), p.place) << p.name;
        EXPECT_FALSE(w->isHidden()) << p.name;
    }
    // TextFlag exists but stays hidden, so the flag text has no visible control.
    EXPECT_TRUE(Child<QWidget>(editor_.get(), "TextFlag")->isHidden());
    for (int k = 0; k < 7; ++k)
        EXPECT_FALSE(Child<QToolButton>(editor_.get(), QStringLiteral("OptionLayout_%1").arg(k))->icon().isNull());
    EXPECT_EQ(Child<QToolButton>(editor_.get(), "OptionLayout_5")->toolTip(), QStringLiteral("縦書き"));
    EXPECT_EQ(Child<QToolButton>(editor_.get(), "OptionLayout_6")->toolTip(), QStringLiteral("縦書き（漢数字）"));
    // The font-size box carries its own font size, apart from the dialog's default font.
    EXPECT_EQ(Combo("ComboFontSize")->font().pointSizeF(), 14.25);

    auto items = [](QComboBox* combo) {
        QStringList list;
        for (int k = 0; k < combo->count(); ++k)
            list << combo->itemText(k);
        return list;
    };
    EXPECT_EQ(items(Combo("ComboFontSize")), QStringList({"自動", "8", "9", "10", "10.5", "11", "12", "14", "16", "18",
                                                 "20", "22", "24", "26", "28", "36", "48", "72"}));
    // Before any frame is filled, "10" is the selected entry.
    EXPECT_EQ(Combo("ComboFontSize")->currentText(), "10");
    EXPECT_EQ(items(Combo("ComboWidth")).first(), "30");
    EXPECT_EQ(items(Combo("ComboWidth")).last(), "100");
    EXPECT_EQ(items(Combo("ComboWidth")).size(), 15);
    EXPECT_EQ(items(Combo("ComboHeight")).mid(0, 3), QStringList({"5", "10", "15"}));
    EXPECT_EQ(items(Combo("ComboHeight")).last(), "80");
    EXPECT_EQ(items(Combo("ComboLeft")), QStringList({"0", "5", "10"}));

    // The main window's font, listed under its Japanese name, stands as it is named at the top.
    const QStringList all = items(Combo("ComboFontName"));
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.first(), kMainFont);
    const QStringList fonts = all.mid(1);
    QStringList sorted = fonts;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(fonts, sorted);
    EXPECT_TRUE(fonts.contains(QStringLiteral("IPA Pゴシック")));
    QStringList unique = fonts;
    unique.removeDuplicates();
    EXPECT_EQ(fonts.size(), unique.size());
    EXPECT_EQ(Combo("ComboFontName")->currentText(), kMainFont);
    // Not editable, so only listed names can be chosen.
    EXPECT_FALSE(Combo("ComboFontName")->isEditable());

    const char* tips[] = {"左揃え", "中央揃え", "右揃え", "均等割付", "郵便番号枠"};
    for (int k = 0; k < 5; ++k) {
        const QString name = QStringLiteral("OptionLayout_%1").arg(k);
        EXPECT_EQ(Child<QToolButton>(editor_.get(), name.toLatin1().constData())->toolTip(), QString::fromUtf8(tips[k]));
    }
}

TEST_F(TextEditorTest, TypedPlacementIsCorrectedOnClosingAndRounded)
{
    // A pointer to a member lets one loop check whichever of the four placement fields the box
    // feeds.
    struct Case {
        const char* box;
        QString typed;
        std::int16_t FrameRecord::*field;
        int stored;
    };
    // Expected corrections: sizes of at least 3 and positions of at least 0, halves rounded to
    // even (12.5 to 12, 13.5 to 14), text that is not a number taken as the minimum, 40000 capped
    // at 32767. For ComboLeft, 500 and 99999 become 207 while 210 is kept; for ComboTop, 400
    // becomes 294.
    const Case cases[] = {
        {"ComboWidth", "2", &FrameRecord::WidthMm, 3},
        {"ComboWidth", "0.5", &FrameRecord::WidthMm, 3},
        {"ComboWidth", "12.5", &FrameRecord::WidthMm, 12},
        {"ComboWidth", "13.5", &FrameRecord::WidthMm, 14},
        {"ComboWidth", "abc", &FrameRecord::WidthMm, 3},
        {"ComboWidth", "40000", &FrameRecord::WidthMm, 32767},
        {"ComboHeight", "1", &FrameRecord::HeightMm, 3},
        {"ComboHeight", "250", &FrameRecord::HeightMm, 250},
        {"ComboLeft", "-4", &FrameRecord::LeftMm, 0},
        {"ComboLeft", "500", &FrameRecord::LeftMm, 207},
        {"ComboLeft", "210", &FrameRecord::LeftMm, 210},
        {"ComboLeft", "99999", &FrameRecord::LeftMm, 207},
        {"ComboLeft", "-40000", &FrameRecord::LeftMm, 0},
        {"ComboLeft", "abc", &FrameRecord::LeftMm, 0},
        {"ComboTop", "-4", &FrameRecord::TopMm, 0},
        {"ComboTop", "400", &FrameRecord::TopMm, 294},
        {"ComboTop", "12.5", &FrameRecord::TopMm, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed.toStdString());
        // Earlier cases store other positions, and the ComboTop check below needs LeftMm to start
        // at 70 again.
        doc_.Frames[2].LeftMm = 70;
        doc_.Frames[2].TopMm = 10;
        Edit([&] { TypeInto(Combo(c.box), c.typed); });
        EXPECT_EQ(doc_.Frames[2].*c.field, c.stored);
        if (std::string(c.box) == "ComboTop") {
            EXPECT_EQ(doc_.Frames[2].LeftMm, 70) << "the left position is not affected";
        }
    }
    // The corrected text is what the box shows afterwards.
    Edit([&] { TypeInto(Combo("ComboLeft"), "500"); });
    // The box itself shows the corrected value after closing, not the text that was typed.
    EXPECT_EQ(Combo("ComboLeft")->currentText(), "207");
}

TEST_F(TextEditorTest, FontSizeAutomaticAndOneDecimal)
{
    // A whole size is shown with one decimal.
    Edit([&] { EXPECT_EQ(Text(Combo("ComboFontSize")), "12.0"); });
    EXPECT_EQ(doc_.Frames[2].FontSize, 12.0f);

    // Entry 0 is the automatic entry, which is stored as size 0 and shown again under its name.
    Edit([&] { ChooseEntry(Combo("ComboFontSize"), 0); });
    EXPECT_EQ(doc_.Frames[2].FontSize, 0.0f);
    Edit([&] { EXPECT_EQ(Text(Combo("ComboFontSize")), "自動"); });

    Edit([&] { TypeInto(Combo("ComboFontSize"), "10.5"); });
    EXPECT_EQ(doc_.Frames[2].FontSize, 10.5f);
    Edit([&] { EXPECT_EQ(Text(Combo("ComboFontSize")), "10.5"); });

    // Index 7 in the list ("自動", "8", "9", "10", "10.5", "11", "12", "14", ...) is "14".
    Edit([&] { ChooseEntry(Combo("ComboFontSize"), 7); });
    EXPECT_EQ(doc_.Frames[2].FontSize, 14.0f);
}

TEST_F(TextEditorTest, EveryControlReachesTheRecord)
{
    // The stub answers the one colour dialog opened in this test with this colour.
    test::ColorDialogStub colours;
    colours.Choices.push_back(QColor(0x12, 0x34, 0x56));
    doc_.Frames[2].FlagText = QStringLiteral("予約");
    doc_.Frames[2].Style = 1;
    // Saved so the check below proves that editing does not restack the frame.
    const std::int16_t z = doc_.Frames[2].ZOrder;
    Edit([&] {
        auto* text = Child<QPlainTextEdit>(editor_.get(), "Text1");
        // The caret starts at the end of the text, so Return adds a new line after "宛名".
        QTest::keyClick(text, Qt::Key_Return);
        test::TypeKeys(text, QStringLiteral("二行目"));
        QTest::mouseClick(Child<QToolButton>(editor_.get(), "Check1_0"), Qt::LeftButton);
        QTest::mouseClick(Child<QToolButton>(editor_.get(), "Check1_2"), Qt::LeftButton);
        QTest::mouseClick(Child<QToolButton>(editor_.get(), "OptionLayout_3"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(editor_.get(), "CommandColor"), Qt::LeftButton);
        // Listed under the Japanese name fontconfig gives; that name is what is stored.
        const int mincho = Combo("ComboFontName")->findText(QStringLiteral("IPA明朝"));
        ASSERT_GE(mincho, 0);
        ChooseEntry(Combo("ComboFontName"), mincho);
    });
    const FrameRecord& r = doc_.Frames[2];
    EXPECT_EQ(r.Text, QStringLiteral("宛名\r\n二行目")) << "line breaks are stored as CR LF";
    EXPECT_TRUE(r.Bold);
    EXPECT_FALSE(r.Italic);
    EXPECT_TRUE(r.Underline);
    EXPECT_EQ(r.Style, 3);
    // QColor(0x12, 0x34, 0x56) is stored as 0x563412: red in the low byte, blue in the high byte.
    EXPECT_EQ(r.Color, 0x563412u);
    EXPECT_EQ(r.FontName, QStringLiteral("IPA明朝"));
    // No visible control shows the flag text, yet it passes through unchanged.
    EXPECT_EQ(r.FlagText, QStringLiteral("予約"));
    // Storing marks the frame as in use.
    EXPECT_TRUE(r.InUse);
    EXPECT_EQ(r.ZOrder, z);

    // Reopening shows the stored record; a three-line text survives unchanged.
    doc_.Frames[2].Text = QStringLiteral("a\r\n\r\nc");
    doc_.Frames[2].Bold = false;
    Edit([&] {
        EXPECT_EQ(Child<QPlainTextEdit>(editor_.get(), "Text1")->toPlainText(), "a\n\nc");
        EXPECT_FALSE(Child<QToolButton>(editor_.get(), "Check1_0")->isChecked());
        EXPECT_TRUE(Child<QToolButton>(editor_.get(), "OptionLayout_3")->isChecked());
        EXPECT_EQ(Child<ColorButton>(editor_.get(), "CommandColor")->FaceColor(), 0x563412u);
    });
    EXPECT_EQ(doc_.Frames[2].Text, QStringLiteral("a\r\n\r\nc"));
}

TEST_F(TextEditorTest, ClosingUntouchedStoresTheSameRecordInUse)
{
    FrameRecord& r = doc_.Frames[2];
    r.InUse = false;
    r.Italic = true;
    r.Color = 0xABCDEF;
    r.Style = 2;
    r.FontName = QStringLiteral("IPAMincho");
    // A lone CR, a CR LF and a line separator all come back unchanged when nothing is edited;
    // InUse is the only field that storing changes.
    r.Text = QStringLiteral("lone\rCR\r\nand\u2028separator");
    FrameRecord expected = r;
    expected.InUse = true;
    Edit([] {});
    EXPECT_EQ(doc_.Frames[2], expected);
}

TEST_F(TextEditorTest, VerticalLayoutButtonsStoreTheirCodes)
{
    // For the vertical layouts the stored Style code equals the button's index.
    for (int code : {5, 6}) {
        doc_.Frames[2].Style = 0;
        Edit([&] {
            QTest::mouseClick(Child<QToolButton>(editor_.get(), QStringLiteral("OptionLayout_%1").arg(code)),
                Qt::LeftButton);
        });
        EXPECT_EQ(doc_.Frames[2].Style, code);
        Edit([&] {
            EXPECT_TRUE(Child<QToolButton>(editor_.get(), QStringLiteral("OptionLayout_%1").arg(code))->isChecked());
            EXPECT_FALSE(Child<QToolButton>(editor_.get(), "OptionLayout_0")->isChecked());
        });
        EXPECT_EQ(doc_.Frames[2].Style, code) << "reopened and closed unchanged";
    }
}

TEST_F(TextEditorTest, BarcodeLayoutButtonStoresCodeSeven)
{
    auto* button = Child<QToolButton>(editor_.get(), "OptionLayout_7");
    ASSERT_NE(button, nullptr);
    // At 400 it continues the 32-pixel step after OptionLayout_6 at 368.
    EXPECT_EQ(button->geometry(), QRect(400, 72, 33, 33));
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->toolTip(), QStringLiteral("カスタマバーコード"));
    doc_.Frames[2].Style = 0;
    Edit([&] { QTest::mouseClick(button, Qt::LeftButton); });
    EXPECT_EQ(doc_.Frames[2].Style, 7);
    Edit([&] { EXPECT_TRUE(button->isChecked()); });
    EXPECT_EQ(doc_.Frames[2].Style, 7) << "reopened and closed unchanged";
}

TEST_F(TextEditorTest, ForeignFontAndUnknownLayoutPassThrough)
{
    // A Windows font: the list says what draws it, the record keeps the name as it was.
    doc_.Frames[2].FontName = QStringLiteral("ＭＳ 明朝");
    // No button is checked for code 8, and the code is stored back as it was.
    doc_.Frames[2].Style = 8;                                  // no button for it
    // The list gains an entry that names the stored font together with the font that draws it.
    Edit([&] { EXPECT_EQ(Text(Combo("ComboFontName")), QStringLiteral("ＭＳ 明朝（IPA明朝 で表示）")); });
    EXPECT_EQ(doc_.Frames[2].FontName, QStringLiteral("ＭＳ 明朝"));
    EXPECT_EQ(doc_.Frames[2].Style, 8);

    // A name nothing knows: fontconfig's choice is named; a very long one is cut short on screen
    // only.
    const QString longName = QString(500, u'Ｗ');
    doc_.Frames[2].FontName = longName;
    Edit([&] {
        const QString shown = Text(Combo("ComboFontName"));
        // 39 characters of the name, then an ellipsis, then the name of the font that draws it.
        EXPECT_TRUE(shown.startsWith(QString(39, u'Ｗ') + QStringLiteral("…（"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral(" で表示）"))) << shown.toStdString();
        EXPECT_LT(shown.size(), 80);
    });
    EXPECT_EQ(doc_.Frames[2].FontName, longName);

    // A known font afterwards: the foreign entry is gone again.
    const int count = Combo("ComboFontName")->count();
    doc_.Frames[2].FontName = QStringLiteral("IPA Pゴシック");
    Edit([] {});
    // Filling with a listed font removes the extra entry, so the count drops by one.
    EXPECT_EQ(Combo("ComboFontName")->count(), count - 1);
    EXPECT_EQ(Combo("ComboFontName")->findText(QStringLiteral("ＭＳ 明朝"), Qt::MatchStartsWith), -1);
}

TEST_F(TextEditorTest, ColourDialogStartsFromTheColourLastChosenInIt)
{
    test::ColorDialogStub colours;
    auto* button = Child<ColorButton>(editor_.get(), "CommandColor");
    doc_.Frames[2].Color = 0x00FF00;

    // Answers are used in order: red for the first click, and nullopt stands for a cancel.
    colours.Choices = {QColor(Qt::red), std::nullopt};
    Edit([&] {
        EXPECT_EQ(button->FaceColor(), 0x00FF00u);
        QTest::mouseClick(button, Qt::LeftButton);   // chooses red
        QTest::mouseClick(button, Qt::LeftButton);   // cancelled
    });
    // Presets records the colour each dialog opened with, one per click.
    ASSERT_EQ(colours.Presets.size(), 2u);
    EXPECT_EQ(colours.Presets[0], QColor(Qt::black)) << "black the first time";
    EXPECT_EQ(colours.Presets[1], QColor(Qt::red));
    EXPECT_EQ(doc_.Frames[2].Color, 0x0000FFu) << "red; the cancel changed nothing";

    // Another frame with another colour: the dialog still starts from red.
    doc_.Frames[2].Color = 0xFF0000;
    Edit([&] { QTest::mouseClick(button, Qt::LeftButton); });
    // The dialog opens on the last colour chosen in it, not on the frame's own colour, and the
    // frame's colour stays as it was.
    EXPECT_EQ(colours.Presets.back(), QColor(Qt::red));
    EXPECT_EQ(doc_.Frames[2].Color, 0xFF0000u);
}

TEST_F(TextEditorTest, FocusGoesToTheTextWithTheCaretAtItsEnd)
{
    doc_.Frames[2].Text = QStringLiteral("一行目\r\n二行目");
    editor_->FillTextFrameEditor(doc_, 2, QPointF(70, 10));
    editor_->show();
    auto* text = Child<QPlainTextEdit>(editor_.get(), "Text1");
    // The text box gets focus when the dialog is shown.
    EXPECT_EQ(editor_->focusWidget(), text);
    EXPECT_TRUE(text->textCursor().atEnd());
    // "一行目" plus one "\n" (CR LF becomes one line break) plus "二行目" is 3 + 1 + 3 = 7, the end.
    EXPECT_EQ(text->textCursor().position(), 7);
    editor_->close();
}

TEST_F(TextEditorTest, ShowModalReturnsWhenTheUserClosesWithEscape)
{
    // The owner of the editor; TextEditor hands back the same instance every time.
    DialogFrameEditors editors(nullptr, kMainFont);
    TextFrameEditor& editor = editors.TextEditor();
    // A zero-delay timer runs only once EditTextFrame's modal loop is turning, so the dialog is
    // already visible.
    QTimer::singleShot(0, &editor, [&] {
        ASSERT_TRUE(editor.isVisible());
        TypeInto(Child<QComboBox>(&editor, "ComboWidth"), "1");
        QTest::keyClick(&editor, Qt::Key_Escape);
    });
    editors.EditTextFrame(doc_, 2, QPointF(70, 10));
    EXPECT_FALSE(editor.isVisible());
    // Width "1" became 3, which proves Escape went through the same correcting and storing path as
    // closing.
    EXPECT_EQ(doc_.Frames[2].WidthMm, 3) << "Escape closes through the close handling";
    EXPECT_EQ(&editors.TextEditor(), &editor) << "one instance for the whole run";
}

} // namespace
} // namespace kavrel
