#pragma once

#include "document/framerecord.h"
#include "document/frametable.h"
#include "render/paintsink.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kavrel {

// Layout code 7: the frame draws the customer barcode of the page's postal code and address.
bool IsCustomerBarcodeLayout(int style);

// The frames a barcode encodes: the postal code, and the address as its two lines joined.
constexpr int kBarcodePostcodeSlot = 31;
constexpr int kBarcodeAddressSlot1 = 32;
constexpr int kBarcodeAddressSlot2 = 33;
bool IsBarcodeSourceSlot(int slot);

// The symbols of the customer barcode by their check values: the digits 0-9 as themselves, the
// hyphen 10, the control codes CC1..CC8 11..18.
constexpr int kBarcodeHyphen = 10;
constexpr int kBarcodeCC1 = 11;
constexpr int kBarcodeCC2 = 12;
constexpr int kBarcodeCC3 = 13;
constexpr int kBarcodeCC4 = 14;
constexpr int kBarcodeCC8 = 18;
// Positions for the postal code and the address data; the check digit follows them.
constexpr int kBarcodePositions = 20;

// The four bars: full height, the upper two thirds, the lower two thirds, the middle third.
enum class BarKind : std::uint8_t { Long, Ascender, Descender, Timing };

// Start code, three bars for each symbol, stop code. Nothing when a symbol is out of range.
std::vector<BarKind> CustomerBarcodeBars(std::span<const int> symbols);

// Bar sizes in millimetres at a point size (8 to 11.5; 10 points give a long bar of 3.6 mm,
// a pitch of 1.2 mm and bars 0.6 mm wide).
struct BarcodeScale {
    double Points = 10;
    double LongBar = 3.6;
    double TimingBar = 1.2;
    double Pitch = 1.2;
    double BarWidth = 0.6;
};
BarcodeScale BarcodeScaleAt(double points);

// The length of the full code (67 bars) at a scale, millimetres.
double BarcodeLengthMm(const BarcodeScale& scale);

// The size bars are drawn at in a room of widthMm x heightMm (the frame, less what lies off the
// paper): the size the frame asks for where it fits, otherwise the largest that fits, and none
// (Points 0) when not even 8 points fit.
struct BarcodeFit {
    double Points = 0;      // 0: no bars
    bool Smaller = false;   // smaller than the frame asks
};
BarcodeFit FitBarcode(float fontSize, double roomWidthMm, double roomHeightMm);

// Where a barcode frame is drawn: its origin and box in the target's units, millimetres per
// unit turned around (units per mm) and the sink's device pixels per unit.
struct BarcodePlacement {
    double Left = 0;
    double Top = 0;
    double BoxWidth = 0;
    double BoxHeight = 0;
    double UnitsPerMm = 1;
    double DevicePerUnit = 1;
};

// The bars of the symbols at points as filled rectangles in the frame's colour, the first at the
// box's left edge, centred in its height. Nothing for no symbols or no size.
void DrawCustomerBarcode(PaintSink& sink, const FrameRecord& record, std::span<const int> symbols, double points,
    const BarcodePlacement& at);

} // namespace kavrel
