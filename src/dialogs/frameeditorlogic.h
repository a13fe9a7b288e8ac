#pragma once

#include "document/frametable.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace kavrel {

// Font of the editors' lists and boxes.
inline const QString kEditorFontName = QStringLiteral("ＭＳ Ｐゴシック");
constexpr double kEditorFontPointSize = 14.25;

// "自動": the automatic font size, FontSize 0.
inline const QString kAutomaticFontSize = QStringLiteral("自動");

// The fixed lists, in order.
QStringList FontSizeEntries();        // "自動", "8", ... "72"
QStringList TextWidthEntries();       // "30", "35", ... "100"
QStringList TextHeightEntries();      // "5", "10", ... "80"
QStringList ShapeTypeEntries();       // "四角", "角の丸い四角", "丸", "ひし形"
QStringList FillStyleEntries();       // "なし", "塗潰し"
QStringList DrawWidthEntries();       // "0", "0.5", ... "5"
QStringList CornerSizeEntries();      // "2.5", "3", "5", "10", "15", "20"
QStringList ShapeWidthEntries();      // "30", "35", ... "100"
QStringList ShapeHeightEntries();     // "10", "15", ... "80"
constexpr int kInitialFontSizeIndex = 3;    // "10"
constexpr int kInitialCornerSizeIndex = 2;  // "5"

// The position and size boxes of both editors, as the user sees and types them.
struct FramePlacementTexts {
    QString Left;
    QString Top;
    QString Width;
    QString Height;
    bool operator==(const FramePlacementTexts&) const = default;
};

// Boxes filled from the surface's place (in mm) and the record's size.
FramePlacementTexts FillPlacement(const FrameRecord& record, QPointF surfaceOriginMm);

// The corrections made when an editor closes: positions below 0 become "0", a left beyond the
// page width becomes width - 3 (a top likewise with the height), sizes below 3 become "3".
// A position equal to the page size is accepted; there is no upper bound for sizes.
void CorrectPlacementOnClose(FramePlacementTexts& boxes, float paperWidthMm, float paperHeightMm);

// The boxes' values rounded into the record's 16-bit fields; values outside -32768..32767
// are held at the nearest end.
void StorePlacement(const FramePlacementTexts& boxes, FrameRecord& record);

// The value of a typed size (font size, line width): its leading number in single precision.
// A number too large for single precision reads as 0, like a text without a number.
float TypedFloat(const QString& text);

// Contents of the text frame editor's controls.
struct TextFrameEditorValues {
    QString Text;              // line breaks as in the record, CR LF
    QString FontName;
    QString FontSizeText;      // "自動", or the size in "0.0"
    std::uint32_t Color = 0;   // 0xBBGGRR
    int Layout = 0;            // OptionLayout 0..4; another code (a template made elsewhere) has no
                               // button and passes through unchanged
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QString FlagText;
    FramePlacementTexts Placement;
    bool operator==(const TextFrameEditorValues&) const = default;
};

TextFrameEditorValues FillTextFrameValues(const FrameRecord& record, QPointF surfaceOriginMm);
void StoreTextFrameValues(const TextFrameEditorValues& values, FrameRecord& record);

// Contents of the shape frame editor's controls.
struct ShapeFrameEditorValues {
    QString Type;              // one of ShapeTypeEntries()
    QString DrawWidthText;     // line width in mm
    std::uint32_t Color = 0;
    int FillStyle = 0;         // 0 none, 1 filled
    QString CornerText;        // corner size in mm
    FramePlacementTexts Placement;
    bool operator==(const ShapeFrameEditorValues&) const = default;
};

// currentCornerText is what the corner box holds now; it stays when the record carries no
// corner text at all.
ShapeFrameEditorValues FillShapeFrameValues(const FrameRecord& record, QPointF surfaceOriginMm,
    const QString& currentCornerText);
// The marker is rebuilt from the slot each time.
void StoreShapeFrameValues(const ShapeFrameEditorValues& values, int slot, FrameRecord& record);

// The corner box is shown only for the rounded rectangle.
bool CornerSizeShown(const QString& shapeType);

} // namespace kavrel
