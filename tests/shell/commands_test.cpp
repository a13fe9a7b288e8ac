// The document commands of the real main window, answered through their real dialogs.

#include "shell/ui/mainwindow.h"

#include "dialogs/ui/frameeditors.h"
#include "dialogs/ui/papersizedialog.h"
#include "dialogs/ui/shapeframeeditor.h"
#include "dialogs/ui/textframeeditor.h"
#include "document/templatefile.h"
#include "document/ui/templatedialog.h"
#include "editor/ui/canvassurfaces.h"
#include "editor/ui/canvaswidget.h"
#include "print/ui/printdialog.h"
#include "shell/ui/toolbarbutton.h"
#include "support/dialogdriving.h"
#include "support/messagerecorder.h"
#include "support/mouse.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>

#include <gtest/gtest.h>

#include <memory>

namespace kavrel {
namespace {

using test::Child;
using test::ModalAnswer;
using test::TypeInto;

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Templates of earlier tests share the home folder: start with an empty template folder.
        folder = window->Startup().Paths.TemplateFolder;
        QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (name == "_Setting")
                continue;
            if (QFileInfo(dir.filePath(name)).isDir())
                QDir(dir.filePath(name)).removeRecursively();
            else
                dir.remove(name);
        }
    }

    void TearDown() override
    {
        if (window)
            window->State().Dirty = 0;   // no question on closing
        window.reset();
    }

    CanvasWidget* View() const { return window->View(); }
    Document& Doc() const { return window->Doc(); }

    // A left click on a frame: selects it and places the handle.
    void Select(int slot)
    {
        test::Click(View()->SurfaceWidget(slot), QPoint(3, 3));
        ASSERT_EQ(window->State().SelectedFrame, slot);
    }

    // Position of a child of the page among its siblings: later is higher.
    qsizetype StackIndex(QWidget* widget) const { return View()->PageClient()->children().indexOf(widget); }

    // True when the surfaces of the slots in use stack in this order, bottom to top, and the ghost
    // and the handle lie above all of them.
    void ExpectStack(std::initializer_list<int> bottomToTop) const
    {
        qsizetype below = -1;
        for (int slot : bottomToTop) {
            const qsizetype at = StackIndex(View()->SurfaceWidget(slot));
            EXPECT_GT(at, below) << "slot " << slot;
            below = at;
        }
        const qsizetype ghost = StackIndex(View()->SurfaceWidget(0));
        EXPECT_GT(ghost, below);
        EXPECT_GT(StackIndex(View()->Handle()), ghost);
    }

    // The name box and the action button of the template dialog.
    void TypeNameAndAct(const QString& name)
    {
        TemplateDialog& dialog = window->TemplateFiles();
        TypeInto(Child<QLineEdit>(&dialog, "TextFile"), name);
        QTest::mouseClick(Child<QPushButton>(&dialog, "CommandFile_0"), Qt::LeftButton);
    }

    std::unique_ptr<MainWindow> window;
    QString folder;
    test::MessageRecorder messages;
};

