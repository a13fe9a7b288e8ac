#pragma once

#include "document/templatedialoglogic.h"

#include "common/ui/fixeddialog.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kavrel {

// The template questions and messages as message boxes, titled with the action button's caption.
class MessageBoxTemplatePrompts : public TemplatePrompts {
public:
    MessageBoxTemplatePrompts(QWidget* parent, const QString& title)
        : parent_(parent)
        , title_(title)
    {
    }
    bool ConfirmOverwrite(const QString& question) override;
    void ShowMissing(const QString& message) override;
    void ShowUnreadable(const QString& message) override;
    void ShowSaveFailure(const QString& message) override;

private:
    QWidget* parent_;
    QString title_;
};

// The template dialog: lists the templates of the template folder, lets the user pick or type
// a name, search the list and delete a template, and opens or saves the document under the
// name. A full path in the name box, typed or chosen with 参照…, opens or saves that file
// wherever it is. Created once; the list selection, the name box and the search box survive between
// showings. The caller reads the result code afterwards: "O" opened, "S" saved, "-" neither.
class TemplateDialog : public FixedDialog {
    Q_OBJECT
public:
    TemplateDialog(QWidget* mainWindow, const QString& templateFolder);

    // Sets the captions for the mode and the result "-", shows the dialog modally on doc and
    // returns the result code.
    QString Run(TemplateDialogMode mode, Document& doc);

    // The steps of Run before the modal show, for a caller that shows the dialog itself.
    void Prepare(TemplateDialogMode mode, Document& doc);
    QString ResultCode() const;
    // The template file last opened or saved through the dialog.
    QString FilePath() const { return path_; }
    // What the name box holds when the dialog shows next.
    void SetName(const QString& name);

    void SetTemplateFolder(const QString& folder);
    QString TemplateFolder() const { return folder_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ReadFolder();
    void PickEntry(int row);
    void RunAction();
    void DeleteSelected();
    void Search();
    void Browse();

    QString folder_;
    Document* doc_ = nullptr;
    QListWidget* file1_;
    QLineEdit* textFile_;
    QPushButton* deleteButton_;
    QLineEdit* textKensaku_;
    QPushButton* commandKensaku_;
    QPushButton* actionButton_;
    QPushButton* browseButton_;
    TemplateDialogMode mode_ = TemplateDialogMode::Open;
    QString result_ = kResultClosed;
    QString path_;
};

} // namespace kavrel
