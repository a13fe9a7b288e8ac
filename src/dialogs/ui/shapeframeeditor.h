#pragma once

#include "dialogs/frameeditorlogic.h"
#include "dialogs/ui/editorwindow.h"

class QComboBox;
class QLabel;

namespace kavrel {

class ColorButton;

// "図形枠-編集": the editor of shape frames. The caller fills it from a slot, shows it modally
// and stores it back; the dialog never touches the document itself. Created once; the corner
// box keeps its content between showings, and a new shape frame starts with that corner size.
class ShapeFrameEditor : public EditorWindow {
    Q_OBJECT
public:
    explicit ShapeFrameEditor(QWidget* mainWindow);

    void FillShapeFrameEditor(const Document& doc, int slot, QPointF surfaceOriginMm);
    void StoreShapeFrameEditor(Document& doc, int slot) const;

    // The value of the corner-size box (5 until the user changes it).
    double CornerSizeValue() const;

    ShapeFrameEditorValues Values() const;
    void SetValues(const ShapeFrameEditorValues& values);

private:
    void ShowCornerFor(const QString& type);

    QComboBox* comboType_;
    ColorButton* commandColor_;
    QComboBox* comboFillStyle_;
    QComboBox* comboDrawWidth_;
    QComboBox* comboRound_;
    QLabel* labelRound_;
};

} // namespace kavrel
