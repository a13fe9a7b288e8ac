#include "shell/ui/mainwindow.h"

#include "address/ui/addressbookwindow.h"
#include "print/ui/mergedialog.h"

#include "common/ui/messagebox.h"
#include "dialogs/papersize.h"
#include "dialogs/ui/frameeditors.h"
#include "dialogs/ui/papersizedialog.h"
#include "document/ui/templatedialog.h"
#include "editor/framecommands.h"
#include "editor/papercommand.h"
#include "editor/ui/canvaswidget.h"
#include "editor/wheelscroll.h"
#include "images/ui/imagecommands.h"
#include "images/ui/underlaypanel.h"
#include "print/printerfile.h"
#include "print/ui/mergeprintcommand.h"
#include "print/ui/printdialog.h"
#include "print/ui/windowprint.h"
#include "render/fonts.h"
#include "common/captions.h"
#include "common/message.h"
#include "shell/ui/leftpanel.h"
#include "shell/ui/outputcommands.h"
#include "shell/ui/openpage.h"
#include "shell/ui/toolbarbutton.h"
#include "shell/windowtitle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QUndoStack>
#include <QSlider>
#include <QWheelEvent>

namespace kavrel {

namespace {

constexpr int kWindowWidth = 12000 / kTwipsPerPixel;   // when not maximized
constexpr int kWindowHeight = 9000 / kTwipsPerPixel;
constexpr int kVersionLabelTop = kToolbarButtonSize;
constexpr int kVersionLabelHeight = kTopBarHeight - kToolbarButtonSize;
constexpr int kVersionLabelRight = 8;   // margin of the version label from the window's edge

// Template fonts must resolve before anything is measured or drawn, the new document included.
QString FontsReadyDefaultFace()
{
    InstallFontSubstitutions();
    return DefaultFontFace();
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
    , session_(FontsReadyDefaultFace())
    , canvas_(session_.Doc())
    , barcodes_(DefaultPostcodeIndexPath())
    , services_{&session_.Measurer(), &barcodes_}
{
    // The wheel hook: every wheel event of this window passes here first.
    qApp->installEventFilter(this);

    // The window itself: caption, size when not maximized, no menu bar.
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(kMainWindowCaption);
    resize(kWindowWidth, kWindowHeight);
    setMouseTracking(true);
    leftPanel_ = new LeftPanel(this);
    BuildTopBar();
    BuildLeftPanel();
    view_ = new CanvasWidget(session_, canvas_, services_, this);
    view_->setObjectName(QStringLiteral("PictureFrm"));
    BuildHistoryActions();
    BuildMenus();

    // The frame editors follow the page's position lists whenever the page background is redrawn.
    editors_ = std::make_unique<DialogFrameEditors>(this, DefaultFontFace());
    connect(view_, &CanvasWidget::PositionListsChanged, this,
        [this](const QStringList& left, const QStringList& top) { editors_->SetPositionLists(left, top); });

    connect(view_, &CanvasWidget::ReadOutsChanged, this, [this](const QString& position, const QString& size) {
        leftPanel_->PositionLabel()->setText(position);
        leftPanel_->SizeLabel()->setText(size);
    });
    connect(view_, &CanvasWidget::PaperSizeChanged, leftPanel_->PaperSizeLabel(), &QLabel::setText);
    view_->PaperChanged();
    // What cannot be drawn as its frame asks is said beside the page, where the user looks.
    connect(view_, &CanvasWidget::NotesChanged, leftPanel_, &LeftPanel::ShowNotes);
    leftPanel_->ShowNotes(view_->NoteLines());
    connect(view_, &CanvasWidget::ToolbarHoverCleared, this, &MainWindow::HideHover);
    connect(view_, &CanvasWidget::ContextMenuRequested, this, [this](int, ContextMenuSetup setup) {
        frameMenu_->Prepare(setup);
        frameMenu_->popup(QCursor::pos());
    });
    connect(view_, &CanvasWidget::PageContextMenuRequested, this, [this] { pageMenu_->popup(QCursor::pos()); });
    connect(view_, &CanvasWidget::FrameDoubleClicked, this, &MainWindow::EditFrame);
    // The shortcuts run their buttons' commands, and only while the button can be used.
    for (const ToolbarShortcut& shortcut : ToolbarShortcuts()) {
        auto* keys = new QShortcut(QKeySequence(shortcut.Keys), this);
        keys->setEnabled(Button(shortcut.Command)->isEnabled());
        connect(keys, &QShortcut::activated, this, [this, index = int(shortcut.Command)] { RunCommand(index); });
    }

    versionLabel_->setText(kavrel::VersionLabel());

    // Folders, the settings folder and the settings file.
    startup_ = RunStartup(CurrentEnvironment());
    images_ = new ImageCommands({session_, canvas_, view_, this, startup_.Paths.AppDataFolder}, leftPanel_);
    images_->Panel()->move(8, Button(CommandUnderlayMenu)->geometry().bottom() + 6);
    FollowSession();

    // The underlay adjustments carried over from the last run, part of the empty document.
    session_.RestoreUnderlayStretch(startup_.Adjustments.ExtraWidthMm, startup_.Adjustments.ExtraHeightMm);

    LayoutWindow();
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
}

// ---- Building ------------------------------------------------------------------------------

void MainWindow::BuildTopBar()
{
    topBar_ = new QWidget(this);
    topBar_->setObjectName(QStringLiteral("PictureBR"));
    topBar_->setMouseTracking(true);
    auto* rule = new QFrame(topBar_);
    rule->setObjectName(QStringLiteral("TopBarRule"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setAttribute(Qt::WA_TransparentForMouseEvents);

    strip_ = new QWidget(topBar_);
    strip_->setObjectName(QStringLiteral("PictureMenu"));
    strip_->setMouseTracking(true);
    strip_->resize(ToolbarStripSize());

    versionLabel_ = new QLabel(topBar_);
    versionLabel_->setObjectName(QStringLiteral("LabelVVer"));
    versionLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    versionLabel_->setMouseTracking(true);

    for (const ToolbarEntry& entry : ToolbarCommands()) {
        auto* button = new ToolbarButtonWidget(entry.Index, QString::fromUtf8(entry.Tooltip),
            QPixmap::fromImage(ToolbarIconImage(entry.Icon)), entry.Place.LeftPanel ? leftPanel_ : strip_);
        button->setObjectName(QStringLiteral("Image1_%1").arg(entry.Index));
        button->setGeometry(entry.Place.Rect());
        button->setEnabled(entry.Run != nullptr);
        connect(button, &ToolbarButtonWidget::Hovered, this, &MainWindow::ShowHover);
        connect(button, &ToolbarButtonWidget::Activated, this, &MainWindow::RunCommand);
        buttons_[entry.Index] = button;
    }
    canvas_.SetToolbarWidth(strip_->width());
}

void MainWindow::BuildLeftPanel()
{
    leftPanel_->Arrange(Button(CommandPaperSize)->geometry(), Button(CommandUnderlayMenu)->geometry(),
        Button(CommandAddTextFrame)->geometry(), Button(CommandAddShapeFrame)->geometry());
    connect(leftPanel_->ZoomSlider(), &QSlider::valueChanged, this, [this](int step) { view_->SetZoomStep(step); });
}

void MainWindow::BuildMenus()
{
    // The merge-field menu: one item per merge slot, checked while that slot holds a frame.
    mergeMenu_ = new QMenu(this);
    mergeMenu_->setObjectName(QStringLiteral("MergeFieldMenu"));
    const QStringList& captions = MergeFieldCaptions();
    for (int n = 0; n < captions.size(); ++n) {
        QAction* item = mergeMenu_->addAction(captions[n]);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, n] { ToggleMergeFrame(session_, n, view_->Viewport()); });
    }
    connect(mergeMenu_, &QMenu::aboutToShow, this, &MainWindow::PrepareMergeFieldMenu);

    // Undo and redo head both context menus.
    frameMenu_ = new FrameContextMenu(this);
    frameMenu_->setObjectName(QStringLiteral("menusub"));
    frameMenu_->AddHistory(undo_, redo_);
    connect(frameMenu_, &FrameContextMenu::ItemChosen, this, &MainWindow::RunFrameCommand);

    pageMenu_ = new QMenu(this);
    pageMenu_->setObjectName(QStringLiteral("PageMenu"));
    pageMenu_->addAction(undo_);
    pageMenu_->addAction(redo_);
}

void MainWindow::BuildHistoryActions()
{
    // The entries carry the step's name and are greyed while there is nothing to undo or redo.
    QUndoStack& history = session_.History();
    undo_ = history.createUndoAction(this, QStringLiteral("元に戻す"));
    undo_->setObjectName(QStringLiteral("EditUndo"));
    undo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    redo_ = history.createRedoAction(this, QStringLiteral("やり直し"));
    redo_->setObjectName(QStringLiteral("EditRedo"));
    redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // Keys of the window; a text box with the focus (a dialog's, a field's) keeps its own undo.
    for (QAction* action : {undo_, redo_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
}

void MainWindow::FollowSession()
{
    // The page size and whole new documents re-lay out the window around the canvas, which has
    // followed them already.
    connect(&session_, &DocumentSession::PaperChanged, this, &MainWindow::LayoutWindow);
    connect(&session_, &DocumentSession::DocumentReplaced, this, &MainWindow::LayoutWindow);
    // The title: which template is open, and whether it has changes.
    connect(&session_, &DocumentSession::FilePathChanged, this, &MainWindow::ShowTitle);
    connect(&session_, &DocumentSession::DirtyChanged, this, &MainWindow::ShowTitle);
    ShowTitle();
}

void MainWindow::ShowTitle()
{
    setWindowTitle(MainWindowTitle(session_.FilePath()));
    setWindowModified(session_.IsDirty());
}

void MainWindow::ShowLimitMessage()
{
    ShowMessage(this, Notice(MessageIcon::Warning, kMainWindowCaption, kFrameLimitMessage));
}

void MainWindow::PrepareMergeFieldMenu()
{
    const QList<QAction*> items = mergeMenu_->actions();
    for (int n = 0; n < items.size(); ++n)
        items[n]->setChecked(session_.Frame(kFirstMergeSlot + n).InUse);
}

QSlider* MainWindow::ZoomSlider() const { return leftPanel_->ZoomSlider(); }
QLabel* MainWindow::PaperSizeLabel() const { return leftPanel_->PaperSizeLabel(); }
QLabel* MainWindow::PositionLabel() const { return leftPanel_->PositionLabel(); }
QLabel* MainWindow::SizeLabel() const { return leftPanel_->SizeLabel(); }
QLabel* MainWindow::NotesLabel() const { return leftPanel_->NotesLabel(); }

ToolbarButtonWidget* MainWindow::Button(int index) const
{
    const auto it = buttons_.find(index);
    return it == buttons_.end() ? nullptr : it->second;
}

// ---- Layout --------------------------------------------------------------------------------

void MainWindow::LayoutWindow()
{
    view_->Relayout(size());
    const int width = canvas_.TopBarWidth();
    topBar_->setGeometry(0, 0, width, kTopBarHeight);
    versionLabel_->setGeometry(0, kVersionLabelTop, width - kVersionLabelRight, kVersionLabelHeight);
    // The panel lies under the top bar and beside the view area.
    leftPanel_->setGeometry(0, 0, kViewAreaLeft, height());
    leftPanel_->lower();
    strip_->move(canvas_.ToolbarLeft(), 0);
    if (auto* rule = topBar_->findChild<QFrame*>(QStringLiteral("TopBarRule")))
        rule->setGeometry(0, kTopBarHeight - 2, width, 2);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutWindow();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    canvas_.SetWindowVisible(true);
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    canvas_.SetWindowVisible(false);
}

// ---- Shut-down -----------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    // A close request while the question or the save dialog is up waits for their outcome.
    if (askingToSave_) {
        event->ignore();
        return;
    }
    if (session_.IsDirty()) {
        askingToSave_ = true;
        const bool save =
            ShowMessage(this, Question(MessageIcon::None, kMainWindowCaption, kDiscardQuestion, MessageAnswer::No))
            == MessageAnswer::No;
        if (save)
            RunCommand(CommandSave);
        askingToSave_ = false;
        // The save dialog closed without saving, or the save failed: the window stays with the design.
        if (save && session_.IsDirty()) {
            event->ignore();
            return;
        }
    }
    closing_ = true;
    qApp->removeEventFilter(this);

    QString error;
    const Document& doc = session_.Doc();
    if (!WriteSettingsFile(startup_.Paths.SettingsFile, {doc.UnderlayExtraWidthMm, doc.UnderlayExtraHeightMm}, &error))
        ShowMessage(this,
            Notice(MessageIcon::Warning, kMainWindowCaption,
                TwoLines(QStringLiteral("保存できませんでした"), startup_.Paths.SettingsFile + QStringLiteral(": ") + error)));
    event->accept();
}

// ---- The wheel and the hover highlight -----------------------------------------------------

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            return Wheel(widget, static_cast<QWheelEvent*>(event));
        return false;
    }
    if (event->type() == QEvent::MouseMove
        && (watched == topBar_ || watched == strip_ || watched == versionLabel_ || watched == leftPanel_))
        HideHover();
    return false;
}

bool MainWindow::Wheel(QWidget* receiver, QWheelEvent* event)
{
    // Every wheel event of the window is taken here.
    const WheelTurn turn = TurnOfWheel(event->angleDelta(), event->modifiers().testFlag(Qt::ShiftModifier));
    if (turn.Delta != 0 && canvas_.ApplyWheel(receiver->mapTo(this, event->position()), turn.Delta, turn.Sideways))
        view_->ViewChanged();
    event->accept();
    return true;
}

void MainWindow::mouseMoveEvent(QMouseEvent*)
{
    HideHover();
}

void MainWindow::ShowHover(int index)
{
    hover_.ShowOver(index);
    for (const auto& [i, button] : buttons_)
        button->SetTinted(hover_.Tinted(i));
}

void MainWindow::HideHover()
{
    hover_.HideLast();
    for (const auto& [i, button] : buttons_)
        button->SetTinted(hover_.Tinted(i));
}

// ---- Commands ------------------------------------------------------------------------------

std::span<const MainWindow::ToolbarEntry> MainWindow::ToolbarCommands()
{
    // A row without a handler would show as a disabled button; every command has one now.
    static const ToolbarEntry entries[] = {
        {CommandNew, {false, 120, 0}, "新規", DrawNew, &MainWindow::NewCommand},
        {CommandOpen, {false, 960, 0}, "開く", DrawOpen, &MainWindow::OpenCommand},
        {CommandSave, {false, 1800, 0}, "保存", DrawSave, &MainWindow::SaveCommand},
        {CommandPrint, {false, 2640, 0}, "印刷", DrawPrint, &MainWindow::PrintCommand},
        {CommandExport, {false, 4320, 0}, "ペイント", DrawExport, &MainWindow::ExportCommand},
        {CommandMergePrint, {false, 5160, 0}, "Pelno", DrawMergePrint, &MainWindow::MergePrintCommand},
        {CommandAddressBook, {false, 6000, 0}, "住所録", DrawAddressBook, &MainWindow::AddressBookCommand},
        {CommandWebPage, {false, 7800, 0}, "Vandrelホームページへアクセス", DrawWebPage, &MainWindow::WebPageCommand},
        {CommandManual, {false, 8640, 0}, "説明書", DrawManual, &MainWindow::ManualCommand},
        {CommandPaperSize, {true, 360, 1320}, "用紙サイズ変更", DrawPaperSize, &MainWindow::PaperSizeCommand},
        {CommandUnderlayMenu, {true, 360, 3000}, "下書画像読込・削除・回転", DrawUnderlay,
            &MainWindow::UnderlayMenuCommand},
        {CommandAddTextFrame, {true, 360, 6000}, "文字枠を追加", DrawTextFrame, &MainWindow::AddTextFrameCommand},
        {CommandMergeFieldMenu, {true, 1440, 6000}, "Pelno枠を追加", DrawMergeFrame,
            &MainWindow::MergeFieldMenuCommand},
        {CommandAddShapeFrame, {true, 360, 6840}, "図形枠を追加", DrawShapeFrame, &MainWindow::AddShapeFrameCommand},
        {CommandAddPictureFrame, {true, 1440, 6840}, "画像枠を追加", DrawPictureFrame,
            &MainWindow::AddPictureFrameCommand},
    };
    return entries;
}

void MainWindow::AddressBookCommand()
{
    // The merge print dialog, once made, lists what the address book writes.
    OpenAddressBookWindow(
        this,
        [this] {
            if (auto* merge = findChild<MergePrintDialog*>(QString(), Qt::FindDirectChildrenOnly))
                merge->RefreshAddressData();
            FollowPostcodeData();
        },
        &barcodes_);
    if (auto* merge = findChild<MergePrintDialog*>(QString(), Qt::FindDirectChildrenOnly))
        merge->ListenToBook();
}

void MainWindow::FollowPostcodeData()
{
    // New postcode data from the address book: barcode frames show what it makes of their address.
    // The address book reopens the shared dictionary itself after an import.
    barcodes_.Refresh();
    if (barcodes_.Openings() != barcodesDrawn_) {
        barcodesDrawn_ = barcodes_.Openings();
        view_->BarcodesChanged();
    }
}

void MainWindow::RunCommand(int index)
{
    for (const ToolbarEntry& entry : ToolbarCommands())
        if (entry.Index == index && entry.Run)
            (this->*entry.Run)();
}

void MainWindow::AddTextFrameCommand()
{
    if (AddTextFrame(session_, view_->Viewport()) == kNoFreeSlot)
        ShowLimitMessage();
}

void MainWindow::AddShapeFrameCommand()
{
    // A new shape frame comes through the shape editor.
    if (AddShapeFrame(session_, view_->Viewport(), *editors_) == kNoFreeSlot)
        ShowLimitMessage();
}

void MainWindow::AddPictureFrameCommand()
{
    images_->AddPictureFrame();
}

void MainWindow::UnderlayMenuCommand()
{
    images_->ShowUnderlayMenu(Button(CommandUnderlayMenu));
}

void MainWindow::WebPageCommand()
{
    OpenPage(this, MakerWebPage());
}

void MainWindow::ManualCommand()
{
    OpenPage(this, ManualUrl());
}

void MainWindow::MergeFieldMenuCommand()
{
    mergeMenu_->popup(QCursor::pos());
}

void MainWindow::PrintCommand()
{
    FollowPostcodeData();
    Printing().SetAddressDataRoot(AddressDataRootFor(CurrentEnvironment()));
    kavrel::PrintCommand(this, session_, Printing(), services_);
}

void MainWindow::ExportCommand()
{
    FollowPostcodeData();
    kavrel::ExportCommand(this, session_, services_);
}

void MainWindow::MergePrintCommand()
{
    FollowPostcodeData();
    kavrel::MergePrintCommand(MergeParts(), Printing());
}

MergeWindow MainWindow::MergeParts()
{
    MergeWindow w;
    w.Window = this;
    w.Session = &session_;
    w.Services = services_;
    // Looked for at each command: address data put in place while the program runs is found.
    w.AddressDataRoot = AddressDataRootFor(CurrentEnvironment());
    w.OpenAddressBook = [this](QWidget* parent, std::function<void()> changed) {
        OpenAddressBookWindow(
            parent,
            [this, changed = std::move(changed)] {
                if (changed)
                    changed();
                FollowPostcodeData();
            },
            &barcodes_);
    };
    w.ShowRecord = [this](const FrameTable* frames) { view_->ShowMergePage(frames); };
    return w;
}

PaperSizeDialog& MainWindow::PaperDialog()
{
    if (!paperDialog_)
        paperDialog_ = new PaperSizeDialog(this);
    return *paperDialog_;
}

TemplateDialog& MainWindow::TemplateFiles()
{
    if (!templateDialog_)
        templateDialog_ = new TemplateDialog(this, startup_.Paths.TemplateFolder);
    return *templateDialog_;
}

PrintDialog& MainWindow::Printing()
{
    if (!printDialog_)
        printDialog_ = new PrintDialog(this,
            PrinterFilePath(startup_.Paths.AppDataFolder, QCoreApplication::applicationFilePath()));
    return *printDialog_;
}

// Asked before New and Open throw away unsaved changes; true when the command may go on.
bool MainWindow::MayDiscardChanges()
{
    return !session_.IsDirty()
        || ShowMessage(this, Question(MessageIcon::None, kMainWindowCaption, kDiscardQuestion, MessageAnswer::No))
            == MessageAnswer::Yes;
}

void MainWindow::NewCommand()
{
    if (!MayDiscardChanges())
        return;
    session_.NewDocument();
}

void MainWindow::PaperSizeCommand()
{
    PaperSizeDialog& dialog = PaperDialog();
    dialog.SetPaperSize(session_.Doc().PaperWidthMm, session_.Doc().PaperHeightMm);
    dialog.ShowModal();
    // The dialog only closes with a valid size; the label and the page follow the session.
    const PaperSizeOutcome outcome = SetPaperSize(session_, dialog.PaperWidthValue(), dialog.PaperHeightValue());
    LayoutWindow();
    if (outcome.Notice) {
        ShowMessage(this, *outcome.Notice);
        view_->Interaction().ScrollToFrame(outcome.LastMovedSlot);
    }
}

void MainWindow::OpenCommand()
{
    if (!MayDiscardChanges())
        return;
    // The dialog reads into a document of its own, which then replaces the open one whole.
    Document opened = session_.Doc();
    if (TemplateFiles().Run(TemplateDialogMode::Open, opened) == kResultOpened) {
        session_.OpenDocument(opened, TemplateFiles().FilePath());
        if (const std::optional<Message> notice = UnreadPicturesNotice())
            ShowMessage(this, *notice);
        return;
    }
    // Refreshed whatever the dialog did.
    view_->PaperChanged();
    LayoutWindow();
    view_->Interaction().HideResizeHandle();
}

bool MainWindow::OpenTemplateFile(const QString& path)
{
    Document opened = session_.Doc();
    if (!ReadTemplateFile(path, opened).Ok)
        return false;
    // A whole new document: the canvas and the window follow the session.
    session_.OpenDocument(opened, path);
    return true;
}

std::optional<Message> MainWindow::UnreadPicturesNotice() const
{
    const QStringList lines = UnreadPictureLines(session_.Doc());
    if (lines.isEmpty())
        return std::nullopt;
    return Notice(MessageIcon::Warning, kMainWindowCaption, lines.join(QStringLiteral("\r\n")));
}

void MainWindow::SaveCommand()
{
    // Saving goes back to where the template came from, in the template folder or not.
    if (!session_.FilePath().isEmpty())
        TemplateFiles().SetName(TemplateEntryFor(TemplateFiles().TemplateFolder(), session_.FilePath()));
    Document saved = session_.Doc();
    if (TemplateFiles().Run(TemplateDialogMode::Save, saved) == kResultSaved)
        session_.MarkSaved(TemplateFiles().FilePath());
}

void MainWindow::RunFrameCommand(FrameMenuItem item)
{
    const int selected = session_.SelectedFrame();
    switch (item) {
    case FrameMenuItem::Edit:
        EditFrame(selected);
        break;
    case FrameMenuItem::Delete:
        DeleteFrame(session_);
        break;
    case FrameMenuItem::MakeShape:
        // Run only by AddFrame; the item is never shown.
        break;
    case FrameMenuItem::LoadPicture:
        images_->RunPictureChoice();
        break;
    case FrameMenuItem::Rotate:
        images_->RotatePicture();
        break;
    case FrameMenuItem::Duplicate:
        if (DuplicateFrame(session_, view_->Viewport()) == kNoFreeSlot)
            ShowLimitMessage();
        break;
    case FrameMenuItem::ToFront:
    case FrameMenuItem::ToBack:
        ChangeZOrder(session_, selected, item == FrameMenuItem::ToFront ? kZOrderTop : kZOrderBottom);
        break;
    }
}

void MainWindow::EditFrame(int slot)
{
    const EditFrameResult result = ::kavrel::EditFrame(session_, slot, *editors_);
    if (result == EditFrameResult::PictureMenu) {
        // A picture frame has no editor: its menu opens instead, without "編集".
        frameMenu_->Item(FrameMenuItem::Edit)->setEnabled(false);
        frameMenu_->popup(QCursor::pos());
    }
}

} // namespace kavrel
