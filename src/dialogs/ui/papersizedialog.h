#pragma once

#include "common/ui/fixeddialog.h"
#include <QRect>

class QComboBox;
class QFrame;
class QLineEdit;

namespace kavrel {

// "用紙サイズ変更": the page size, chosen from the list of standard sizes or typed in whole
// millimetres, with a preview drawn to scale. There is no cancel: closing the window accepts,
// and it only closes with a valid size (both sides 10..420 mm). Created once; the list keeps
// the entry chosen last, the fields are filled by the caller on every opening.
class PaperSizeDialog : public FixedDialog {
    Q_OBJECT
public:
    explicit PaperSizeDialog(QWidget* mainWindow);

    // The caller writes the current page size into the fields, shows the dialog modally and
    // reads the new size back.
    void SetPaperSize(float widthMm, float heightMm);
    void ShowModal();
    int PaperWidthValue() const;
    int PaperHeightValue() const;

    // The preview rectangle inside the preview area, in the area's inner pixels.
    QRect PreviewRect() const { return preview_; }

protected:
    bool MayHide() override;

private:
    void ChooseEntry(int index);
    void UpdatePreview();

    QComboBox* combo1_;
    QLineEdit* widthField_;
    QLineEdit* heightField_;
    QFrame* picture1_;
    QFrame* label1_;
    QRect preview_;
};

} // namespace kavrel
