#pragma once

#include "dialogs/frameeditorlogic.h"

#include "common/ui/fixeddialog.h"
#include <QFont>

class QComboBox;
class QLabel;

namespace kavrel {

// What the two frame editors share: a fixed dialog without OK or Cancel. Any request to close it
// (close box, Escape) runs the editor's close handling, which corrects the boxes; then it hides.
class EditorWindow : public FixedDialog {
    Q_OBJECT
public:
    // Shows the dialog modally; returns when the user has closed it.
    void ShowModal();

    // The position lists: "0", "5", ... up to the page width and height.
    void SetPositionLists(const QStringList& left, const QStringList& top);

    // The page size the close handling checks the position against (set by the fill).
    void SetPaperSize(float widthMm, float heightMm);

    // The position and size boxes, as the user sees them.
    FramePlacementTexts Placement() const;
    void SetPlacement(const FramePlacementTexts& boxes);

protected:
    EditorWindow(QWidget* mainWindow, const QString& caption, int width, int height);

    bool MayHide() override;

    // Runs when the user closes the dialog, before it is hidden: the position and size
    // boxes are corrected.
    void CorrectOnClose();

    // The four boxes of left, top, width and height, at their places.
    void AddPlacementBoxes(const QStringList& widthItems, const QStringList& heightItems);

    // Controls at their places, in pixels from the dialog's inner top-left corner;
    // a label sits above its box.
    QLabel* AddLabel(const QString& text, int x, int boxTop, int width);
    QComboBox* AddCombo(const QString& name, int x, int y, int w, int h, bool editable, const QStringList& items);

    static QFont EditorFont();

    // Fills an editable list again; its typed text is left as it is.
    static void RefillList(QComboBox* combo, const QStringList& items);

private:
    QComboBox* comboLeft_ = nullptr;
    QComboBox* comboTop_ = nullptr;
    QComboBox* comboWidth_ = nullptr;
    QComboBox* comboHeight_ = nullptr;
    float paperWidthMm_ = 210;
    float paperHeightMm_ = 297;
};

} // namespace kavrel
