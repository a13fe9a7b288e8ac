#pragma once

#include "print/labelsheet.h"

#include <QDialog>

#include <optional>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace kavrel {

class LabelSheetView;

inline const QString kLabelSheetsCaption = QStringLiteral("ラベル用紙の登録");

// The user's own label-sheet layouts: a list, and a form to add, change and delete them. Every
// change is written to the layouts file at once, whole or not at all; a write that fails is told
// and the list stays as the file has it.
class LabelSheetsDialog : public QDialog {
    Q_OBJECT
public:
    // startFrom fills the form at first (a layout of the list to start from).
    LabelSheetsDialog(QWidget* parent, const QString& path, const std::optional<LabelSheet>& startFrom = {});
    ~LabelSheetsDialog() override;

    const UserLabelSheets& Sheets() const { return sheets_; }
    // The layout the form describes now (not checked).
    LabelSheet FormSheet() const;
    void SetForm(const LabelSheet& sheet);

    // As the buttons do; false (with a message) when refused.
    bool AddFromForm();
    bool ReplaceFromForm();
    bool DeleteSelected();
    // The sheets of a label template file whose names are among names join the list; returns how
    // many did (the others are told, with the reason).
    int ImportFromFile(const QString& path, const QStringList& names);

private:
    void Build();
    void FillList(int select);
    void Selected(int row);
    void FormChanged();
    bool Save(const UserLabelSheets& next);
    void ImportFromChosenFile();

    QString path_;
    UserLabelSheets sheets_;

    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QDoubleSpinBox* paperWidth_ = nullptr;
    QDoubleSpinBox* paperHeight_ = nullptr;
    QSpinBox* columns_ = nullptr;
    QSpinBox* rows_ = nullptr;
    QDoubleSpinBox* labelWidth_ = nullptr;
    QDoubleSpinBox* labelHeight_ = nullptr;
    QDoubleSpinBox* left_ = nullptr;
    QDoubleSpinBox* top_ = nullptr;
    QDoubleSpinBox* pitchX_ = nullptr;
    QDoubleSpinBox* pitchY_ = nullptr;
    QPushButton* centre_ = nullptr;
    QLabel* problem_ = nullptr;
    LabelSheetView* view_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* replace_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* import_ = nullptr;
};

} // namespace kavrel
