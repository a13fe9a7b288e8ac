#pragma once

#include "render/fonts.h"

#include <QPointF>
#include <QRgb>
#include <QString>

class QPainter;

namespace kavrel {

// Vertical text: a column shaped top to bottom with HarfBuzz, taking the font's own vertical
// forms ('vert', 'vrt2'). The font tables come from the same QFont that draws, so measuring and
// drawing agree on every device.

// Total vertical advance of the column in em (1 em = the font's pixel size). Characters the font
// lacks count with the advance of its missing glyph.
double ColumnAdvanceEm(const QString& column, const FontSpec& spec);

// Draws the column with the top centre of its first character cell at topCentre (device pixels).
// Characters the font lacks are drawn by the painter's own font fallback, upright in their cell.
// On a PDF device the characters whose vertical form has no text of its own are laid under as
// invisible text, so the page's text stays complete and selectable.
void DrawShapedColumn(QPainter& painter, const DeviceFont& font, QPointF topCentre, const QString& column,
    QRgb color);

} // namespace kavrel
