#include "images/ui/imagecommands.h"

#include "common/ui/messagebox.h"
#include "editor/canvasview.h"
#include "editor/framecommands.h"
#include "editor/frameinteraction.h"
#include "editor/ui/canvassurfaces.h"
#include "editor/ui/canvaswidget.h"
#include "images/picturecommands.h"
#include "images/quarterturn.h"
#include "images/underlaycommands.h"
#include "images/ui/underlaypanel.h"
#include "render/fonts.h"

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

PictureFileChooser& Chooser()
{
    static PictureFileChooser chooser;
    return chooser;
}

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
    return first.isLocalFile() ? first.toLocalFile() : QString();
}

// The busy pointer while a turn runs.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace

PictureFileChooser SetPictureFileChooser(PictureFileChooser chooser)
{
    return std::exchange(Chooser(), std::move(chooser));
}

ImageCommands::ImageCommands(Host host, QWidget* panelParent)
    : QObject(host.Window)
    , host_(std::move(host))
{
    panel_ = new UnderlayPanel(panelParent);
    connect(panel_, &UnderlayPanel::ExtraWidthChanged, this, [this](int mm) {
        host_.Doc.UnderlayExtraWidthMm = mm;
        host_.View->BackgroundChanged();
    });
    connect(panel_, &UnderlayPanel::ExtraHeightChanged, this, [this](int mm) {
        host_.Doc.UnderlayExtraHeightMm = mm;
        host_.View->BackgroundChanged();
    });
    connect(panel_->Nudge(), &NudgeButton::PressedAt, this, &ImageCommands::Nudge);
    // Every redraw of the page background shows or hides the panel.
    connect(host_.View, &CanvasWidget::PositionListsChanged, this, [this] { SyncPanel(); });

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
    pictureMenu_->addAction(QStringLiteral("ファイルから読込"));
    pictureMenu_->addAction(QStringLiteral("クリップボードから読込"));

    // Files dropped onto the window, the view area, the page or a frame surface.
    AcceptDrops(host_.Window);
    AcceptDrops(host_.View);
    AcceptDrops(host_.View->Page());
    AcceptDrops(host_.View->PageClient());
    for (int i = 1; i < kSurfaceCount; ++i)
        AcceptDrops(host_.View->SurfaceWidget(i));
    SyncPanel();
}

void ImageCommands::AcceptDrops(QWidget* widget)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

int ImageCommands::Scale() const
{
    return host_.Canvas.CanvasScale();
}

void ImageCommands::Show(const std::optional<Message>& message)
{
    if (message)
        ShowMessage(host_.Window, *message);
}

QString ImageCommands::ChooseFile()
{
    const QString path = Chooser() ? Chooser()(host_.Window, lastFile_) : DialogChooser(host_.Window, lastFile_);
    if (!path.isEmpty())
        lastFile_ = path;
    return path;
}

// ---- Picture frames ------------------------------------------------------------------------

void ImageCommands::AddPictureFrame()
{
    const FrameTable before = host_.Doc.Frames;
    const int previousSelection = host_.State.SelectedFrame;
    const int slot = AddFrame(host_.Doc, 2, false, host_.State.SelectedFrame, host_.View);
    if (slot == 0)
        return;
    if (RunPictureChoice() && !host_.Doc.Frames.FramePicture(slot).isNull())
        return;
    // No picture came: the frame was never added.
    host_.Doc.Frames = before;
    host_.State.SelectedFrame = previousSelection;
    host_.View->SetFrameBackColor(slot, FrameBackColor(host_.Doc.Frames[slot], slot));
    host_.View->RedrawFrame(slot);
    host_.View->RestackFrames();
    host_.View->HideResizeHandle();
}

bool ImageCommands::RunPictureChoice()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->mimeData() && clipboard->mimeData()->hasImage()) {
        QAction* chosen = pictureMenu_->exec(QCursor::pos());
        const QList<QAction*> items = pictureMenu_->actions();
        if (chosen == items[0])
            return LoadFramePictureFromFile();
        if (chosen == items[1])
            return LoadFramePictureFromClipboard();
        return false;
    }
    return LoadFramePictureFromFile();
}

