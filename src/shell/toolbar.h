#pragma once

#include <QRect>
#include <QString>
#include <QUrl>

#include <array>
#include <span>

namespace kavrel {

constexpr int kTwipsPerPixel = 15;
constexpr int kToolbarButtonSize = 48;   // 720 twips

// The image buttons of the main window; the index is the command number.
enum ToolbarCommand {
    CommandPaperSize = 0,
    CommandAddTextFrame = 1,
    CommandUnderlayMenu = 2,
    CommandNew = 3,
    CommandOpen = 4,
    CommandSave = 5,
    CommandPrint = 6,
    CommandExport = 8,
    CommandMergePrint = 9,
    CommandWebPage = 10,
    CommandManual = 11,
    CommandMergeFieldMenu = 12,
    CommandAddShapeFrame = 20,
    CommandAddPictureFrame = 21,
    CommandAddressBook = 22,
};

// The keyboard shortcuts of toolbar commands; a shortcut runs its command as the button does.
struct ToolbarShortcut {
    ToolbarCommand Command;
    QKeyCombination Keys;
};
std::span<const ToolbarShortcut> ToolbarShortcuts();

// Where a button sits: in the left panel or the strip of the top bar, in twips inside it.
struct ToolbarPlace {
    bool LeftPanel = false;   // false: the strip in the top bar
    int LeftTwips = 0;
    int TopTwips = 0;

    // Place in pixels inside the strip or the main window.
    QRect Rect() const;
};

// Size of the strip that holds the eight top buttons.
QSize ToolbarStripSize();

// The hover highlight: mask 1 lies in the main window over the left panel, mask 0 in the top strip.
int HoverMaskFor(int index);

// Which of the two highlight rectangles shows over which button. Pointing at a button shows its
// group's mask over it; pointing at the background hides only the mask shown last.
class ToolbarHover {
public:
    void ShowOver(int index);
    void HideLast();
    // The button a mask is shown over, or -1 when that mask is hidden.
    int ButtonUnder(int mask) const { return masks_[mask]; }
    bool Tinted(int index) const { return masks_[0] == index || masks_[1] == index; }

private:
    std::array<int, 2> masks_{-1, -1};
    int last_ = 0;
};

// The maker's web page (button 10) and the program's manual (button 11).
QUrl MakerWebPage();
QUrl ManualUrl();

} // namespace kavrel