TEST_F(CommandsTest, PaperSizeMovesFramesBackOntoThePageAndMarksTheDocument)
{
    PaperSizeDialog& dialog = window->PaperDialog();
    struct Case {
        QString shownWidth;        // what the dialog shows on opening
        QString width, height;
        int left3;                 // frame 3 (LeftMm 130, width 50) afterwards
        size_t notices;
        QString readOut;
    };
    // A postcard pushes frame 3 back by its width; frame 2 at 70 stays although it reaches past
    // the edge. The same size again moves nothing and still marks the document.
    const Case cases[] = {
        {"210", "100", "148", 50, 1, "( 100 , 148 )"},
        {"100", "100", "148", 50, 0, "( 100 , 148 )"},
    };
    for (const Case& c : cases) {
        window->State().Dirty = 0;
        messages.Messages.clear();
        ModalAnswer answer(&dialog, [&] {
            EXPECT_EQ(test::Text(Child<QLineEdit>(&dialog, "Text1_0")), c.shownWidth);
            TypeInto(Child<QLineEdit>(&dialog, "Text1_0"), c.width);
            TypeInto(Child<QLineEdit>(&dialog, "Text1_1"), c.height);
            dialog.close();
        });
        window->RunCommand(CommandPaperSize);
        ASSERT_TRUE(answer.Shown());
        EXPECT_EQ(Doc().PaperWidthMm, 100.0f);
        EXPECT_EQ(Doc().PaperHeightMm, 148.0f);
        EXPECT_EQ(window->PaperSizeLabel()->text(), c.readOut);
        EXPECT_EQ(View()->Page()->size(), QSize(302, 446));
        EXPECT_EQ(Doc().Frames[3].LeftMm, c.left3);
        EXPECT_EQ(View()->SurfaceWidget(3)->x(), c.left3 * 3);
        EXPECT_EQ(Doc().Frames[2].LeftMm, 70);
        EXPECT_EQ(window->State().Dirty, 1);
        ASSERT_EQ(messages.Messages.size(), c.notices);
        if (c.notices > 0) {
            EXPECT_EQ(messages.Messages[0],
                Notice(MessageIcon::Information, "Mirandol５", "はみ出してしまう枠があります\r\n用紙内に収まるように移動します"));
            // Scrolled to the moved frame, which is selected with its handle at its corner.
            EXPECT_EQ(window->State().SelectedFrame, 3);
            EXPECT_TRUE(View()->Handle()->isVisible());
            EXPECT_EQ(View()->Handle()->pos(), QPoint(50 * 3 + 50 * 3, 10 * 3 + 5 * 3));
        }
    }
    EXPECT_EQ(window->findChildren<PaperSizeDialog*>().size(), 1);

    // The frame editors' position lists follow the new page: 0, 5, ... 100.
    TextFrameEditor& editor = window->Editors().TextEditor();
    ModalAnswer answer(&editor, [&] {
        auto* left = Child<QComboBox>(&editor, "ComboLeft");
        EXPECT_EQ(left->count(), 21);
        EXPECT_EQ(left->itemText(20), "100");
        EXPECT_EQ(Child<QComboBox>(&editor, "ComboTop")->itemText(29), "145");
        editor.close();
    });
    window->EditFrame(1);
    EXPECT_TRUE(answer.Shown());
}

