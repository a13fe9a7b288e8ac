/*
 * Builds and paints a frame's customer barcode. CustomerBarcodeBars turns symbol values into a bar
 * sequence, and BarcodeScaleAt scales every bar size linearly from the 10-point sizes. FitBarcode
 * uses that linearity to find the largest size a frame's room holds, and DrawCustomerBarcode
 * paints the bars at a size as rectangles through the sink.
 */
#include "render/barcodelayout.h"

#include "render/textlayout.h"

#include <algorithm>
#include <array>

namespace kavrel {

namespace {

using enum BarKind;

// Three bars for each of the 19 symbols, in the order of their check values.
constexpr std::array<std::array<BarKind, 3>, 19> kSymbolBars = {{
    {Long, Timing, Timing},          // 0
    {Long, Long, Timing},            // 1
    {Long, Descender, Ascender},     // 2
    {Descender, Long, Ascender},     // 3
    {Long, Ascender, Descender},     // 4
    {Long, Timing, Long},            // 5
    {Descender, Ascender, Long},     // 6
    {Ascender, Long, Descender},     // 7
    {Ascender, Descender, Long},     // 8
    {Timing, Long, Long},            // 9
    {Timing, Long, Timing},          // -
    {Descender, Ascender, Timing},   // CC1
    {Descender, Timing, Ascender},   // CC2
    {Ascender, Descender, Timing},   // CC3
    {Timing, Descender, Ascender},   // CC4
    {Ascender, Timing, Descender},   // CC5
    {Timing, Ascender, Descender},   // CC6
    {Timing, Timing, Long},          // CC7
    {Long, Long, Long},              // CC8
}};

constexpr std::array<BarKind, 2> kStartBars = {Long, Descender};
constexpr std::array<BarKind, 2> kStopBars = {Descender, Long};

// The size standard allows: 8 to 11.5 points.
constexpr double kSmallestPoints = 8;
constexpr double kLargestPoints = 11.5;
// 2 start bars, 3 bars for each of the 20 positions and the check digit, then 2 stop bars: 67.
constexpr int kBarsForFullCode = 2 + 3 * (kBarcodePositions + 1) + 2;

} // namespace

bool IsCustomerBarcodeLayout(int style)
{
    return style == LayoutCustomerBarcode;
}

bool IsBarcodeSourceSlot(int slot)
{
    return slot >= kBarcodePostcodeSlot && slot <= kBarcodeAddressSlot2;
}

std::vector<BarKind> CustomerBarcodeBars(std::span<const int> symbols)
{
    std::vector<BarKind> bars(kStartBars.begin(), kStartBars.end());
    for (int symbol : symbols) {
        // One bad symbol empties the whole result rather than leaving a partial code.
        if (symbol < 0 || symbol >= static_cast<int>(kSymbolBars.size()))
            return {};
        const auto& three = kSymbolBars[static_cast<size_t>(symbol)];
        bars.insert(bars.end(), three.begin(), three.end());
    }
    bars.insert(bars.end(), kStopBars.begin(), kStopBars.end());
    return bars;
}

BarcodeScale BarcodeScaleAt(double points)
{
    // a is the ratio to 10 points. For example, 12 points clamp to 11.5 and a = 1.15, giving a
    // long bar of 4.14 mm, a timing bar and pitch of 1.38 mm and a width of 0.69 mm.
    const double a = std::clamp(points, kSmallestPoints, kLargestPoints) / 10;
    return {a * 10, 3.6 * a, 1.2 * a, 1.2 * a, 0.6 * a};
}

double BarcodeLengthMm(const BarcodeScale& scale)
{
    // 66 pitches to the last bar's left edge, plus its width: 79.8 mm at 10 points.
    return (kBarsForFullCode - 1) * scale.Pitch + scale.BarWidth;
}

BarcodeFit FitBarcode(float fontSize, double roomWidthMm, double roomHeightMm)
{
    // The largest size whose bars fit the room; a hair of slack for sizes that fit exactly.
    const BarcodeScale ten = BarcodeScaleAt(10);
    // Because sizes scale linearly, room comes out in points: a 70 x 5 mm room gives 10 ×
    // min(70/79.8, 5/3.6) ≈ 8.77.
    const double room = 10 * std::min(roomWidthMm / BarcodeLengthMm(ten), roomHeightMm / ten.LongBar) + 1e-9;
    // A size of 0 or less means automatic, which asks for the largest size.
    const double asked = fontSize > 0 ? std::clamp(static_cast<double>(fontSize), kSmallestPoints, kLargestPoints)
                                      : kLargestPoints;
    if (asked <= room)
        return {asked, false};
    // With a room of 8.77, an asked 10 gives 8.77 with Smaller set, and automatic also gives 8.77
    // without it. Below 8 points nothing is drawn.
    if (room < kSmallestPoints)
        return {0, fontSize > 0};
    // An automatic size is as large as fits, which is what it asks.
    return {std::min(room, kLargestPoints), fontSize > 0};
}

void DrawCustomerBarcode(PaintSink& sink, const FrameRecord& record, std::span<const int> symbols, double points,
    const BarcodePlacement& at)
{
    const std::vector<BarKind> bars = symbols.empty() ? std::vector<BarKind>() : CustomerBarcodeBars(symbols);
    // The negated tests also reject NaN.
    if (bars.empty() || !(at.UnitsPerMm > 0) || !(points > 0))
        return;
    const BarcodeScale scale = BarcodeScaleAt(points);
    const double mm = at.UnitsPerMm * at.DevicePerUnit;   // device pixels per millimetre
    const double left = at.Left * at.DevicePerUnit;
    // The bars are centred in the box's height, worked out in units. For example, a 60-unit box at
    // 10 units per mm, with a 36-unit long bar, starts the bars 12 units down.
    const double top = (at.Top + (at.BoxHeight - scale.LongBar * at.UnitsPerMm) / 2) * at.DevicePerUnit;
    const QRgb color = RgbFromColorValue(record.Color);
    for (size_t i = 0; i < bars.size(); ++i) {
        double from = 0;
        double to = scale.LongBar;
        // from and to are millimetres down from the long bar's top. At 10 points an ascender spans
        // 0 to 2.4, a descender 1.2 to 3.6 and a timing bar 1.2 to 2.4.
        switch (bars[i]) {
        case Long:
            break;
        case Ascender:
            to = scale.LongBar - scale.TimingBar;
            break;
        case Descender:
            from = scale.TimingBar;
            break;
        case Timing:
            from = (scale.LongBar - scale.TimingBar) / 2;
            to = from + scale.TimingBar;
            break;
        }
        const double x = left + static_cast<double>(i) * scale.Pitch * mm;
        sink.FillRect(QRectF(x, top + from * mm, scale.BarWidth * mm, (to - from) * mm), color);
    }
}

} // namespace kavrel
