// The picture and underlay commands in the real main window on the offscreen platform: the
// picture choice, the clipboard, file drops, the underlay menu and panel, the quarter turns, and
// the underlay kept off paper and exported pages.

#include "editor/ui/canvassurfaces.h"
#include "editor/ui/canvaswidget.h"
#include "images/picturecommands.h"
#include "images/quarterturn.h"
#include "images/ui/imagecommands.h"
#include "images/ui/underlaypanel.h"
#include "print/pdfreading.h"
#include "support/sessiontesting.h"
#include "print/ui/printjob.h"
#include "render/pageexport.h"
#include "shell/toolbar.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/toolbarbutton.h"
#include "support/messagerecorder.h"
#include "support/mouse.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace kavrel {
namespace {

using test::MessageRecorder;

// Builds a solid-colour picture, so a later check can tell by one pixel's colour or by size which
// picture ended up where.
QImage Filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Accepts any strongly red pixel rather than only pure red, so red that was scaled, exported or
// rasterized still counts; for example (210, 70, 70) counts and (255, 90, 0) does not.
bool IsRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; }

int RedPixels(const QImage& image)
{
    int n = 0;
    // Converting to RGB32 first makes pixel() return comparable values whatever format the screen,
    // export or PDF image came in.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            n += IsRed(rgb.pixel(x, y));
    return n;
}

// A real drop of files (or any URLs) onto a widget: enter, move, drop, as the platform sends them.
bool Drop(QWidget* target, const QList<QUrl>& urls, QPoint at = {5, 5})
{
    // Both events point at this stack object, which outlives them; a widget that refuses the enter
    // is never sent the drop, as on the platform, and then the result is false.
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Each test gets a fresh, shown main window whose picture file dialog is replaced by a stub: it
// records the starting path it was given in Asked and answers from Choices front first, with an
// empty string (a cancel) once Choices runs out.
class ImageWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps the application running when TearDown destroys the window, which is then the last
        // one.
        QApplication::setQuitOnLastWindowClosed(false);
        // An image left on the clipboard by an earlier test would make the picture command open
        // its sub-menu instead of the dialog.
        QGuiApplication::clipboard()->clear();
        window = std::make_unique<MainWindow>();
        window->show();
        // Tests check isVisible() and pixels of drawn widgets, which only hold once the window is
        // really exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        previousChooser = SetPictureFileChooser([this](QWidget*, const QString& last) {
            Asked << last;
            return Choices.isEmpty() ? QString() : Choices.takeFirst();
        });
    }
    void TearDown() override
    {
        // Restores the real chooser and clears any turn program path a test set, so the next test
        // starts from the defaults.
        SetPictureFileChooser(previousChooser);
        SetTurnProgramPath({});
        window.reset();
    }

    QString Picture(const QString& name, const QImage& image)
    {
        // Written into the temporary directory as PNG; EXPECT rather than ASSERT because the
        // helper must return the path.
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    const Document& Doc() { return window->Doc(); }
    DocumentSession& Session() { return window->Session(); }
    ImageCommands& Images() { return *window->Images(); }
    CanvasWidget& View() { return *window->View(); }

    // Runs `act` on the next pop-up menu once it shows.
    void OnNextMenu(std::function<void(QMenu*)> act)
    {
        // The command shows its menu and blocks inside it, so the reaction has to come from a
        // timer polling every 5 ms; parented to the window, it is destroyed with it if no menu
        // ever shows.
        auto* timer = new QTimer(window.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && menu->isVisible()) {
                // Stopped and scheduled for deletion before act runs, so act runs once even if it
                // opens another menu.
                timer->stop();
                timer->deleteLater();
                act(menu);
            }
        });
        timer->start();
    }

    std::unique_ptr<MainWindow> window;
    PictureFileChooser previousChooser;
    // Consumed front first, one per dialog the stub answers.
    QStringList Choices;
    QStringList Asked;
    QTemporaryDir dir;
};

