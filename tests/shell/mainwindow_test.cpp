/*
 * Tests that drive the real main window on the offscreen platform: its first read-outs, the title,
 * closing and New with their unsaved-change questions, saving through the template dialog, wheel
 * scrolling, zoom redraws, the merge-field and frame menus, toolbar buttons and opening help
 * pages. Before each test the fixture deletes the settings file, and Open builds a fresh window,
 * so no test depends on another. Message boxes go to a MessageRecorder, which answers in turn from
 * its Answers list. A modal dialog is answered by a ModalAnswer callback, which must exist before
 * the command that shows the dialog runs. Most checks compare the visible widgets with the Session
 * and Canvas models behind them.
 */
#include "shell/ui/mainwindow.h"

#include "common/textfile.h"
#include "document/ui/templatedialog.h"
#include "editor/ui/canvassurfaces.h"
#include "editor/ui/canvaswidget.h"
#include "common/captions.h"
#include "shell/toolbar.h"
#include "document/templatefile.h"
#include "shell/windowtitle.h"
#include "render/textlayout.h"
#include "shell/ui/toolbarbutton.h"
#include "support/sessiontesting.h"
#include "support/dialogdriving.h"
#include "support/messagerecorder.h"
#include "support/mouse.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kavrel {
namespace {

using test::Click;
using test::MessageRecorder;
using test::MoveTo;
using test::Press;
using test::Release;

// The real main window on the offscreen platform at its normal size, 800 x 600: the view area is
// 624 x 520, so an A4 page scrolls on both axes and lies at (50, 50) in it.
class MainWindowTest : public ::testing::Test {
protected:
    // Each test starts with no settings file, so the window reads its defaults unless a test
    // writes the file itself before calling Open.
    void SetUp() override
    {
        // Tests close windows again and again; without this, closing the last window would make
        // the application quit.
        QApplication::setQuitOnLastWindowClosed(false);
        settingsFile = RunStartup(CurrentEnvironment()).Paths.SettingsFile;
        QFile::remove(settingsFile);
    }

    // Call once per window; the loops below call reset() before calling Open again. The 800 x 600
    // size is asserted because every point and rectangle in these tests depends on it.
    void Open()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_EQ(window->size(), QSize(800, 600));
    }

