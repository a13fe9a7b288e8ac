#pragma once

#include <QString>

namespace kavrel {

// The main window's title for the template at filePath (empty: a new one, "(無題)"): its name,
// the unsaved mark's place "[*]" that the window fills while there are changes, and the caption,
// as in "年賀状[*] - Mirandol５".
QString MainWindowTitle(const QString& filePath);

} // namespace kavrel
