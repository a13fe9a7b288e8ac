#pragma once

#include "common/message.h"

#include <QString>

namespace kavrel {

// Asked before New, Open and closing throw away unsaved changes.
inline const QString kDiscardQuestion = QStringLiteral("現在の編集を破棄しますか？");

inline const QString kFrameLimitMessage = QStringLiteral("これ以上枠を追加することはできません");

} // namespace kavrel
