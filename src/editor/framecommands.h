#pragma once

#include "document/frametable.h"
#include "editor/frameview.h"

#include <QPointF>
#include <QString>

namespace kavrel {

// The commands on the document. Each changes records and the editor state it is given (the
// selected frame, Dirty), tells the view what to follow, and returns what happened; the window
// shows the dialogs a result asks for (the shape editor after a new shape frame, say).

// ResetFrame, NewDocument and ChangeZOrder of the document, followed by the view.
void ResetFrame(Document& doc, int slot, const QString& defaultFontName, FrameView* view);
void NewDocument(Document& doc, const QString& defaultFontName, FrameView* view);
void ChangeZOrder(Document& doc, int slot, int code, FrameView* view);

// kind 0 text, 1 shape, 2 picture. Returns the new slot 1..30, or 0 when the table is full (the
// view is told LimitReached). A shape or picture frame that is not silent is selected: the caller
// then runs its follow-up (MakeShapeFrame, the picture choice).
int AddFrame(Document& doc, int kind, bool silent, int& selectedFrame, FrameView* view = nullptr);

// Puts the frame in the middle of the visible part of the page.
void CentreFrame(Document& doc, int slot, const ViewportGeometry& geometry, FrameView* view = nullptr);

// Adds merge frame 31 + n when absent, removes it when present. Dirty is not changed.
void ToggleMergeFrame(Document& doc, int n, const QString& defaultFontName, FrameView* view = nullptr);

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
// from the view when the window has one, otherwise the record's LeftMm and TopMm.
QPointF FrameSurfaceOriginMm(const Document& doc, int slot, const FrameView* view);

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
    FrameView* view = nullptr);

// "削除": frees the selected slot (a merge frame through ToggleMergeFrame), clears its picture,
// hides the handle and sets Dirty. Afterwards no frame is selected (selectedFrame = -1), so
// that a later zoom change does not select the freed slot again.
void DeleteFrame(Document& doc, int& selectedFrame, int& dirty, const QString& defaultFontName,
    FrameView* view = nullptr);

// The record of a new shape frame: the shape marker with the given corner size, "四角",
// line width 0, black, no fill, 50 x 50 at 0, 0, not in use until the editor stores it.
// ZOrder and the picture are left alone.
void ApplyShapeDefaults(Document& doc, int slot, double cornerMm, FrameView* view = nullptr);

// The shape follow-up of AddFrame for the selected slot, run by the window: shape defaults, the shape editor
// (its position boxes show where the surface already is), Dirty = 1, redraw, handle, markers.
void MakeShapeFrame(Document& doc, int selectedFrame, int& dirty, FrameEditors& editors,
    FrameView* view = nullptr);

// "複製": copies the selected ordinary frame into the lowest free slot, centred in view and on
// top, and selects the copy. Returns the new slot, or 0 when nothing was copied (a merge frame,
// no frame selected, or no free slot: the view is then told LimitReached).
int DuplicateFrame(Document& doc, int& selectedFrame, int& dirty, FrameView* view = nullptr);

} // namespace kavrel
