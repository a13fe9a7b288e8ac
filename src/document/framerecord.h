#pragma once

#include <QString>

#include <cstdint>

namespace kavrel {

// One frame of the page. Field order is the order of the template file.
struct FrameRecord {
    QString Text;              // text; shape or picture marker for those kinds; line breaks are "\r\n"
    QString FontName;          // font face; shape type name for shape frames
    float FontSize = 0;        // points (0 = automatic); line width in mm for shape frames
    std::int16_t LeftMm = 0;
    std::int16_t TopMm = 0;
    std::int16_t WidthMm = 50;
    std::int16_t HeightMm = 5;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    std::uint32_t Color = 0;   // 0xBBGGRR, red in the low byte
    std::int16_t Style = 0;    // layout code 0..4 for text; fill 0 none / 1 solid for shapes
    QString FlagText;          // reserved; stored and copied, never interpreted
    bool InUse = false;
    std::int16_t ZOrder = 0;   // 1 = bottom-most, 52 = top-most

    bool operator==(const FrameRecord&) const = default;
};

enum class FrameKindValue { Text, Shape, Picture };

constexpr int kFirstSlot = 1;
constexpr int kLastOrdinarySlot = 30;
constexpr int kFirstMergeSlot = 31;
constexpr int kLastSlot = 52;
constexpr int kSlotCount = 52;
constexpr int kMergeFieldCount = 22;

// Shape type names stored in FontName of a shape frame.
inline const QString kShapeRectangle = QStringLiteral("四角");
inline const QString kShapeRoundedRectangle = QStringLiteral("角の丸い四角");
inline const QString kShapeEllipse = QStringLiteral("丸");
inline const QString kShapeDiamond = QStringLiteral("ひし形");

// Surface background colours, 0xBBGGRR.
constexpr std::uint32_t kGhostColor = 0x8080FF;
constexpr std::uint32_t kTextFrameColor = 0xC0FFFF;
constexpr std::uint32_t kMergeFrameColor = 0xC0FFC0;
constexpr std::uint32_t kShapePictureFrameColor = 0xF0FFFF;

} // namespace kavrel
