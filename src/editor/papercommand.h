#pragma once

#include "common/message.h"
#include "document/frametable.h"
#include "editor/documentsession.h"

#include <optional>

namespace kavrel {

// The paper-size command after the dialog: the new size is set, and frames whose left or top edge
// lies beyond the page are moved back by their own size. The window then shows Notice when there
// is one and scrolls to LastMovedSlot.
struct PaperSizeOutcome {
    int LastMovedSlot = 0;           // last frame in use that was moved, 0 when none
    std::optional<Message> Notice;   // "はみ出してしまう枠があります" CR LF "用紙内に収まるように移動します"
};
PaperSizeOutcome ApplyPaperSize(Document& doc, int widthMm, int heightMm);

// The same as one step, "用紙サイズの変更", with the frames it moves.
PaperSizeOutcome SetPaperSize(DocumentSession& session, int widthMm, int heightMm);

} // namespace kavrel
