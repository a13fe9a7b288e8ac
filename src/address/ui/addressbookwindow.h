#pragma once

#include "address/addresssession.h"
#include "address/addressstore.h"
#include "address/postcodedictionary.h"
#include "address/ui/postcodelookup.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QUndoStack;

namespace kavrel {

class AddressCheckPane;
class AddressTransfer;
class DictionaryBarcodes;
class GroupListPane;
class RecordForm;
class RecordListModel;
class RecordListPane;

// The address book window: the groups (narrow), the records of one group in reading order with a
// search box, and the form of the record shown, which gets the room. It holds no editing state of
// its own: the address session does, and every pane follows it. Menus give the session's steps,
// undo and redo with the step's name.
class AddressBookWindow : public QMainWindow {
    Q_OBJECT
public:
    // root ends in "/" and holds (or will hold) "Add_Data". dictionary: the run's opened postcode
    // dictionary, shared with the designer; null: the window opens one of its own.
    explicit AddressBookWindow(const QString& root, QWidget* parent = nullptr, DictionaryBarcodes* dictionary = nullptr);
    ~AddressBookWindow() override;

    AddressSession* Session() const { return session_; }
    QString Root() const { return session_->Root(); }

    GroupListPane* Groups() const { return groups_; }
    RecordListPane* RecordList() const { return list_; }
    RecordForm* Form() const { return form_; }
    PostcodeLookup* Lookup() const;
    AddressTransfer* Transfer() const { return transfer_; }
    // 住所録の点検: hidden until the user asks for the check.
    AddressCheckPane* CheckPane() const { return check_; }
    QAction* UndoAction() const { return undo_; }
    QAction* RedoAction() const { return redo_; }
    QSplitter* Splitter() const { return splitter_; }

    // Shorthands over the session and the panes, as the buttons and menus use them.
    int CurrentGroup() const { return session_->CurrentGroup(); }
    QStringList GroupNames() const { return session_->GroupNames(); }
    bool ChooseGroup(int position) { return session_->ChooseGroup(position); }
    bool AddGroupNamed(const QString& name) { return session_->AddGroup(name); }
    bool RenameGroupTo(int position, const QString& name) { return session_->RenameGroup(position, name); }
    bool DeleteGroupAt(int position);   // asks first
    bool MoveGroupBy(int position, int delta) { return session_->MoveGroup(position, delta); }
    QLabel* EmptyHint() const;

    RecordListModel* Records() const;
    QTableView* RecordView() const;
    QString CurrentFile() const { return session_->CurrentFile(); }
    // As a click on the record's row.
    bool ChooseRecord(const QString& fileName);
    bool SaveCurrent() { return session_->SaveDraft(); }
    void NewRecord() { session_->NewRecord(); }
    bool DuplicateRecord() { return session_->DuplicateRecord(); }
    bool DeleteCurrentRecord();   // asks first
    bool SetMarked(const QString& fileName, bool marked) { return session_->SetMarked(fileName, marked); }
    QUndoStack* UndoStack() const { return &session_->History(); }

    QLineEdit* FieldEdit(int field) const;
    QPlainTextEdit* MemoEdit() const;
    QComboBox* HonorificBox(int which) const;
    QPushButton* PostcodeOffer() const;

    void SetPostcodeIndexPath(const QString& path);
    const PostcodeDictionary& Dictionary() const;
    void SetAreaPicker(PostcodeLookup::AreaPicker picker);

    bool ImportPostcodeData(const QString& path);
    bool ImportAddressFile(const QString& path);
    bool ExportGroupTo(const QString& path);

    // Where the window keeps its layout (the splitter) between runs; empty: this run only.
    void SetLayoutFile(const QString& path);

signals:
    // The address data on disk changed (a record, a mark or a group), or new postcode data was read.
    void DataChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void Notify(const QString& text, bool error);
    void UpdateUndoTexts();
    void RestoreLayout();
    void SaveLayout();

    AddressSession* session_ = nullptr;
    GroupListPane* groups_ = nullptr;
    RecordListPane* list_ = nullptr;
    RecordForm* form_ = nullptr;
    AddressTransfer* transfer_ = nullptr;
    AddressCheckPane* check_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QString layoutFile_;
};

// The one address book window of the program, made on first use and raised afterwards; its
// session, for whoever lists the book meanwhile (the merge dialog). changed is called whenever it
// wrote the address data or read new postcode data. dictionary: the run's shared one.
AddressSession* OpenAddressBookWindow(QWidget* parent, std::function<void()> changed = {},
    DictionaryBarcodes* dictionary = nullptr);

// `kavrel address` alone: the window by itself.
int RunAddressBook(int argc, char** argv);

} // namespace kavrel
