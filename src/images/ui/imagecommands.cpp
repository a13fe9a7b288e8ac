/*
 * Connects the window's widgets to the picture and underlay commands. The constructor builds the
 * adjustment panel and the two menus, wires the panel's sliders and nudge button and the session's
 * change signals to SyncPanel, and installs this object as the drop filter on the window, the
 * view, the page and the frame surfaces. File choices go through ChooseFile, which remembers the
 * last path and folder and uses the replaceable chooser when one is set. The picture commands
 * gather an image from the menu, a file or the clipboard and hand it to the session functions. The
 * rotations run under a busy pointer and show a failure only after the pointer is restored.
 */
#include "images/ui/imagecommands.h"

#include "common/captions.h"
#include "common/picturefile.h"
#include "common/ui/messagebox.h"
#include "editor/canvasview.h"
#include "editor/documentsession.h"
#include "editor/framecommands.h"
#include "editor/ui/canvassurfaces.h"
#include "editor/ui/canvaswidget.h"
#include "images/picturecommands.h"
#include "images/quarterturn.h"
#include "images/underlaycommands.h"
#include "images/ui/underlaypanel.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSlider>

namespace kavrel {

namespace {

// One chooser for the whole process, empty until SetPictureFileChooser installs one; while it is
// empty, ChooseFile falls back to the real file dialog.
PictureFileChooser& Chooser()
{
    static PictureFileChooser chooser;
    return chooser;
}

// The real dialog, started at lastFile with the picture filter; cancelling it gives an empty text.
QString DialogChooser(QWidget* parent, const QString& lastFile)
{
    return QFileDialog::getOpenFileName(parent, QString(), lastFile, kPictureFilter);
}

// The first file a drop carries, or an empty text (no file, or not a local one).
QString FirstDroppedFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return {};
    const QUrl first = mime->urls().first();
    // A drop with several files uses only the first one; a non-local URL gives an empty text,
    // which the drop filter turns away.
    return first.isLocalFile() ? first.toLocalFile() : QString();
}

// The busy pointer while a turn runs.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so each setOverrideCursor is paired with exactly one
    // restoreOverrideCursor, including when the block is left by an exception.
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace

PictureFileChooser SetPictureFileChooser(PictureFileChooser chooser)
{
    // Returns the chooser installed before, which a caller can pass back in to restore it.
    return std::exchange(Chooser(), std::move(chooser));
}

// The object is a Qt child of the host window and is deleted with it; the panel belongs to
// panelParent and the menus to the window.
ImageCommands::ImageCommands(Host host, QWidget* panelParent)
    : QObject(host.Window)
    , host_(std::move(host))
{
    panel_ = new UnderlayPanel(panelParent);
    // The stretch is no step: the session keeps it without the document counting as changed.
    connect(panel_, &UnderlayPanel::ExtraWidthChanged, this, [this](int mm) {
        // Left, top and the other extra are read back from the document at each change, so only
        // the moved slider's value differs from what the session already holds.
        const Document& doc = host_.Session.Doc();
        host_.Session.SetUnderlayPlacement(doc.UnderlayLeftMm, doc.UnderlayTopMm, mm, doc.UnderlayExtraHeightMm);
    });
    connect(panel_, &UnderlayPanel::ExtraHeightChanged, this, [this](int mm) {
        const Document& doc = host_.Session.Doc();
        host_.Session.SetUnderlayPlacement(doc.UnderlayLeftMm, doc.UnderlayTopMm, doc.UnderlayExtraWidthMm, mm);
    });
    // The button reports only where it was pressed; Nudge turns that into a direction.
    connect(panel_->Nudge(), &NudgeButton::PressedAt, this, &ImageCommands::Nudge);
    // The panel shows while there is an underlay, with its adjustments.
    connect(&host_.Session, &DocumentSession::UnderlayChanged, this, &ImageCommands::SyncPanel);
    // A replaced document may have a different underlay or none, so the panel's visibility and
    // sliders follow it as well.
    connect(&host_.Session, &DocumentSession::DocumentReplaced, this, &ImageCommands::SyncPanel);

    // PrepareUnderlayMenu reaches these actions by index: 0 load, 1 delete, 2 the separator, 3
    // rotate. Inserting an action in between shifts those indexes.
    underlayMenu_ = new QMenu(host_.Window);
    underlayMenu_->setObjectName(QStringLiteral("MenuShitajiki"));
    underlayMenu_->setTitle(QStringLiteral("下敷画像"));
    connect(underlayMenu_->addAction(QStringLiteral("下敷画像読込")), &QAction::triggered, this,
        &ImageCommands::LoadUnderlayFromFile);
    connect(underlayMenu_->addAction(QStringLiteral("下敷画像削除")), &QAction::triggered, this,
        &ImageCommands::DeleteUnderlay);
    underlayMenu_->addSeparator();
    connect(underlayMenu_->addAction(QStringLiteral("下敷画像回転")), &QAction::triggered, this,
        &ImageCommands::RotateUnderlay);

    pictureMenu_ = new QMenu(host_.Window);
    pictureMenu_->setObjectName(QStringLiteral("MenuPictureLoad"));
    pictureMenu_->setTitle(QStringLiteral("画像枠読込サブ"));
    // These two actions have no handlers: ChoosePicture tells them apart by which action exec
    // returns, index 0 for the file and 1 for the clipboard.
    pictureMenu_->addAction(QStringLiteral("ファイルから読込"));
    pictureMenu_->addAction(QStringLiteral("クリップボードから読込"));

    // Files dropped onto the window, the view area, the page or a frame surface.
    AcceptDrops(host_.Window);
    AcceptDrops(host_.View);
    AcceptDrops(host_.View->Page());
    AcceptDrops(host_.View->PageClient());
    // Surfaces are taken from index 1; eventFilter treats a surface with an index above 0 as a
    // frame, and any other watched widget as a drop for the underlay.
    for (int i = 1; i < kSurfaceCount; ++i)
        AcceptDrops(host_.View->SurfaceWidget(i));
    // Brings the panel into line with the document already open, because the signals connected
    // above fire only on later changes.
    SyncPanel();
}

void ImageCommands::AcceptDrops(QWidget* widget)
{
    widget->setAcceptDrops(true);
    // With this object as the event filter, eventFilter handles drag and drop for all these
    // widgets without subclassing them.
    widget->installEventFilter(this);
}

void ImageCommands::Show(const std::optional<Message>& message)
{
    if (message)
        ShowMessage(host_.Window, *message);
}

QString ImageCommands::ChooseFile(FileDialogPlace place)
{
    // At the file chosen last, or in the folder of the last run.
    const QString start = lastFile_.isEmpty() ? RecentFolder(place) : lastFile_;
    // The installed chooser is used in place of the dialog; either one gets the window as parent
    // and the start place. Example: on the first call lastFile_ is empty, so the start is
    // RecentFolder(place); once a file was picked, the next call starts at that file.
    const QString path = Chooser() ? Chooser()(host_.Window, start) : DialogChooser(host_.Window, start);
    if (!path.isEmpty()) {
        // lastFile_ is shared by the picture and underlay places, so after any choice it becomes
        // the start for both; a cancel leaves it and the remembered folder unchanged.
        lastFile_ = path;
        RememberFolder(place, path);
    }
    return path;
}

// ---- Picture frames ------------------------------------------------------------------------

void ImageCommands::AddPictureFrame()
{
    // The free slot is checked before the picture choice, so no dialog opens when no frame could
    // be added.
    if (FreeOrdinarySlot(host_.Session.Doc()) == 0) {
        ShowMessage(host_.Window, Notice(MessageIcon::Warning, kMainWindowCaption, kFrameLimitMessage));
        return;
    }
    const QImage picture = ChoosePicture();
    if (!picture.isNull())
        ::kavrel::AddPictureFrame(host_.Session, host_.View->Viewport(), picture);
}

QImage ImageCommands::ChoosePicture()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // The small menu is offered only when the clipboard holds an image; otherwise the choice goes
    // straight to the file dialog.
    if (clipboard->mimeData() && clipboard->mimeData()->hasImage()) {
        QAction* chosen = pictureMenu_->exec(QCursor::pos());
        const QList<QAction*> items = pictureMenu_->actions();
        // exec returns null when the menu is dismissed; null matches neither item, so the result
        // is a null picture.
        if (chosen == items[0])
            return PictureFromFile();
        if (chosen == items[1])
            return PictureFromClipboard();
        return {};
    }
    return PictureFromFile();
}