TEST_F(CommandsTest, SaveAndOpenGoThroughTheTemplateDialog)
{
    // The document to keep: a postcard with a changed text and a shape frame.
    Doc().PaperWidthMm = 100;
    Doc().PaperHeightMm = 148;
    Doc().Frames[1].Text = QStringLiteral("宛名");
    Doc().Frames[4].Text = ShapeMarkerText(4, 5);
    Doc().Frames[4].FontName = QStringLiteral("丸");
    Doc().Frames[4].WidthMm = 20;
    Doc().Frames[4].HeightMm = 20;
    Doc().Frames[4].InUse = true;
    window->State().Dirty = 1;

    TemplateDialog& dialog = window->TemplateFiles();
    {
        ModalAnswer answer(&dialog, [&] {
            EXPECT_EQ(dialog.windowTitle(), "保存");
            TypeNameAndAct("card");
        });
        window->RunCommand(CommandSave);
        ASSERT_TRUE(answer.Shown());
    }
    const QString saved = folder + QStringLiteral("/ｃａｒｄ");
    ASSERT_TRUE(QFileInfo(saved).isFile());
    EXPECT_EQ(window->State().Dirty, 0);
    EXPECT_TRUE(messages.Messages.empty());

    window->RunCommand(CommandNew);
    ASSERT_EQ(Doc().Frames[1].Text, QStringLiteral("テキスト01"));
    ASSERT_FALSE(View()->SurfaceWidget(4)->isVisible());
    Select(2);   // a click drops the frame where it is, which counts as a change
    ASSERT_EQ(window->State().Dirty, 1);
    messages.Answers = {MessageAnswer::Yes};
    const int renders = View()->RenderCount();
    {
        ModalAnswer answer(&dialog, [&] {
            EXPECT_EQ(dialog.windowTitle(), "開く");
            auto* list = Child<QListWidget>(&dialog, "File1");
            ASSERT_EQ(list->count(), 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            QTest::mouseClick(Child<QPushButton>(&dialog, "CommandFile_0"), Qt::LeftButton);
        });
        window->RunCommand(CommandOpen);
        ASSERT_TRUE(answer.Shown());
    }
    EXPECT_EQ(messages.Messages.size(), 1u) << "the discard question only";
    EXPECT_EQ(Doc().Frames[1].Text, QStringLiteral("宛名"));
    EXPECT_EQ(window->State().Dirty, 0);
    EXPECT_EQ(window->PaperSizeLabel()->text(), "( 100 , 148 )");
    EXPECT_EQ(View()->Page()->size(), QSize(302, 446));
    // Every slot was drawn again, each on a surface of its kind's colour.
    EXPECT_GE(View()->RenderCount(), renders + 52);
    EXPECT_TRUE(View()->SurfaceWidget(4)->isVisible());
    EXPECT_EQ(View()->SurfaceWidget(4)->size(), QSize(60, 60));
    EXPECT_EQ(View()->Surface(4).BackColor, kShapePictureFrameColor);
    EXPECT_EQ(View()->Surface(1).BackColor, kTextFrameColor);
    EXPECT_FALSE(View()->Handle()->isVisible());
    EXPECT_EQ(window->findChildren<TemplateDialog*>().size(), 1);
}

TEST_F(CommandsTest, OpenAsksBeforeDiscardingAndAClosedDialogChangesNothing)
{
    WriteTemplateFile(folder + "/other", Doc());
    Doc().Frames[1].Text = QStringLiteral("未保存");
    TemplateDialog& dialog = window->TemplateFiles();
    struct Case {
        MessageAnswer answer;
        bool dialogShown;
    };
    for (const Case& c : {Case{MessageAnswer::No, false}, Case{MessageAnswer::Yes, true}}) {
        window->State().Dirty = 1;
        Select(1);
        messages.Messages.clear();
        messages.Answers = {c.answer};
        ModalAnswer answer(&dialog, [&] { dialog.close(); });
        window->RunCommand(CommandOpen);
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0],
            Question(MessageIcon::None, "Mirandol５", "現在の編集を破棄しますか？", MessageAnswer::No));
        EXPECT_EQ(answer.Shown(), c.dialogShown);
        EXPECT_EQ(Doc().Frames[1].Text, QStringLiteral("未保存"));
        EXPECT_EQ(window->State().Dirty, 1);
        // The dialog closed without a choice still refreshes: the handle goes.
        EXPECT_EQ(View()->Handle()->isVisible(), !c.dialogShown);
    }
}

TEST_F(CommandsTest, TheShapeButtonAddsAShapeFrameThroughTheShapeEditor)
{
    ShapeFrameEditor& editor = window->Editors().ShapeEditor();
    ModalAnswer answer(&editor, [&] {
        // The new frame shows where it was centred, 50 x 50.
        EXPECT_EQ(test::Text(Child<QComboBox>(&editor, "ComboWidth")), "50");
        test::ChooseEntry(Child<QComboBox>(&editor, "ComboType"), 2);
        editor.close();
    });
    test::Click(window->Button(CommandAddShapeFrame), QPoint(20, 20));
    ASSERT_TRUE(answer.Shown());
    const FrameRecord& r = Doc().Frames[4];
    EXPECT_TRUE(r.InUse);
    EXPECT_EQ(FrameKindOf(r, 4), FrameKindValue::Shape);
    EXPECT_EQ(r.Text, QStringLiteral("<---kavrWShape004---><Round=005.0>"));
    EXPECT_EQ(r.FontName, QStringLiteral("丸"));
    EXPECT_EQ(r.WidthMm, 50);
    EXPECT_EQ(window->State().Dirty, 1);
    EXPECT_EQ(window->State().SelectedFrame, 4);
    EXPECT_TRUE(View()->SurfaceWidget(4)->isVisible());
    EXPECT_EQ(View()->SurfaceWidget(4)->geometry(), QRect(r.LeftMm * 3, r.TopMm * 3, 150, 150));
    EXPECT_GT(r.LeftMm + r.TopMm, 0) << "it keeps the centred place";
    EXPECT_EQ(View()->Surface(4).BackColor, kShapePictureFrameColor);
    EXPECT_EQ(View()->Handle()->pos(), View()->SurfaceWidget(4)->geometry().bottomRight() + QPoint(1, 1));
    EXPECT_EQ(r.ZOrder, 52);
    ExpectStack({1, 2, 3, 4});
}