    // A wheel notch at a point of the main window, delivered to whatever lies there; angle as
    // a tilted wheel or a touchpad sends it.
    void Wheel(QPoint at, int delta) { Wheel(at, QPoint(0, delta)); }
    // childAt picks the deepest widget under the point, so the event goes where a real pointer
    // would send it. The point is mapped into that widget's coordinates, and its global position
    // is derived from the local one. Only the angle delta is set, with no pixel delta. Because the
    // event goes through QApplication, a widget that ignores it passes it on to its parents, as Qt
    // does for wheel events.
    void Wheel(QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = window->childAt(at);
        if (!target)
            target = window.get();
        const QPointF local = target->mapFrom(window.get(), QPointF(at));
        QWheelEvent event(local, target->mapToGlobal(local), QPoint(), angle, Qt::NoButton, modifiers,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    // The widget's bar. The tests check that it agrees with Canvas().VerticalBar(), the model
    // value behind it.
    QScrollBar* VBar() const { return window->View()->VerticalScrollBar(); }

    // Path from the startup paths for the current environment; SetUp removes the file before each
    // test.
    QString settingsFile;
    // Owned here, so reset() destroys the window between cases without closing it.
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, StartsWithTheEmptyDocumentAndItsReadOuts)
{
    Open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("(無題)[*] - Mirandol５"));
    EXPECT_EQ(window->VersionLabelWidget()->text(), "Ver. 5.03   ");
    EXPECT_EQ(window->PaperSizeLabel()->text(), "( 210 , 297 )");
    EXPECT_EQ(window->Session().SelectedFrame(), -1);
    EXPECT_FALSE(window->Session().IsDirty());
    // The empty document shows surfaces for slots 1 to 3. Slot 4 stays hidden until a frame is
    // added there, as the add-text command does in later tests.
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_TRUE(window->View()->SurfaceWidget(slot)->isVisible()) << slot;
    EXPECT_FALSE(window->View()->SurfaceWidget(4)->isVisible());
    // The view ends at x = 168 + 624 = 792 and y = 72 + 520 = 592, inside the 800 x 600 window.
    EXPECT_EQ(window->View()->geometry(), QRect(168, 72, 624, 520));
    // The page is millimetres times the canvas scale, plus 2: 210 * 3 + 2 = 632 and 297 * 3 + 2 =
    // 893, so the starting scale is 3.
    EXPECT_EQ(window->View()->Page()->geometry(), QRect(50, 50, 632, 893));
    // The toolbar strip is centred in the top bar.
    EXPECT_EQ(window->ToolbarStrip()->x(), (800 - window->ToolbarStrip()->width()) / 2);
}

TEST_F(MainWindowTest, WhatCannotBeDrawnIsSaidBesideThePageWhileItLasts)
{
    Open();
    EXPECT_FALSE(window->NotesLabel()->isVisible());
    // The test's home has no postcode data: a barcode frame draws no bars, and says why.
    window->Session().Perform(QStringLiteral("test"), [](Document& d) {
        d.Frames[2].Style = LayoutCustomerBarcode;
        d.Frames[2].FontSize = 10;
        d.Frames[2].WidthMm = 90;
        d.Frames[2].HeightMm = 10;
    });
    EXPECT_TRUE(window->NotesLabel()->isVisible());
    EXPECT_TRUE(window->NotesLabel()->text().startsWith(QStringLiteral("枠2: "))) << window->NotesLabel()->text().toStdString();
    // No line break means the label holds exactly one note, for frame 2.
    EXPECT_EQ(window->NotesLabel()->text().count(u'\n'), 0);
    window->Session().History().undo();
    EXPECT_FALSE(window->NotesLabel()->isVisible());
}

TEST_F(MainWindowTest, ClosingAsksOnlyWithUnsavedChangesAndWritesTheSettingsWhenItCloses)
{
    // A clean window closes without a question. A changed one asks once: Yes closes it, and No
    // opens the save dialog, whose cancellation keeps the window open.
    const struct { int dirty; MessageAnswer answer; size_t questions; bool closes; } cases[] = {
        {0, MessageAnswer::Yes, 0, true}, {1, MessageAnswer::Yes, 1, true}, {1, MessageAnswer::No, 1, false},
    };
    for (const auto& c : cases) {
        // Removed for each case, because the previous case's close wrote the file.
        QFile::remove(settingsFile);
        // Carried-over adjustments outside the range come back clamped.
        ASSERT_TRUE(WriteTextFile(settingsFile, {"kavrel Ver. 5.03   ", "45", "-99"}));
        Open();
        // The 45 from the file comes back clamped to 30; the -99 is written back below as -30.
        EXPECT_EQ(window->Doc().UnderlayExtraWidthMm, 30);
        test::SetDirty(window->Session(), c.dirty > 0);
        MessageRecorder messages;
        messages.Answers = {c.answer};
        // No opens the save dialog; closing it without saving cancels the close.
        TemplateDialog& saveDialog = window->TemplateFiles();
        // Runs only if the save dialog is shown modally. It closes the dialog without saving,
        // which is what cancels the close.
        test::ModalAnswer cancel(&saveDialog, [&] {
            EXPECT_EQ(saveDialog.windowTitle(), "保存");
            saveDialog.close();
        });
        EXPECT_EQ(window->close(), c.closes);
        EXPECT_EQ(cancel.Shown(), c.answer == MessageAnswer::No && c.dirty > 0);
        ASSERT_EQ(messages.Messages.size(), c.questions) << c.dirty;
        if (c.questions > 0) {
            const Message& q = messages.Messages[0];
            EXPECT_EQ(q.Text, "現在の編集を破棄しますか？");
            EXPECT_EQ(q.Title, "Mirandol５");
            EXPECT_EQ(q.Buttons, MessageButtons::YesNo);
            EXPECT_EQ(q.Default, MessageAnswer::No);
        }
        if (!c.closes) {
            // The window stays with its design; the settings are written when it really closes.
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->Session().IsDirty(), c.dirty > 0);
            // While the window stays open, the file still holds the unclamped values it had.
            EXPECT_EQ(ReadTextFile(settingsFile).Lines, QStringList({"kavrel Ver. 5.03   ", "45", "-99"}));
            messages.Answers = {MessageAnswer::Yes};
            // Yes to the repeated question closes the window, so the settings are written here.
            EXPECT_TRUE(window->close());
        }
        const TextFileResult written = ReadTextFile(settingsFile);
        ASSERT_TRUE(written.Ok);
        EXPECT_EQ(written.Lines, QStringList({"kavrel Ver. 5.03   ", "30", "-30"}));
        // Destroys this case's window before the next case opens a new one.
        window.reset();
    }
}

