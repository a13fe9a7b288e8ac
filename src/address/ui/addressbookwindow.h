#pragma once

#include "address/addressstore.h"
#include "address/postcodedictionary.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QUndoStack;

namespace kavrel {

class RecordListModel;

inline const QString kAddressBookCaption = QStringLiteral("住所録");

// The address book window: the groups of the address data tree, the records of one group with a
// search box, and the chosen record's fields. It edits the tree merge printing reads; every
// change is written at once (a record when the user leaves it, saves or closes the window).
class AddressBookWindow : public QMainWindow {
    Q_OBJECT
public:
    // root ends in "/" and holds (or will hold) "Add_Data".
    explicit AddressBookWindow(const QString& root, QWidget* parent = nullptr);
    ~AddressBookWindow() override;

    QString Root() const { return root_; }
    void SetPostcodeIndexPath(const QString& path);
    const PostcodeDictionary& Dictionary() const { return dictionary_; }

    // Groups.
    int CurrentGroup() const { return group_; }
    QStringList GroupNames() const { return groups_.Names; }
    bool ChooseGroup(int position);
    bool AddGroupNamed(const QString& name);
    bool RenameGroupTo(int position, const QString& name);
    bool DeleteGroupAt(int position);   // asks first
    bool MoveGroupBy(int position, int delta);
    // Shown while there is no group: what to do first.
    QLabel* EmptyHint() const { return emptyHint_; }

    // Records of the current group.
    RecordListModel* Records() const { return model_; }
    QTableView* RecordView() const { return view_; }
    QString CurrentFile() const { return file_; }
    bool ChooseRecord(const QString& fileName);
    bool SaveCurrent();                 // true when written or nothing to write
    void NewRecord();
    bool DuplicateRecord();
    bool DeleteCurrentRecord();         // asks first; undoable
    bool SetMarked(const QString& fileName, bool marked);
    QUndoStack* UndoStack() const { return undo_; }

    // The form.
    QLineEdit* FieldEdit(int field) const;   // fields other than the memo
    QPlainTextEdit* MemoEdit() const { return memo_; }
    QComboBox* HonorificBox(int which) const { return which == 0 ? honorific1_ : honorific2_; }
    QPushButton* PostcodeOffer() const { return offer_; }

    // Several areas under one postcode: who picks one (a menu unless replaced, e.g. by a test).
    using AreaPicker = std::function<std::optional<PostcodeArea>(const std::vector<PostcodeArea>&)>;
    void SetAreaPicker(AreaPicker picker) { picker_ = std::move(picker); }

    bool ImportPostcodeData(const QString& path);
    bool ImportAddressFile(const QString& path);
    bool ExportGroupTo(const QString& path);

signals:
    // The address data on disk changed: a record, a mark or a group.
    void DataChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void LoadDictionary();
    void ReloadGroups(int select);
    void ShowGroup(int position);
    // Makes a first group named `name` when there is none; false when none could be made.
    bool MakeFirstGroup(const QString& name, bool* made);
    void ShowRecord(const QString& fileName);
    void FillForm();
    AddressRecord RecordFromForm() const;
    void RecordSelected();
    void PostcodeTyped();
    void AddressTyped();
    void ApplyArea(const PostcodeArea& area);
    void UpdateDictionaryStatus();
    QString Folder() const;
    void Notify(const QString& text, bool error = false);
    bool Ask(const QString& text);
    void AfterRecordWritten(const QString& oldName, const QString& newName);
    QString HonorificLine(const QComboBox* box, const QString& source) const;
    void SetHonorific(QComboBox* box, const QString& line);
    bool RestoreDeleted(const QString& fileName, const QByteArray& bytes, int group, QString* restoredAs);
    bool RemoveRecordFile(int group, const QString& fileName, QByteArray* bytes);

    friend class DeleteRecordCommand;

    QLabel* emptyHint_ = nullptr;
    QString root_;
    QString indexPath_;
    PostcodeDictionary dictionary_;
    GroupList groups_;
    int group_ = -1;
    QString file_;              // the record in the form; empty for a new one not yet written
    bool editing_ = false;      // the form holds a record (read or new)
    bool filling_ = false;      // the form is being filled: edits are not the user's
    AddressRecord record_;      // as read or last written
    bool marked_ = true;        // the mark of a new record
    std::vector<PostcodeArea> offered_;
    enum class Offer { None, Address, Postcode } offerKind_ = Offer::None;
    AreaPicker picker_;

    QListWidget* groupList_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTableView* view_ = nullptr;
    RecordListModel* model_ = nullptr;
    std::array<QLineEdit*, kMergeFieldCount> edits_{};
    QPlainTextEdit* memo_ = nullptr;
    QComboBox* honorific1_ = nullptr;
    QComboBox* honorific2_ = nullptr;
    QPushButton* offer_ = nullptr;
    QLabel* dictionaryStatus_ = nullptr;
    QLabel* layoutNote_ = nullptr;
    QUndoStack* undo_ = nullptr;
};

// The one address book window of the program, made on first use and raised afterwards. changed
// is called whenever it wrote the address data.
AddressBookWindow* OpenAddressBookWindow(QWidget* parent, std::function<void()> changed = {});

// `kavrel address` alone: the window by itself.
int RunAddressBook(int argc, char** argv);

} // namespace kavrel