bool ImageCommands::LoadFramePictureFromFile()
{
    const QString path = ChooseFile();
    if (path.isEmpty())
        return false;
    const std::optional<Message> failed = ::kavrel::SetFramePicture(host_.Doc, path, host_.State.SelectedFrame,
        host_.State.SelectedFrame, host_.State.Dirty, Scale(), host_.View);
    Show(failed);
    return !failed;
}

bool ImageCommands::LoadFramePictureFromClipboard()
{
    const QString handOver = host_.AppDataFolder + QLatin1Char('/') + kClipboardHandOverName;
    const QImage image = QGuiApplication::clipboard()->image();
    if (!WriteClipboardHandOver(image, handOver)) {
        Show(ClipboardFailedMessage());
        return LoadFramePictureFromFile();
    }
    const std::optional<Message> failed = ::kavrel::SetFramePicture(host_.Doc, handOver,
        host_.State.SelectedFrame, host_.State.SelectedFrame, host_.State.Dirty, Scale(), host_.View);
    Show(failed);
    return !failed;
}

void ImageCommands::RotatePicture()
{
    std::optional<Message> failed;
    {
        const BusyPointer busy;
        failed = RotateFramePicture(host_.Doc, host_.State.SelectedFrame, host_.State.Dirty, Scale(),
            host_.AppDataFolder, host_.View);
    }
    Show(failed);
}

// ---- The underlay ----------------------------------------------------------------------------

void ImageCommands::PrepareUnderlayMenu()
{
    const QFileInfo tool(TurnProgramPath());
    const UnderlayMenuState state =
        ::kavrel::PrepareUnderlayMenu(host_.Doc, tool.isFile() && tool.isExecutable());
    const QList<QAction*> items = underlayMenu_->actions();
    items[0]->setEnabled(true);
    items[1]->setEnabled(state.DeleteEnabled);
    items[3]->setEnabled(state.RotateEnabled);
}

void ImageCommands::ShowUnderlayMenu(QWidget* button)
{
    PrepareUnderlayMenu();
    underlayMenu_->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
}

void ImageCommands::RedrawPageBackground()
{
    host_.Canvas.RedrawPageBackground();
    host_.View->PageChanged();
    SyncPanel();
}

void ImageCommands::SyncPanel()
{
    panel_->Sync(host_.Doc);
}

void ImageCommands::LoadUnderlayFromFile()
{
    const QString path = ChooseFile();
    if (!path.isEmpty())
        SetUnderlay(path);
}

void ImageCommands::SetUnderlay(const QString& path)
{
    const std::optional<Message> failed = ::kavrel::SetUnderlay(host_.Doc, path, host_.State.Dirty);
    if (failed) {
        Show(failed);
    }
    RedrawPageBackground();
}

void ImageCommands::DeleteUnderlay()
{
    ::kavrel::DeleteUnderlay(host_.Doc, host_.State.Dirty);
    RedrawPageBackground();
}

void ImageCommands::RotateUnderlay()
{
    std::optional<Message> failed;
    {
        const BusyPointer busy;
        failed = ::kavrel::RotateUnderlay(host_.Doc, host_.State.Dirty, host_.AppDataFolder);
        if (!failed) {
            // The read-out follows the exchanged size, which resizes and redraws the page.
            host_.View->PaperChanged();
            host_.LayoutWindow();
            SyncPanel();
        }
    }
    Show(failed);
}

void ImageCommands::Nudge(QPoint at, QSize button)
{
    NudgeUnderlay(host_.Doc, NudgeDirectionAt(at, button));
    host_.View->BackgroundChanged();
}

// ---- Drops -----------------------------------------------------------------------------------

bool ImageCommands::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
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
        auto* surface = qobject_cast<FrameSurfaceWidget*>(watched);
        if (surface && surface->Index() > 0) {
            // Only a picture frame takes a file; text, shape and merge frames let it fall.
            Show(DropOntoFrame(host_.Doc, path, surface->Index(), host_.State.SelectedFrame, host_.State.Dirty,
                Scale(), host_.View));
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
