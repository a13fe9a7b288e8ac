#include "shell/toolbar.h"

#include <QDir>

namespace kavrel {

QRect ToolbarButtonSpec::Rect() const
{
    return QRect(LeftTwips / kTwipsPerPixel, TopTwips / kTwipsPerPixel, kToolbarButtonSize, kToolbarButtonSize);
}

const std::array<ToolbarButtonSpec, kToolbarButtonCount>& ToolbarButtons()
{
    static const std::array<ToolbarButtonSpec, kToolbarButtonCount> buttons = {{
        {CommandNew, false, 120, 0, QStringLiteral("新規")},
        {CommandOpen, false, 960, 0, QStringLiteral("開く")},
        {CommandSave, false, 1800, 0, QStringLiteral("保存")},
        {CommandPrint, false, 2640, 0, QStringLiteral("印刷")},
        {CommandExport, false, 4320, 0, QStringLiteral("ペイント")},
        {CommandMergePrint, false, 5160, 0, QStringLiteral("Pelno")},
        {CommandWebPage, false, 7800, 0, QStringLiteral("Vandrelホームページへアクセス")},
        {CommandManual, false, 8640, 0, QStringLiteral("説明書")},
        {CommandPaperSize, true, 360, 1320, QStringLiteral("用紙サイズ変更")},
        {CommandUnderlayMenu, true, 360, 3000, QStringLiteral("下書画像読込・削除・回転")},
        {CommandAddTextFrame, true, 360, 6000, QStringLiteral("文字枠を追加")},
        {CommandMergeFieldMenu, true, 1440, 6000, QStringLiteral("Pelno枠を追加")},
        {CommandAddShapeFrame, true, 360, 6840, QStringLiteral("図形枠を追加")},
        {CommandAddPictureFrame, true, 1440, 6840, QStringLiteral("画像枠を追加")},
    }};
    return buttons;
}

const ToolbarButtonSpec* ToolbarButton(int index)
{
    for (const ToolbarButtonSpec& b : ToolbarButtons())
        if (b.Index == index)
            return &b;
    return nullptr;
}

QSize ToolbarStripSize()
{
    // The last top button ends at 9360 twips; the strip keeps the same margin on its right.
    return QSize((8640 + 720 + 120) / kTwipsPerPixel, kToolbarButtonSize);
}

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
    masks_[last_] = -1;
}

QUrl MakerWebPage()
{
    return QUrl(QStringLiteral("https://kavrel.example.org/"));
}

QUrl ManualUrl(const QString& programFolder)
{
    return QUrl::fromLocalFile(QDir(programFolder).filePath(QStringLiteral("kavrel.htm")));
}

} // namespace kavrel
