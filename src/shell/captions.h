#pragma once

#include <QString>

namespace kavrel {

// The main window's caption, also the title of its message boxes.
inline const QString kMainWindowCaption = QStringLiteral("Mirandol５");

// Asked before New, Open and closing throw away unsaved changes.
inline const QString kDiscardQuestion = QStringLiteral("現在の編集を破棄しますか？");

inline const QString kFrameLimitMessage = QStringLiteral("これ以上枠を追加することはできません");

} // namespace kavrel
