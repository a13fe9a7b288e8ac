#pragma once

#include "document/framerecord.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace kavrel {

// The 22 captions of the merge-field menu, also the default texts of merge frames 31..52.
const QStringList& MergeFieldCaptions();

// "<---kavrWPic007--->" for slot 7 (19 characters).
QString PictureMarker(int slot);
// "<---kavrWShape004--->" for slot 4 (21 characters).
QString ShapeMarkerPrefix(int slot);
// Full shape text: prefix + "<Round=" + corner in "000.0" + ">".
QString ShapeMarkerText(int slot, double cornerMm);
// The corner size written after the first "<Round=" (any letter case); false when unreadable.
bool ReadShapeCorner(const QString& text, double& cornerMm);

// Kind of a frame, read from its text and its own slot number.
FrameKindValue FrameKindOf(const FrameRecord& record, int slot);

bool IsMergeSlot(int slot);

// Surface background colour of a slot, by its slot range and kind.
std::uint32_t FrameBackColor(const FrameRecord& record, int slot);

// Slots 1..52; slot 0 does not exist. Each slot also holds its picture.
class FrameTable {
public:
    FrameTable();

    FrameRecord& operator[](int slot) { return records_[index(slot)]; }
    const FrameRecord& operator[](int slot) const { return records_[index(slot)]; }

    QImage& FramePicture(int slot) { return pictures_[index(slot)]; }
    const QImage& FramePicture(int slot) const { return pictures_[index(slot)]; }

    // Slots sorted bottom to top by ZOrder (ties by slot number).
    std::array<int, kSlotCount> SlotsByZOrder() const;

    // True when the 52 ZOrder values are a permutation of 1..52.
    bool ZOrderIsPermutation() const;

    bool operator==(const FrameTable& other) const;

private:
    static int index(int slot);
    std::array<FrameRecord, kSlotCount> records_;
    std::array<QImage, kSlotCount> pictures_;
};

// How many of the merge frames 31..52 are in use: a template without any has nothing to merge.
int CountMergeFramesInUse(const FrameTable& frames);

// A picture of the template that could not be read when it was opened: its folder without the
// right to read it, a damaged file. The document holds no image for it; a save keeps the file
// as it is, or refuses, and never drops it unasked.
struct UnreadPicture {
    int Slot = 0;      // the picture frame's slot, or 0 for the underlay
    QString Path;      // the file
    QString Reason;    // "読み取る権限がありません"

    bool operator==(const UnreadPicture&) const = default;
};

// The whole document: frames with pictures, page size, underlay and print offset texts.
struct Document {
    FrameTable Frames;
    float PaperWidthMm = 210;
    float PaperHeightMm = 297;
    QString PrintOffsetLeft = QStringLiteral("0");   // text of ComboPLeft, verbatim
    QString PrintOffsetTop = QStringLiteral("0");    // text of ComboPTop, verbatim
    QImage UnderlayPicture;
    std::int16_t UnderlayLeftMm = 0;
    std::int16_t UnderlayTopMm = 0;
    int UnderlayExtraWidthMm = 0;   // -30..30
    int UnderlayExtraHeightMm = 0;  // -30..30
    std::vector<UnreadPicture> UnreadPictures;
};

// The pictures of UnreadPictures that the document still stands for: a picture frame in that
// slot without a picture of its own, an underlay not replaced. Others were deleted or replaced.
std::vector<UnreadPicture> UnreadPicturesInUse(const Document& doc);

// Smallest and largest side of a page, in mm: what the paper size dialog takes, and the paper of
// a label sheet too.
constexpr int kPaperMinMm = 10;
constexpr int kPaperMaxMm = 420;

// Limits of the underlay size adjustments.
constexpr int kUnderlayExtraMin = -30;
constexpr int kUnderlayExtraMax = 30;
int ClampUnderlayExtra(double value);

// Slot i gets its default record (InUse false, ZOrder kept); the picture is not touched.
void ResetFrame(Document& doc, int slot, const QString& defaultFontName);

// The empty document: all slots reset, three text frames, A4.
void NewDocument(Document& doc, const QString& defaultFontName);

// The lowest free ordinary slot (1..30), or 0 when all are in use.
int FreeOrdinarySlot(const Document& doc);

// Stacking: code 98 moves the slot to the top (ZOrder 52), 99 to the bottom (ZOrder 1).
constexpr int kZOrderTop = 98;
constexpr int kZOrderBottom = 99;
void ChangeZOrder(Document& doc, int slot, int code);

} // namespace kavrel
