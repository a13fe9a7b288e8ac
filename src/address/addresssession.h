#pragma once

#include "address/addressstore.h"
#include "address/cardhistory.h"
#include "address/historyfile.h"
#include "common/message.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>

#include <functional>
#include <optional>
#include <vector>

class QFileSystemWatcher;
class QTimer;

namespace kavrel {

class AddressStep;
struct AddressProblem;

inline const QString kAddressBookCaption = QStringLiteral("住所録");

// The names of the steps, as the undo and redo entries show them.
namespace addressstep {
inline const QString kEdit = QStringLiteral("住所の編集");
inline const QString kNew = QStringLiteral("住所の追加");
inline const QString kDuplicate = QStringLiteral("住所の複製");
inline const QString kDelete = QStringLiteral("住所の削除");
inline const QString kMark = QStringLiteral("■の変更");
inline const QString kMove = QStringLiteral("別のグループへの移動");
inline const QString kImport = QStringLiteral("住所の読み込み");
inline const QString kAddGroup = QStringLiteral("グループの追加");
inline const QString kRenameGroup = QStringLiteral("グループ名の変更");
inline const QString kDeleteGroup = QStringLiteral("グループの削除");
inline const QString kMoveGroup = QStringLiteral("グループの移動");
inline const QString kSentMark = QStringLiteral("出の変更");
inline const QString kReceivedMark = QStringLiteral("受の変更");
inline const QString kMourningMark = QStringLiteral("喪の変更");
inline const QString kRecordSent = QStringLiteral("出の記録");
inline const QString kFixPostcode = QStringLiteral("郵便番号の修正");
inline const QString kFixAddress = QStringLiteral("住所の修正");
inline const QString kMergeDuplicates = QStringLiteral("重複の統合");
} // namespace addressstep

// What an import reports.
struct SessionImport {
    bool Ok = false;
    QString Kind;
    int Added = 0;
    bool Stopped = false;
    QString Message;        // the result as the user reads it
    QStringList Problems;   // fields that could not be read
};

// The one open address book: its groups, the group shown and its records in reading order, the
// record shown and the text the form holds for it (the draft) with whether that is saved, and
// the history of changes. Every change of the address data goes through here as one named step
// of a QUndoStack, written to disk whole under the folders' locks and undone by writing the
// earlier bytes back. Whoever shows the book (the record list, the form, the merge dialog)
// listens to the signals. Questions to the user go through the asker the window sets.
class AddressSession : public QObject {
    Q_OBJECT
public:
    // root ends in "/" and holds (or will hold) "Add_Data".
    explicit AddressSession(const QString& root, QObject* parent = nullptr);
    ~AddressSession() override;

    QString Root() const { return root_; }
    QUndoStack& History() { return history_; }

    // The session open on the book at root in this program, if any: whoever lists the book
    // meanwhile (the merge dialog) follows it and lets it settle the form before going on.
    static AddressSession* ForRoot(const QString& root);

    // Who answers the session's questions (the window's message boxes). Without one every
    // question is answered with Cancel (or No): nothing is thrown away unasked.
    using Asker = std::function<MessageAnswer(const Message&)>;
    void SetAsker(Asker asker) { asker_ = std::move(asker); }

    // ---- Groups.
    const QStringList& GroupNames() const { return groups_.Names; }
    int CurrentGroup() const { return group_; }
    QString GroupFolderOf(int position) const;
    QString CurrentFolder() const { return group_ >= 0 ? GroupFolderOf(group_) : QString(); }
    // Shows another group, settling the draft first; false when the user kept the draft.
    bool ChooseGroup(int position);

    // ---- Records of the group shown, in the list's order: reading order when the group was
    // shown; a record saved since stays where it was, a new one goes where it sorts.
    const std::vector<RecordSummary>& Records() const { return records_; }
    int IndexOf(const QString& fileName) const;
    // Names in the group folder that are no known encoding (see ListAddressRecords).
    const QStringList& UnreadableNames() const { return unreadable_; }
    // Sorts the list again (the order otherwise kept while editing).
    void SortRecords();

    // ---- The record shown and its draft.
    bool HasRecord() const { return hasRecord_; }
    // The file of the record shown; empty for a new record not yet written.
    const QString& CurrentFile() const { return current_; }
    // As on disk (a new record: as started).
    const AddressRecord& Shown() const { return shown_; }
    const AddressRecord& Draft() const { return draft_; }
    bool IsMarkedShown() const;
    // The form's text, as the user types it.
    void UpdateDraft(const AddressRecord& draft);
    bool HasUnsavedChanges() const;
    // The draft can be written: it has a name (name 1 or 2, or a company) or an address.
    static bool IsWorthWriting(const AddressRecord& record);

