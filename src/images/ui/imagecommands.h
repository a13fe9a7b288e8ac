#pragma once

#include "common/message.h"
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
class UnderlayPanel;
struct EditorState;

// The file-open dialog for pictures (both the frame pictures and the underlay): returns the
// chosen path, or an empty text for cancel. Replaced in tests.
using PictureFileChooser = std::function<QString(QWidget* parent, const QString& lastFile)>;
PictureFileChooser SetPictureFileChooser(PictureFileChooser chooser);

// The window's picture and underlay commands: the picture choice of a new picture frame, the
// underlay menu, the adjustment panel, file drops and the two quarter turns. The main window owns
// one and calls in; this shows the dialogs, menus and messages and has the view follow.
class ImageCommands : public QObject {
    Q_OBJECT
public:
    struct Host {
        Document& Doc;
        EditorState& State;
        CanvasView& Canvas;
        CanvasWidget* View;
        QWidget* Window;
        QString AppDataFolder;
        std::function<void()> LayoutWindow;   // LayoutMainWindow and the window around it
    };
    ImageCommands(Host host, QWidget* panelParent);

    // Toolbar button 21: a new picture frame, then the picture choice; when no picture comes of
    // it the slot is freed again.
    void AddPictureFrame();
    // The picture choice for the selected frame; true when a picture was loaded.
    bool RunPictureChoice();
    bool LoadFramePictureFromFile();
    bool LoadFramePictureFromClipboard();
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
    QString ChooseFile();
    void Show(const std::optional<Message>& message);
    void AcceptDrops(QWidget* widget);
    int Scale() const;

    Host host_;
    UnderlayPanel* panel_ = nullptr;
    QMenu* underlayMenu_ = nullptr;
    QMenu* pictureMenu_ = nullptr;
    QString lastFile_;
};

} // namespace kavrel
