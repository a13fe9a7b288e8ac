#pragma once

#include <QString>
#include <QStringView>

namespace kavrel {

// Text from files as it may reach a terminal: every control character (C0 but the tab, DEL,
// C1) written as a visible escape, "\x1b" or "\u009b", so that a file can neither move the
// cursor, retitle the window nor clear the screen, nor break a message into several lines.
QString VisibleControls(QStringView text);

} // namespace kavrel
