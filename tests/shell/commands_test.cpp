// The document commands of the real main window, answered through their real dialogs.

#include "shell/ui/mainwindow.h"

#include "dialogs/ui/frameeditors.h"
#include "dialogs/ui/papersizedialog.h"
#include "dialogs/ui/shapeframeeditor.h"
#include "dialogs/ui/textframeeditor.h"
#include "document/templatefile.h"
#include "document/ui/templatedialog.h"
#include "editor/papercommand.h"
#include "editor/ui/canvassurfaces.h"
#include "editor/ui/canvaswidget.h"
#include "images/ui/imagecommands.h"
#include "images/ui/underlaypanel.h"
#include "print/ui/printdialog.h"
#include "shell/ui/toolbarbutton.h"
#include "support/dialogdriving.h"
#include "support/sessiontesting.h"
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
#include <QUndoStack>
#include <QSlider>

#include <gtest/gtest.h>

#include <functional>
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
            test::SetDirty(Session(), false);   // no question on closing
        window.reset();
    }

    CanvasWidget* View() const { return window->View(); }
    const Document& Doc() const { return window->Doc(); }
    DocumentSession& Session() const { return window->Session(); }

    // A left click on a frame: selects it and places the handle.
    void Select(int slot)
    {
        test::Click(View()->SurfaceWidget(slot), QPoint(3, 3));
        ASSERT_EQ(Session().SelectedFrame(), slot);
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
    // the edge. The same size again moves nothing, which is no change: the history stays as it was.
    const Case cases[] = {
        {"210", "100", "148", 50, 1, "( 100 , 148 )"},
        {"100", "100", "148", 50, 0, "( 100 , 148 )"},
    };
    for (const Case& c : cases) {
        test::SetDirty(Session(), false);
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
        EXPECT_EQ(Session().IsDirty(), c.notices > 0);
        EXPECT_EQ(Session().History().undoText(), QStringLiteral("用紙サイズの変更"));
        ASSERT_EQ(messages.Messages.size(), c.notices);
        if (c.notices > 0) {
            EXPECT_EQ(messages.Messages[0],
                Notice(MessageIcon::Information, "Mirandol５", "はみ出してしまう枠があります\r\n用紙内に収まるように移動します"));
            // Scrolled to the moved frame, which is selected with its handle at its corner.
            EXPECT_EQ(Session().SelectedFrame(), 3);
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
    test::Given(Session(), [](Document& doc) {
        doc.PaperWidthMm = 100;
        doc.PaperHeightMm = 148;
        doc.Frames[1].Text = QStringLiteral("宛名");
        doc.Frames[4].Text = ShapeMarkerText(4, 5);
        doc.Frames[4].FontName = QStringLiteral("丸");
        doc.Frames[4].WidthMm = 20;
        doc.Frames[4].HeightMm = 20;
        doc.Frames[4].InUse = true;
    });
    test::SetDirty(Session(), true);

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
    EXPECT_FALSE(Session().IsDirty());
    EXPECT_EQ(Session().FilePath(), saved);
    EXPECT_TRUE(messages.Messages.empty());

    window->RunCommand(CommandNew);
    ASSERT_EQ(Doc().Frames[1].Text, QStringLiteral("テキスト01"));
    ASSERT_FALSE(View()->SurfaceWidget(4)->isVisible());
    Select(2);
    Session().MoveFrame(2, 71, 10);   // a change of the new document
    ASSERT_TRUE(Session().IsDirty());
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
    EXPECT_FALSE(Session().IsDirty());
    EXPECT_FALSE(Session().History().canUndo()) << "an opened document starts an empty history";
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
    test::Given(Session(), [](Document& doc) { doc.Frames[1].Text = QStringLiteral("未保存"); });
    TemplateDialog& dialog = window->TemplateFiles();
    struct Case {
        MessageAnswer answer;
        bool dialogShown;
    };
    for (const Case& c : {Case{MessageAnswer::No, false}, Case{MessageAnswer::Yes, true}}) {
        test::SetDirty(Session(), true);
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
        EXPECT_TRUE(Session().IsDirty());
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
    EXPECT_TRUE(Session().IsDirty());
    EXPECT_EQ(Session().SelectedFrame(), 4);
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
    EXPECT_TRUE(Session().IsDirty());
    EXPECT_GT(View()->RenderCount(), renders);
    EXPECT_EQ(View()->Handle()->pos(), View()->SurfaceWidget(2)->geometry().bottomRight() + QPoint(1, 1));
    EXPECT_EQ(window->PositionLabel()->text(), "( 70 , 10 )");

    // A picture frame has no editor: its menu opens with "編集" disabled.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    test::Given(Session(), [&](Document& doc) {
        doc.Frames.FramePicture(3) = picture;
        doc.Frames[3].Text = PictureMarker(3);
    });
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
    EXPECT_EQ(Session().SelectedFrame(), -1);
    EXPECT_TRUE(Session().IsDirty());

    window->ZoomSlider()->setValue(2);
    ASSERT_EQ(window->Canvas().CanvasScale(), 6);
    EXPECT_EQ(Session().SelectedFrame(), -1);
    EXPECT_FALSE(View()->Handle()->isVisible());
    EXPECT_FALSE(View()->SurfaceWidget(2)->isVisible());

    // A merge frame goes back to its caption and leaves the merge-field menu.
    window->MergeFieldMenu()->actions()[4]->trigger();
    ASSERT_TRUE(Doc().Frames[35].InUse);
    Session().Perform(QStringLiteral("edit"), [](Document& doc) { doc.Frames[35].Text = QStringLiteral("山田"); });
    Select(35);
    window->RunFrameCommand(FrameMenuItem::Delete);
    EXPECT_FALSE(Doc().Frames[35].InUse);
    EXPECT_EQ(Doc().Frames[35].Text, QStringLiteral("(氏名１)"));
    window->RunCommand(CommandMergeFieldMenu);
    EXPECT_FALSE(window->MergeFieldMenu()->actions()[4]->isChecked());
    window->MergeFieldMenu()->close();
}

TEST_F(CommandsTest, GuidesAndReadOutsFollowTheDocument)
{
    const FrameMarkers& markers = window->Canvas().Markers();
    const auto readOut = [&](int slot) {
        const FrameRecord& r = Doc().Frames[slot];
        return QStringLiteral("( %1 , %2 )").arg(r.LeftMm).arg(r.TopMm);
    };

    // A frame that is deleted takes its guides and read-outs with it.
    Select(2);
    ASSERT_TRUE(markers.GuidesVisible);
    ASSERT_EQ(window->PositionLabel()->text(), readOut(2));
    window->RunFrameCommand(FrameMenuItem::Delete);
    EXPECT_FALSE(markers.GuidesVisible);
    EXPECT_EQ(window->PositionLabel()->text(), QString());
    EXPECT_EQ(window->SizeLabel()->text(), QString());

    // Undone, the frame is back where it was; a paper size that moves it moves its read-out,
    // and the guides run over the new page.
    Select(1);
    Session().History().undo();
    ASSERT_TRUE(Doc().Frames[2].InUse);
    Select(2);
    const QString before = readOut(2);
    SetPaperSize(Session(), 50, 148);
    ASSERT_NE(readOut(2), before) << "the frame had to move onto the smaller page";
    EXPECT_EQ(window->PositionLabel()->text(), readOut(2));
    EXPECT_EQ(markers.VerticalGuides.height(), 148 * window->Canvas().CanvasScale() + 2);

    // A new document, or one opened, shows nothing of the old one.
    for (const auto& replace : {std::function<void()>([&] { window->RunCommand(CommandNew); }),
             std::function<void()>([&] { Session().OpenDocument(Doc(), QString()); })}) {
        test::MessageRecorder yes;
        yes.Answers = {MessageAnswer::Yes};   // the changes may go
        View()->Interaction().ShowFrameMarkers(1);   // as the pointer over frame 1 does
        ASSERT_TRUE(markers.GuidesVisible);
        replace();
        EXPECT_FALSE(markers.GuidesVisible);
        EXPECT_EQ(window->PositionLabel()->text(), QString());
        EXPECT_EQ(window->Canvas().MarkedFrame(), -1);
    }
}

TEST_F(CommandsTest, DuplicateCopiesTheSelectedFrameOnTopAndSelectsTheCopy)
{
    test::Given(Session(), [](Document& doc) {
        doc.Frames[1].Text = QStringLiteral("複製元");
        doc.Frames[1].Bold = true;
    });
    Select(1);
    window->RunFrameCommand(FrameMenuItem::Duplicate);
    const FrameRecord& copy = Doc().Frames[4];
    ASSERT_TRUE(copy.InUse);
    EXPECT_EQ(copy.Text, QStringLiteral("複製元"));
    EXPECT_TRUE(copy.Bold);
    EXPECT_EQ(Session().SelectedFrame(), 4);
    EXPECT_TRUE(Session().IsDirty());
    EXPECT_TRUE(View()->SurfaceWidget(4)->isVisible());
    EXPECT_EQ(View()->SurfaceWidget(4)->geometry(), QRect(copy.LeftMm * 3, copy.TopMm * 3, 150, 15));
    EXPECT_EQ(View()->Handle()->pos(), View()->SurfaceWidget(4)->geometry().bottomRight() + QPoint(1, 1));
    EXPECT_EQ(window->PositionLabel()->text(), QStringLiteral("( %1 , %2 )").arg(copy.LeftMm).arg(copy.TopMm));
    ExpectStack({1, 2, 3, 4});

    // A merge frame is not copied.
    window->MergeFieldMenu()->actions()[0]->trigger();
    Select(31);
    test::SetDirty(Session(), false);
    window->RunFrameCommand(FrameMenuItem::Duplicate);
    EXPECT_FALSE(Doc().Frames[5].InUse);
    EXPECT_EQ(Session().SelectedFrame(), 31);
    EXPECT_FALSE(Session().IsDirty());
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
    test::SetDirty(Session(), false);
    window->RunFrameCommand(FrameMenuItem::ToFront);
    EXPECT_EQ(Doc().Frames[1].ZOrder, 52);
    ExpectStack({3, 2, 1});
    EXPECT_EQ(Session().History().undoText(), QStringLiteral("最前面へ移動"));
    EXPECT_TRUE(Session().IsDirty()) << "stacking is a step, as every change of the document";

    // What the surfaces show agrees: frame 1 now covers frame 2 where they overlap.
    Session().MoveFrame(1, 60, Doc().Frames[1].TopMm);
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
    test::SetDirty(Session(), false);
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
    EXPECT_FALSE(Session().IsDirty());

    // Ctrl+P: the print dialog.
    PrintDialog& printing = window->Printing();
    ModalAnswer printAnswer(&printing, [&] { printing.close(); });
    ASSERT_TRUE(activate());
    Key(*window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(printAnswer.Shown());

    // Ctrl+N: a new document, asked about first when there are changes.
    window->RunCommand(CommandAddTextFrame);
    ASSERT_TRUE(Doc().Frames[4].InUse);
    test::SetDirty(Session(), true);
    messages.Answers = {MessageAnswer::Yes};
    ASSERT_TRUE(activate());
    Key(*window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(messages.Messages.size(), 1u);
    EXPECT_FALSE(Doc().Frames[4].InUse);
    EXPECT_FALSE(Session().IsDirty());
}

TEST_F(CommandsTest, PageKeysMoveDeleteAndCancelTheClickedFrame)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const int s = window->Canvas().CanvasScale();
    Select(1);
    EXPECT_TRUE(View()->hasFocus());
    test::SetDirty(Session(), false);
    const QPoint before = View()->SurfaceWidget(1)->pos();

    Key(*window, Qt::Key_Right);
    Key(*window, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Doc().Frames[1].LeftMm, 11);
    EXPECT_EQ(Doc().Frames[1].TopMm, 15);
    EXPECT_EQ(View()->SurfaceWidget(1)->pos(), before + QPoint(s, 5 * s));
    EXPECT_TRUE(Session().IsDirty());
    EXPECT_EQ(window->PositionLabel()->text(), "( 11 , 15 )");
    const QRect frame = View()->SurfaceWidget(1)->geometry();
    EXPECT_EQ(View()->Handle()->geometry().topLeft(), frame.bottomRight() + QPoint(1, 1));

    // Escape in the middle of a drag: the frame stays where it was, and so does the document.
    test::SetDirty(Session(), false);
    test::Press(View()->SurfaceWidget(1), QPoint(3, 3));
    test::MoveTo(View()->SurfaceWidget(1), QPoint(90, 60));
    test::MoveTo(View()->SurfaceWidget(1), QPoint(120, 90));
    ASSERT_TRUE(View()->Outline()->isVisible());
    Key(*window, Qt::Key_Escape);
    EXPECT_FALSE(View()->Outline()->isVisible());
    test::Release(View()->SurfaceWidget(1), QPoint(120, 90));
    EXPECT_EQ(Doc().Frames[1].LeftMm, 11);
    EXPECT_EQ(Doc().Frames[1].TopMm, 15);
    EXPECT_FALSE(Session().IsDirty());

    // The left panel's controls keep their keys.
    window->ZoomSlider()->setFocus();
    const int zoom = window->ZoomSlider()->value();
    Key(*window, Qt::Key_Right);
    EXPECT_NE(window->ZoomSlider()->value(), zoom);
    EXPECT_EQ(Doc().Frames[1].LeftMm, 11);
    EXPECT_FALSE(Session().IsDirty());

    // Delete, back on the page.
    Select(1);
    Key(*window, Qt::Key_Delete);
    EXPECT_FALSE(Doc().Frames[1].InUse);
    EXPECT_FALSE(View()->SurfaceWidget(1)->isVisible());
    EXPECT_FALSE(View()->Handle()->isVisible());
    EXPECT_EQ(Session().SelectedFrame(), -1);
    EXPECT_TRUE(Session().IsDirty());
    // With nothing selected the keys do nothing.
    test::SetDirty(Session(), false);
    Key(*window, Qt::Key_Delete);
    Key(*window, Qt::Key_Left);
    EXPECT_TRUE(Doc().Frames[2].InUse);
    EXPECT_EQ(Doc().Frames[2].LeftMm, 70);
    EXPECT_FALSE(Session().IsDirty());
}

// Every change is one step of the history, taken back by Ctrl+Z and brought again by Ctrl+Y and
// Ctrl+Shift+Z; undone to the state last opened, the document is unchanged and the window closes
// without a question.
TEST_F(CommandsTest, UndoAndRedoTakeBackEveryKindOfChange)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const Document start = Doc();
    const auto undo = [&] { Key(*window, Qt::Key_Z, Qt::ControlModifier); };

    // Three arrow presses on one frame: one step, undone at once and redone both ways.
    Select(1);
    for (int i = 0; i < 3; ++i)
        Key(*window, Qt::Key_Right);
    ASSERT_EQ(Doc().Frames[1].LeftMm, 13);
    EXPECT_EQ(Session().History().count(), 1);
    undo();
    EXPECT_EQ(Doc().Frames[1].LeftMm, 10);
    EXPECT_EQ(View()->SurfaceWidget(1)->x(), 30);
    EXPECT_FALSE(Session().IsDirty());
    Key(*window, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Doc().Frames[1].LeftMm, 13);
    undo();
    Key(*window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Doc().Frames[1].LeftMm, 13);
    EXPECT_EQ(View()->SurfaceWidget(1)->x(), 39);
    undo();

    // Delete, and the frame is back, selected, with its handle.
    Select(2);
    Key(*window, Qt::Key_Delete);
    ASSERT_FALSE(Doc().Frames[2].InUse);
    undo();
    EXPECT_TRUE(Doc().Frames[2].InUse);
    EXPECT_TRUE(View()->SurfaceWidget(2)->isVisible());
    EXPECT_EQ(Session().SelectedFrame(), 2);
    EXPECT_TRUE(View()->Handle()->isVisible());

    // A text edited in its editor.
    TextFrameEditor& editor = window->Editors().TextEditor();
    ModalAnswer edit(&editor, [&] {
        TypeInto(Child<QPlainTextEdit>(&editor, "Text1"), QStringLiteral("取り消す文字"));
        editor.close();
    });
    window->EditFrame(3);
    ASSERT_EQ(Doc().Frames[3].Text, QStringLiteral("取り消す文字"));
    EXPECT_EQ(window->UndoAction()->text(), QStringLiteral("元に戻す 文字の編集"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    undo();
    EXPECT_EQ(Doc().Frames[3].Text, QStringLiteral("テキスト03"));

    // A postcard moves frame 3 back onto the page; undone, the page and the frame are as they were.
    PaperSizeDialog& paper = window->PaperDialog();
    ModalAnswer resize(&paper, [&] {
        TypeInto(Child<QLineEdit>(&paper, "Text1_0"), "100");
        TypeInto(Child<QLineEdit>(&paper, "Text1_1"), "148");
        paper.close();
    });
    window->RunCommand(CommandPaperSize);
    ASSERT_EQ(Doc().Frames[3].LeftMm, 50);
    ASSERT_EQ(window->PaperSizeLabel()->text(), "( 100 , 148 )");
    window->UndoAction()->trigger();
    EXPECT_EQ(Doc().PaperWidthMm, 210.0f);
    EXPECT_EQ(Doc().Frames[3].LeftMm, 130);
    EXPECT_EQ(View()->SurfaceWidget(3)->x(), 390);
    EXPECT_EQ(window->PaperSizeLabel()->text(), "( 210 , 297 )");
    EXPECT_EQ(View()->Page()->size(), QSize(632, 893));

    // The underlay, loaded and taken away again.
    QImage scan(40, 60, QImage::Format_RGB32);
    scan.fill(Qt::red);
    const QString scanPath = folder + "/../scan.png";
    ASSERT_TRUE(scan.save(scanPath));
    window->Images()->SetUnderlay(scanPath);
    ASSERT_FALSE(Doc().UnderlayPicture.isNull());
    ASSERT_TRUE(window->Images()->Panel()->isVisible());
    window->UndoAction()->trigger();
    EXPECT_TRUE(Doc().UnderlayPicture.isNull());
    EXPECT_FALSE(window->Images()->Panel()->isVisible());
    QFile::remove(scanPath);

    // Back where it started: unchanged, and nothing left to undo that this test did.
    EXPECT_TRUE(Doc().Frames == start.Frames);
    EXPECT_FALSE(Session().IsDirty());
    EXPECT_FALSE(window->UndoAction()->isEnabled());
    EXPECT_TRUE(window->RedoAction()->isEnabled());
    messages.Messages.clear();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(messages.Messages.empty()) << "closing asks nothing";
}

// The entries head the frame's and the page's menus, with the step's name, greyed when there is
// nothing to take back or bring again.
TEST_F(CommandsTest, TheContextMenusStartWithUndoAndRedo)
{
    for (QMenu* menu : {static_cast<QMenu*>(window->FrameMenu()), window->PageMenu()}) {
        const QList<QAction*> items = menu->actions();
        ASSERT_GE(items.size(), 2);
        EXPECT_EQ(items[0], window->UndoAction());
        EXPECT_EQ(items[1], window->RedoAction());
    }
    EXPECT_EQ(window->UndoAction()->text(), QStringLiteral("元に戻す"));
    EXPECT_FALSE(window->UndoAction()->isEnabled());
    EXPECT_FALSE(window->RedoAction()->isEnabled());
    EXPECT_EQ(window->UndoAction()->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z)});
    EXPECT_EQ(window->RedoAction()->shortcuts(),
        (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));

    Select(2);
    window->RunFrameCommand(FrameMenuItem::Duplicate);
    EXPECT_EQ(window->UndoAction()->text(), QStringLiteral("元に戻す 枠の複製"));
    EXPECT_TRUE(window->UndoAction()->isEnabled());
    window->UndoAction()->trigger();
    EXPECT_EQ(window->RedoAction()->text(), QStringLiteral("やり直し 枠の複製"));
    EXPECT_TRUE(window->RedoAction()->isEnabled());
    EXPECT_FALSE(window->UndoAction()->isEnabled());

    // A press with the right button on the bare page opens the page's menu.
    test::Press(View()->PageClient(), QPoint(300, 300), Qt::RightButton);
    EXPECT_TRUE(window->PageMenu()->isVisible());
    window->PageMenu()->close();
    test::Release(View()->PageClient(), QPoint(300, 300), Qt::RightButton);

    // Undo and redo bring no toolbar button: the designer's fourteen and the address book's.
    EXPECT_EQ(MainWindow::ToolbarCommands().size(), 15u);
}

// An undo draws the one frame it changes again, not the page.
TEST_F(CommandsTest, AnUndoRedrawsOnlyTheFrameItChanges)
{
    window->ZoomSlider()->setValue(4);
    Session().Perform(QStringLiteral("edit"), [](Document& doc) { doc.Frames[2].Text = QStringLiteral("新しい文字"); });
    const int renders = View()->RenderCount();
    window->UndoAction()->trigger();
    EXPECT_EQ(View()->RenderCount(), renders + 1);
    EXPECT_EQ(Doc().Frames[2].Text, QStringLiteral("テキスト02"));
    // A move only moves the surface.
    Session().MoveFrame(2, 80, 20);
    const int moved = View()->RenderCount();
    window->UndoAction()->trigger();
    EXPECT_EQ(View()->RenderCount(), moved);
    EXPECT_EQ(View()->SurfaceWidget(2)->pos(), QPoint(70 * 12, 10 * 12));
}

} // namespace
} // namespace kavrel
