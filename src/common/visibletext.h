#pragma once

#include <QString>
#include <QStringView>

namespace kavrel {

// Text from files as it may reach a terminal: every control character (C0 but the tab, DEL,
// C1) written as a visible escape, "\x1b" or "\u009b", so that a file can neither move the
// cursor, retitle the window nor clear the screen, nor break a message into several lines.
// The bidirectional controls (embeddings, overrides, isolates and the direction marks, U+202E
// among them) are shown the same way ("\u202e"): a name holding one would otherwise show its
// letters, and the rest of the line, in an order other than the one they have.
QString VisibleControls(QStringView text);

} // namespace kavrel
