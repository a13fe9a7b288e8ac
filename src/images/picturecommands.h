#pragma once

#include "common/message.h"
#include "document/frametable.h"
#include "editor/documentsession.h"
#include "editor/viewport.h"
#include "render/textmeasure.h"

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

// The picture of frame `slot` in doc: the picture marker, the size that shows it at one screen
// pixel per picture pixel at canvasScale (PictureFrameSizeMm), the picture itself.
void PutFramePicture(Document& doc, const QImage& image, int slot, int canvasScale);

// An image that is already loaded into frame `slot`, as one step (by default "画像の読込"); the
// session lays the frame out for its picture. A null image changes nothing.
void SetFramePictureImage(DocumentSession& session, const QImage& image, int slot,
    const QString& stepName = step::kLoadPicture);

// SetFramePicture: loads the file at path into frame `slot`. An unreadable file changes nothing
// and gives the message to show.
std::optional<Message> SetFramePicture(DocumentSession& session, const QString& path, int slot);

// A file dropped onto the surface of frame `slot`: only a picture frame takes it. Returns the
// message to show, if any; `taken` tells whether the drop was for this frame at all.
std::optional<Message> DropOntoFrame(DocumentSession& session, const QString& path, int slot, bool* taken = nullptr);

// Where a new picture frame `slot` of doc goes, once it has its picture: at the size the picture
// settles on, moved the least that puts it inside the page, and 5 mm down and right of another
// picture frame that lies exactly there (again, while the page has room).
void PlaceNewPictureFrame(Document& doc, int slot, int canvasScale, TextMeasurer& measurer = SharedTextMeasurer());

// "画像枠を追加" once the picture is chosen: the lowest free ordinary slot, centred in view as a
// free slot is, turned into a picture frame of that picture and put on top, placed by
// PlaceNewPictureFrame, selected; one step.
// Returns the slot, or kNoFreeSlot.
int AddPictureFrame(DocumentSession& session, const ViewportGeometry& view, const QImage& image);

// Writes a clipboard image to the hand-over file as a bitmap; false when that failed.
bool WriteClipboardHandOver(const QImage& image, const QString& path);

// "回転" of the selected picture frame through the tool `turn`, with its hand-over files in
// appDataFolder: the turned picture, and the frame's width and height exchanged, as one step. On
// failure nothing has changed and the message is returned.
std::optional<Message> RotateFramePicture(DocumentSession& session, const QString& appDataFolder);

} // namespace kavrel