TEST_F(MainWindowTest, ClosingAfterAFailedSaveKeepsTheWindowAndTheDesign)
{
    Open();
    window->RunCommand(CommandAddTextFrame);
    ASSERT_TRUE(window->Doc().Frames[4].InUse);
    test::SetDirty(window->Session(), true);
    const QString text = window->Doc().Frames[4].Text;
    QTemporaryDir dir;
    TemplateDialog& dialog = window->TemplateFiles();
    // Each call makes its own answer, which types the name into the "TextFile" edit and clicks
    // "CommandFile_0". The callback captures the dialog and a copy of the name, so it stays valid
    // after this lambda returns.
    const auto saveAs = [&](const QString& name) {
        return std::make_unique<test::ModalAnswer>(&dialog, [&dialog, name] {
            test::TypeInto(test::Child<QLineEdit>(&dialog, "TextFile"), name);
            QTest::mouseClick(test::Child<QPushButton>(&dialog, "CommandFile_0"), Qt::LeftButton);
        });
    };

    // A folder that is not there: the save fails, says why, and the window stays.
    dialog.SetTemplateFolder(dir.filePath("消えたフォルダ"));
    {
        // Scoped to this block, so its recorder and the answer made in it are gone before the
        // second attempt sets up its own.
        MessageRecorder messages;
        messages.Answers = {MessageAnswer::No};
        const auto save = saveAs("カード");
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(save->Shown());
        // Two messages: the discard question, answered No, and then the save failure.
        ASSERT_EQ(messages.Messages.size(), 2u);
        EXPECT_TRUE(messages.Messages[1].Text.startsWith("保存できませんでした\r\n")) << messages.Messages[1].Text.toStdString();
        EXPECT_TRUE(messages.Messages[1].Text.contains("フォルダがありません")) << messages.Messages[1].Text.toStdString();
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Session().IsDirty());
    EXPECT_TRUE(window->Doc().Frames[4].InUse);
    // The failed save leaves the added frame and its text exactly as they were.
    EXPECT_EQ(window->Doc().Frames[4].Text, text);

    // Saved where it can be: the window closes.
    dialog.SetTemplateFolder(dir.path());
    MessageRecorder messages;
    messages.Answers = {MessageAnswer::No};
    const auto save = saveAs("カード");
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(save->Shown());
    // Only the discard question; a successful save adds no message.
    EXPECT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(QFileInfo(dir.filePath("カード")).isFile());
}

TEST_F(MainWindowTest, NewAsksOnlyWhenThereAreUnsavedChanges)
{
    // New replaces the document without asking when it is clean. When it is changed, No keeps it
    // and Yes replaces it.
    const struct { int dirty; MessageAnswer answer; size_t questions; bool renewed; } cases[] = {
        {0, MessageAnswer::No, 0, true}, {1, MessageAnswer::No, 1, false}, {1, MessageAnswer::Yes, 1, true},
    };
    for (const auto& c : cases) {
        Open();
        window->RunCommand(CommandAddTextFrame);
        ASSERT_TRUE(window->Doc().Frames[4].InUse);
        test::SetDirty(window->Session(), c.dirty > 0);
        MessageRecorder messages;
        messages.Answers = {c.answer};
        window->RunCommand(CommandNew);
        EXPECT_EQ(messages.Messages.size(), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(messages.Messages[0].Icon, MessageIcon::None);
        }
        // Frame 4 was added above, so it is in use only when the document was kept.
        EXPECT_EQ(window->Doc().Frames[4].InUse, !c.renewed);
        EXPECT_EQ(window->View()->SurfaceWidget(4)->isVisible(), !c.renewed);
        EXPECT_EQ(window->Session().IsDirty(), c.renewed ? false : c.dirty > 0);
        // Cleared before the window is destroyed, so each case ends with no unsaved changes.
        test::SetDirty(window->Session(), false);
        window.reset();
    }
}

