#pragma once

#include <QIcon>

namespace kavrel {

// Pictures of the text frame editor's toggle and layout buttons, drawn at run time.
QIcon BoldIcon();
QIcon ItalicIcon();
QIcon UnderlineIcon();
// 0 left, 1 centred, 2 right, 3 spread (dots), 4 postal mark, 5 vertical columns, 6 vertical
// columns under a kanji numeral, 7 postal barcode bars.
QIcon LayoutIcon(int code);

} // namespace kavrel