TEST_F(ImageWidgets, AddingAPictureFrameFromAFileAndCancelling)
{
    ASSERT_TRUE(window->Button(CommandAddPictureFrame)->isEnabled());
    const FrameTable before = Doc().Frames;
    // Cancelled: the slot is free again, nothing changed.
    window->RunCommand(CommandAddPictureFrame);
    EXPECT_EQ(Doc().Frames, before);
    EXPECT_EQ(Session().SelectedFrame(), -1);
    EXPECT_FALSE(Session().IsDirty());

    // A file that cannot be read: the message with its path first, and again no frame is left.
    MessageRecorder messages;
    // The path does not exist, so loading fails with the message below.
    Choices << dir.filePath("nothing.bmp");
    window->RunCommand(CommandAddPictureFrame);
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Text, dir.filePath("nothing.bmp") + "\r\nはこのアプリケーションでは読み込めません");
    EXPECT_EQ(Doc().Frames, before);

    // 90 x 60 pixels gives a 30 x 20 mm frame, a third of each pixel count.
    const QString photo = Picture("photo.png", Filled(90, 60, Qt::blue));
    Choices << photo;
    window->RunCommand(CommandAddPictureFrame);
    const int slot = Session().SelectedFrame();
    ASSERT_EQ(slot, 4);
    EXPECT_EQ(Doc().Frames[slot].Text, PictureMarker(slot));
    EXPECT_EQ(Doc().Frames[slot].WidthMm, 30);
    EXPECT_EQ(Doc().Frames[slot].HeightMm, 20);
    EXPECT_TRUE(View().SurfaceWidget(slot)->isVisible());
    // The blue pixel shows the frame's surface holds the chosen picture, not a placeholder.
    EXPECT_EQ(View().Surface(slot).Image.pixel(10, 10), QColor(Qt::blue).rgb());
    EXPECT_TRUE(Session().IsDirty());
    // The dialog starts at the file chosen last.
    EXPECT_EQ(Asked.last(), dir.filePath("nothing.bmp"));
    EXPECT_EQ(Images().LastFile(), photo);
}

TEST_F(ImageWidgets, TheClipboardOffersTheSubMenu)
{
    // With an image on the clipboard the command offers a menu; the click picks its second entry,
    // which loads the 30 x 45 clipboard image without any dialog.
    QGuiApplication::clipboard()->setImage(Filled(30, 45, Qt::red));
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
    OnNextMenu([](QMenu* menu) {
        EXPECT_EQ(menu->actions()[0]->text(), "ファイルから読込");
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[1]).center());
    });
    window->RunCommand(CommandAddPictureFrame);
    const int slot = Session().SelectedFrame();
    ASSERT_EQ(slot, 4);
    EXPECT_EQ(Doc().Frames.FramePicture(slot).size(), QSize(30, 45));
    EXPECT_TRUE(QFile::exists(window->Startup().Paths.AppDataFolder + "/clipboardloadload"));
    EXPECT_TRUE(Asked.isEmpty());

    // Dismissing the sub-menu is a cancel: the new slot is freed.
    const FrameTable before = Doc().Frames;
    // The selection stays on the frame made above, since the cancelled command leaves no new one.
    OnNextMenu([](QMenu* menu) { menu->close(); });
    window->RunCommand(CommandAddPictureFrame);
    EXPECT_EQ(Doc().Frames, before);
    EXPECT_EQ(Session().SelectedFrame(), slot);
}

TEST_F(ImageWidgets, AnEmptyClipboardGivesTheMessageThenTheFileDialog)
{
    MessageRecorder messages;
    test::Given(Session(), [](Document& d) { d.Frames[2].Text = PictureMarker(2); });
    Session().Select(2);
    // The clipboard was cleared in SetUp, so loading fails with the message and then falls back to
    // the stubbed dialog, asked once.
    EXPECT_FALSE(Images().LoadFramePictureFromClipboard());
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0], ClipboardFailedMessage());
    EXPECT_EQ(Asked.size(), 1);
}

