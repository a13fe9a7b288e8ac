#pragma once

#include "editor/framecommands.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class QWidget;

namespace kavrel {

class ShapeFrameEditor;
class TextFrameEditor;

// The two frame editors for the frame commands: each dialog is created on first use, then
// only shown and hidden. Each edit fills the dialog from the slot, shows it modally and stores
// it into the slot after the user has closed it.
class DialogFrameEditors : public FrameEditors {
public:
    DialogFrameEditors(QWidget* mainWindow, const QString& mainWindowFontName);
    ~DialogFrameEditors() override;

    void EditTextFrame(Document& doc, int slot, QPointF surfaceOriginMm) override;
    void EditShapeFrame(Document& doc, int slot, QPointF surfaceOriginMm) override;
    // The value of the shape editor's corner-size box, which a new shape frame starts with.
    double ShapeCornerSize() const;

    // The editors' position lists; also kept for an editor created later.
    void SetPositionLists(const QStringList& left, const QStringList& top);

    TextFrameEditor& TextEditor();
    ShapeFrameEditor& ShapeEditor() const;

private:
    QWidget* mainWindow_;
    QString mainWindowFontName_;
    QStringList leftPositions_;
    QStringList topPositions_;
    QPointer<TextFrameEditor> text_;
    mutable QPointer<ShapeFrameEditor> shape_;
};

} // namespace kavrel