TEST_F(CommandsTest, DoubleClickOpensTheEditorOfTheFramesKind)
{
    TextFrameEditor& editor = window->Editors().TextEditor();
    const int renders = View()->RenderCount();
    ModalAnswer answer(&editor, [&] {
        auto* text = Child<QPlainTextEdit>(&editor, "Text1");
        EXPECT_EQ(text->toPlainText(), QStringLiteral("テキスト02"));
        TypeInto(text, QStringLiteral("ご案内"));
        editor.close();
    });
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, test::InWindow(View()->SurfaceWidget(2), QPoint(4, 4)));
    ASSERT_TRUE(answer.Shown());
    EXPECT_EQ(Doc().Frames[2].Text, QStringLiteral("ご案内"));
    EXPECT_EQ(window->State().Dirty, 1);
    EXPECT_GT(View()->RenderCount(), renders);
    EXPECT_EQ(View()->Handle()->pos(), View()->SurfaceWidget(2)->geometry().bottomRight() + QPoint(1, 1));
    EXPECT_EQ(window->PositionLabel()->text(), "( 70 , 10 )");

    // A picture frame has no editor: its menu opens with "編集" disabled.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    Doc().Frames.FramePicture(3) = picture;
    Doc().Frames[3].Text = PictureMarker(3);
    View()->RedrawFrame(3);
    FrameContextMenu* menu = window->FrameMenu();
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, test::InWindow(View()->SurfaceWidget(3), QPoint(4, 4)));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->Item(FrameMenuItem::Edit)->isEnabled());
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(Doc().Frames[3].Text, PictureMarker(3));
    menu->close();
}

TEST_F(CommandsTest, DeleteFreesTheSlotAndAZoomChangeDoesNotSelectItAgain)
{
    Select(2);
    window->RunFrameCommand(FrameMenuItem::Delete);
    EXPECT_FALSE(Doc().Frames[2].InUse);
    EXPECT_FALSE(View()->SurfaceWidget(2)->isVisible());
    EXPECT_FALSE(View()->Handle()->isVisible());
    EXPECT_EQ(window->State().SelectedFrame, -1);
    EXPECT_EQ(window->State().Dirty, 1);

    window->ZoomSlider()->setValue(2);
    ASSERT_EQ(window->Canvas().CanvasScale(), 6);
    EXPECT_EQ(window->State().SelectedFrame, -1);
    EXPECT_FALSE(View()->Handle()->isVisible());
    EXPECT_FALSE(View()->SurfaceWidget(2)->isVisible());

    // A merge frame goes back to its caption and leaves the merge-field menu.
    window->MergeFieldMenu()->actions()[4]->trigger();
    ASSERT_TRUE(Doc().Frames[35].InUse);
    Doc().Frames[35].Text = QStringLiteral("山田");
    Select(35);
    window->RunFrameCommand(FrameMenuItem::Delete);
    EXPECT_FALSE(Doc().Frames[35].InUse);
    EXPECT_EQ(Doc().Frames[35].Text, QStringLiteral("(氏名１)"));
    window->RunCommand(CommandMergeFieldMenu);
    EXPECT_FALSE(window->MergeFieldMenu()->actions()[4]->isChecked());
    window->MergeFieldMenu()->close();
}

TEST_F(CommandsTest, DuplicateCopiesTheSelectedFrameOnTopAndSelectsTheCopy)
{
    Doc().Frames[1].Text = QStringLiteral("複製元");
    Doc().Frames[1].Bold = true;
    View()->RedrawFrame(1);
    Select(1);
    window->RunFrameCommand(FrameMenuItem::Duplicate);
    const FrameRecord& copy = Doc().Frames[4];
    ASSERT_TRUE(copy.InUse);
    EXPECT_EQ(copy.Text, QStringLiteral("複製元"));
    EXPECT_TRUE(copy.Bold);
    EXPECT_EQ(window->State().SelectedFrame, 4);
    EXPECT_EQ(window->State().Dirty, 1);
    EXPECT_TRUE(View()->SurfaceWidget(4)->isVisible());
    EXPECT_EQ(View()->SurfaceWidget(4)->geometry(), QRect(copy.LeftMm * 3, copy.TopMm * 3, 150, 15));
    EXPECT_EQ(View()->Handle()->pos(), View()->SurfaceWidget(4)->geometry().bottomRight() + QPoint(1, 1));
    EXPECT_EQ(window->PositionLabel()->text(), QStringLiteral("( %1 , %2 )").arg(copy.LeftMm).arg(copy.TopMm));
    ExpectStack({1, 2, 3, 4});

    // A merge frame is not copied.
    window->MergeFieldMenu()->actions()[0]->trigger();
    Select(31);
    window->State().Dirty = 0;
    window->RunFrameCommand(FrameMenuItem::Duplicate);
    EXPECT_FALSE(Doc().Frames[5].InUse);
    EXPECT_EQ(window->State().SelectedFrame, 31);
    EXPECT_EQ(window->State().Dirty, 0);
}

