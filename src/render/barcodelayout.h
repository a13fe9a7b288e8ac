#pragma once

#include "document/framerecord.h"
#include "document/frametable.h"
#include "render/paintsink.h"

#include <cstdint>
#include <functional>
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

// The scale a frame asks for: its font size held to 8..11.5; an automatic size takes the largest
// whose 67 bars fit the frame (8 when even those do not).
BarcodeScale FrameBarcodeScale(float fontSize, double frameWidthMm, double frameHeightMm);

// Where pages get their barcodes: the 21 symbols (20 positions and the check digit) for the
// page's postal code (frame 31) and address (frames 32 and 33), or none. The program installs
// the one that reads the postcode dictionary; without one no frame draws bars.
using CustomerBarcodeSource = std::function<std::vector<int>(const FrameTable& frames)>;
void SetCustomerBarcodeSource(CustomerBarcodeSource source);
std::vector<int> PageCustomerBarcode(const FrameTable& frames);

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

// The bars of the symbols as filled rectangles in the frame's colour, the first at the box's
// left edge, centred in its height. Nothing for no symbols.
void DrawCustomerBarcode(PaintSink& sink, const FrameRecord& record, std::span<const int> symbols,
    const BarcodePlacement& at);

} // namespace kavrel
