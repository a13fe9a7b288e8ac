/*
 * Builds the shape-frame editing dialog on EditorWindow and moves one frame's values between a
 * Document slot and its widgets. FillShapeFrameEditor sets the paper size, turns the slot's record
 * into ShapeFrameEditorValues and hands them to SetValues. StoreShapeFrameEditor reads the widgets
 * back through Values and writes them into the same slot. The corner-size label and box are shown
 * only for types that CornerSizeShown accepts, and this is rechecked on every type change and
 * after each fill.
 */
#include "dialogs/ui/shapeframeeditor.h"

#include "common/numbers.h"
#include "dialogs/ui/colorbutton.h"

#include <QComboBox>
#include <QLabel>

namespace kavrel {

ShapeFrameEditor::ShapeFrameEditor(QWidget* mainWindow)
    : EditorWindow(mainWindow, QStringLiteral("図形枠-編集"), 576, 112)
{
    AddLabel(QStringLiteral("タイプ"), 8, 24, 190);
    comboType_ = AddCombo(QStringLiteral("ComboType"), 8, 24, 193, 27, false, ShapeTypeEntries());
    AddPlacementBoxes(ShapeWidthEntries(), ShapeHeightEntries());

    AddLabel(QStringLiteral("色"), 8, 72, 60);
    commandColor_ = new ColorButton(this);
    commandColor_->setObjectName(QStringLiteral("CommandColor"));
    commandColor_->setGeometry(8, 72, 57, 33);
    AddLabel(QStringLiteral("スタイル"), 72, 72, 90);
    comboFillStyle_ = AddCombo(QStringLiteral("ComboFillStyle"), 72, 72, 81, 27, false, FillStyleEntries());
    AddLabel(QStringLiteral("線の太さ"), 168, 72, 70);
    comboDrawWidth_ = AddCombo(QStringLiteral("ComboDrawWidth"), 168, 72, 65, 27, true, DrawWidthEntries());
    labelRound_ = AddLabel(QStringLiteral("角のサイズ"), 240, 72, 70);
    labelRound_->setObjectName(QStringLiteral("LabelRound"));
    comboRound_ = AddCombo(QStringLiteral("ComboRound"), 240, 72, 65, 27, true, CornerSizeEntries());

    comboType_->setCurrentIndex(0);
    comboFillStyle_->setCurrentIndex(0);
    comboDrawWidth_->setCurrentIndex(0);
    comboRound_->setCurrentIndex(kInitialCornerSizeIndex);
    // The connection is made after the indexes are set, so those first changes trigger nothing;
    // the direct call that follows sets the corner controls for the initial type.
    connect(comboType_, &QComboBox::currentTextChanged, this, &ShapeFrameEditor::ShowCornerFor);
    ShowCornerFor(comboType_->currentText());
}

void ShapeFrameEditor::ShowCornerFor(const QString& type)
{
    const bool shown = CornerSizeShown(type);
    comboRound_->setVisible(shown);
    labelRound_->setVisible(shown);
}

void ShapeFrameEditor::SetValues(const ShapeFrameEditorValues& v)
{
    // findText returns -1 for a type that is not in the list, and std::max turns that into 0, so
    // an unknown type shows as the first entry instead of an empty box.
    comboType_->setCurrentIndex(std::max(0, comboType_->findText(v.Type)));
    // This is called explicitly because setCurrentIndex emits no currentTextChanged when the index
    // is already the one shown.
    ShowCornerFor(comboType_->currentText());
    comboDrawWidth_->setEditText(v.DrawWidthText);
    commandColor_->SetFaceColor(v.Color);
    // Any FillStyle other than 1 shows as index 0, so Values reports an out-of-range code as 0.
    comboFillStyle_->setCurrentIndex(v.FillStyle == 1 ? 1 : 0);
    SetPlacement(v.Placement);
    comboRound_->setEditText(v.CornerText);
}

ShapeFrameEditorValues ShapeFrameEditor::Values() const
{
    ShapeFrameEditorValues v;
    v.Type = comboType_->currentText();
    v.DrawWidthText = comboDrawWidth_->currentText();
    v.Color = commandColor_->FaceColor();
    v.FillStyle = comboFillStyle_->currentIndex();
    v.CornerText = comboRound_->currentText();
    v.Placement = Placement();
    return v;
}

void ShapeFrameEditor::FillShapeFrameEditor(const Document& doc, int slot, QPointF surfaceOriginMm)
{
    SetPaperSize(doc.PaperWidthMm, doc.PaperHeightMm);
    // comboRound_ is read before SetValues overwrites it, so FillShapeFrameValues receives the
    // corner text left from the previous use of the dialog.
    SetValues(FillShapeFrameValues(doc.Frames[slot], surfaceOriginMm, comboRound_->currentText()));
}

void ShapeFrameEditor::StoreShapeFrameEditor(Document& doc, int slot) const
{
    StoreShapeFrameValues(Values(), slot, doc.Frames[slot]);
}

double ShapeFrameEditor::CornerSizeValue() const { return LeadingNumber(comboRound_->currentText()); }

} // namespace kavrel
