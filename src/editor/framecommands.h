#pragma once

#include "document/frametable.h"
#include "editor/documentsession.h"
#include "editor/viewport.h"

#include <QPointF>
#include <QString>

namespace kavrel {

// The commands on frames. Each runs on the session as one step (or none, when it changes
// nothing); the views follow the session. Where a command needs to know where the page lies in
// the view (a new frame is centred in its visible part) it is given the view's geometry.

// Returned by the commands that take a free ordinary slot when all 30 are in use: the window
// then shows "これ以上枠を追加することはできません".
constexpr int kNoFreeSlot = -1;

// A text frame in the lowest free ordinary slot, centred in the visible part of the page, on top.
// The selection stays. Returns the slot, or kNoFreeSlot.
int AddTextFrame(DocumentSession& session, const ViewportGeometry& view);

// Adds merge frame 31 + n when absent (centred, on top), removes it when present.
void ToggleMergeFrame(DocumentSession& session, int n, const ViewportGeometry& view);

// The frame editors as the frame commands use them: fill from the slot of doc, show modally and,
// once the user has closed the editor, store into that slot of doc. originMm is the frame's
// top-left corner, which the position boxes show. The window implements this over its two
// dialogs (DialogFrameEditors); tests with a fake. The commands hand them a copy of the document
// and take what the editor stored as one step.
class FrameEditors {
public:
    virtual ~FrameEditors() = default;
    virtual void EditTextFrame(Document& doc, int slot, QPointF originMm) = 0;
    virtual void EditShapeFrame(Document& doc, int slot, QPointF originMm) = 0;
};

// What the frame's context menu offers when it opens for a slot.
struct FrameMenuState {
    bool EditEnabled = true;    // "編集": not for a picture frame
    bool TurnVisible = false;   // "回転" and the separator before it: only for a picture frame
};
FrameMenuState FrameMenuStateFor(const Document& doc, int slot);

enum class EditFrameResult {
    Edited,        // an editor was shown and its values taken
    PictureMenu,   // a picture frame: open the context menu with "編集" disabled instead
    Nothing,       // no such frame
};

// Double-click on a frame, or "編集": the editor that fits the frame's kind; what the user left
// in it is one step ("文字の編集", "図形の編集").
EditFrameResult EditFrame(DocumentSession& session, int slot, FrameEditors& editors);

// "削除": frees the selected slot (a merge frame goes back to its caption) and clears its picture.
// Afterwards no frame is selected, so that a later zoom change does not select the freed slot.
void DeleteFrame(DocumentSession& session);

// The record of a new shape frame in slot: the shape marker (the corner comes from the shape
// editor's own box), "四角", line width 0, black, no fill, 50 x 50 at 0, 0, not in use until the
// editor stores it. ZOrder is left alone.
void ApplyShapeDefaults(FrameRecord& record, int slot);

// The shape button: a shape frame in the lowest free ordinary slot, at the place that centres the
// free slot in view, through the shape editor; one step, and the new frame is selected. Returns
// the slot, or kNoFreeSlot.
int AddShapeFrame(DocumentSession& session, const ViewportGeometry& view, FrameEditors& editors);

// "複製": copies the selected ordinary frame into the lowest free slot, centred in view and on
// top, and selects the copy. Returns the new slot, 0 when nothing was copied (a merge frame, no
// frame selected), or kNoFreeSlot.
int DuplicateFrame(DocumentSession& session, const ViewportGeometry& view);

// "最前面へ" (kZOrderTop) and "最背面へ" (kZOrderBottom).
void ChangeZOrder(DocumentSession& session, int slot, int code);

} // namespace kavrel