QImage ImageCommands::PictureFromFile()
{
    const QString path = ChooseFile(FileDialogPlace::Pictures);
    if (path.isEmpty())
        return {};
    const QImage image = ReadPictureFile(path);
    if (image.isNull())
        Show(UnreadablePictureMessage(path));
    return image;
}

QImage ImageCommands::PictureFromClipboard()
{
    // The clipboard image is written to a file in the app data folder and read back with
    // ReadPictureFile, like any picture file.
    const QString handOver = host_.AppDataFolder + QLatin1Char('/') + kClipboardHandOverName;
    const QImage image = QGuiApplication::clipboard()->image();
    // When the hand-over cannot be written, the failure is shown and the file dialog follows
    // instead.
    if (!WriteClipboardHandOver(image, handOver)) {
        Show(ClipboardFailedMessage());
        return PictureFromFile();
    }
    const QImage read = ReadPictureFile(handOver);
    if (read.isNull())
        Show(UnreadablePictureMessage(handOver));
    return read;
}

bool ImageCommands::RunPictureChoice()
{
    const QImage picture = ChoosePicture();
    // The picture is passed on even when null (cancelled or unreadable); the return value tells
    // the caller whether one was loaded.
    SetFramePictureImage(host_.Session, picture, host_.Session.SelectedFrame());
    return !picture.isNull();
}

