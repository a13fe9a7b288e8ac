#pragma once

#include "document/frametable.h"
#include "render/textmeasure.h"

#include <QImage>

#include <cstdint>

namespace kavrel {

// The size a frame settles on when the designer shows it at a canvas scale (pixels per
// millimetre): a left, centred or right text of a fixed size that does not fit grows to the whole
// millimetres that hold it (never smaller), and a picture frame takes the largest size of its
// picture's proportions inside its box. Other frames keep their size. The rule is applied to the
// document, at the page's scale, by the step that changes what it depends on (the frame); the page
// composition applies it to what it draws; zooming and drawing never write it.
struct FrameLayout {
    bool Sized = false;   // false: the record keeps its size
    std::int16_t WidthMm = 0;
    std::int16_t HeightMm = 0;
};

// Writes the layout's size into the record; true when that changed it.
bool ApplyFrameLayout(FrameRecord& record, const FrameLayout& layout);

// The growth of a text whose lines, measured at `size`, must fit a box of boxWidth x boxHeight
// canvas pixels. Nothing for an automatic size or an empty text.
FrameLayout GrowTextToFit(const FrameRecord& record, int canvasScale, int boxWidth, int boxHeight, double size,
    TextMeasurer& measurer);

// The layout of frame `slot` drawn on its own surface at its record's size.
FrameLayout LayoutFrame(const FrameRecord& record, int slot, const QImage& picture, int canvasScale,
    TextMeasurer& measurer);

// LayoutFrame applied to one slot of doc; true when its size changed.
bool ApplyLayoutRule(Document& doc, int slot, int canvasScale, TextMeasurer& measurer);

} // namespace kavrel
