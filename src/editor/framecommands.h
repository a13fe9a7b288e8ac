#pragma once

#include "document/frametable.h"

#include <QPointF>
#include <QString>

namespace kavrel {

// The frame editors as the frame commands use them: fill from the slot, show modally and,
// once the user has closed the editor, store into the slot. surfaceOriginMm is the present
// top-left corner of the slot's surface divided by CanvasScale, which the position boxes show.
// The window implements this over its two dialogs (DialogFrameEditors); tests with a fake.
class FrameEditors {
public:
    virtual ~FrameEditors() = default;
    virtual void EditTextFrame(Document& doc, int slot, QPointF surfaceOriginMm) = 0;
    virtual void EditShapeFrame(Document& doc, int slot, QPointF surfaceOriginMm) = 0;
    // The value of the shape editor's corner-size box; a new shape frame starts with it.
    virtual double ShapeCornerSize() const = 0;
};

// Where the slot's surface sits, in millimetres, as the editors show it: the surface position
// from the hooks when the window has one, otherwise the record's LeftMm and TopMm.
QPointF FrameSurfaceOriginMm(const Document& doc, int slot, const FrameSurfaceHooks* hooks);

// What the frame's context menu offers when it opens for a slot.
struct FrameMenuState {
    bool EditEnabled = true;    // "編集": not for a picture frame
    bool TurnVisible = false;   // "回転" and the separator before it: only for a picture frame
};
FrameMenuState FrameMenuStateFor(const Document& doc, int slot);

enum class EditFrameResult {
    Edited,        // an editor was shown and its values stored
    PictureMenu,   // a picture frame: open the context menu with "編集" disabled instead
    Nothing,       // no such frame
};

// Double-click on a frame, or "編集": the editor that fits the frame's kind, then Dirty = 1,
// the frame redrawn and the handle and markers placed for selectedFrame.
EditFrameResult EditFrame(Document& doc, int slot, int selectedFrame, int& dirty, FrameEditors& editors,
    FrameSurfaceHooks* hooks = nullptr);

// "削除": frees the selected slot (a merge frame through ToggleMergeFrame), clears its picture,
// hides the handle and sets Dirty. Afterwards no frame is selected (selectedFrame = -1), so
// that a later zoom change does not select the freed slot again.
void DeleteFrame(Document& doc, int& selectedFrame, int& dirty, const QString& defaultFontName,
    FrameSurfaceHooks* hooks = nullptr);

// The record of a new shape frame: the shape marker with the given corner size, "四角",
// line width 0, black, no fill, 50 x 50 at 0, 0, not in use until the editor stores it.
// ZOrder and the picture are left alone.
void ApplyShapeDefaults(Document& doc, int slot, double cornerMm, FrameSurfaceHooks* hooks = nullptr);

// The shape follow-up of AddFrame for the selected slot: shape defaults, the shape editor
// (its position boxes show where the surface already is), Dirty = 1, redraw, handle, markers.
void MakeShapeFrame(Document& doc, int selectedFrame, int& dirty, FrameEditors& editors,
    FrameSurfaceHooks* hooks = nullptr);

// "複製": copies the selected ordinary frame into the lowest free slot, centred in view and on
// top, and selects the copy. Returns the new slot, or 0 when nothing was copied (a merge frame,
// no frame selected, or no free slot: AddFrame then reports LimitReached).
int DuplicateFrame(Document& doc, int& selectedFrame, int& dirty, FrameSurfaceHooks* hooks = nullptr);

} // namespace kavrel
