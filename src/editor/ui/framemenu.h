#pragma once

#include "editor/frameview.h"

#include <QMenu>

namespace kavrel {

// The items of the frame context menu (menusub) that run a command.
enum class FrameMenuItem { Edit, Delete, MakeShape, LoadPicture, Rotate, Duplicate, ToFront, ToBack };

// The frame context menu. It only offers the items; the main window runs what is chosen.
class FrameContextMenu : public QMenu {
    Q_OBJECT
public:
    explicit FrameContextMenu(QWidget* parent);

    // Enables "編集" and shows "回転" with its separator as the frame's kind asks.
    void Prepare(ContextMenuSetup setup);
    // Undo and redo at the top, apart from the frame's own items.
    void AddHistory(QAction* undo, QAction* redo);
    QAction* Item(FrameMenuItem item) const;

signals:
    void ItemChosen(kavrel::FrameMenuItem item);

private:
    QAction* Add(FrameMenuItem item, const QString& caption);

    QAction* items_[8] = {};
    QAction* rotateSeparator_ = nullptr;
};

} // namespace kavrel
