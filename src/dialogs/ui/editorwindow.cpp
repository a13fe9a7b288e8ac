/*
 * Base of the two frame editors: it lays out the shared left, top, width and height boxes and
 * moves their texts to and from FramePlacementTexts. On every close request it runs
 * CorrectPlacementOnClose against the page size last given through SetPaperSize, then lets the
 * dialog hide.
 */
#include "dialogs/ui/editorwindow.h"

#include "dialogs/frameeditorlogic.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

namespace kavrel {

EditorWindow::EditorWindow(QWidget* mainWindow, const QString& caption, int width, int height)
    : FixedDialog(mainWindow)
{
    setWindowTitle(caption);
    setFixedSize(width, height);
}

void EditorWindow::ShowModal() { exec(); }

bool EditorWindow::MayHide()
{
    // The editor corrects what it must before it hides.
    CorrectOnClose();
    // Never refuses: every close request hides the editor once its boxes are corrected.
    return true;
}

QFont EditorWindow::EditorFont()
{
    QFont font(kEditorFontName);
    font.setPointSizeF(kEditorFontPointSize);
    return font;
}

QLabel* EditorWindow::AddLabel(const QString& text, int x, int boxTop, int width)
{
    auto* label = new QLabel(text, this);
    // Small enough that the longest caption, "フォントサイズ", fits before the next box.
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    // The label covers pixels boxTop - 18 to boxTop - 2, leaving a two-pixel gap above its box.
    label->setGeometry(x, boxTop - 18, width, 16);
    return label;
}

QComboBox* EditorWindow::AddCombo(const QString& name, int x, int y, int w, int h, bool editable,
    const QStringList& items)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(name);
    combo->setEditable(editable);
    combo->setFont(EditorFont());
    combo->setGeometry(x, y, w, h);
    combo->addItems(items);
    if (editable) {
        // Typed values are never added to the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->lineEdit()->setFont(EditorFont());
    }
    combo->setMaxVisibleItems(12);
    return combo;
}

void EditorWindow::AddPlacementBoxes(const QStringList& widthItems, const QStringList& heightItems)
{
    // The boxes stand 72 pixels apart and are 65 wide, leaving 7 pixels between them. The position
    // boxes start with empty lists until SetPositionLists fills them.
    AddLabel(QStringLiteral("枠の横位置"), 288, 24, 70);
    comboLeft_ = AddCombo(QStringLiteral("ComboLeft"), 288, 24, 65, 27, true, {});
    AddLabel(QStringLiteral("枠の縦位置"), 360, 24, 70);
    comboTop_ = AddCombo(QStringLiteral("ComboTop"), 360, 24, 65, 27, true, {});
    AddLabel(QStringLiteral("枠の幅"), 432, 24, 70);
    comboWidth_ = AddCombo(QStringLiteral("ComboWidth"), 432, 24, 65, 27, true, widthItems);
    AddLabel(QStringLiteral("枠の高さ"), 504, 24, 70);
    comboHeight_ = AddCombo(QStringLiteral("ComboHeight"), 504, 24, 65, 27, true, heightItems);
}

void EditorWindow::SetPositionLists(const QStringList& left, const QStringList& top)
{
    RefillList(comboLeft_, left);
    RefillList(comboTop_, top);
}

void EditorWindow::SetPaperSize(float widthMm, float heightMm)
{
    // Until this is called, the close check uses the defaults 210 x 297.
    paperWidthMm_ = widthMm;
    paperHeightMm_ = heightMm;
}

FramePlacementTexts EditorWindow::Placement() const
{
    return {comboLeft_->currentText(), comboTop_->currentText(), comboWidth_->currentText(),
        comboHeight_->currentText()};
}

void EditorWindow::SetPlacement(const FramePlacementTexts& boxes)
{
    comboWidth_->setEditText(boxes.Width);
    comboHeight_->setEditText(boxes.Height);
    comboLeft_->setEditText(boxes.Left);
    comboTop_->setEditText(boxes.Top);
}

void EditorWindow::CorrectOnClose()
{
    // The boxes are read as texts, corrected by the shared rule and written back into the edit
    // fields; no record is touched here.
    FramePlacementTexts boxes = Placement();
    CorrectPlacementOnClose(boxes, paperWidthMm_, paperHeightMm_);
    SetPlacement(boxes);
}

void EditorWindow::RefillList(QComboBox* combo, const QStringList& items)
{
    // clear() also empties the edit text, so the typed text is saved first and put back after the
    // new items.
    const QString typed = combo->currentText();
    combo->clear();
    combo->addItems(items);
    combo->setEditText(typed);
}

} // namespace kavrel
