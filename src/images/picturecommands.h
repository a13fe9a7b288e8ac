#pragma once

#include "common/message.h"
#include "document/frametable.h"
#include "editor/frameview.h"

#include <QImage>
#include <QString>

#include <optional>

// Pictures into picture frames: from a file, from the clipboard's hand-over file, from a drop
// and from a quarter turn. The window shows the messages these return.
namespace kavrel {

inline const QString kUnreadablePictureText = QStringLiteral("はこのアプリケーションでは読み込めません");
inline const QString kClipboardFailedText = QStringLiteral("クリップボードからの画像取得に失敗しました");
inline const QString kClipboardHandOverName = QStringLiteral("clipboardloadload");
// The file dialog's one filter; PNG and the long JPEG ending come from phones and screenshots.
inline const QString kPictureFilter = QStringLiteral("ピクチャ (*.bmp *.jpg *.gif *.jpeg *.png)");

// Path, CR LF, "はこのアプリケーションでは読み込めません" (warning, main window caption).
Message UnreadablePictureMessage(const QString& path);
Message ClipboardFailedMessage();

// The frame size in millimetres that shows a picture of `pixels` at one screen pixel per
// picture pixel at canvasScale, made smaller (keeping proportions) when that would not fit
// inside the page, and never less than 1 mm either way.
QSize PictureFrameSizeMm(QSize pixels, int canvasScale, double paperWidthMm, double paperHeightMm);

// Puts an image that is already loaded into frame `slot`: Dirty, picture marker, size, picture,
// redraw, and the handle placed for selectedFrame. A null image changes nothing.
void SetFramePictureImage(Document& doc, const QImage& image, int slot, int selectedFrame, int& dirty,
    int canvasScale, FrameView* view);

// SetFramePicture: loads the file at path into frame `slot`. An unreadable file changes nothing
// and gives the message to show.
std::optional<Message> SetFramePicture(Document& doc, const QString& path, int slot, int selectedFrame,
    int& dirty, int canvasScale, FrameView* view);

// A file dropped onto the surface of frame `slot`: only a picture frame takes it. Returns the
// message to show, if any; `taken` tells whether the drop was for this frame at all.
std::optional<Message> DropOntoFrame(Document& doc, const QString& path, int slot, int selectedFrame,
    int& dirty, int canvasScale, FrameView* view, bool* taken = nullptr);

// Writes a clipboard image to the hand-over file as a bitmap; false when that failed.
bool WriteClipboardHandOver(const QImage& image, const QString& path);

// "回転" of the selected picture frame through the tool `turn`, with its hand-over files in
// appDataFolder. On failure nothing has changed and the message is returned.
std::optional<Message> RotateFramePicture(Document& doc, int selectedFrame, int& dirty, int canvasScale,
    const QString& appDataFolder, FrameView* view);

} // namespace kavrel