TEST_F(ImageWidgets, FilesDroppedOntoFramesAndThePage)
{
    // The two sizes tell which dropped file was loaded: 60 x 30 for the first, 33 x 33 for the
    // second.
    const QString first = Picture("first.png", Filled(60, 30, Qt::blue));
    const QString second = Picture("second.png", Filled(33, 33, Qt::green));
    test::Given(Session(), [](Document& d) {
        d.Frames[2].Text = PictureMarker(2);
        d.Frames.FramePicture(2) = Filled(6, 6, Qt::black);
    });
    Session().Select(1);

    // A picture frame takes the first file only; the selection stays.
    EXPECT_TRUE(Drop(View().SurfaceWidget(2), {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    EXPECT_EQ(Doc().Frames.FramePicture(2).size(), QSize(60, 30));
    EXPECT_EQ(Session().SelectedFrame(), 1);
    EXPECT_TRUE(Session().IsDirty());

    // A text frame lets it fall: neither the frame nor the underlay changes.
    test::SetDirty(Session(), false);
    const FrameTable frames = Doc().Frames;
    Drop(View().SurfaceWidget(1), {QUrl::fromLocalFile(second)});
    EXPECT_EQ(Doc().Frames, frames);
    EXPECT_TRUE(Doc().UnderlayPicture.isNull());
    EXPECT_FALSE(Session().IsDirty());

    // A URL that is not a local file is ignored everywhere.
    EXPECT_FALSE(Drop(View().PageClient(), {QUrl("https://example.com/a.png")}));
    EXPECT_FALSE(Drop(View().SurfaceWidget(2), {QUrl("https://example.com/a.png")}));
    EXPECT_EQ(Doc().Frames, frames);
    EXPECT_TRUE(Doc().UnderlayPicture.isNull());

    // The page, the view area around it and the window load the underlay.
    for (QWidget* target : {static_cast<QWidget*>(View().PageClient()), static_cast<QWidget*>(&View()),
             static_cast<QWidget*>(window.get())}) {
        // Cleared on each pass; the second file is listed first, so the 33 x 33 size shows the
        // first URL of the drop is the one used.
        test::Given(Session(), [](Document& d) { d.UnderlayPicture = QImage(); });
        EXPECT_TRUE(Drop(target, {QUrl::fromLocalFile(second), QUrl::fromLocalFile(first)}));
        EXPECT_EQ(Doc().UnderlayPicture.size(), QSize(33, 33));
    }
    EXPECT_TRUE(Images().Panel()->isVisible());
}

TEST_F(ImageWidgets, TheUnderlayMenuPanelAndPainting)
{
    // Entries are checked by position: 0 loads, 1 deletes (triggered below), 3 turns; before any
    // underlay only loading is enabled.
    QMenu* menu = Images().UnderlayMenu();
    Images().PrepareUnderlayMenu();
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    EXPECT_FALSE(menu->actions()[3]->isEnabled());
    EXPECT_EQ(menu->actions()[3]->text(), "下敷画像回転");
    EXPECT_FALSE(Images().Panel()->isVisible());

    // A placement set before loading, yet afterwards the width slider and its read-out show 0.
    Session().SetUnderlayPlacement(0, 0, 7, 0);
    Choices << Picture("scan.png", Filled(70, 99, Qt::red));
    menu->actions()[0]->trigger();
    UnderlayPanel* panel = Images().Panel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->WidthSlider()->value(), 0);
    EXPECT_EQ(panel->WidthReadOut()->text(), "0");
    EXPECT_TRUE(Session().IsDirty());
    Images().PrepareUnderlayMenu();
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    EXPECT_TRUE(menu->actions()[3]->isEnabled());
    // A turn program that does not exist disables the turn entry.
    SetTurnProgramPath(dir.filePath("no-turn-here"));
    Images().PrepareUnderlayMenu();
    EXPECT_FALSE(menu->actions()[3]->isEnabled());

    // +10 mm wide and 10 mm short, by the user's keys on the sliders.
    test::SetDirty(Session(), false);
    panel->WidthSlider()->setFocus();
    // Two PageUp presses from 0 reach 10, so one press is 5 mm.
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(panel->WidthSlider(), Qt::Key_PageUp);
    panel->HeightSlider()->setValue(-10);
    EXPECT_EQ(Doc().UnderlayExtraWidthMm, 10);
    EXPECT_EQ(Doc().UnderlayExtraHeightMm, -10);
    EXPECT_EQ(panel->WidthReadOut()->text(), "10");
    EXPECT_EQ(panel->HeightReadOut()->text(), "-10");
    const QImage& page = View().PageClient()->Image();
    const int s = window->Canvas().CanvasScale();
    const int h = 297 * s;
    // At x = 100 mm the underlay now ends 10 mm short: it covers down to 287 mm, so 285 mm is red
    // and 289 mm is not.
    EXPECT_TRUE(IsRed(page.pixel(100 * s + 1, (297 - 12) * s + 1)));
    EXPECT_FALSE(IsRed(page.pixel(100 * s + 1, (297 - 8) * s + 1)));
    EXPECT_TRUE(IsRed(page.pixel(1, 1)));
    // The grid is drawn over it.
    EXPECT_EQ(page.pixel(10 * s, 10 * s + 1) & 0xFFFFFF, 0xE0E0E0u);
    ASSERT_EQ(page.height(), h);

    // A press in the right-hand triangle shifts by 1 mm to the right; three up presses give -3.
    NudgeButton* nudge = panel->Nudge();
    // A press near the right edge moves the underlay 1 mm right; each press at the top centre
    // moves it 1 mm up, so three give -3.
    test::Click(nudge, QPoint(nudge->width() - 3, nudge->height() / 2));
    for (int i = 0; i < 3; ++i)
        test::Click(nudge, QPoint(nudge->width() / 2, 2));
    EXPECT_EQ(Doc().UnderlayLeftMm, 1);
    EXPECT_EQ(Doc().UnderlayTopMm, -3);
    // Stretched and shifted in one run: one step, which marks the template changed.
    EXPECT_TRUE(Session().IsDirty());
    EXPECT_EQ(Session().History().undoText(), step::kPlaceUnderlay);
    // With the underlay shifted 1 mm right, half a millimetre in from the left edge is no longer
    // red.
    EXPECT_FALSE(IsRed(View().PageClient()->Image().pixel(s / 2, 10 * s + 1)));

    // Delete: no underlay, the panel hidden, the page white again.
    menu->actions()[1]->trigger();
    EXPECT_TRUE(Doc().UnderlayPicture.isNull());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(RedPixels(View().PageClient()->Image()), 0);
    EXPECT_TRUE(Session().IsDirty());
}

TEST_F(ImageWidgets, RotationsInTheWindow)
{
    MessageRecorder messages;
    // Turning the 21 x 30 picture makes it 30 x 21, and the paper turns to landscape with it: the
    // label reads 297 by 210 and the page image is 3 pixels per mm.
    Images().SetUnderlay(Picture("scan.png", Filled(21, 30, Qt::red)));
    Images().RotateUnderlay();
    EXPECT_TRUE(messages.Messages.empty());
    EXPECT_EQ(Doc().UnderlayPicture.size(), QSize(30, 21));
    EXPECT_EQ(window->PaperSizeLabel()->text(), "( 297 , 210 )");
    EXPECT_EQ(View().PageClient()->Image().size(), QSize(297 * 3, 210 * 3));
    // No override cursor is left once the turn is done.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A picture frame 40 x 20 becomes 20 x 40 by its menu's "回転".
    test::Given(Session(), [](Document& d) {
        d.Frames[2].Text = PictureMarker(2);
        d.Frames[2].WidthMm = 40;
        d.Frames[2].HeightMm = 20;
        d.Frames.FramePicture(2) = Filled(120, 60, Qt::blue);
    });
    Session().Select(2);
    // The frame's turn swaps its sides; the surface is 60 pixels wide, 20 mm at 3 pixels per mm.
    window->RunFrameCommand(FrameMenuItem::Rotate);
    EXPECT_EQ(Doc().Frames[2].WidthMm, 20);
    EXPECT_EQ(Doc().Frames[2].HeightMm, 40);
    EXPECT_EQ(View().Surface(2).Width(), 60);
    EXPECT_TRUE(Session().IsDirty());

    // A tool that never writes: the message, and nothing changed.
    const QString fake = dir.filePath("fake-turn");
    // The script exits 0 but writes no picture, so both turns below fail, each with one message.
    ASSERT_TRUE(test::WriteAll(fake, "#!/bin/sh\nexit 0\n"));
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::ExeOwner);
    SetTurnProgramPath(fake);
    test::SetDirty(Session(), false);
    Images().RotateUnderlay();
    window->RunFrameCommand(FrameMenuItem::Rotate);
    ASSERT_EQ(messages.Messages.size(), 2u);
    EXPECT_EQ(messages.Messages[0], TurnFailedMessage());
    EXPECT_EQ(window->PaperSizeLabel()->text(), "( 297 , 210 )");
    EXPECT_EQ(Doc().Frames[2].WidthMm, 20);
    EXPECT_FALSE(Session().IsDirty());
}

TEST_F(ImageWidgets, TheUnderlayIsNeverPrintedOrExported)
{
    Images().SetUnderlay(Picture("scan.png", Filled(40, 40, Qt::red)));
    ASSERT_GT(RedPixels(View().PageClient()->Image()), 1000);
    // A copy, so the frame added for the check never reaches the window's session.
    Document doc = Doc();
    // A blue picture frame shows that the page itself was drawn.
    doc.Frames[2].Text = PictureMarker(2);
    doc.Frames[2].InUse = true;
    doc.Frames[2].LeftMm = 20;
    doc.Frames[2].TopMm = 20;
    doc.Frames[2].WidthMm = 30;
    doc.Frames[2].HeightMm = 30;
    doc.Frames.FramePicture(2) = Filled(30, 30, Qt::blue);

    for (const char* name : {"page.bmp", "page.png"}) {
        QString error;
        // At 96 dpi, 35 mm is 35 * 96 / 25.4 ≈ 132.3, so pixel 132, which lies inside the frame
        // spanning 20 to 50 mm.
        ASSERT_TRUE(ExportDocument(doc, dir.filePath(name), 96, &error)) << error.toStdString();
        const QImage page(dir.filePath(name));
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(RedPixels(page), 0) << name;
        EXPECT_EQ(page.pixel(35 * 96 / 25.4, 35 * 96 / 25.4), QColor(Qt::blue).rgb()) << name;
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    QString error;
    ASSERT_TRUE(PrintPage(doc, printer, 1, 0, 0, &error)) << error.toStdString();
    // The PDF is rasterized so the same colour checks can be run on the printed page.
    const QImage printed = test::RasterizePdfPage(dir.filePath("printed.pdf"));
    ASSERT_FALSE(printed.isNull());
    EXPECT_TRUE(test::RedArea(printed).isEmpty());
    int blue = 0;
    // Every fourth pixel is sampled; more than 100 blue samples show the picture frame was printed
    // while no red appears.
    for (int y = 0; y < printed.height(); y += 4)
        for (int x = 0; x < printed.width(); x += 4)
            blue += qBlue(printed.pixel(x, y)) > 200 && qRed(printed.pixel(x, y)) < 60;
    EXPECT_GT(blue, 100);
}

} // namespace
} // namespace kavrel