bool ImageCommands::LoadFramePictureFromFile()
{
    const QImage picture = PictureFromFile();
    SetFramePictureImage(host_.Session, picture, host_.Session.SelectedFrame());
    return !picture.isNull();
}

bool ImageCommands::LoadFramePictureFromClipboard()
{
    const QImage picture = PictureFromClipboard();
    SetFramePictureImage(host_.Session, picture, host_.Session.SelectedFrame());
    return !picture.isNull();
}

void ImageCommands::RotatePicture()
{
    std::optional<Message> failed;
    {
        const BusyPointer busy;
        failed = RotateFramePicture(host_.Session, host_.AppDataFolder);
    }
    // Shown outside the block, so the busy pointer is gone before any message box appears.
    Show(failed);
}

// ---- The underlay ----------------------------------------------------------------------------

void ImageCommands::PrepareUnderlayMenu()
{
    // Rotate is offered only when TurnProgramPath names a runnable file, the same test
    // RunQuarterTurn makes before it starts the tool.
    const QFileInfo tool(TurnProgramPath());
    const UnderlayMenuState state =
        ::kavrel::PrepareUnderlayMenu(host_.Session.Doc(), tool.isFile() && tool.isExecutable());
    const QList<QAction*> items = underlayMenu_->actions();
    // Loading is always on; index 2 is the separator, which is why rotate sits at 3.
    items[0]->setEnabled(true);
    items[1]->setEnabled(state.DeleteEnabled);
    items[3]->setEnabled(state.RotateEnabled);
}

void ImageCommands::ShowUnderlayMenu(QWidget* button)
{
    PrepareUnderlayMenu();
    // Opens just below the button's bottom-left corner, or at the pointer when no button is given.
    underlayMenu_->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
}

void ImageCommands::RedrawPageBackground()
{
    host_.View->BackgroundChanged();
    SyncPanel();
}

void ImageCommands::SyncPanel()
{
    panel_->Sync(host_.Session.Doc());
}

void ImageCommands::LoadUnderlayFromFile()
{
    const QString path = ChooseFile(FileDialogPlace::Underlay);
    if (!path.isEmpty())
        SetUnderlay(path);
}

void ImageCommands::SetUnderlay(const QString& path)
{
    // Show does nothing when SetUnderlay returns no message.
    Show(::kavrel::SetUnderlay(host_.Session, path));
}

void ImageCommands::DeleteUnderlay()
{
    ::kavrel::DeleteUnderlay(host_.Session);
}

void ImageCommands::RotateUnderlay()
{
    std::optional<Message> failed;
    {
        const BusyPointer busy;
        // The page's width and height are exchanged: the page and the window follow.
        failed = ::kavrel::RotateUnderlay(host_.Session, host_.AppDataFolder);
    }
    Show(failed);
}

void ImageCommands::Nudge(QPoint at, QSize button)
{
    // The press point measured against the button's size picks the direction; NudgeUnderlay then
    // moves the underlay by one millimetre.
    NudgeUnderlay(host_.Session, NudgeDirectionAt(at, button));
}

// ---- Drops -----------------------------------------------------------------------------------

bool ImageCommands::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true for the drag and drop events keeps them from the watched widget; every other
    // event passes through with false.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Any drag that carries URLs is accepted while it moves, even a non-local one; such a drag
        // is turned away only at the drop, when FirstDroppedFile gives an empty text.
        if (drag->mimeData() && drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = FirstDroppedFile(drop->mimeData());
        if (path.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // qobject_cast gives null for the window, the view and the page, so a drop there loads the
        // file as the underlay.
        auto* surface = qobject_cast<FrameSurfaceWidget*>(watched);
        if (surface && surface->Index() > 0) {
            // Only a picture frame takes a file; text, shape and merge frames let it fall.
            Show(DropOntoFrame(host_.Session, path, surface->Index()));
        } else {
            SetUnderlay(path);
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace kavrel
