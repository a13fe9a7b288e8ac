#pragma once

#include "address/pagebarcodes.h"
#include "document/frametable.h"
#include "editor/canvasview.h"
#include "editor/documentsession.h"
#include "editor/ui/framemenu.h"
#include "print/ui/mergeprintcommand.h"
#include "render/pagecomposition.h"
#include "shell/startup.h"
#include "shell/toolbar.h"
#include "shell/toolbaricons.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <span>

class QAction;
class QLabel;
class QMenu;
class QSlider;

namespace kavrel {

class CanvasWidget;
class DialogFrameEditors;
class ImageCommands;
class LeftPanel;
class PaperSizeDialog;
class PrintDialog;
class TemplateDialog;
class ToolbarButtonWidget;

// The designer's main window. It owns the document session (the document, the selected frame, the
// unsaved state and the history) and the view state for the whole run; start-up runs in the
// constructor and shut-down in the close request. Its commands run on the session; the canvas,
// the read-outs and the window follow the session's signals.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // One row per toolbar button; a new button is one more row. A command without a handler is
    // not built yet: its button is shown disabled.
    struct ToolbarEntry {
        ToolbarCommand Index;
        ToolbarPlace Place;
        const char* Tooltip;   // UTF-8
        ToolbarIconDrawing Icon;
        void (MainWindow::*Run)();
    };
    static std::span<const ToolbarEntry> ToolbarCommands();

    // Every toolbar command enters here by its button index (the close request runs the save
    // command here too).
    void RunCommand(int index);
    // The items of the frame context menu, for SelectedFrame.
    void RunFrameCommand(FrameMenuItem item);
    // A double-click on frame surface `slot`.
    void EditFrame(int slot);
    // Opens the template file at path (any folder) in place of the document, as the open
    // command does; false, with the document as it was, when it cannot be read.
    bool OpenTemplateFile(const QString& path);
    // What the user is told about the open template's pictures that could not be read, if any
    // ("画像…を読み込めません"); the open command says it at once.
    std::optional<Message> UnreadPicturesNotice() const;

    const Document& Doc() const { return session_.Doc(); }
    DocumentSession& Session() { return session_; }
    // What every page of this window is composed with: the measurer and the postcode data.
    const PageServices& Services() const { return services_; }
    DictionaryBarcodes& Barcodes() { return barcodes_; }
    CanvasView& Canvas() { return canvas_; }
    CanvasWidget* View() const { return view_; }
    const StartupState& Startup() const { return startup_; }

    ToolbarButtonWidget* Button(int index) const;
    const ToolbarHover& Hover() const { return hover_; }
    QWidget* ToolbarStrip() const { return strip_; }
    QLabel* VersionLabelWidget() const { return versionLabel_; }
    QSlider* ZoomSlider() const;
    QLabel* PaperSizeLabel() const;
    QLabel* PositionLabel() const;
    QLabel* SizeLabel() const;
    // What of the page cannot be drawn as its frames ask, one line each; empty when all can.
    QLabel* NotesLabel() const;
    QMenu* MergeFieldMenu() const { return mergeMenu_; }
    FrameContextMenu* FrameMenu() const { return frameMenu_; }
    // The bare page's context menu: undo and redo.
    QMenu* PageMenu() const { return pageMenu_; }
    // "元に戻す" and "やり直し" with the step's name; Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z.
    QAction* UndoAction() const { return undo_; }
    QAction* RedoAction() const { return redo_; }
    ImageCommands* Images() const { return images_; }

    // The dialogs of the commands: each is created on first use and then only shown and hidden.
    DialogFrameEditors& Editors() { return *editors_; }
    PaperSizeDialog& PaperDialog();
    TemplateDialog& TemplateFiles();
    PrintDialog& Printing();
    // What merge printing is handed of this window.
    MergeWindow MergeParts();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void BuildTopBar();
    void BuildLeftPanel();
    void BuildMenus();
    void BuildHistoryActions();
    void FollowSession();
    void ShowTitle();
    void ShowLimitMessage();
    void LayoutWindow();
    bool Wheel(QWidget* receiver, QWheelEvent* event);
    void ShowHover(int index);
    void HideHover();
    bool MayDiscardChanges();
    void NewCommand();
    void PaperSizeCommand();
    void OpenCommand();
    void SaveCommand();
    void PrintCommand();
    void ExportCommand();
    void MergePrintCommand();
    void AddressBookCommand();
    void AddTextFrameCommand();
    void AddShapeFrameCommand();
    void AddPictureFrameCommand();
    void UnderlayMenuCommand();
    void WebPageCommand();
    void ManualCommand();
    void MergeFieldMenuCommand();
    void FollowPostcodeData();
    void PrepareMergeFieldMenu();

    DocumentSession session_;
    CanvasView canvas_;
    DictionaryBarcodes barcodes_;
    int barcodesDrawn_ = 0;   // the opening of barcodes_ the page was last drawn with
    PageServices services_;
    StartupState startup_;
    ToolbarHover hover_;
    bool closing_ = false;
    bool askingToSave_ = false;

    CanvasWidget* view_ = nullptr;
    QWidget* topBar_ = nullptr;
    QWidget* strip_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    std::map<int, ToolbarButtonWidget*> buttons_;
    LeftPanel* leftPanel_ = nullptr;
    QMenu* mergeMenu_ = nullptr;
    FrameContextMenu* frameMenu_ = nullptr;
    QMenu* pageMenu_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    ImageCommands* images_ = nullptr;

    std::unique_ptr<DialogFrameEditors> editors_;
    QPointer<PaperSizeDialog> paperDialog_;
    QPointer<TemplateDialog> templateDialog_;
    QPointer<PrintDialog> printDialog_;
};

} // namespace kavrel
