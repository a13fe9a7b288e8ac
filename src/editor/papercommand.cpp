#include "editor/papercommand.h"

#include "common/numbers.h"

namespace kavrel {

PaperSizeOutcome ApplyPaperSize(Document& doc, int widthMm, int heightMm)
{
    doc.PaperWidthMm = static_cast<float>(widthMm);
    doc.PaperHeightMm = static_cast<float>(heightMm);

    PaperSizeOutcome outcome;
    for (int i = kFirstSlot; i <= kLastSlot; ++i) {
        FrameRecord& r = doc.Frames[i];
        bool moved = false;
        if (r.LeftMm > doc.PaperWidthMm) {
            r.LeftMm = RoundToInt16(doc.PaperWidthMm - r.WidthMm);
            moved = true;
        }
        if (r.TopMm > doc.PaperHeightMm) {
            r.TopMm = RoundToInt16(doc.PaperHeightMm - r.HeightMm);
            moved = true;
        }
        // Free slots are moved too, so that they come back on the page when reused; but only
        // a frame the user can see is reported and scrolled to.
        if (moved && r.InUse)
            outcome.LastMovedSlot = i;
    }
    if (outcome.LastMovedSlot > 0)
        outcome.Notice = Notice(MessageIcon::Information, kMainWindowCaption,
            TwoLines(QStringLiteral("はみ出してしまう枠があります"), QStringLiteral("用紙内に収まるように移動します")));
    return outcome;
}

PaperSizeOutcome SetPaperSize(DocumentSession& session, int widthMm, int heightMm)
{
    PaperSizeOutcome outcome;
    session.Perform(step::kPaperSize, [&](Document& doc) { outcome = ApplyPaperSize(doc, widthMm, heightMm); });
    return outcome;
}

} // namespace kavrel