TEST_F(MainWindowTest, TheTitleSaysWhichTemplateIsOpenAndWhetherItChanged)
{
    EXPECT_EQ(MainWindowTitle(QString()), QStringLiteral("(無題)[*] - Mirandol５"));
    EXPECT_EQ(MainWindowTitle(QStringLiteral("/a/年賀状")), QStringLiteral("年賀状[*] - Mirandol５"));
    // Qt treats "[*]" in a title as the modified mark and "[*][*]" as the literal text "[*]". The
    // mark in the name is doubled, and the real mark is added after it.
    EXPECT_EQ(MainWindowTitle(QStringLiteral("/a/x[*]")), QStringLiteral("x[*][*][*] - Mirandol５"))
        << "a mark in the name stays text";

    Open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("(無題)[*] - Mirandol５"));
    // The modified mark follows the session's dirty state: off for the new page, on after a frame
    // is added.
    EXPECT_FALSE(window->isWindowModified());
    window->RunCommand(CommandAddTextFrame);
    EXPECT_TRUE(window->isWindowModified());

    // A template from outside the template folder: its name, unchanged.
    QTemporaryDir elsewhere;
    const QString path = elsewhere.filePath(QStringLiteral("年賀状"));
    Document card;
    NewDocument(card, QStringLiteral("IPAPGothic"));
    ASSERT_TRUE(WriteTemplateFile(path, card).Ok);
    ASSERT_TRUE(window->OpenTemplateFile(path));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("年賀状[*] - Mirandol５"));
    EXPECT_FALSE(window->isWindowModified());
    // The file was written from a new document, so opening it replaces the window's frame 4 with
    // an unused one.
    ASSERT_FALSE(window->Doc().Frames[4].InUse);

    // Changed and saved: the save dialog offers the file it came from, and it is written there.
    window->RunCommand(CommandAddTextFrame);
    EXPECT_TRUE(window->isWindowModified());
    TemplateDialog& dialog = window->TemplateFiles();
    MessageRecorder messages;
    messages.Answers = {MessageAnswer::Yes};
    test::ModalAnswer save(&dialog, [&] {
        // The name field is filled with the full path the template was opened from.
        EXPECT_EQ(test::Child<QLineEdit>(&dialog, "TextFile")->text(), path);
        QTest::mouseClick(test::Child<QPushButton>(&dialog, "CommandFile_0"), Qt::LeftButton);
    });
    window->RunCommand(CommandSave);
    EXPECT_TRUE(save.Shown());
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("年賀状[*] - Mirandol５"));
    Document reread;
    ASSERT_TRUE(ReadTemplateFile(path, reread).Ok);
    // Reading the file back shows that the frame added after opening was saved to that path.
    EXPECT_TRUE(reread.Frames[4].InUse);

    // A new page is untitled again; the question before it keeps the caption alone.
    window->RunCommand(CommandAddTextFrame);
    messages.Messages.clear();
    messages.Answers = {MessageAnswer::Yes};
    window->RunCommand(CommandNew);
    ASSERT_EQ(messages.Messages.size(), 1u);
    // The question shows only the caption, not the open template's name.
    EXPECT_EQ(messages.Messages[0].Title, QStringLiteral("Mirandol５"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("(無題)[*] - Mirandol５"));
    EXPECT_FALSE(window->isWindowModified());

    // A file that is not a template changes nothing.
    ASSERT_TRUE(test::WriteAll(elsewhere.filePath("notes"), "text"));
    // The open fails and returns false, and the title stays that of the current untitled page.
    EXPECT_FALSE(window->OpenTemplateFile(elsewhere.filePath("notes")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("(無題)[*] - Mirandol５"));
}

TEST_F(MainWindowTest, TheWheelScrollsThirtyUnitsAtATime)
{
    Open();
    const QPoint overPage(500, 300);
    const QPoint overLeftPanel(100, 300);
    const QPoint overTopStrip(400, 20);
    // A notch of 120 scrolls 30 units, in either direction and with no remainder, so a partial
    // notch of 30 also moves the full 30. Scrolling stops at 0: from 20 it ends at 0, not -10. The
    // left panel lets the bar be, while the top strip scrolls the page.
    const struct { QPoint at; int start; int delta; int expected; } cases[] = {
        {overPage, 100, 120, 70}, {overPage, 20, 120, 0}, {overPage, 100, -120, 130},
        {overPage, 100, 30, 70}, {overLeftPanel, 100, 120, 100}, {overTopStrip, 100, 120, 70},
    };
    for (const auto& c : cases) {
        VBar()->setValue(c.start);
        ASSERT_EQ(window->Canvas().VerticalBar().Value, c.start);
        Wheel(c.at, c.delta);
        EXPECT_EQ(VBar()->value(), c.expected) << c.at.x() << "," << c.at.y() << " " << c.start << " " << c.delta;
        EXPECT_EQ(window->Canvas().VerticalBar().Value, c.expected);
        // The page's top moves with the bar: at value 70 it lies at 50 - 70 = -20.
        EXPECT_EQ(window->View()->Page()->y(), 50 - c.expected);
    }

    // Sideways: a tilted wheel, a touchpad swiped more across than down, or the wheel with Shift
    // held scrolls across only.
    window->ZoomSlider()->setValue(2);
    QScrollBar* hBar = window->View()->HorizontalScrollBar();
    ASSERT_TRUE(window->Canvas().HorizontalBar().Enabled);
    // A negative x angle moves the horizontal bar up by 30, and a positive one moves it down. The
    // larger of the two components decides the axis: (-40, 15) scrolls across, while (15, -40)
    // scrolls down only. With Shift held, a vertical angle scrolls across.
    const struct { QPoint angle; Qt::KeyboardModifiers modifiers; int startH; int expectedH; int expectedV; } sideways[] = {
        {{-120, 0}, Qt::NoModifier, 100, 130, 100}, {{120, 0}, Qt::NoModifier, 100, 70, 100},
        {{-40, 15}, Qt::NoModifier, 100, 130, 100}, {{15, -40}, Qt::NoModifier, 100, 100, 130},
        {{0, -120}, Qt::ShiftModifier, 100, 130, 100}, {{0, 120}, Qt::ShiftModifier, 100, 70, 100},
    };
    for (const auto& c : sideways) {
        VBar()->setValue(100);
        hBar->setValue(c.startH);
        Wheel(overPage, c.angle, c.modifiers);
        EXPECT_EQ(hBar->value(), c.expectedH) << c.angle.x() << "," << c.angle.y();
        EXPECT_EQ(VBar()->value(), c.expectedV) << c.angle.x() << "," << c.angle.y();
        EXPECT_EQ(window->View()->Page()->x(), 50 - c.expectedH);
    }
}

TEST_F(MainWindowTest, ScrollingMovesSurfacesAndZoomRedrawsEveryFrame)
{
    Open();
    CanvasWidget* view = window->View();
    const int renders = view->RenderCount();
    const QPoint frameOnScreen = view->SurfaceWidget(1)->mapTo(window.get(), QPoint(0, 0));

    // Bars at (8, 200); the wheel's -120 then makes the vertical value 230. The surface should
    // therefore move by (8, 230) from where it started.
    VBar()->setValue(200);
    view->HorizontalScrollBar()->setValue(8);
    Wheel(QPoint(500, 300), -120);
    EXPECT_EQ(view->RenderCount(), renders) << "scrolling only moves surfaces";
    EXPECT_EQ(view->SurfaceWidget(1)->mapTo(window.get(), QPoint(0, 0)), frameOnScreen - QPoint(8, 230));

    // Zoom 3 gives scale 9, so sizes follow millimetres times 9. Frame 2's rectangle and the
    // page's 210 * 9 + 2 by 297 * 9 + 2 both follow from it.
    window->ZoomSlider()->setValue(3);
    EXPECT_EQ(view->RenderCount(), renders + 52);
    EXPECT_EQ(window->Canvas().CanvasScale(), 9);
    EXPECT_EQ(view->SurfaceWidget(2)->geometry(), QRect(70 * 9, 10 * 9, 50 * 9, 5 * 9));
    EXPECT_EQ(view->Page()->size(), QSize(210 * 9 + 2, 297 * 9 + 2));
    EXPECT_EQ(VBar()->value(), 0) << "a new layout starts at the top";
    // Surfaces stack by ZOrder with the handle above them all.
    const QObjectList& stack = view->PageClient()->children();
    // Qt paints later children above earlier ones, so a lower index means lower in the stack.
    EXPECT_LT(stack.indexOf(view->SurfaceWidget(4)), stack.indexOf(view->SurfaceWidget(1)));
    EXPECT_LT(stack.indexOf(view->SurfaceWidget(3)), stack.indexOf(view->Handle()));
}

TEST_F(MainWindowTest, TheMergeFieldMenuChecksTheMergeFramesInUse)
{
    Open();
    QMenu* menu = window->MergeFieldMenu();
    // 22 actions; the one at index 4 is the first field tested here.
    ASSERT_EQ(menu->actions().size(), 22);
    EXPECT_EQ(menu->actions()[4]->text(), "(氏名１)");

    window->RunCommand(CommandMergeFieldMenu);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->actions()[4]->isChecked());
    menu->actions()[4]->trigger();
    menu->close();
    // Triggering an unchecked field adds a merge frame in slot 35 and shows its surface.
    EXPECT_TRUE(window->Doc().Frames[35].InUse);
    EXPECT_TRUE(window->View()->SurfaceWidget(35)->isVisible());
    // A step like every change of the document: the document counts as changed until undone.
    EXPECT_TRUE(window->Session().IsDirty());
    EXPECT_EQ(window->Session().History().undoText(), QStringLiteral("Pelno枠の追加"));

    // Each time the menu opens, it sets its checks from the document: now 4 is checked and 5 is
    // not.
    window->RunCommand(CommandMergeFieldMenu);
    EXPECT_TRUE(menu->actions()[4]->isChecked());
    EXPECT_FALSE(menu->actions()[5]->isChecked());
    // Triggering a checked field removes the frame again.
    menu->actions()[4]->trigger();
    menu->close();
    EXPECT_FALSE(window->Doc().Frames[35].InUse);
    EXPECT_FALSE(window->View()->SurfaceWidget(35)->isVisible());

    window->RunCommand(CommandMergeFieldMenu);
    EXPECT_FALSE(menu->actions()[4]->isChecked());
    menu->close();
}

