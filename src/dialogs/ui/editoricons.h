#pragma once

#include <QIcon>

namespace kavrel {

// Pictures of the text frame editor's toggle and layout buttons, drawn at run time.
QIcon BoldIcon();
QIcon ItalicIcon();
QIcon UnderlineIcon();
QIcon LayoutIcon(int code);   // 0 left, 1 centred, 2 right, 3 spread (dots), 4 postal mark

} // namespace kavrel
