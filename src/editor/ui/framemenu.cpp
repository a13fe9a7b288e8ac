/*
 * Builds the frame context menu as a set of actions, each of which emits ItemChosen with its own
 * FrameMenuItem when triggered. The actions are kept in items_, indexed by the enum value, so Item
 * and Prepare can reach them later. Prepare sets whether the edit item is enabled and whether the
 * rotate item and its separator show; AddHistory puts undo, redo and a separator above the first
 * item.
 */
#include "editor/ui/framemenu.h"

namespace kavrel {

FrameContextMenu::FrameContextMenu(QWidget* parent)
    : QMenu(parent)
{
    Add(FrameMenuItem::Edit, QStringLiteral("編集"));
    Add(FrameMenuItem::Delete, QStringLiteral("削除"));
    // The shape and picture follow-ups of adding a frame; never offered to the user.
    Add(FrameMenuItem::MakeShape, QStringLiteral("図形"))->setVisible(false);
    Add(FrameMenuItem::LoadPicture, QStringLiteral("画像読込"))->setVisible(false);
    rotateSeparator_ = addSeparator();
    rotateSeparator_->setVisible(false);
    Add(FrameMenuItem::Rotate, QStringLiteral("回転"))->setVisible(false);
    addSeparator();
    Add(FrameMenuItem::Duplicate, QStringLiteral("複製"));
    addSeparator();
    Add(FrameMenuItem::ToFront, QStringLiteral("最前面へ"));
    Add(FrameMenuItem::ToBack, QStringLiteral("最背面へ"));
}

QAction* FrameContextMenu::Add(FrameMenuItem item, const QString& caption)
{
    QAction* action = addAction(caption);
    connect(action, &QAction::triggered, this, [this, item] { emit ItemChosen(item); });
    // items_ holds eight entries, one per FrameMenuItem value.
    items_[static_cast<int>(item)] = action;
    return action;
}

void FrameContextMenu::AddHistory(QAction* undo, QAction* redo)
{
    QAction* first = actions().value(0);
    insertAction(first, undo);
    insertAction(first, redo);
    // Each insert goes before the same first action, so the order is undo, redo, separator, then
    // the frame's own items.
    insertSeparator(first);
}

QAction* FrameContextMenu::Item(FrameMenuItem item) const
{
    return items_[static_cast<int>(item)];
}

void FrameContextMenu::Prepare(ContextMenuSetup setup)
{
    Item(FrameMenuItem::Edit)->setEnabled(setup.EditEnabled);
    Item(FrameMenuItem::Rotate)->setVisible(setup.RotateVisible);
    rotateSeparator_->setVisible(setup.RotateVisible);
}

} // namespace kavrel