TEST_F(MainWindowTest, ButtonsRunOnReleaseOfAnyMouseButtonAndTintWhilePointedAt)
{
    Open();
    ToolbarButtonWidget* addText = window->Button(CommandAddTextFrame);
    ASSERT_NE(addText, nullptr);
    EXPECT_EQ(addText->toolTip(), "文字枠を追加");
    EXPECT_EQ(addText->geometry(), QRect(24, 400, 48, 48));

    // A release of the right button runs the command too, and the change becomes an undo step.
    Click(addText, QPoint(20, 20), Qt::RightButton);
    EXPECT_TRUE(window->Doc().Frames[4].InUse);
    EXPECT_EQ(window->Session().History().undoText(), QStringLiteral("文字枠の追加"));
    EXPECT_TRUE(window->Session().IsDirty()) << "a step, as every change of the document";

    MoveTo(addText, QPoint(10, 10));
    EXPECT_TRUE(addText->Tinted());
    // The yellow is AND-ed over the picture: no blue survives above 128.
    const QImage tinted = addText->grab().toImage();
    EXPECT_LE(tinted.pixelColor(1, 1).blue(), 128);
    // Yellow keeps full red, so AND-ing it over the window-coloured corner leaves that red as it
    // was.
    EXPECT_EQ(tinted.pixelColor(1, 1).red(), window->palette().color(QPalette::Window).red());
    // A point in the window away from every button, so the tint goes off.
    MoveTo(window.get(), QPoint(100, 560));
    EXPECT_FALSE(addText->Tinted());
    EXPECT_GT(addText->grab().toImage().pixelColor(1, 1).blue(), 128);

    // The top strip has a mask of its own, hidden by the strip's background.
    MoveTo(window->Button(CommandNew), QPoint(10, 10));
    EXPECT_TRUE(window->Button(CommandNew)->Tinted());
    MoveTo(window->Button(CommandOpen), QPoint(10, 10));
    EXPECT_FALSE(window->Button(CommandNew)->Tinted());
    EXPECT_TRUE(window->Button(CommandOpen)->Tinted());
    // The strip's own background at (250, 40), away from both buttons, clears the tint.
    MoveTo(window->ToolbarStrip(), QPoint(250, 40));
    EXPECT_FALSE(window->Button(CommandOpen)->Tinted());
}

