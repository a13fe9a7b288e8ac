#pragma once

class QTranslator;

namespace kavrel {

// Qt's own texts (the colour, file, print and preview dialogs, the buttons of message boxes)
// in Japanese, from the translations installed with Qt. Call once the application exists.
// Returns the translator, owned by the application; null when the translation is not
// installed, and Qt then speaks English.
QTranslator* InstallQtTranslation();

} // namespace kavrel
