/*
 * Converts between a FrameRecord and the texts and flags the frame editor shows, and supplies the
 * editor's fixed choice lists. The Fill functions read a record into editor values and the Store
 * functions write them back. Placement stays as four texts, which CorrectPlacementOnClose clamps
 * and StorePlacement reads back into the record's millimetre fields.
 */
#include "dialogs/frameeditorlogic.h"

#include "common/numbers.h"

#include <cmath>
#include <limits>

namespace kavrel {

namespace {

// The list includes to when the steps land on it: Steps(30, 100, 5) gives 30, 35 up to 100, 15
// entries. step must be positive or the loop never ends.
QStringList Steps(int from, int to, int step)
{
    QStringList list;
    for (int v = from; v <= to; v += step)
        list << QString::number(v);
    return list;
}

// The value is narrowed to float before ShortestFloat formats it.
QString ShortestText(double value) { return ShortestFloat(static_cast<float>(value)); }

} // namespace

QStringList FontSizeEntries()
{
    return {kAutomaticFontSize, "8", "9", "10", "10.5", "11", "12", "14", "16", "18", "20", "22", "24", "26",
        "28", "36", "48", "72"};
}

QStringList TextWidthEntries() { return Steps(30, 100, 5); }
// Gives 5, then 10 to 80 in steps of 5, 16 entries in all.
QStringList TextHeightEntries() { return QStringList{"5"} + Steps(10, 80, 5); }
QStringList ShapeTypeEntries() { return {kShapeRectangle, kShapeRoundedRectangle, kShapeEllipse, kShapeDiamond}; }
QStringList FillStyleEntries() { return {QStringLiteral("なし"), QStringLiteral("塗潰し")}; }
QStringList DrawWidthEntries() { return {"0", "0.5", "1", "2", "2.5", "3", "4", "5"}; }
QStringList CornerSizeEntries() { return {"2.5", "3", "5", "10", "15", "20"}; }
QStringList ShapeWidthEntries() { return Steps(30, 100, 5); }
QStringList ShapeHeightEntries() { return Steps(10, 80, 5); }

FramePlacementTexts FillPlacement(const FrameRecord& record, QPointF surfaceOriginMm)
{
    // Left and top come from surfaceOriginMm, not from the record's LeftMm and TopMm; width and
    // height come from the record.
    return {ShortestText(surfaceOriginMm.x()), ShortestText(surfaceOriginMm.y()), QString::number(record.WidthMm),
        QString::number(record.HeightMm)};
}

// Example: on 210 mm paper, a left of "250" becomes "207" (paper width minus 3) and "-4" becomes
// "0". A width or height under 3 becomes "3".
void CorrectPlacementOnClose(FramePlacementTexts& boxes, float paperWidthMm, float paperHeightMm)
{
    if (LeadingNumber(boxes.Left) < 0)
        boxes.Left = QStringLiteral("0");
    if (LeadingNumber(boxes.Left) > paperWidthMm)
        boxes.Left = ShortestFloat(paperWidthMm - 3);
    if (LeadingNumber(boxes.Top) < 0)
        boxes.Top = QStringLiteral("0");
    if (LeadingNumber(boxes.Top) > paperHeightMm)
        boxes.Top = ShortestFloat(paperHeightMm - 3);
    if (LeadingNumber(boxes.Width) < 3)
        boxes.Width = QStringLiteral("3");
    if (LeadingNumber(boxes.Height) < 3)
        boxes.Height = QStringLiteral("3");
}

void StorePlacement(const FramePlacementTexts& boxes, FrameRecord& record)
{
    // Each text is read with LeadingNumber and stored as a 16-bit whole number through
    // RoundToInt16.
    record.WidthMm = RoundToInt16(LeadingNumber(boxes.Width));
    record.HeightMm = RoundToInt16(LeadingNumber(boxes.Height));
    record.LeftMm = RoundToInt16(LeadingNumber(boxes.Left));
    record.TopMm = RoundToInt16(LeadingNumber(boxes.Top));
}

float TypedFloat(const QString& text)
{
    // NaN, infinity or a magnitude beyond float's largest value (for example 1e40) gives 0, not an
    // infinite float.
    const double v = LeadingNumber(text);
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return 0;
    return static_cast<float>(v);
}

TextFrameEditorValues FillTextFrameValues(const FrameRecord& record, QPointF surfaceOriginMm)
{
    TextFrameEditorValues v;
    v.Text = record.Text;
    v.FontName = record.FontName;
    // A size of 0 or less shows as kAutomaticFontSize; a positive size is formatted with the
    // pattern "0.0".
    v.FontSizeText = record.FontSize > 0 ? FormatPattern(record.FontSize, QStringLiteral("0.0")) : kAutomaticFontSize;
    v.Color = record.Color;
    v.Layout = record.Style;
    v.Bold = record.Bold;
    v.Italic = record.Italic;
    v.Underline = record.Underline;
    v.FlagText = record.FlagText;
    v.Placement = FillPlacement(record, surfaceOriginMm);
    return v;
}

void StoreTextFrameValues(const TextFrameEditorValues& values, FrameRecord& record)
{
    record.Text = values.Text;
    record.FontName = values.FontName;
    record.FontSize = TypedFloat(values.FontSizeText);
    record.Color = values.Color;
    record.Style = static_cast<std::int16_t>(values.Layout);
    record.Bold = values.Bold;
    record.Italic = values.Italic;
    record.Underline = values.Underline;
    // Storing always marks the frame as in use.
    record.InUse = true;
    record.FlagText = values.FlagText;
    StorePlacement(values.Placement, record);
}

ShapeFrameEditorValues FillShapeFrameValues(const FrameRecord& record, QPointF surfaceOriginMm,
    const QString& currentCornerText)
{
    ShapeFrameEditorValues v;
    // A type name the editor does not know (a damaged template) shows as the first type.
    v.Type = ShapeTypeEntries().contains(record.FontName) ? record.FontName : kShapeRectangle;
    v.DrawWidthText = ShortestFloat(record.FontSize);
    v.Color = record.Color;
    // A Style of 1 means filled; any other value shows as the first fill entry.
    v.FillStyle = record.Style == 1 ? 1 : 0;
    v.Placement = FillPlacement(record, surfaceOriginMm);
    double corner = 0;
    // The corner text comes from the first of three sources that applies: a number read from the
    // marker, "0" for a marker without a number, or else the box's current value.
    if (ReadShapeCorner(record.Text, corner))
        v.CornerText = ShortestText(corner);
    else if (record.Text.contains(QStringLiteral("<Round="), Qt::CaseInsensitive))
        v.CornerText = QStringLiteral("0");   // corner text without a number: square corners
    else
        v.CornerText = currentCornerText;     // no corner text at all: the box keeps its value
    return v;
}

void StoreShapeFrameValues(const ShapeFrameEditorValues& values, int slot, FrameRecord& record)
{
    // Any earlier text is replaced by the marker ShapeMarkerText builds from the slot and the
    // corner number.
    record.Text = ShapeMarkerText(slot, LeadingNumber(values.CornerText));
    record.FontName = values.Type;
    record.FontSize = TypedFloat(values.DrawWidthText);
    record.Color = values.Color;
    record.InUse = true;
    record.Style = static_cast<std::int16_t>(values.FillStyle);
    StorePlacement(values.Placement, record);
}

// Only the rounded rectangle uses a corner size.
bool CornerSizeShown(const QString& shapeType) { return shapeType == kShapeRoundedRectangle; }

} // namespace kavrel