TEST_F(MainWindowTest, TheFrameMenuFollowsTheKindOfFrame)
{
    Open();
    CanvasWidget* view = window->View();
    FrameContextMenu* menu = window->FrameMenu();

    // Pressing the right button on a surface opens the frame menu. A plain frame offers Edit and
    // hides the picture-only items.
    Press(view->SurfaceWidget(1), QPoint(4, 4), Qt::RightButton);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->Item(FrameMenuItem::Edit)->isEnabled());
    EXPECT_FALSE(menu->Item(FrameMenuItem::Rotate)->isVisible());
    EXPECT_FALSE(menu->Item(FrameMenuItem::MakeShape)->isVisible());
    EXPECT_FALSE(menu->Item(FrameMenuItem::LoadPicture)->isVisible());
    menu->close();
    // The release matching the press above, sent after the menu is closed.
    Release(view->SurfaceWidget(1), QPoint(4, 4), Qt::RightButton);

    // Slot 2 becomes a picture frame.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // A picture plus its marker text in slot 2 is what makes the menu treat the frame as a picture
    // frame.
    test::Given(window->Session(), [&](Document& doc) {
        doc.Frames.FramePicture(2) = picture;
        doc.Frames[2].Text = PictureMarker(2);
    });
    Press(view->SurfaceWidget(2), QPoint(4, 4), Qt::RightButton);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->Item(FrameMenuItem::Edit)->isEnabled());
    EXPECT_TRUE(menu->Item(FrameMenuItem::Rotate)->isVisible());
    // The right press also selects the frame it lands on.
    EXPECT_EQ(window->Session().SelectedFrame(), 2);
    menu->close();
    Release(view->SurfaceWidget(2), QPoint(4, 4), Qt::RightButton);
}

