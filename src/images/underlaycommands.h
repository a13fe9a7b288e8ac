#pragma once

#include "common/message.h"
#include "document/frametable.h"
#include "editor/documentsession.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

// The underlay image: load, delete, nudge, the menu's state and the quarter turn. Each is a step of
// the session; nudges and stretches in a row are one step. The page background and the adjustment
// panel follow the session.
namespace kavrel {

// What the underlay menu offers when it pops up. "下敷画像読込" is always enabled.
struct UnderlayMenuState {
    bool DeleteEnabled = false;   // "下敷画像削除"
    bool RotateEnabled = false;   // "下敷画像回転"
    bool operator==(const UnderlayMenuState&) const = default;
};
// turnPresent: the tool `turn` lies beside the program.
UnderlayMenuState PrepareUnderlayMenu(const Document& doc, bool turnPresent);

// The turned or loaded image becomes the underlay: both size adjustments and both shifts 0. A null
// image removes the underlay instead and leaves the shifts alone.
void SetUnderlayImage(Document& doc, const QImage& image);

// SetUnderlay: loads the file at path as the underlay ("下敷画像の読込"). An unreadable file leaves
// no underlay (a step when there was one) and gives the message to show.
std::optional<Message> SetUnderlay(DocumentSession& session, const QString& path);

// "下敷画像削除".
void DeleteUnderlay(DocumentSession& session);

// A press at `at` on the four-arrow button of size `button`: the diagonals split it into four
// triangles, one per direction; a diagonal or the centre moves vertically. 1 mm, a step.
enum class NudgeDirection { Left, Right, Up, Down };
NudgeDirection NudgeDirectionAt(QPoint at, QSize button);
void NudgeUnderlay(DocumentSession& session, NudgeDirection direction);

// "下敷画像回転" through the tool `turn`, with its hand-over files in appDataFolder: the underlay
// turned clockwise, then the paper's width and height exchanged (the frames stay where they are).
// One step; on failure nothing has changed and the message is returned.
std::optional<Message> RotateUnderlay(DocumentSession& session, const QString& appDataFolder);

} // namespace kavrel
