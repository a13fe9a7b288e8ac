/*
 * Supplies the toolbar's shortcuts, button geometry converted from twips to pixels, the two-mask
 * hover state and the pages its buttons open.
 */
#include "shell/toolbar.h"

#include "common/folders.h"

namespace kavrel {

std::span<const ToolbarShortcut> ToolbarShortcuts()
{
    static const ToolbarShortcut shortcuts[] = {
        {CommandNew, Qt::CTRL | Qt::Key_N},
        {CommandOpen, Qt::CTRL | Qt::Key_O},
        {CommandSave, Qt::CTRL | Qt::Key_S},
        {CommandPrint, Qt::CTRL | Qt::Key_P},
    };
    return shortcuts;
}

QRect ToolbarPlace::Rect() const
{
    return QRect(LeftTwips / kTwipsPerPixel, TopTwips / kTwipsPerPixel, kToolbarButtonSize, kToolbarButtonSize);
}

// 9480 twips divided by 15 gives a strip 632 pixels wide.
QSize ToolbarStripSize()
{
    // The last top button ends at 9360 twips; the strip keeps the same margin on its right.
    return QSize((8640 + 720 + 120) / kTwipsPerPixel, kToolbarButtonSize);
}

// Indices 0 to 2 and above 11 use mask 1, and 3 to 11 use mask 0; so 12 and 20 get mask 1 and 6
// gets mask 0.
int HoverMaskFor(int index)
{
    return index < 3 || index > 11 ? 1 : 0;
}

void ToolbarHover::ShowOver(int index)
{
    last_ = HoverMaskFor(index);
    masks_[last_] = index;
}

void ToolbarHover::HideLast()
{
    // Only the last mask shown is hidden; the other keeps its button, and a second call hides the
    // same mask again.
    masks_[last_] = -1;
}

QUrl MakerWebPage()
{
    return QUrl(QStringLiteral("https://kavrel.example.org/"));
}

QUrl ManualUrl()
{
    return QUrl::fromLocalFile(ManualPath());
}

} // namespace kavrel
