#include "editor/framecommands.h"

namespace kavrel {

namespace {

bool IsSlot(int slot) { return slot >= kFirstSlot && slot <= kLastSlot; }

// The corner text of a shape frame: from the first "<Round=" on. A damaged shape text
// without one keeps whatever follows its marker, so that the copy reads as the original does.
QString ShapeTail(const QString& text)
{
    const qsizetype at = text.indexOf(QStringLiteral("<Round="), 0, Qt::CaseInsensitive);
    return at >= 0 ? text.mid(at) : text.mid(ShapeMarkerPrefix(1).size());
}

void FinishEdit(int slot, int selectedFrame, FrameSurfaceHooks* hooks)
{
    if (!hooks)
        return;
    hooks->RedrawFrame(slot);
    if (IsSlot(selectedFrame)) {
        hooks->PlaceResizeHandle(selectedFrame);
        hooks->ShowFrameMarkers(selectedFrame);
    }
}

} // namespace

QPointF FrameSurfaceOriginMm(const Document& doc, int slot, const FrameSurfaceHooks* hooks)
{
    if (hooks) {
        const std::optional<QPoint> pos = hooks->FrameSurfacePos(slot);
        const int scale = hooks->Viewport().CanvasScale;
        if (pos && scale > 0) {
            // Single precision, as the boxes show it.
            return {static_cast<float>(pos->x()) / static_cast<float>(scale),
                static_cast<float>(pos->y()) / static_cast<float>(scale)};
        }
    }
    return {static_cast<double>(doc.Frames[slot].LeftMm), static_cast<double>(doc.Frames[slot].TopMm)};
}

FrameMenuState FrameMenuStateFor(const Document& doc, int slot)
{
    FrameMenuState state;
    if (IsSlot(slot) && FrameKindOf(doc.Frames[slot], slot) == FrameKindValue::Picture) {
        state.EditEnabled = false;
        state.TurnVisible = true;
    }
    return state;
}

EditFrameResult EditFrame(Document& doc, int slot, int selectedFrame, int& dirty, FrameEditors& editors,
    FrameSurfaceHooks* hooks)
{
    if (!IsSlot(slot))
        return EditFrameResult::Nothing;
    const QPointF origin = FrameSurfaceOriginMm(doc, slot, hooks);
    switch (FrameKindOf(doc.Frames[slot], slot)) {
    case FrameKindValue::Picture:
        return EditFrameResult::PictureMenu;
    case FrameKindValue::Shape:
        editors.EditShapeFrame(doc, slot, origin);
        break;
    case FrameKindValue::Text:
        editors.EditTextFrame(doc, slot, origin);
        break;
    }
    // The editors have no cancel: every edit counts as a change.
    dirty = 1;
    FinishEdit(slot, selectedFrame, hooks);
    return EditFrameResult::Edited;
}

void DeleteFrame(Document& doc, int& selectedFrame, int& dirty, const QString& defaultFontName,
    FrameSurfaceHooks* hooks)
{
    const int slot = selectedFrame;
    if (!IsSlot(slot))
        return;
    dirty = 1;
    doc.Frames.FramePicture(slot) = QImage();
    if (IsMergeSlot(slot) && doc.Frames[slot].InUse)
        ToggleMergeFrame(doc, slot - kFirstMergeSlot, defaultFontName, hooks);
    else
        ResetFrame(doc, slot, defaultFontName, hooks);
    if (hooks)
        hooks->HideResizeHandle();
    selectedFrame = -1;
}

void ApplyShapeDefaults(Document& doc, int slot, double cornerMm, FrameSurfaceHooks* hooks)
{
    if (!IsSlot(slot))
        return;
    FrameRecord& r = doc.Frames[slot];
    r.Text = ShapeMarkerText(slot, cornerMm);
    r.FontName = kShapeRectangle;
    r.FontSize = 0;
    r.Color = 0;
    r.Style = 0;
    r.WidthMm = 50;
    r.HeightMm = 50;
    r.LeftMm = 0;
    r.TopMm = 0;
    r.Bold = false;
    r.Italic = false;
    r.Underline = false;
    r.InUse = false;
    r.FlagText.clear();
    if (hooks)
        hooks->SetFrameBackColor(slot, kShapePictureFrameColor);
}

void MakeShapeFrame(Document& doc, int selectedFrame, int& dirty, FrameEditors& editors, FrameSurfaceHooks* hooks)
{
    const int slot = selectedFrame;
    if (!IsSlot(slot))
        return;
    // The surface still sits where AddFrame centred it; the defaults set the record to 0, 0,
    // and the editor's position boxes bring the frame back to the surface's place.
    const QPointF origin = FrameSurfaceOriginMm(doc, slot, hooks);
    ApplyShapeDefaults(doc, slot, editors.ShapeCornerSize(), hooks);
    editors.EditShapeFrame(doc, slot, origin);
    dirty = 1;
    if (hooks) {
        hooks->RedrawFrame(slot);
        hooks->PlaceResizeHandle(slot);
        hooks->ShowFrameMarkers(slot);
    }
}

int DuplicateFrame(Document& doc, int& selectedFrame, int& dirty, FrameSurfaceHooks* hooks)
{
    const int s = selectedFrame;
    if (s < kFirstSlot || s > kLastOrdinarySlot || !doc.Frames[s].InUse)
        return 0;
    const FrameKindValue kind = FrameKindOf(doc.Frames[s], s);
    const int kindCode = kind == FrameKindValue::Text ? 0 : kind == FrameKindValue::Shape ? 1 : 2;
    int unusedSelection = selectedFrame;
    const int n = AddFrame(doc, kindCode, true, unusedSelection, hooks);
    if (n == 0)
        return 0;

    const FrameRecord& from = doc.Frames[s];
    FrameRecord& to = doc.Frames[n];
    switch (kind) {
    case FrameKindValue::Text:
        to.Text = from.Text;
        to.FontName = from.FontName;
        to.FontSize = from.FontSize;
        to.Color = from.Color;
        to.Bold = from.Bold;
        to.Italic = from.Italic;
        to.Underline = from.Underline;
        to.Style = from.Style;
        to.FlagText = from.FlagText;
        break;
    case FrameKindValue::Shape:
        to.Text = ShapeMarkerPrefix(n) + ShapeTail(from.Text);
        to.FontName = from.FontName;
        to.FontSize = from.FontSize;
        to.Color = from.Color;
        to.Bold = false;
        to.Italic = false;
        to.Underline = false;
        to.Style = 0;
        to.FlagText.clear();
        if (hooks)
            hooks->SetFrameBackColor(n, kShapePictureFrameColor);
        break;
    case FrameKindValue::Picture:
        to.Text = PictureMarker(n);
        doc.Frames.FramePicture(n) = doc.Frames.FramePicture(s);
        break;
    }
    to.WidthMm = from.WidthMm;
    to.HeightMm = from.HeightMm;
    to.InUse = true;

    dirty = 1;
    ChangeZOrder(doc, n, kZOrderTop, hooks);
    if (hooks) {
        hooks->RedrawFrame(n);
        hooks->PlaceResizeHandle(n);
        hooks->ShowFrameMarkers(n);
    }
    selectedFrame = n;
    return n;
}

} // namespace kavrel
