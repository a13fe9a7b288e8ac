#pragma once

#include "document/framerecord.h"
#include "render/paintsink.h"

#include <QString>
#include <QStringList>

namespace kavrel {

// Layout codes 5 and 6: vertical writing, the second with kanji numerals.
bool IsVerticalLayout(int style);

// Digits (half- and full-width) one by one as 〇一二三四五六七八九; a hyphen-like character between
// two digits as "―". Everything else stays.
QString KanjiNumerals(const QString& text);

// The columns as drawn for the layout code: one per line of the text, half-width characters in
// their full-width forms, and for code 6 the kanji numerals. The stored text is not touched.
QStringList VerticalColumns(const QString& text, int style);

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
};

// Draws the columns into the layout box W x H (canvas pixels): the first line rightmost, the
// width shared equally, every column centred in its share and running down from the top,
// clipped to the box. Text is drawn at pointSize on the sink.
void LayoutVerticalText(PaintSink& sink, const FrameRecord& record, int boxWidth, int boxHeight, double pointSize,
    const VerticalPlacement& at);

} // namespace kavrel