    // Shows another record, settling the draft first; false when the user kept the draft.
    bool ChooseRecord(const QString& fileName);
    // An empty, unmarked record in the form; written once it has a name or an address. Makes a
    // first group ("グループ1") when there is none.
    bool NewRecord();
    // Whatever the form holds is dealt with: saved when it is worth writing, otherwise (or when
    // saving fails) the user is asked. True when the caller may go on (to another record, group,
    // the merge, closing).
    bool Settle();
    // Ctrl+S: the draft written as its step; the record stays shown. False (with Problem) when
    // it could not be written; the draft stays.
    bool SaveDraft();
    // Throws the draft away: the form shows the record as on disk.
    void RevertDraft();
    // Reads the record shown again from disk (after another program changed it).
    bool ReloadShown();

    // ---- Steps on records (each settles the draft first where it touches the record shown).
    bool DuplicateRecord();
    bool DeleteRecord(const QString& fileName);
    bool SetMarked(const QString& fileName, bool marked);
    bool MoveRecordToGroup(const QString& fileName, int group);
    SessionImport Import(const QString& path, const WriteProgress& progress = {});
    // A suggestion of the book's check (a record of the group shown) put into its record, as
    // 郵便番号の修正 or 住所の修正; refused when the record was changed since it was checked.
    bool ApplySuggestion(const AddressProblem& problem);
    // Records of the group shown that are one person, merged into the first (see
    // MergeAddressRecords) and the others removed, as 重複の統合. The first is marked ■ when any
    // of them was; the others' card marks go to it.
    bool MergeDuplicates(const QStringList& fileNames);

    // ---- Steps on groups.
    bool AddGroup(const QString& name);
    bool RenameGroup(int position, const QString& name);
    bool DeleteGroup(int position);
    bool MoveGroup(int position, int delta);

    // ---- Undo and redo: the draft settled first, then the files written back.
    bool Undo();
    bool Redo();

    // ---- 年賀状の一年: the marks of the group shown in the card year chosen.
    int CardYear() const { return cardYear_; }
    void SetCardYear(int year);
    const CardHistory& Cards() const { return cards_.History; }
    int CardMarks(const QString& fileName) const;
    struct CardCounts {
        int Sent = 0, Received = 0, Mourning = 0;
    };
    CardCounts Counts() const;
    // "出 48 ／ 受 51 ／ 喪 3"
    QString CountsText() const;
    // One mark of the card year toggled on one record, as its step.
    bool ToggleCardMark(const QString& fileName, CardMark mark);
    // One mark set (or cleared) on records of the group shown in year, as one step named name.
    bool SetCardMark(const QStringList& fileNames, CardMark mark, bool on, int year, const QString& name);

    // Looks at the disk now for changes by other programs (done by itself when files change).
    void CheckDisk();

signals:
    // The group list changed (names, number, order); the group shown may have too.
    void GroupsChanged();
    void CurrentGroupChanged(int position);
    // The record list was read or sorted anew.
    void RecordsReset();
    // One entry changed in place (index into Records()).
    void RecordUpdated(int index);
    // The record shown (or the new one) is another, or was read again: the form fills itself.
    void CurrentRecordChanged();
    // The draft became unsaved, or saved.
    void DraftStateChanged(bool unsaved);
    // The record shown was changed (or removed) on disk by another program while the form holds
    // unsaved text: the form says so and offers to reload.
    void ShownChangedOnDisk(bool removed);
    // Something went wrong, or is worth saying: one message for the user.
    void Problem(const QString& text);
    void Notice(const QString& text);
    // The address data on disk changed (a step, an undo, a redo, or another program).
    void DataChanged();
    // The card year chosen, or the marks of the group shown, changed.
    void CardYearChanged(int year);
    void CardMarksChanged();

private:
    friend class AddressStep;
    struct Focus {
        int Group = -1;
        QString Name;
    };
    MessageAnswer Ask(const Message& message);
    bool CheckGroupList();
    void ReadGroups();
    void ShowGroup(int position);
    void LoadRecords();
    void ShowRecord(const QString& fileName);
    void ShowNothing();
    void Watch();
    bool EnsureGroup();
    bool WriteDraft(bool* kept);
    // A file step: applies changes (and the history edits) now and pushes it (already done).
    bool PerformFiles(const QString& name, const ChangeSet& changes, const Focus& after, DataWrite* write = nullptr,
        std::vector<HistoryEdit> edits = {});
    // Writes changes with the history edits under write's locks; the session's history follows.
    ChangeResult WriteWithHistory(DataWrite& write, const ChangeSet& changes, std::vector<HistoryEdit>& edits);
    void LoadCards();
    // After files changed: the list and the record shown follow.
    void FilesChanged(const ChangeSet& changes, const Focus& focus);
    void GroupsRestructured(int focusGroup);
    int GroupOfFolder(const QString& folder) const;
    bool RunStep(bool undo);

    QString root_;
    GroupList groups_;
    std::optional<QByteArray> listBytes_;
    int group_ = -1;
    std::vector<RecordSummary> records_;
    QStringList unreadable_;
    bool hasRecord_ = false;
    QString current_;
    AddressRecord shown_;
    AddressRecord draft_;
    bool lastUnsaved_ = false;
    QUndoStack history_;
    Asker asker_;
    HistoryState cards_;
    FileStamp cardsStamp_;
    int cardYear_ = 0;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* diskTimer_ = nullptr;
    bool writing_ = false;
};

} // namespace kavrel
