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

// A free slot put to use: in the middle of the visible part of the page (with the size it has),
// on top of the others.
void TakeSlot(Document& doc, int slot, const ViewportGeometry& view)
{
    doc.Frames[slot].InUse = true;
    const FramePosition at = CentreFramePosition(doc, slot, view);
    doc.Frames[slot].LeftMm = at.LeftMm;
    doc.Frames[slot].TopMm = at.TopMm;
    ChangeZOrder(doc, slot, kZOrderTop);
}

} // namespace

int AddTextFrame(DocumentSession& session, const ViewportGeometry& view)
{
    const int slot = FreeOrdinarySlot(session.Doc());
    if (slot == 0)
        return kNoFreeSlot;
    session.Perform(step::kAddTextFrame, [&](Document& doc) { TakeSlot(doc, slot, view); });
    return slot;
}

void ToggleMergeFrame(DocumentSession& session, int n, const ViewportGeometry& view)
{
    if (n < 0 || n >= kMergeFieldCount)
        return;
    const int slot = kFirstMergeSlot + n;
    if (session.Frame(slot).InUse) {
        session.Perform(step::kRemoveMergeFrame,
            [&](Document& doc) { ResetFrame(doc, slot, session.DefaultFontName()); });
        return;
    }
    session.Perform(step::kAddMergeFrame, [&](Document& doc) { TakeSlot(doc, slot, view); });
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

EditFrameResult EditFrame(DocumentSession& session, int slot, FrameEditors& editors)
{
    if (!IsSlot(slot))
        return EditFrameResult::Nothing;
    const FrameRecord& record = session.Frame(slot);
    const QPointF origin(record.LeftMm, record.TopMm);
    Document edited = session.Doc();
    QString name;
    switch (FrameKindOf(record, slot)) {
    case FrameKindValue::Picture:
        return EditFrameResult::PictureMenu;
    case FrameKindValue::Shape:
        editors.EditShapeFrame(edited, slot, origin);
        name = step::kEditShape;
        break;
    case FrameKindValue::Text:
        editors.EditTextFrame(edited, slot, origin);
        name = step::kEditText;
        break;
    }
    session.Perform(name, [&](Document& doc) { doc.Frames[slot] = edited.Frames[slot]; });
    return EditFrameResult::Edited;
}

void DeleteFrame(DocumentSession& session)
{
    const int slot = session.SelectedFrame();
    if (!IsSlot(slot))
        return;
    session.Perform(step::kDeleteFrame, [&](Document& doc) {
        doc.Frames.FramePicture(slot) = QImage();
        // A merge frame goes back to its caption as its menu item removes it; both reset.
        ResetFrame(doc, slot, session.DefaultFontName());
    }, -1);
}

void ApplyShapeDefaults(FrameRecord& r, int slot)
{
    r.Text = ShapeMarkerPrefix(slot);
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
}

int AddShapeFrame(DocumentSession& session, const ViewportGeometry& view, FrameEditors& editors)
{
    const int slot = FreeOrdinarySlot(session.Doc());
    if (slot == 0)
        return kNoFreeSlot;
    // The place that centres the free slot as it is; the shape editor shows it in its boxes and
    // the frame keeps it unless the user types another.
    Document edited = session.Doc();
    const FramePosition at = CentreFramePosition(edited, slot, view);
    ApplyShapeDefaults(edited.Frames[slot], slot);
    editors.EditShapeFrame(edited, slot, QPointF(at.LeftMm, at.TopMm));
    session.Perform(step::kAddShapeFrame, [&](Document& doc) {
        const std::int16_t z = doc.Frames[slot].ZOrder;
        doc.Frames[slot] = edited.Frames[slot];
        doc.Frames[slot].ZOrder = z;
        doc.Frames[slot].InUse = true;
        ChangeZOrder(doc, slot, kZOrderTop);
    }, slot);
    return slot;
}

int DuplicateFrame(DocumentSession& session, const ViewportGeometry& view)
{
    const int s = session.SelectedFrame();
    if (s < kFirstSlot || s > kLastOrdinarySlot || !session.Frame(s).InUse)
        return 0;
    const int n = FreeOrdinarySlot(session.Doc());
    if (n == 0)
        return kNoFreeSlot;
    session.Perform(step::kDuplicateFrame, [&](Document& doc) {
        const FrameRecord& from = doc.Frames[s];
        const FrameKindValue kind = FrameKindOf(from, s);
        // Centred with the size the free slot has, then given the original's size.
        TakeSlot(doc, n, view);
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
            break;
        case FrameKindValue::Picture:
            to.Text = PictureMarker(n);
            doc.Frames.FramePicture(n) = doc.Frames.FramePicture(s);
            break;
        }
        to.WidthMm = from.WidthMm;
        to.HeightMm = from.HeightMm;
    }, n);
    return n;
}

void ChangeZOrder(DocumentSession& session, int slot, int code)
{
    if (!IsSlot(slot) || (code != kZOrderTop && code != kZOrderBottom))
        return;
    session.Perform(code == kZOrderTop ? step::kToFront : step::kToBack,
        [&](Document& doc) { ChangeZOrder(doc, slot, code); });
}

} // namespace kavrel
