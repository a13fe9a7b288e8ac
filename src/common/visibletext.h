#pragma once

#include <QString>
#include <QStringView>

namespace kavrel {

// Text from files as it may reach a terminal: every control character (C0 but the tab, DEL,
// C1) and every bidirectional control (U+202E and its kin) written as a visible escape, "\x1b",
// "\u009b" or "\u202e", so that a file can neither move the cursor, retitle the window nor
// clear the screen, nor break a message into several lines, nor show a name reversed.
QString VisibleControls(QStringView text);

} // namespace kavrel
