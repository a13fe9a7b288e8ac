#pragma once

#include "document/framerecord.h"
#include "render/fonts.h"
#include "render/paintsink.h"
#include "render/textmeasure.h"

#include <QString>
#include <QStringList>

namespace kavrel {

// Layout codes held in a text frame's Style.
enum LayoutCode : int {
    LayoutLeft = 0,
    LayoutCenter = 1,
    LayoutRight = 2,
    LayoutDistributed = 3,
    LayoutPostalCode = 4,
    LayoutVertical = 5,       // columns right to left
    LayoutVerticalKanji = 6,  // the same with kanji numerals
    LayoutCustomerBarcode = 7,  // the postal barcode of the page's address, whatever the text
    LayoutJointNames = 8,       // the people of an address together, one a line
    LayoutJointNamesVertical = 9,  // the same, one a column right to left
};

// The lines of a text, split at every "\r\n"; an empty text has none.
QStringList SplitTextLines(const QString& text);

// The seven characters a postal-code frame places: the text with its dashes removed, padded with
// blanks, the first seven, in half-width.
QString PostalCodeCharacters(const QString& text);

// Share of the frame's width, in whole percent, at which postal-code box 1..7 starts.
int PostalBoxPercent(int box);

// Centred x on a frame surface: the difference rounded to a whole pixel, then halved with the
// fraction dropped.
int CentredSurfaceX(double boxWidth, double lineWidth);

// A surface's current text position and its three text steps. Positions are in the surface's
// units (pixels on a frame surface, millimetres on a page); devicePerUnit turns them into the
// sink's device pixels.
class TextSurface {
public:
    TextSurface(PaintSink& sink, const FontSpec& font, QRgb color, double devicePerUnit);

    double X = 0;
    double Y = 0;

    // Draws the line at the current position, then goes to the start of the next line.
    void PrintLine(const QString& line);
    // The same narrowed to xScale of its width.
    void PrintLineNarrowed(const QString& line, double xScale);
    // Draws the string at the current position and moves right by its width.
    void PrintStay(const QString& text);

private:
    PaintSink& sink_;
    FontSpec font_;
    QRgb color_;
    double devicePerUnit_;
};

// How canvas-pixel offsets within a frame become positions on the surface being drawn.
struct LayoutMapping {
    double Left = 0;               // frame origin, surface units
    double Top = 0;
    double UnitsPerCanvasPixel = 1; // 1 on a frame surface, 1 / CanvasScale on a page
    double UnitsPerMm = 3;          // CanvasScale on a frame surface, 1 on a page
    double PostalWidth = 0;         // frame width in surface units for the postal-code boxes
    bool WholePixelCentre = true;   // frame surfaces centre on whole pixels, pages do not
};

// The narrowest a too-long line of a fitted frame is set before its font is made smaller.
constexpr double kNarrowestLine = 0.5;

// Whether a frame's too-long lines are narrowed (an automatic size, and not turned off for it).
bool NarrowsLongLines(const FrameRecord& record);

// Places the frame's Text by its Style into the layout box W x H (canvas pixels), measuring lines
// at measureSize. Styles outside 0..4 place nothing.
void LayoutFrameText(const FrameRecord& record, int boxWidth, int boxHeight, double measureSize,
    const LayoutMapping& mapping, TextMeasurer& measurer, TextSurface& surface);

} // namespace kavrel
