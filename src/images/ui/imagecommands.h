#pragma once

#include "common/message.h"
#include "common/recentfolders.h"
#include "document/frametable.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace kavrel {

class CanvasView;
class CanvasWidget;
class DocumentSession;
class UnderlayPanel;

// The file-open dialog for pictures (both the frame pictures and the underlay): returns the
// chosen path, or an empty text for cancel. Replaced in tests.
using PictureFileChooser = std::function<QString(QWidget* parent, const QString& lastFile)>;
PictureFileChooser SetPictureFileChooser(PictureFileChooser chooser);

// The window's picture and underlay commands: the picture choice of a new picture frame, the
// underlay menu, the adjustment panel, file drops and the two quarter turns. The main window owns
// one and calls in; this shows the dialogs, menus and messages and runs the commands on the
// session, which the views follow.
class ImageCommands : public QObject {
    Q_OBJECT
public:
    struct Host {
        DocumentSession& Session;
        CanvasView& Canvas;
        CanvasWidget* View;
        QWidget* Window;
        QString AppDataFolder;
    };
    ImageCommands(Host host, QWidget* panelParent);

    // Toolbar button 21: the picture choice, then a new picture frame of that picture (one
    // step); when no picture comes of it nothing changes. The full table is reported first.
    void AddPictureFrame();
    // The picture choice for the selected frame; true when a picture was loaded.
    bool RunPictureChoice();
    bool LoadFramePictureFromFile();
    bool LoadFramePictureFromClipboard();
    // The picture choice itself: a small menu when the clipboard holds a picture, otherwise the
    // file dialog. The picture read, or a null one (cancelled, or unreadable: reported).
    QImage ChoosePicture();
    // "回転" of the selected picture frame.
    void RotatePicture();

    // Toolbar button 2: PrepareUnderlayMenu, then the menu under `button`.
    void ShowUnderlayMenu(QWidget* button);
    void PrepareUnderlayMenu();
    void LoadUnderlayFromFile();
    void SetUnderlay(const QString& path);
    void DeleteUnderlay();
    void RotateUnderlay();
    void Nudge(QPoint at, QSize button);

    // The background is redrawn (underlay and grid) and the panel follows the document.
    void RedrawPageBackground();
    // The panel follows the document (visibility, sliders, read-outs) without a redraw.
    void SyncPanel();

    QMenu* UnderlayMenu() const { return underlayMenu_; }
    QMenu* PictureLoadMenu() const { return pictureMenu_; }
    UnderlayPanel* Panel() const { return panel_; }
    QString LastFile() const { return lastFile_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString ChooseFile(FileDialogPlace place);
    QImage PictureFromFile();
    QImage PictureFromClipboard();
    void Show(const std::optional<Message>& message);
    void AcceptDrops(QWidget* widget);

    Host host_;
    UnderlayPanel* panel_ = nullptr;
    QMenu* underlayMenu_ = nullptr;
    QMenu* pictureMenu_ = nullptr;
    QString lastFile_;
};

} // namespace kavrel
