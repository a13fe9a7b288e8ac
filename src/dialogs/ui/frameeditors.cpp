/*
 * Creates the text and shape frame editors on first use and passes them the position lists. Each
 * edit runs fill, modal show and store on the same dialog object.
 */
#include "dialogs/ui/frameeditors.h"

#include "dialogs/ui/shapeframeeditor.h"
#include "dialogs/ui/textframeeditor.h"

namespace kavrel {

DialogFrameEditors::DialogFrameEditors(QWidget* mainWindow, const QString& mainWindowFontName)
    : mainWindow_(mainWindow)
    , mainWindowFontName_(mainWindowFontName)
{
}

// Without a main window the dialogs have no owner and go with this object.
DialogFrameEditors::~DialogFrameEditors()
{
    if (!mainWindow_) {
        delete text_.data();
        delete shape_.data();
    }
}

TextFrameEditor& DialogFrameEditors::TextEditor()
{
    // A QPointer also turns null when its dialog has been deleted elsewhere. A fresh dialog is
    // then created and given the stored lists.
    if (!text_) {
        text_ = new TextFrameEditor(mainWindow_, mainWindowFontName_);
        text_->SetPositionLists(leftPositions_, topPositions_);
    }
    return *text_;
}

ShapeFrameEditor& DialogFrameEditors::ShapeEditor() const
{
    if (!shape_) {
        shape_ = new ShapeFrameEditor(mainWindow_);
        shape_->SetPositionLists(leftPositions_, topPositions_);
    }
    return *shape_;
}

void DialogFrameEditors::EditTextFrame(Document& doc, int slot, QPointF surfaceOriginMm)
{
    TextFrameEditor& editor = TextEditor();
    editor.FillTextFrameEditor(doc, slot, surfaceOriginMm);
    editor.ShowModal();
    // Stored unconditionally: the editor has no cancel, so whatever the boxes hold after the close
    // correction is written back.
    editor.StoreTextFrameEditor(doc, slot);
}

void DialogFrameEditors::EditShapeFrame(Document& doc, int slot, QPointF surfaceOriginMm)
{
    ShapeFrameEditor& editor = ShapeEditor();
    editor.FillShapeFrameEditor(doc, slot, surfaceOriginMm);
    editor.ShowModal();
    editor.StoreShapeFrameEditor(doc, slot);
}

// Creates the shape editor if it does not exist yet, which is why ShapeEditor is const over a
// mutable pointer.
double DialogFrameEditors::ShapeCornerSize() const { return ShapeEditor().CornerSizeValue(); }

void DialogFrameEditors::SetPositionLists(const QStringList& left, const QStringList& top)
{
    leftPositions_ = left;
    topPositions_ = top;
    if (text_)
        text_->SetPositionLists(left, top);
    if (shape_)
        shape_->SetPositionLists(left, top);
}

} // namespace kavrel
