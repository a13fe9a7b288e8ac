/*
 * Keeps the document's frame slots and their stacking. Each slot holds a record and a picture,
 * reached by slot number through index, which maps kFirstSlot..kLastSlot to array positions. A
 * frame's kind comes from its text: a shape's text starts with its own slot's shape marker, and a
 * picture's text is exactly its own slot's picture marker. Colours and stored pictures follow that
 * kind. ZOrder values start out as the slot numbers, and ChangeZOrder keeps a permutation a
 * permutation. ResetFrame and NewDocument rebuild records but keep the stacking, and they drop
 * unread-picture entries for reset slots.
 */
#include "document/frametable.h"

#include "common/numbers.h"

#include <algorithm>
#include <cassert>

namespace kavrel {

// The list is built once, on first call. ResetFrame indexes it by slot - kFirstMergeSlot, so its
// order must follow the merge slots.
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
    // The marker carries the slot number, so FrameKindOf, which compares against the frame's own
    // slot, ignores a marker copied into another slot.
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
    // The search ignores letter case. The number is read from the five characters after the
    // seven-character tag, the width that ShapeMarkerText's "000.0" writes.
    const qsizetype at = text.indexOf(QStringLiteral("<Round="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    const QString five = text.mid(at + 7, 5);
    // On false, cornerMm is left untouched.
    if (!HasLeadingNumber(five))
        return false;
    cornerMm = LeadingNumber(five);
    return true;
}

FrameKindValue FrameKindOf(const FrameRecord& record, int slot)
{
    // The prefix is 14 + 3 + 4 = 21 characters, so anything after it, such as the Round tag, still
    // counts as a shape. A picture needs an exact match, so one added character makes it text.
    if (record.Text.left(21) == ShapeMarkerPrefix(slot))
        return FrameKindValue::Shape;
    if (record.Text == PictureMarker(slot))
        return FrameKindValue::Picture;
    return FrameKindValue::Text;
}

bool IsMergeSlot(int slot) { return slot >= kFirstMergeSlot && slot <= kLastSlot; }

int CountMergeFramesInUse(const FrameTable& frames)
{
    int count = 0;
    for (int slot = kFirstMergeSlot; slot <= kLastSlot; ++slot)
        count += frames[slot].InUse ? 1 : 0;
    return count;
}

std::uint32_t FrameBackColor(const FrameRecord& record, int slot)
{
    // Shapes and pictures share one colour in any slot range. Only text frames are split into
    // merge and ordinary.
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
    // Callers must pass kFirstSlot..kLastSlot. The assert checks this only where asserts are
    // compiled in.
    assert(slot >= kFirstSlot && slot <= kLastSlot);
    return slot - kFirstSlot;
}

std::array<int, kSlotCount> FrameTable::SlotsByZOrder() const
{
    std::array<int, kSlotCount> order{};
    for (int i = 0; i < kSlotCount; ++i)
        order[i] = i + kFirstSlot;
    // The stable sort keeps equal ZOrder values in slot order, so duplicates still give a fixed
    // drawing order.
    std::stable_sort(order.begin(), order.end(),
        [this](int a, int b) { return (*this)[a].ZOrder < (*this)[b].ZOrder; });
    return order;
}

bool FrameTable::ZOrderIsPermutation() const
{
    // Index 0 is unused so ZOrder can index directly. A value outside 1..kSlotCount, or one seen
    // twice, fails.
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
    // The value is rounded before clamping: 30.4 gives 30, and -45 gives kUnderlayExtraMin.
    return std::clamp(RoundToInt(value), kUnderlayExtraMin, kUnderlayExtraMax);
}

void ResetFrame(Document& doc, int slot, const QString& defaultFontName)
{
    FrameRecord& r = doc.Frames[slot];
    // ZOrder survives the reset, so the stacking permutation is kept.
    const std::int16_t z = r.ZOrder;
    r = FrameRecord{};
    r.ZOrder = z;
    r.FontName = defaultFontName;
    r.Text = IsMergeSlot(slot) ? MergeFieldCaptions()[slot - kFirstMergeSlot]
                               : QStringLiteral("テキスト") + FormatPattern(slot, QStringLiteral("00"));
    // The frame's stored picture, if one could not be read, goes with the frame.
    std::erase_if(doc.UnreadPictures, [slot](const UnreadPicture& p) { return p.Slot == slot; });
}

std::vector<UnreadPicture> UnreadPicturesInUse(const Document& doc)
{
    std::vector<UnreadPicture> inUse;
    for (const UnreadPicture& p : doc.UnreadPictures) {
        // A slot-0 entry stands while no underlay image is loaded. A frame entry stands only while
        // that slot is still a picture frame without its own image.
        const bool stands = p.Slot == 0
            ? doc.UnderlayPicture.isNull()
            : p.Slot >= kFirstSlot && p.Slot <= kLastSlot && doc.Frames.FramePicture(p.Slot).isNull()
                && FrameKindOf(doc.Frames[p.Slot], p.Slot) == FrameKindValue::Picture;
        if (stands)
            inUse.push_back(p);
    }
    return inUse;
}

void NewDocument(Document& doc, const QString& defaultFontName)
{
    for (int i = kFirstSlot; i <= kLastSlot; ++i) {
        // Pictures are cleared and ZOrder is set to the slot number before ResetFrame, which keeps
        // ZOrder, so each new document starts with the constructor's stacking.
        doc.Frames.FramePicture(i) = QImage();
        doc.Frames[i].ZOrder = static_cast<std::int16_t>(i);
        ResetFrame(doc, i, defaultFontName);
    }
    // Each pass marks its slot InUse, so the next pass takes the following free slot. The lefts
    // are 60k-50: 10, 70 and 130 mm. Each frame is raised to the top, so the third ends highest.
    for (int k = 1; k <= 3; ++k) {
        const int slot = FreeOrdinarySlot(doc);
        if (slot <= 0)
            break;
        doc.Frames[slot].InUse = true;
        doc.Frames[slot].LeftMm = static_cast<std::int16_t>(60 * k - 50);
        doc.Frames[slot].TopMm = 10;
        ChangeZOrder(doc, slot, kZOrderTop);
    }
    doc.PaperWidthMm = 210;
    doc.PaperHeightMm = 297;
}

int FreeOrdinarySlot(const Document& doc)
{
    for (int i = kFirstSlot; i <= kLastOrdinarySlot; ++i)
        if (!doc.Frames[i].InUse)
            return i;
    return 0;
}

void ChangeZOrder(Document& doc, int slot, int code)
{
    FrameTable& t = doc.Frames;
    const int z = t[slot].ZOrder;
    // For example, a slot at z 3: values 4..kSlotCount each drop by one and the slot takes
    // kSlotCount, keeping a permutation. Any other code changes nothing.
    if (code == kZOrderTop) {
        for (int j = kFirstSlot; j <= kLastSlot; ++j)
            if (t[j].ZOrder > z)
                --t[j].ZOrder;
        t[slot].ZOrder = kSlotCount;
    } else if (code == kZOrderBottom) {
        for (int j = kFirstSlot; j <= kLastSlot; ++j)
            if (t[j].ZOrder < z)
                ++t[j].ZOrder;
        t[slot].ZOrder = 1;
    }
}

} // namespace kavrel
