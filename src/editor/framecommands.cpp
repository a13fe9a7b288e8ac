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

void FinishEdit(int slot, int selectedFrame, FrameView* view)
{
    if (!view)
        return;
    view->RedrawFrame(slot);
    if (IsSlot(selectedFrame)) {
        view->PlaceResizeHandle(selectedFrame);
        view->ShowFrameMarkers(selectedFrame);
    }
}

// What `from` shows (text, font, size, colour, styles, layout code, flag text) copied onto `to`,
// whose place, size, use and stacking stay.
void CopyFrameLook(const FrameRecord& from, FrameRecord& to)
{
    to.Text = from.Text;
    to.FontName = from.FontName;
    to.FontSize = from.FontSize;
    to.Color = from.Color;
    to.Bold = from.Bold;
    to.Italic = from.Italic;
    to.Underline = from.Underline;
    to.Style = from.Style;
    to.FlagText = from.FlagText;
}

} // namespace

void ResetFrame(Document& doc, int slot, const QString& defaultFontName, FrameView* view)
{
    ResetFrame(doc, slot, defaultFontName);
    if (view) {
        view->SetFrameBackColor(slot, IsMergeSlot(slot) ? kMergeFrameColor : kTextFrameColor);
        view->RedrawFrame(slot);
    }
}

void NewDocument(Document& doc, const QString& defaultFontName, FrameView* view)
{
    NewDocument(doc, defaultFontName);
    if (!view)
        return;
    // Every surface follows its fresh record, then the stacking.
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        view->SetFrameBackColor(slot, FrameBackColor(doc.Frames[slot], slot));
        view->RedrawFrame(slot);
    }
    for (int slot : doc.Frames.SlotsByZOrder())
        view->RaiseFrame(slot);
    view->RaiseGhostAndHandle();
    view->PaperChanged();
    view->HideResizeHandle();
}

void ChangeZOrder(Document& doc, int slot, int code, FrameView* view)
{
    ChangeZOrder(doc, slot, code);
    if (view) {
        if (code == kZOrderTop)
            view->RaiseFrame(slot);
        else if (code == kZOrderBottom)
            view->LowerFrame(slot);
        // The ghost and the handle must stay above every frame surface.
        view->RaiseGhostAndHandle();
    }
}

int AddFrame(Document& doc, int kind, bool silent, int& selectedFrame, FrameView* view)
{
    const int slot = FreeOrdinarySlot(doc);
    if (slot == 0) {
        if (view)
            view->LimitReached();
        return 0;
    }
    if (kind == 0 && view)
        view->ShowFrame(slot);
    doc.Frames[slot].InUse = true;
    CentreFrame(doc, slot, view ? view->Viewport() : ViewportGeometry{}, view);
    if (!silent && (kind == 1 || kind == 2))
        selectedFrame = slot;
    ChangeZOrder(doc, slot, kZOrderTop, view);
    return slot;
}

void CentreFrame(Document& doc, int slot, const ViewportGeometry& geometry, FrameView* view)
{
    const FramePosition p = CentreFramePosition(doc, slot, geometry);
    doc.Frames[slot].LeftMm = p.LeftMm;
    doc.Frames[slot].TopMm = p.TopMm;
    if (view)
        view->MoveFrame(slot);
}

void ToggleMergeFrame(Document& doc, int n, const QString& defaultFontName, FrameView* view)
{
    if (n < 0 || n >= kMergeFieldCount)
        return;
    const int slot = kFirstMergeSlot + n;
    if (doc.Frames[slot].InUse) {
        ResetFrame(doc, slot, defaultFontName, view);
        return;
    }
    if (view)
        view->ShowFrame(slot);
    doc.Frames[slot].InUse = true;
    CentreFrame(doc, slot, view ? view->Viewport() : ViewportGeometry{}, view);
    ChangeZOrder(doc, slot, kZOrderTop, view);
}

QPointF FrameSurfaceOriginMm(const Document& doc, int slot, const FrameView* view)
{
    if (view) {
        const std::optional<QPoint> pos = view->FrameSurfacePos(slot);
        const int scale = view->Viewport().CanvasScale;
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
    FrameView* view)
{
    if (!IsSlot(slot))
        return EditFrameResult::Nothing;
    const QPointF origin = FrameSurfaceOriginMm(doc, slot, view);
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
    FinishEdit(slot, selectedFrame, view);
    return EditFrameResult::Edited;
}

void DeleteFrame(Document& doc, int& selectedFrame, int& dirty, const QString& defaultFontName,
    FrameView* view)
{
    const int slot = selectedFrame;
    if (!IsSlot(slot))
        return;
    dirty = 1;
    doc.Frames.FramePicture(slot) = QImage();
    if (IsMergeSlot(slot) && doc.Frames[slot].InUse)
        ToggleMergeFrame(doc, slot - kFirstMergeSlot, defaultFontName, view);
    else
        ResetFrame(doc, slot, defaultFontName, view);
    if (view)
        view->HideResizeHandle();
    selectedFrame = -1;
}

void ApplyShapeDefaults(Document& doc, int slot, double cornerMm, FrameView* view)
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
    if (view)
        view->SetFrameBackColor(slot, kShapePictureFrameColor);
}

void MakeShapeFrame(Document& doc, int selectedFrame, int& dirty, FrameEditors& editors, FrameView* view)
{
    const int slot = selectedFrame;
    if (!IsSlot(slot))
        return;
    // The surface still sits where AddFrame centred it; the defaults set the record to 0, 0,
    // and the editor's position boxes bring the frame back to the surface's place.
    const QPointF origin = FrameSurfaceOriginMm(doc, slot, view);
    ApplyShapeDefaults(doc, slot, editors.ShapeCornerSize(), view);
    editors.EditShapeFrame(doc, slot, origin);
    dirty = 1;
    if (view) {
        view->RedrawFrame(slot);
        view->PlaceResizeHandle(slot);
        view->ShowFrameMarkers(slot);
    }
}

int DuplicateFrame(Document& doc, int& selectedFrame, int& dirty, FrameView* view)
{
    const int s = selectedFrame;
    if (s < kFirstSlot || s > kLastOrdinarySlot || !doc.Frames[s].InUse)
        return 0;
    const FrameKindValue kind = FrameKindOf(doc.Frames[s], s);
    const int kindCode = kind == FrameKindValue::Text ? 0 : kind == FrameKindValue::Shape ? 1 : 2;
    int unusedSelection = selectedFrame;
    const int n = AddFrame(doc, kindCode, true, unusedSelection, view);
    if (n == 0)
        return 0;

    const FrameRecord& from = doc.Frames[s];
    FrameRecord& to = doc.Frames[n];
    switch (kind) {
    case FrameKindValue::Text:
        CopyFrameLook(from, to);
        break;
    case FrameKindValue::Shape:
        // The shape type, line and colour; the marker names the new slot, and no fill or styles.
        CopyFrameLook(from, to);
        to.Text = ShapeMarkerPrefix(n) + ShapeTail(from.Text);
        to.Bold = false;
        to.Italic = false;
        to.Underline = false;
        to.Style = 0;
        to.FlagText.clear();
        if (view)
            view->SetFrameBackColor(n, kShapePictureFrameColor);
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
    ChangeZOrder(doc, n, kZOrderTop, view);
    if (view) {
        view->RedrawFrame(n);
        view->PlaceResizeHandle(n);
        view->ShowFrameMarkers(n);
    }
    selectedFrame = n;
    return n;
}

} // namespace kavrel