// setUrlHandler calls a member by name, so Open must be a slot. Q_OBJECT needs the moc output
// included after this namespace.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

TEST_F(MainWindowTest, TheManualIsTheHtmlFileBesideTheProgram)
{
    Open();
    UrlCatcher catcher;
    // Both schemes are caught, so neither command reaches the platform. They are unset right
    // after, so later tests get the platform's handling again.
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    window->RunCommand(CommandManual);
    window->RunCommand(CommandWebPage);
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 2);
    // The manual opens as a local file URL for kavrel.htm in the program's own folder.
    EXPECT_EQ(catcher.urls[0].toLocalFile(), QCoreApplication::applicationDirPath() + "/kavrel.htm");
    EXPECT_EQ(catcher.urls[1].scheme(), "https");
}

TEST_F(MainWindowTest, APageThatCannotBeOpenedIsReported)
{
    // The offscreen platform has no viewer: both openings fail and say where.
    Open();
    MessageRecorder messages;
    window->RunCommand(CommandManual);
    window->RunCommand(CommandWebPage);
    ASSERT_EQ(messages.Messages.size(), 2u);
    const QString manual = QCoreApplication::applicationDirPath() + "/kavrel.htm";
    EXPECT_EQ(messages.Messages[0],
        Notice(MessageIcon::Warning, kMainWindowCaption, QStringLiteral("ページを開けませんでした\r\n") + manual));
    EXPECT_EQ(messages.Messages[1],
        Notice(MessageIcon::Warning, kMainWindowCaption,
            QStringLiteral("ページを開けませんでした\r\n") + MakerWebPage().toString()));
}

} // namespace
} // namespace kavrel

#include "mainwindow_test.moc"

namespace kavrel {
namespace {

// Every toolbar command is built, so every button is enabled; a disabled one (a row without a
// handler) draws greyed, not as the working button.
TEST(ToolbarCommands, EveryCommandIsEnabledAndADisabledOneDrawsGreyed)
{
    // A window of its own, built without the fixture, so the settings file is not removed first.
    auto window = std::make_unique<MainWindow>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    int buttons = 0;
    for (const MainWindow::ToolbarEntry& entry : MainWindow::ToolbarCommands()) {
        ToolbarButtonWidget* button = window->Button(entry.Index);
        ASSERT_NE(button, nullptr) << entry.Index;
        ++buttons;
        // Each row must carry a handler; a row without one would leave its button disabled.
        EXPECT_TRUE(entry.Run != nullptr) << entry.Index;
        EXPECT_TRUE(button->isEnabled()) << entry.Index;
        const QImage working = button->grab().toImage();
        // Disabling must change the drawing. Re-enabling afterwards keeps the next grab of this
        // button in its working state.
        button->setEnabled(false);
        EXPECT_NE(working, button->grab().toImage()) << entry.Index;
        button->setEnabled(true);
    }
    // Each of the 15 rows has a button, so there is none without a row.
    EXPECT_EQ(buttons, 15);
}

} // namespace
} // namespace kavrel
