#pragma once

#include "dialogs/frameeditorlogic.h"
#include "dialogs/ui/editorwindow.h"

#include <QHash>

#include <array>

class QAction;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace kavrel {

class ColorButton;

// "文字枠-編集": the editor of text and merge frames. The caller fills it from a slot, shows it
// modally and stores it back into the slot; the dialog itself never touches the document.
// It is created once and keeps its lists and its colour dialog's colour between showings.
class TextFrameEditor : public EditorWindow {
    Q_OBJECT
public:
    // mainWindowFontName is selected in the font list at first.
    TextFrameEditor(QWidget* mainWindow, const QString& mainWindowFontName);

    void FillTextFrameEditor(const Document& doc, int slot, QPointF surfaceOriginMm);
    void StoreTextFrameEditor(Document& doc, int slot) const;

    TextFrameEditorValues Values() const;
    void SetValues(const TextFrameEditorValues& values);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void SelectFont(const QString& name);
    void FocusText();

    QComboBox* comboFontName_;
    QComboBox* comboFontSize_;
    ColorButton* commandColor_;
    std::array<QToolButton*, 3> check1_{};
    std::array<QToolButton*, 10> optionLayout_{};
    QButtonGroup* layoutGroup_;
    QPlainTextEdit* text1_;
    QLineEdit* textFlag_;
    QToolButton* commandOptions_;   // the frame's own choices, kept in FlagText
    QAction* numbersAsValues_;
    QAction* chomeBanGo_;
    QAction* noNarrowing_;
    QStringList systemFonts_;
    QHash<QString, QString> japaneseNames_;   // fontconfig's Japanese family names
    QString foreignFont_;   // a font name from a template that the system does not offer
    bool hasForeignFont_ = false;
    int filledLayout_ = 0;
    QString filledText_;
    QString filledShown_;
};

} // namespace kavrel
