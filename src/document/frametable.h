#pragma once

#include "document/framerecord.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <QPoint>

#include <array>
#include <functional>
#include <optional>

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
};

// Limits of the underlay size adjustments.
constexpr int kUnderlayExtraMin = -30;
constexpr int kUnderlayExtraMax = 30;
int ClampUnderlayExtra(double value);

// What the canvas tells the frame operations about the view (all in canvas pixels).
struct ViewportGeometry {
    int ViewportWidth = 0;   // client size of the view area
    int ViewportHeight = 0;
    int PageLeft = 0;        // page position inside the view area
    int PageTop = 0;
    int CanvasScale = 3;     // pixels per millimetre
    int HScrollMax = 0;      // scroll bar maxima and whether the bars are enabled
    int VScrollMax = 0;
    bool HScrollEnabled = false;
    bool VScrollEnabled = false;
};

// Where a frame ends up after CentreFrame, in millimetres.
struct FramePosition {
    std::int16_t LeftMm = 0;
    std::int16_t TopMm = 0;
};

// Scroll values ScrollToFrame asks for; a value is left alone when its bar is disabled.
struct ScrollRequest {
    bool SetH = false;
    int H = 0;
    bool SetV = false;
    int V = 0;
};

// What the window does when a frame operation touches a slot. The document operations below
// change records only; they report each slot they touched here, in the order they touched it,
// so that the canvas redraws, shows and re-stacks surfaces as the operations require.
class FrameSurfaceHooks {
public:
    virtual ~FrameSurfaceHooks() = default;
    virtual void SetFrameBackColor(int slot, std::uint32_t color) {}
    virtual void RedrawFrame(int slot) {}          // RenderFrame on the slot's own surface
    virtual void ShowFrame(int slot) {}            // show the slot's surface at once
    virtual void MoveFrame(int slot) {}            // move the surface to LeftMm/TopMm
    virtual void RaiseFrame(int slot) {}           // raise the surface to the top
    virtual void LowerFrame(int slot) {}           // lower the surface to the bottom
    virtual void PaperChanged() {}                 // page-size label and page surface
    virtual void HideResizeHandle() {}
    virtual void PlaceResizeHandle(int slot) {}    // handle at the frame's lower right corner, shown
    virtual void ShowFrameMarkers(int slot) {}     // ruler markers and position and size read-outs
    virtual void RaiseGhostAndHandle() {}          // drag ghost, then resize handle, above every frame
    // Present top-left corner of the slot's surface in canvas pixels, when the window has one.
    virtual std::optional<QPoint> FrameSurfacePos(int slot) const { return std::nullopt; }
    virtual void LimitReached() {}                 // "これ以上枠を追加することはできません"
    virtual ViewportGeometry Viewport() const { return {}; }
    // Follow-ups of AddFrame when not silent: the shape editor and the picture choice.
    virtual void MakeShapeFrame(int slot) {}
    virtual void ChoosePicture(int slot) {}
};

// Slot i gets its default record (InUse false, ZOrder kept); the picture is not touched.
void ResetFrame(Document& doc, int slot, const QString& defaultFontName, FrameSurfaceHooks* hooks = nullptr);

// The empty document: all slots reset, three text frames, A4.
void NewDocument(Document& doc, const QString& defaultFontName, FrameSurfaceHooks* hooks = nullptr);

// kind 0 text, 1 shape, 2 picture. Returns the new slot 1..30, or 0 when none is free.
// selectedFrame is set for the shape and picture follow-ups.
int AddFrame(Document& doc, int kind, bool silent, int& selectedFrame, FrameSurfaceHooks* hooks = nullptr);

// The position that puts the frame in the middle of the visible part of the page, clamped.
FramePosition CentreFramePosition(const Document& doc, int slot, const ViewportGeometry& view);
void CentreFrame(Document& doc, int slot, const ViewportGeometry& view, FrameSurfaceHooks* hooks = nullptr);

// Scroll values that centre frame i in the viewport (the page sits at 50 - scroll value).
ScrollRequest ScrollToFramePosition(const Document& doc, int slot, const ViewportGeometry& view);

// Adds merge frame 31 + n when absent, removes it when present. Dirty is not changed.
void ToggleMergeFrame(Document& doc, int n, const QString& defaultFontName, FrameSurfaceHooks* hooks = nullptr);

// Stacking: code 98 moves the slot to the top (ZOrder 52), 99 to the bottom (ZOrder 1).
constexpr int kZOrderTop = 98;
constexpr int kZOrderBottom = 99;
void ChangeZOrder(Document& doc, int slot, int code, FrameSurfaceHooks* hooks = nullptr);

} // namespace kavrel
