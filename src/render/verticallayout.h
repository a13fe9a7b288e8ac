#pragma once

#include "document/framerecord.h"
#include "render/frameoptions.h"
#include "render/paintsink.h"

#include <QString>
#include <QStringList>

namespace kavrel {

// Layout codes 5 and 6: vertical writing, the second with kanji numerals.
bool IsVerticalLayout(int style);

// Digits (half- and full-width) one by one as 〇一二三四五六七八九; a hyphen-like character between
// two digits as "―". Everything else stays.
QString KanjiNumerals(const QString& text);

// An address's numbers as kanji for vertical writing. The place name (its first head characters;
// -1: up to its first digit) is never reread: only digits become numerals, digit by digit (一〇三)
// or as numbers (百三, up to 9999; longer runs and runs with leading zeros stay digit by digit).
// After the place name a run of numbers joined by dashes (ー－‐―−-) becomes 一丁目二番三号 or
// 一―二―三 as options say; a number followed by its own unit (号室, 階, 棟, 番地 ...) keeps it.
QString KanjiAddress(const QString& text, const FrameOptions& options, qsizetype head = -1);

// A number (ASCII digits) as kanji: digit by digit, or as a value when asValue and it can be one.
QString KanjiNumber(const QString& digits, bool asValue);

// The columns as drawn for the layout code: one per line of the text, half-width characters in
// their full-width forms, and for code 6 the kanji numerals. The stored text is not touched.
QStringList VerticalColumns(const QString& text, int style, const QString& flagText = QString());

// The automatic canvas font size of a vertical frame: the largest size, in 0.1-point steps down
// from an estimate and not stepping below 1, at which the longest column fits the surface's
// height and a column's width (one em) its share of the surface's width.
float ComputeVerticalAutoFontSize(const FrameRecord& record, int surfaceWidth, int surfaceHeight);

// Where a frame's columns go: the frame origin in the target's units, canvas pixels per unit and
// the sink's device pixels per unit.
struct VerticalPlacement {
    double Left = 0;
    double Top = 0;
    double UnitsPerCanvasPixel = 1;
    double DevicePerUnit = 1;
    double UnitsPerPoint = 96.0 / 72.0;   // a point in the target's units (pixels at 96 dpi, or mm)
};

// Draws the columns into the layout box W x H (canvas pixels): the first line rightmost, the
// width shared equally, every column centred in its share and running down from the top,
// clipped to the box. Text is drawn at pointSize on the sink.
void LayoutVerticalText(PaintSink& sink, const FrameRecord& record, int boxWidth, int boxHeight, double pointSize,
    const VerticalPlacement& at);

} // namespace kavrel