TEST_F(CommandsTest, ToFrontAndToBackRestackTheSurfacesUnderGhostAndHandle)
{
    ExpectStack({1, 2, 3});
    Select(3);
    window->RunFrameCommand(FrameMenuItem::ToBack);
    EXPECT_EQ(Doc().Frames[3].ZOrder, 1);
    EXPECT_TRUE(Doc().Frames.ZOrderIsPermutation());
    ExpectStack({3, 1, 2});
    Select(1);
    window->State().Dirty = 0;
    window->RunFrameCommand(FrameMenuItem::ToFront);
    EXPECT_EQ(Doc().Frames[1].ZOrder, 52);
    ExpectStack({3, 2, 1});
    EXPECT_EQ(window->State().Dirty, 0) << "stacking does not mark the document";

    // What the surfaces show agrees: frame 1 now covers frame 2 where they overlap.
    Doc().Frames[1].LeftMm = 60;
    View()->RedrawFrame(1);
    const QPoint overlap = View()->SurfaceWidget(2)->mapTo(View()->PageClient(), QPoint(5, 5));
    EXPECT_EQ(View()->PageClient()->childAt(overlap), View()->SurfaceWidget(1));
}

// Keys arrive as the platform delivers them: through the window, to the widget with the focus.
void Key(MainWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window.windowHandle(), key, modifiers);
}

