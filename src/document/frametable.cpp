#include "document/frametable.h"

#include "common/numbers.h"

#include <algorithm>
#include <cassert>

namespace kavrel {

const QStringList& MergeFieldCaptions()
{
    static const QStringList captions = {
        QStringLiteral("(郵便番号)"), QStringLiteral("(住所１行目)"), QStringLiteral("(住所２行目)"),
        QStringLiteral("(会社名など)"), QStringLiteral("(氏名１)"), QStringLiteral("(氏名２)"),
        QStringLiteral("(TEL１)"), QStringLiteral("(TEL２)"), QStringLiteral("(メールアドレス)"),
        QStringLiteral("(URL)"), QStringLiteral("(データ１)"), QStringLiteral("(データ２)"),
        QStringLiteral("(データ３)"), QStringLiteral("(データ４)"), QStringLiteral("(データ５)"),
        QStringLiteral("(データ６)"), QStringLiteral("(データ７)"), QStringLiteral("(データ８)"),
        QStringLiteral("(データ９)"), QStringLiteral("(データ10)"), QStringLiteral("(Index)"),
        QStringLiteral("(メモ)"),
    };
    return captions;
}

QString PictureMarker(int slot)
{
    return QStringLiteral("<---kavrWPic") + FormatPattern(slot, QStringLiteral("000")) + QStringLiteral("--->");
}

QString ShapeMarkerPrefix(int slot)
{
    return QStringLiteral("<---kavrWShape") + FormatPattern(slot, QStringLiteral("000")) + QStringLiteral("--->");
}

QString ShapeMarkerText(int slot, double cornerMm)
{
    return ShapeMarkerPrefix(slot) + QStringLiteral("<Round=") + FormatPattern(cornerMm, QStringLiteral("000.0"))
        + QStringLiteral(">");
}

bool ReadShapeCorner(const QString& text, double& cornerMm)
{
    const qsizetype at = text.indexOf(QStringLiteral("<Round="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    const QString five = text.mid(at + 7, 5);
    if (!HasLeadingNumber(five))
        return false;
    cornerMm = LeadingNumber(five);
    return true;
}

FrameKindValue FrameKindOf(const FrameRecord& record, int slot)
{
    if (record.Text.left(21) == ShapeMarkerPrefix(slot))
        return FrameKindValue::Shape;
    if (record.Text == PictureMarker(slot))
        return FrameKindValue::Picture;
    return FrameKindValue::Text;
}

bool IsMergeSlot(int slot) { return slot >= kFirstMergeSlot && slot <= kLastSlot; }

std::uint32_t FrameBackColor(const FrameRecord& record, int slot)
{
    if (FrameKindOf(record, slot) != FrameKindValue::Text)
        return kShapePictureFrameColor;
    return IsMergeSlot(slot) ? kMergeFrameColor : kTextFrameColor;
}

FrameTable::FrameTable()
{
    for (int i = kFirstSlot; i <= kLastSlot; ++i)
        (*this)[i].ZOrder = static_cast<std::int16_t>(i);
}

int FrameTable::index(int slot)
{
    assert(slot >= kFirstSlot && slot <= kLastSlot);
    return slot - kFirstSlot;
}

std::array<int, kSlotCount> FrameTable::SlotsByZOrder() const
{
    std::array<int, kSlotCount> order{};
    for (int i = 0; i < kSlotCount; ++i)
        order[i] = i + kFirstSlot;
    std::stable_sort(order.begin(), order.end(),
        [this](int a, int b) { return (*this)[a].ZOrder < (*this)[b].ZOrder; });
    return order;
}

bool FrameTable::ZOrderIsPermutation() const
{
    std::array<bool, kSlotCount + 1> seen{};
    for (int i = kFirstSlot; i <= kLastSlot; ++i) {
        const int z = (*this)[i].ZOrder;
        if (z < 1 || z > kSlotCount || seen[z])
            return false;
        seen[z] = true;
    }
    return true;
}

bool FrameTable::operator==(const FrameTable& other) const
{
    return records_ == other.records_ && pictures_ == other.pictures_;
}

int ClampUnderlayExtra(double value)
{
    return std::clamp(RoundToInt(value), kUnderlayExtraMin, kUnderlayExtraMax);
}

void ResetFrame(Document& doc, int slot, const QString& defaultFontName, FrameSurfaceHooks* hooks)
{
    FrameRecord& r = doc.Frames[slot];
    const std::int16_t z = r.ZOrder;
    r = FrameRecord{};
    r.ZOrder = z;
    r.FontName = defaultFontName;
    r.Text = IsMergeSlot(slot) ? MergeFieldCaptions()[slot - kFirstMergeSlot]
                               : QStringLiteral("テキスト") + FormatPattern(slot, QStringLiteral("00"));
    if (hooks) {
        hooks->SetFrameBackColor(slot, IsMergeSlot(slot) ? kMergeFrameColor : kTextFrameColor);
        hooks->RedrawFrame(slot);
    }
}

void NewDocument(Document& doc, const QString& defaultFontName, FrameSurfaceHooks* hooks)
{
    for (int i = kFirstSlot; i <= kLastSlot; ++i) {
        doc.Frames.FramePicture(i) = QImage();
        doc.Frames[i].ZOrder = static_cast<std::int16_t>(i);
        ResetFrame(doc, i, defaultFontName, hooks);
    }
    int unused = -1;
    for (int k = 1; k <= 3; ++k) {
        const int slot = AddFrame(doc, 0, false, unused, hooks);
        if (slot <= 0)
            break;
        doc.Frames[slot].LeftMm = static_cast<std::int16_t>(60 * k - 50);
        doc.Frames[slot].TopMm = 10;
        if (hooks)
            hooks->MoveFrame(slot);
    }
    doc.PaperWidthMm = 210;
    doc.PaperHeightMm = 297;
    if (hooks) {
        hooks->PaperChanged();
        hooks->HideResizeHandle();
    }
}

int AddFrame(Document& doc, int kind, bool silent, int& selectedFrame, FrameSurfaceHooks* hooks)
{
    int slot = 0;
    for (int i = kFirstSlot; i <= kLastOrdinarySlot; ++i) {
        if (!doc.Frames[i].InUse) {
            slot = i;
            break;
        }
    }
    if (slot == 0) {
        if (hooks)
            hooks->LimitReached();
        return 0;
    }
    if (kind == 0 && hooks)
        hooks->ShowFrame(slot);
    doc.Frames[slot].InUse = true;
    CentreFrame(doc, slot, hooks ? hooks->Viewport() : ViewportGeometry{}, hooks);
    if (!silent && (kind == 1 || kind == 2)) {
        selectedFrame = slot;
        if (hooks && kind == 1)
            hooks->MakeShapeFrame(slot);
        else if (hooks)
            hooks->ChoosePicture(slot);
    }
    ChangeZOrder(doc, slot, kZOrderTop, hooks);
    return slot;
}

FramePosition CentreFramePosition(const Document& doc, int slot, const ViewportGeometry& view)
{
    const FrameRecord& r = doc.Frames[slot];
    const double s = view.CanvasScale > 0 ? view.CanvasScale : 3;
    double x = RoundHalfEven((view.ViewportWidth / 2.0 - view.PageLeft - r.WidthMm * s / 2.0) / s);
    double y = RoundHalfEven((view.ViewportHeight / 2.0 - view.PageTop - r.HeightMm * s / 2.0) / s);
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    if (x > doc.PaperWidthMm - 10)
        x = RoundHalfEven(doc.PaperWidthMm - 10);
    if (y > doc.PaperHeightMm - 10)
        y = RoundHalfEven(doc.PaperHeightMm - 10);
    return {ClampToInt16(x), ClampToInt16(y)};
}

void CentreFrame(Document& doc, int slot, const ViewportGeometry& view, FrameSurfaceHooks* hooks)
{
    const FramePosition p = CentreFramePosition(doc, slot, view);
    doc.Frames[slot].LeftMm = p.LeftMm;
    doc.Frames[slot].TopMm = p.TopMm;
    if (hooks)
        hooks->MoveFrame(slot);
}

ScrollRequest ScrollToFramePosition(const Document& doc, int slot, const ViewportGeometry& view)
{
    const FrameRecord& r = doc.Frames[slot];
    const double s = view.CanvasScale;
    int ty = RoundToInt(view.ViewportHeight / 2.0 - r.HeightMm * s / 2.0 - r.TopMm * s) - 50;
    int tx = RoundToInt(view.ViewportWidth / 2.0 - r.WidthMm * s / 2.0 - r.LeftMm * s) - 50;
    if (ty > 0)
        ty = 0;
    if (tx > 0)
        tx = 0;
    if (-ty > view.VScrollMax)
        ty = -view.VScrollMax;
    if (-tx > view.HScrollMax)
        tx = -view.HScrollMax;
    ScrollRequest req;
    req.SetV = view.VScrollEnabled;
    req.V = -ty;
    req.SetH = view.HScrollEnabled;
    req.H = -tx;
    return req;
}

void ToggleMergeFrame(Document& doc, int n, const QString& defaultFontName, FrameSurfaceHooks* hooks)
{
    if (n < 0 || n >= kMergeFieldCount)
        return;
    const int slot = kFirstMergeSlot + n;
    if (doc.Frames[slot].InUse) {
        ResetFrame(doc, slot, defaultFontName, hooks);
        return;
    }
    if (hooks)
        hooks->ShowFrame(slot);
    doc.Frames[slot].InUse = true;
    CentreFrame(doc, slot, hooks ? hooks->Viewport() : ViewportGeometry{}, hooks);
    ChangeZOrder(doc, slot, kZOrderTop, hooks);
}

void ChangeZOrder(Document& doc, int slot, int code, FrameSurfaceHooks* hooks)
{
    FrameTable& t = doc.Frames;
    const int z = t[slot].ZOrder;
    if (code == kZOrderTop) {
        for (int j = kFirstSlot; j <= kLastSlot; ++j)
            if (t[j].ZOrder > z)
                --t[j].ZOrder;
        t[slot].ZOrder = kSlotCount;
        if (hooks)
            hooks->RaiseFrame(slot);
    } else if (code == kZOrderBottom) {
        for (int j = kFirstSlot; j <= kLastSlot; ++j)
            if (t[j].ZOrder < z)
                ++t[j].ZOrder;
        t[slot].ZOrder = 1;
        if (hooks)
            hooks->LowerFrame(slot);
    }
    // The ghost and the handle must stay above every frame surface.
    if (hooks)
        hooks->RaiseGhostAndHandle();
}

} // namespace kavrel