TEST_F(CommandsTest, ShortcutsRunTheirToolbarButtonsCommands)
{
    // Shortcuts work in the active window; a dialog closing hands the activation back.
    const auto activate = [this] {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    };
    ASSERT_TRUE(activate());
    // One shortcut per command, usable exactly when its button is.
    const QList<QShortcut*> shortcuts = window->findChildren<QShortcut*>();
    ASSERT_EQ(shortcuts.size(), qsizetype(ToolbarShortcuts().size()));
    for (const ToolbarShortcut& expected : ToolbarShortcuts()) {
        const auto it = std::find_if(shortcuts.begin(), shortcuts.end(),
            [&](QShortcut* s) { return s->key() == QKeySequence(expected.Keys); });
        ASSERT_NE(it, shortcuts.end()) << expected.Command;
        EXPECT_EQ((*it)->isEnabled(), window->Button(expected.Command)->isEnabled()) << expected.Command;
        EXPECT_TRUE((*it)->isEnabled()) << expected.Command;
    }

    // Ctrl+O and Ctrl+S: the template dialog in its two modes. Typing in its name box stays there:
    // Delete and the arrows edit the name, not the frame selected behind the dialog.
    Select(1);
    window->State().Dirty = 0;
    TemplateDialog& dialog = window->TemplateFiles();
    for (Qt::Key key : {Qt::Key_O, Qt::Key_S}) {
        ASSERT_TRUE(activate());
        QString action;
        ModalAnswer answer(&dialog, [&] {
            action = Child<QPushButton>(&dialog, "CommandFile_0")->text();
            auto* name = Child<QLineEdit>(&dialog, "TextFile");
            name->setFocus();
            QTest::keyClicks(name, "abc");
            for (Qt::Key edit : {Qt::Key_Left, Qt::Key_Delete, Qt::Key_Up, Qt::Key_Right})
                QTest::keyClick(dialog.windowHandle(), edit);
            EXPECT_EQ(name->text(), "ab");
            dialog.close();
        });
        Key(*window, key, Qt::ControlModifier);
        EXPECT_TRUE(answer.Shown()) << key;
        EXPECT_EQ(action, key == Qt::Key_O ? QStringLiteral("開　く") : QStringLiteral("保　存"));
    }
    EXPECT_TRUE(Doc().Frames[1].InUse);
    EXPECT_EQ(Doc().Frames[1].LeftMm, 10);
    EXPECT_EQ(window->State().Dirty, 0);

    // Ctrl+P: the print dialog.
    PrintDialog& printing = window->Printing();
    ModalAnswer printAnswer(&printing, [&] { printing.close(); });
    ASSERT_TRUE(activate());
    Key(*window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(printAnswer.Shown());

    // Ctrl+N: a new document, asked about first when there are changes.
    window->RunCommand(CommandAddTextFrame);
    ASSERT_TRUE(Doc().Frames[4].InUse);
    window->State().Dirty = 1;
    messages.Answers = {MessageAnswer::Yes};
    ASSERT_TRUE(activate());
    Key(*window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(messages.Messages.size(), 1u);
    EXPECT_FALSE(Doc().Frames[4].InUse);
    EXPECT_EQ(window->State().Dirty, 0);
}

TEST_F(CommandsTest, PageKeysMoveDeleteAndCancelTheClickedFrame)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const int s = window->Canvas().CanvasScale();
    Select(1);
    EXPECT_TRUE(View()->hasFocus());
    window->State().Dirty = 0;
    const QPoint before = View()->SurfaceWidget(1)->pos();

    Key(*window, Qt::Key_Right);
    Key(*window, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Doc().Frames[1].LeftMm, 11);
    EXPECT_EQ(Doc().Frames[1].TopMm, 15);
    EXPECT_EQ(View()->SurfaceWidget(1)->pos(), before + QPoint(s, 5 * s));
    EXPECT_EQ(window->State().Dirty, 1);
    EXPECT_EQ(window->PositionLabel()->text(), "( 11 , 15 )");
    const QRect frame = View()->SurfaceWidget(1)->geometry();
    EXPECT_EQ(View()->Handle()->geometry().topLeft(), frame.bottomRight() + QPoint(1, 1));

    // Escape in the middle of a drag: the frame stays where it was, and so does the document.
    window->State().Dirty = 0;
    test::Press(View()->SurfaceWidget(1), QPoint(3, 3));
    test::MoveTo(View()->SurfaceWidget(1), QPoint(90, 60));
    test::MoveTo(View()->SurfaceWidget(1), QPoint(120, 90));
    ASSERT_TRUE(View()->Outline()->isVisible());
    Key(*window, Qt::Key_Escape);
    EXPECT_FALSE(View()->Outline()->isVisible());
    test::Release(View()->SurfaceWidget(1), QPoint(120, 90));
    EXPECT_EQ(Doc().Frames[1].LeftMm, 11);
    EXPECT_EQ(Doc().Frames[1].TopMm, 15);
    EXPECT_EQ(window->State().Dirty, 0);

    // The left panel's controls keep their keys.
    window->ZoomSlider()->setFocus();
    const int zoom = window->ZoomSlider()->value();
    Key(*window, Qt::Key_Right);
    EXPECT_NE(window->ZoomSlider()->value(), zoom);
    EXPECT_EQ(Doc().Frames[1].LeftMm, 11);
    EXPECT_EQ(window->State().Dirty, 0);

    // Delete, back on the page.
    Select(1);
    Key(*window, Qt::Key_Delete);
    EXPECT_FALSE(Doc().Frames[1].InUse);
    EXPECT_FALSE(View()->SurfaceWidget(1)->isVisible());
    EXPECT_FALSE(View()->Handle()->isVisible());
    EXPECT_EQ(window->State().SelectedFrame, -1);
    EXPECT_EQ(window->State().Dirty, 1);
    // With nothing selected the keys do nothing.
    window->State().Dirty = 0;
    Key(*window, Qt::Key_Delete);
    Key(*window, Qt::Key_Left);
    EXPECT_TRUE(Doc().Frames[2].InUse);
    EXPECT_EQ(Doc().Frames[2].LeftMm, 70);
    EXPECT_EQ(window->State().Dirty, 0);
}

} // namespace
} // namespace kavrel
