/*
 * Ties the address book's window to the files on disk. It holds the group list, the shown group's
 * record summaries, the record on screen (shown_) and the form's edits (draft_), plus the group's
 * card history. Every change follows the same path: Settle saves or drops the form, CheckGroupList
 * confirms the list file is as last read, a ChangeSet and history edits are planned,
 * WriteWithHistory writes them, and an AddressStep is pushed already done. FilesChanged or
 * GroupsRestructured then puts the list and the form right. A file watcher and a short timer run
 * CheckDisk, which takes in what other programs changed. OpenSessions lets ForRoot find the
 * session already open on a folder.
 */
#include "address/addresssession.h"

#include "address/addresscheck.h"
#include "address/addressexchange.h"
#include "address/addressreader.h"
#include "address/historyfile.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QUndoCommand>

#include <algorithm>

namespace kavrel {

namespace {

// BaseOfFileName strips this suffix, so a base handed to FreeName carries no extension.
const QString kExtension = QStringLiteral(".txt");

// A group name from a file name: its base name without controls, or "グループ1".
QString GroupNameFromFile(const QString& path)
{
    // completeBaseName drops only the last suffix ("友人 一覧.csv" -> "友人 一覧"). simplified turns tabs
    // and runs of blanks into one space before controls and format characters are removed.
    QString name = QFileInfo(path).completeBaseName().simplified();
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format; });
    // Trimmed again after the cut to 40, because the cut can leave a trailing blank. A name that
    // ends up empty falls back to the default group name.
    name = name.left(40).trimmed();
    return name.isEmpty() ? QStringLiteral("グループ1") : name;
}

// The base a record's own file name gives, for choosing a name like it elsewhere.
QString BaseOfFileName(const QString& fileName)
{
    // UnmarkedName runs first, then ".txt" is chopped; a name with any other suffix keeps it.
    QString base = UnmarkedName(fileName);
    if (base.endsWith(kExtension))
        base.chop(kExtension.size());
    return base;
}

// The file name breaks ties, so the order is total. upper_bound then places an inserted summary at
// one definite position, the same that a fresh sort gives.
bool LessInReadingOrder(const RecordSummary& a, const RecordSummary& b)
{
    if (a.SortKey != b.SortKey)
        return a.SortKey < b.SortKey;
    return a.FileName < b.FileName;
}

// A new record has no source bytes, so Changed() is always true for it. This check lets an
// untouched new form count as nothing to save.
bool DraftHasContent(const AddressRecord& r)
{
    for (const QString& f : r.Fields)
        if (!f.trimmed().isEmpty())
            return true;
    return false;
}

// The constructor appends each session here and the destructor removes it. The list is only read
// by ForRoot.
QList<AddressSession*>& OpenSessions()
{
    static QList<AddressSession*> sessions;
    return sessions;
}

QString Canonical(const QString& root)
{
    // cleanPath drops any trailing slash, so one is added back. "data", "data/" and "./data" then
    // compare equal; symbolic links are not resolved.
    const QString clean = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

} // namespace

// One named change of the address data. It is done before it is pushed; undo and redo write
// the files (or the groups) back and tell the session, which puts the list and the form right.
class AddressStep : public QUndoCommand {
public:
    // Files steps carry file changes and card history edits; the group kinds carry positions,
    // names and the list file's bytes on each side.
    enum class Kind { Files, AddGroup, RenameGroup, DeleteGroup, MoveGroup };

    AddressStep(AddressSession* session, const QString& name, Kind kind)
        : QUndoCommand(name)
        , session_(session)
        , kind_(kind)
    {
    }

    // QUndoStack calls these; the session has usually written the files already (Applied).
    void undo() override
    {
        // QUndoStack::push calls redo at once, and RunStep calls the stack's undo or redo after
        // applying the step itself. applied_ is true on both occasions, so the call does no work
        // the second time. exchange resets the flag, so a later call from the stack applies for
        // real.
        if (std::exchange(applied_, false))
            return;
        Apply(true);
    }
    void redo() override
    {
        if (std::exchange(applied_, false))
            return;
        Apply(false);
    }
    void MarkApplied() { applied_ = true; }

    // For files, undo writes the reversed changes and the inverse of each history edit in reverse
    // order. On a successful redo, the edits as WriteWithHistory planned them are stored, so the
    // next undo inverts exactly what was written.
    bool Apply(bool undo)
    {
        if (kind_ == Kind::Files) {
            QStringList folders;
            for (const FileChange& c : Changes)
                folders << c.Folder;
            std::vector<HistoryEdit> edits;
            if (undo) {
                for (auto it = Edits.rbegin(); it != Edits.rend(); ++it)
                    edits.push_back(Inverse(*it));
            } else {
                edits = Edits;
            }
            for (const HistoryEdit& e : edits)
                folders << e.Folder << e.ToFolder;
            // Edits that involve only one folder leave ToFolder empty; empty names must not reach
            // DataWrite.
            folders.removeAll(QString());
            DataWrite write(session_->root_, folders);
            const ChangeResult r = session_->WriteWithHistory(write, undo ? Reversed(Changes) : Changes, edits);
            if (r.Ok && !undo)
                Edits = edits;
            if (!r.Ok) {
                emit session_->Problem(Failed(undo, r.Error));
                return false;
            }
            session_->FilesChanged(undo ? Reversed(Changes) : Changes, undo ? UndoFocus : RedoFocus);
            return true;
        }
        // Undo expects the list bytes this step left behind, redo the bytes it found. These are
        // passed to the group functions with each call.
        const std::optional<QByteArray> expected = undo ? ListAfter : ListBefore;
        GroupChange c;
        const QString& root = session_->root_;
        switch (kind_) {
        case Kind::AddGroup:
            if (undo) {
                GroupFiles now;
                QString error;
                // A group is only taken away again when its folder can be read and is empty.
                // Records added to it since then block the undo with an error.
                if (!ReadGroupFiles(GroupFolder(root, Position), &now, &error) || !now.empty()) {
                    emit session_->Problem(Failed(true, error.isEmpty() ? QStringLiteral("グループ「%1」にデータがあります").arg(NewName) : error));
                    return false;
                }
                c = RemoveGroup(root, Position, nullptr, expected);
            } else {
                c = InsertGroup(root, Position, NewName, {}, expected);
            }
            break;
        case Kind::RenameGroup:
            c = RenameGroupAt(root, Position, undo ? OldName : NewName, expected);
            break;
        case Kind::DeleteGroup:
            // Deleting keeps the folder's files in Files, so an undo reinserts the group with its
            // records.
            c = undo ? InsertGroup(root, Position, OldName, Files, expected) : RemoveGroup(root, Position, &Files, expected);
            break;
        case Kind::MoveGroup:
            // Undoing a move runs the same move with the two positions swapped.
            c = undo ? MoveGroupTo(root, Target, Position, expected) : MoveGroupTo(root, Position, Target, expected);
            break;
        case Kind::Files:
            break;
        }
        if (c.Ok) {
            // The list file exactly as it was, selection line and line ends included.
            const std::optional<QByteArray>& exact = undo ? ListBefore : ListAfter;
            c = RestoreGroupList(root, exact, GroupListBytes(root));
        }
        // After a failure the list is read again, so the window shows the groups as they now stand
        // on disk.
        if (!c.Ok) {
            emit session_->Problem(Failed(undo, c.Error));
            session_->ReadGroups();
            emit session_->GroupsChanged();
            return false;
        }
        session_->GroupsRestructured(undo ? UndoGroup : RedoGroup);
        return true;
    }

    // text() is the step's name, for example 「name」を元に戻せません（why）.
    QString Failed(bool undo, const QString& why) const
    {
        return QStringLiteral("「%1」を%2せません（%3）").arg(text(), undo ? QStringLiteral("元に戻") : QStringLiteral("やり直"), why);
    }

    // Files.
    ChangeSet Changes;
    // The edits as last planned; Apply replaces them after each redo that succeeds.
    std::vector<HistoryEdit> Edits;
    // The group and record the form shows after a redo and after an undo.
    AddressSession::Focus RedoFocus, UndoFocus;
    // Groups.
    int Position = -1;
    int Target = -1;
    QString OldName, NewName;
    GroupFiles Files;
    std::optional<QByteArray> ListBefore, ListAfter;
    // The group shown after a redo and after an undo; -1 when none.
    int RedoGroup = -1, UndoGroup = -1;

private:
    AddressSession* session_;
    Kind kind_;
    // Every step is made after its change is already written, so the first redo from push must do
    // nothing.
    bool applied_ = true;
};

AddressSession::AddressSession(const QString& root, QObject* parent)
    : QObject(parent)
    , root_(root.endsWith(u'/') ? root : root + u'/')
{
    // Each watcher signal restarts the 150 ms single-shot timer. A burst of changes, such as a
    // copy of many files, then leads to one CheckDisk 150 ms after the last event.
    watcher_ = new QFileSystemWatcher(this);
    diskTimer_ = new QTimer(this);
    diskTimer_->setSingleShot(true);
    diskTimer_->setInterval(150);
    connect(diskTimer_, &QTimer::timeout, this, &AddressSession::CheckDisk);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, diskTimer_, qOverload<>(&QTimer::start));
    connect(watcher_, &QFileSystemWatcher::fileChanged, diskTimer_, qOverload<>(&QTimer::start));
    cardYear_ = CurrentCardYear();
    ReadGroups();
    // The preselected group is clamped to the last one; with no groups, or a Selected of -1, no
    // group is shown.
    ShowGroup(groups_.Names.isEmpty() ? -1 : std::min(groups_.Selected, static_cast<int>(groups_.Names.size()) - 1));
    OpenSessions().append(this);
}

AddressSession::~AddressSession()
{
    OpenSessions().removeAll(this);
    // The steps talk to the session: they go first.
    history_.clear();
}

AddressSession* AddressSession::ForRoot(const QString& root)
{
    // An empty root matches no session, so no lookup is done.
    if (root.isEmpty())
        return nullptr;
    const QString wanted = Canonical(root);
    for (AddressSession* s : OpenSessions())
        if (Canonical(s->root_) == wanted)
            return s;
    return nullptr;
}

MessageAnswer AddressSession::Ask(const Message& message)
{
    if (asker_)
        return asker_(message);
    // With no asker, the three-way question answers Cancel and the others answer No. Settle and
    // WriteDraft then keep the form's edits and refuse to go on, so nothing is discarded or
    // overwritten unasked.
    return message.Buttons == MessageButtons::YesNoCancel ? MessageAnswer::Cancel : MessageAnswer::No;
}

QString AddressSession::GroupFolderOf(int position) const
{
    return GroupFolder(root_, position);
}

int AddressSession::GroupOfFolder(const QString& folder) const
{
    // Compares against the exact path string that GroupFolder builds; an equivalent path spelled
    // another way finds nothing.
    for (int g = 0; g < groups_.Names.size(); ++g)
        if (GroupFolder(root_, g) == folder)
            return g;
    return -1;
}

// ---- groups ----

void AddressSession::ReadGroups()
{
    // The list file's bytes are kept so that CheckGroupList and CheckDisk can spot any outside
    // edit by plain comparison.
    listBytes_ = GroupListBytes(root_);
    groups_ = ReadGroupList(root_);
}

// Returns true when the list is unchanged, or when the shown group can still be found by name. It
// returns false only when that group's name has gone, after emitting Problem.
bool AddressSession::CheckGroupList()
{
    if (GroupListBytes(root_) == listBytes_)
        return true;
    // The name is taken before the reread, since reading replaces groups_. value() gives an empty
    // name for a position out of range.
    const QString name = groups_.Names.value(group_);
    ReadGroups();
    emit GroupsChanged();
    if (group_ < 0)
        return true;
    if (groups_.Names.value(group_) == name)
        return true;
    // With two groups of the same name, the first one is followed.
    const int moved = static_cast<int>(groups_.Names.indexOf(name));
    if (moved >= 0) {
        // Another window reordered the groups: the folder followed the group, so do we.
        group_ = moved;
        LoadRecords();
        emit CurrentGroupChanged(group_);
        emit RecordsReset();
        emit Notice(QStringLiteral("グループの一覧がほかで変更されました"));
        return true;
    }
    emit Problem(QStringLiteral("グループ「%1」はほかで削除されました").arg(name));
    return false;
}

void AddressSession::LoadRecords()
{
    unreadable_.clear();
    // With no group shown the list is empty; stable_sort keeps the listing's order among equal
    // keys.
    records_ = group_ >= 0 ? ListGroupRecords(CurrentFolder(), &unreadable_) : std::vector<RecordSummary>();
    std::stable_sort(records_.begin(), records_.end(), LessInReadingOrder);
    LoadCards();
    Watch();
}

void AddressSession::LoadCards()
{
    // Cleared first, so a failed read leaves no marks from the group shown before.
    cards_ = HistoryState();
    if (group_ >= 0) {
        bool ok = false;
        QStringList problems;
        cards_ = ReadHistoryState(CurrentFolder(), &ok, &problems);
        if (!ok)
            emit Problem(QStringLiteral("年賀状の記録（%1/%2）を読めません").arg(CurrentFolder(), kCardHistoryFile));
        else if (!problems.isEmpty())
            emit Problem(problems.mid(0, 3).join(QStringLiteral("\r\n"))
                + (problems.size() > 3 ? QStringLiteral("\r\nほか%1件").arg(problems.size() - 3) : QString()));
    }
    // The file's stamp is kept so CheckDisk rereads the history only when another window has
    // written it.
    cardsStamp_ = group_ >= 0 ? StampOf(CurrentFolder(), kCardHistoryFile) : FileStamp();
    emit CardMarksChanged();
}

ChangeResult AddressSession::WriteWithHistory(DataWrite& write, const ChangeSet& changes, std::vector<HistoryEdit>& edits)
{
    // Without history edits the changes are written as they are. writing_ makes CheckDisk return
    // at once for as long as the write runs.
    if (edits.empty()) {
        writing_ = true;
        const ChangeResult r = write.Apply(changes);
        writing_ = false;
        return r;
    }
    ChangeSet all = changes;
    // The history of the group shown is known: it is not read again when the file is as it was.
    QHash<QString, HistoryState> states;
    const QString folder = CurrentFolder();
    // cards_ is moved out here. Every path below either takes it back or rereads it with
    // LoadCards, so it never stays empty by mistake.
    if (group_ >= 0)
        states.insert(folder, std::move(cards_));
    QString error;
    // Planning may add changes to the history files into all, and may rework edits; the caller
    // keeps the reworked edits for its step.
    const bool planned = PlanHistoryEdits(edits, all, &states, &error);
    ChangeResult r;
    if (!planned) {
        r.Error = error;
    } else {
        writing_ = true;
        r = write.Apply(all);
        writing_ = false;
    }
    // The planned state is already what was written, so it is taken back and the stamp renewed
    // instead of reading the file again.
    if (r.Ok && states.contains(folder)) {
        cards_ = states.take(folder);
        cardsStamp_ = StampOf(folder, kCardHistoryFile);
        emit CardMarksChanged();
    } else {
        LoadCards();
    }
    return r;
}

void AddressSession::SortRecords()
{
    // FilesChanged leaves rewritten records where they stood in the list; this puts them in order
    // again when asked.
    std::stable_sort(records_.begin(), records_.end(), LessInReadingOrder);
    emit RecordsReset();
}

// Only a position past the end is clamped; a negative one shows no group. Callers must Settle
// first, because the form is replaced.
void AddressSession::ShowGroup(int position)
{
    if (position >= groups_.Names.size())
        position = static_cast<int>(groups_.Names.size()) - 1;
    group_ = position;
    LoadRecords();
    emit CurrentGroupChanged(group_);
    emit RecordsReset();
    // The group opens on its first record, ready to read or edit.
    if (!records_.empty())
        ShowRecord(records_.front().FileName);
    else
        ShowNothing();
}

bool AddressSession::ChooseGroup(int position)
{
    // A group another window added is there to choose.
    if (GroupListBytes(root_) != listBytes_)
        CheckGroupList();
    if (position < 0 || position >= groups_.Names.size())
        return false;
    // Choosing the group already shown returns true without saving the form.
    if (position == group_)
        return true;
    if (!Settle())
        return false;
    ShowGroup(position);
    return true;
}

bool AddressSession::EnsureGroup()
{
    if (group_ >= 0)
        return true;
    if (!groups_.Names.isEmpty()) {
        ShowGroup(0);
        return true;
    }
    // With no groups at all, one is made, which also pushes an undo step.
    return AddGroup(QStringLiteral("グループ1"));
}

// ---- records ----

int AddressSession::IndexOf(const QString& fileName) const
{
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i].FileName == fileName)
            return static_cast<int>(i);
    return -1;
}

bool AddressSession::IsMarkedShown() const
{
    return !current_.isEmpty() && IsMarkedRecord(current_);
}

bool AddressSession::IsWorthWriting(const AddressRecord& r)
{
    // Only names, company and the two address lines count: a record holding just a memo or a
    // postcode is not written.
    for (const int f : {FieldName1, FieldName2, FieldCompany, FieldAddress1, FieldAddress2})
        if (!r.Fields[static_cast<size_t>(f)].trimmed().isEmpty())
            return true;
    return false;
}

bool AddressSession::HasUnsavedChanges() const
{
    if (!hasRecord_)
        return false;
    // For a new record (no file name) Changed() is always true, so it counts as unsaved only when
    // some field holds text.
    return current_.isEmpty() ? DraftHasContent(draft_) : draft_.Changed();
}

void AddressSession::UpdateDraft(const AddressRecord& draft)
{
    if (!hasRecord_)
        return;
    draft_ = draft;
    const bool unsaved = HasUnsavedChanges();
    // DraftStateChanged is emitted only when the state flips, not on each keystroke.
    if (unsaved != lastUnsaved_) {
        lastUnsaved_ = unsaved;
        emit DraftStateChanged(unsaved);
    }
}

void AddressSession::ShowRecord(const QString& fileName)
{
    const RecordLoad load = LoadRecord(CurrentFolder(), fileName);
    if (!load.Ok) {
        emit Problem(load.Error);
        // A record that cannot be loaded may have gone from disk, so the list is checked against
        // the folder before the form is cleared.
        CheckDisk();
        ShowNothing();
        return;
    }
    shown_ = load.Record;
    // draft_ starts as a copy of the loaded record, so HasUnsavedChanges is false until the form
    // edits it.
    draft_ = shown_;
    current_ = fileName;
    hasRecord_ = true;
    lastUnsaved_ = false;
    Watch();
    emit CurrentRecordChanged();
    emit DraftStateChanged(false);
}

void AddressSession::ShowNothing()
{
    shown_ = AddressRecord();
    draft_ = shown_;
    current_.clear();
    hasRecord_ = false;
    lastUnsaved_ = false;
    Watch();
    emit CurrentRecordChanged();
    emit DraftStateChanged(false);
}

bool AddressSession::ChooseRecord(const QString& fileName)
{
    // Asking for the record already shown does nothing, not even a save.
    if (hasRecord_ && fileName == current_)
        return true;
    if (IndexOf(fileName) < 0)
        return false;
    if (!Settle())
        return false;
    // Settle may save the form under a new name or bring in changes from disk, so the name is
    // looked up again.
    if (IndexOf(fileName) < 0)
        return false;
    ShowRecord(fileName);
    // False when ShowRecord failed and cleared the form.
    return current_ == fileName;
}

bool AddressSession::NewRecord()
{
    if (!Settle() || !EnsureGroup())
        return false;
    AddressRecord fresh;
    // New names get the usual honorific.
    fresh.Honorific1 = QString();
    fresh.Honorific2 = QString();
    fresh.SourceHonorific1 = fresh.Honorific1;
    fresh.SourceHonorific2 = fresh.Honorific2;
    shown_ = fresh;
    draft_ = fresh;
    current_.clear();
    hasRecord_ = true;
    lastUnsaved_ = false;
    Watch();
    emit CurrentRecordChanged();
    emit DraftStateChanged(false);
    return true;
}

void AddressSession::RevertDraft()
{
    if (!hasRecord_)
        return;
    // current_ is empty only for a new record that has never been written.
    if (current_.isEmpty()) {
        // A new record thrown away: the list's record, if any, is shown again.
        if (!records_.empty())
            ShowRecord(records_.front().FileName);
        else
            ShowNothing();
        return;
    }
    ShowRecord(current_);
}

bool AddressSession::ReloadShown()
{
    if (!hasRecord_ || current_.isEmpty())
        return false;
    // CheckDisk first, so a record deleted elsewhere is dropped from the list and the form is
    // cleared, not reloaded.
    CheckDisk();
    if (IndexOf(current_) < 0) {
        ShowNothing();
        return false;
    }
    ShowRecord(current_);
    return true;
}

bool AddressSession::WriteDraft(bool* kept)
{
    *kept = false;
    if (!CheckGroupList())
        return false;
    const QString folder = CurrentFolder();
    const QString from = current_;
    DataWrite write(root_, {folder});
    if (!write.Ready()) {
        emit Problem(write.Error());
        return false;
    }
    QString name;
    // name receives the file name the save will use, which can differ from from when the name
    // fields changed or the mark is kept.
    ChangeSet changes = PlanRecordSave(write, folder, from, draft_, IsMarkedShown(), &name);
    // The history follows a renamed record; a new one starts without any.
    const auto historyFor = [&](const QString& oldName, const QString& newName) {
        std::vector<HistoryEdit> edits;
        HistoryEdit e;
        e.Folder = folder;
        if (oldName.isEmpty()) {
            e.Type = HistoryEdit::Kind::Remove;
            e.Record = HistoryName(newName);
        } else if (HistoryName(oldName) != HistoryName(newName)) {
            e.Type = HistoryEdit::Kind::Rename;
            e.Record = HistoryName(oldName);
            e.To = HistoryName(newName);
        } else {
            return edits;
        }
        edits.push_back(e);
        return edits;
    };
    std::vector<HistoryEdit> edits = historyFor(from, name);
    ChangeResult r = WriteWithHistory(write, changes, edits);
    // Conflict names the record that another program changed since it was read. Only that case is
    // offered the choice; any other failure ends the save.
    if (!r.Ok && !from.isEmpty() && r.Conflict == from) {
        // Changed by another program since it was read: theirs is kept either way.
        const MessageAnswer answer = Ask(ThreeWayQuestion(MessageIcon::Warning, kAddressBookCaption,
            r.Error + QStringLiteral("。\r\n［はい］この画面の内容で上書きします（元に戻すで、ほかで書き換えられた内容に戻せます）。\r\n"
                                     "［いいえ］この画面の内容を別のデータとして保存します。"),
            MessageAnswer::Cancel));
        if (answer == MessageAnswer::Cancel) {
            *kept = true;
            return false;
        }
        // Yes overwrites: the file's present bytes become the change's before state, so an undo
        // brings back the other program's version.
        if (answer == MessageAnswer::Yes) {
            bool ok = false;
            for (FileChange& c : changes)
                if (c.Name == from)
                    c.Before = ReadGroupFile(folder, from, &ok);
        } else {
            // No saves the form as a new record: only the fields and the two honorifics are
            // carried into a record with no source, and the other program's file stays as it is.
            AddressRecord copy;
            copy.Fields = draft_.Fields;
            copy.Honorific1 = draft_.Honorific1;
            copy.Honorific2 = draft_.Honorific2;
            draft_ = copy;
            changes = PlanRecordSave(write, folder, QString(), draft_, IsMarkedShown(), &name);
        }
        // History for an overwrite follows the old name as usual; for a new copy it clears rows
        // under the new name.
        edits = historyFor(answer == MessageAnswer::Yes ? from : QString(), name);
        r = WriteWithHistory(write, changes, edits);
    }
    if (!r.Ok) {
        emit Problem(r.Error);
        return false;
    }
    // The step is pushed after the files are written, so push's immediate redo is skipped.
    auto* step = new AddressStep(this, from.isEmpty() ? addressstep::kNew : addressstep::kEdit, AddressStep::Kind::Files);
    step->Changes = changes;
    step->Edits = edits;
    step->RedoFocus = {group_, name};
    step->UndoFocus = {group_, from};
    history_.push(step);
    // The form now shows the record as written.
    current_ = name;
    FilesChanged(changes, {group_, name});
    if (RecordNameAltered(draft_.Fields[FieldName1], draft_.Fields[FieldCompany]))
        emit Notice(QStringLiteral("ファイル名に使えない文字は全角にしました（%1）").arg(name));
    return true;
}

bool AddressSession::SaveDraft()
{
    // Nothing to save counts as success, so callers may go on.
    if (!HasUnsavedChanges())
        return true;
    if (!IsWorthWriting(draft_)) {
        emit Problem(QStringLiteral("氏名も住所もないデータは保存できません。氏名か住所を入力してください"));
        return false;
    }
    bool kept = false;
    return WriteDraft(&kept);
}

bool AddressSession::Settle()
{
    if (!HasUnsavedChanges())
        return true;
    if (!IsWorthWriting(draft_)) {
        // A draft with no name or address cannot be saved; the choice is only to discard it (Yes)
        // or stay (any other answer).
        const MessageAnswer answer = Ask(Question(MessageIcon::Question, kAddressBookCaption,
            QStringLiteral("氏名も住所もないため、このデータは保存できません。\r\n入力した内容を捨てますか？"), MessageAnswer::No));
        if (answer != MessageAnswer::Yes)
            return false;
        RevertDraft();
        return true;
    }
    for (;;) {
        QString problem;
        // Problem is caught while WriteDraft runs, to quote its message in the retry question. The
        // connection is dropped after each try, so the lambda never outlives the local it writes.
        const QMetaObject::Connection listen = connect(this, &AddressSession::Problem, this, [&problem](const QString& text) {
            problem = text;
        });
        bool kept = false;
        const bool saved = WriteDraft(&kept);
        disconnect(listen);
        if (saved)
            return true;
        if (kept)
            return false;
        const MessageAnswer answer = Ask(ThreeWayQuestion(MessageIcon::Warning, kAddressBookCaption,
            problem + QStringLiteral("。\r\nもう一度保存しますか？（［いいえ］で変更を捨てます）"), MessageAnswer::Cancel));
        // Yes retries, No discards the edits and lets the caller go on, Cancel keeps them and
        // stops the caller.
        if (answer == MessageAnswer::Yes)
            continue;
        if (answer == MessageAnswer::No) {
            RevertDraft();
            return true;
        }
        return false;
    }
}

bool AddressSession::PerformFiles(const QString& name, const ChangeSet& changes, const Focus& after, DataWrite* write,
    std::vector<HistoryEdit> edits)
{
    // Nothing to write pushes no step, so the undo history gains no empty entry.
    if (changes.empty() && edits.empty())
        return true;
    // Taken before writing, so an undo returns to the group and record shown now.
    Focus before{group_, current_};
    QStringList folders;
    for (const FileChange& c : changes)
        folders << c.Folder;
    for (const HistoryEdit& e : edits)
        folders << e.Folder << e.ToFolder;
    folders.removeAll(QString());
    std::optional<DataWrite> own;
    // A DataWrite passed in is the one the names were chosen with (FreeName, PlanRecordSave);
    // otherwise one is made for every folder the changes and edits touch.
    if (!write)
        write = &own.emplace(root_, folders);
    const ChangeResult r = WriteWithHistory(*write, changes, edits);
    if (!r.Ok) {
        emit Problem(r.Error);
        return false;
    }
    auto* step = new AddressStep(this, name, AddressStep::Kind::Files);
    step->Changes = changes;
    step->Edits = edits;
    step->RedoFocus = after;
    step->UndoFocus = before;
    history_.push(step);
    FilesChanged(changes, after);
    return true;
}

// Brings the list and the form up to date after a step, without listing the folder again. Only
// changes to visible records of the shown group count.
void AddressSession::FilesChanged(const ChangeSet& changes, const Focus& focus)
{
    const QString folder = CurrentFolder();
    bool reshaped = false;
    std::vector<int> updated;
    std::vector<int> freed;   // entries of names that went, taken by the names that came
    for (const FileChange& c : changes) {
        // Entries of removed files are freed first so that files written by the same step can take
        // their places. A rename A -> B thus keeps its row, emitting RecordUpdated instead of a
        // reset.
        if (c.Folder != folder || IsHiddenGroupFile(c.Name) || c.After)
            continue;
        const int i = IndexOf(c.Name);
        if (i >= 0)
            freed.push_back(i);
    }
    std::sort(freed.begin(), freed.end());
    size_t nextFreed = 0;
    for (const FileChange& c : changes) {
        if (c.Folder != folder || IsHiddenGroupFile(c.Name) || !c.After)
            continue;
        RecordSummary s = SummaryOfFile(folder, c.Name);
        // A written file whose summary cannot be read is left out. If it was a renamed record, its
        // freed entry is erased below.
        if (s.FileName.isEmpty())
            continue;
        int i = IndexOf(c.Name);
        if (i < 0 && nextFreed < freed.size())
            i = freed[nextFreed++];
        if (i >= 0) {
            // Stays where it was under the mouse; it moves when the list is next sorted.
            records_[static_cast<size_t>(i)] = std::move(s);
            updated.push_back(i);
        } else {
            // A record with no entry to reuse is inserted in sorted place, which changes row
            // numbers, so the list is reset.
            records_.insert(std::upper_bound(records_.begin(), records_.end(), s, LessInReadingOrder), std::move(s));
            reshaped = true;
        }
    }
    if (nextFreed < freed.size()) {
        // Erased from the highest index down, so the indices still to erase stay valid.
        for (size_t k = freed.size(); k-- > nextFreed;)
            records_.erase(records_.begin() + freed[k]);
        reshaped = true;
    }
    if (reshaped) {
        emit RecordsReset();
    } else {
        for (const int i : updated)
            emit RecordUpdated(i);
    }
    // The form follows the step; a record the step did not touch keeps what the form holds.
    bool touched = false;
    for (const FileChange& c : changes)
        if (c.Folder == folder && c.Name == current_ && !current_.isEmpty())
            touched = true;
    // A step in another group (such as an undone move) shows that group first.
    if (focus.Group >= 0 && focus.Group != group_ && focus.Group < groups_.Names.size())
        ShowGroup(focus.Group);
    // The focus record is shown when it differs from the form, was rewritten, or nothing is shown.
    // Failing that, the current record stays, reloaded when it was rewritten, and a new unsaved
    // one stays as it is. Failing that, the first record is shown, or nothing.
    if (!focus.Name.isEmpty() && IndexOf(focus.Name) >= 0) {
        if (focus.Name != current_ || touched || !hasRecord_)
            ShowRecord(focus.Name);
    } else if (hasRecord_ && (current_.isEmpty() || IndexOf(current_) >= 0)) {
        if (touched)
            ShowRecord(current_);
    } else if (!records_.empty()) {
        ShowRecord(records_.front().FileName);
    } else {
        ShowNothing();
    }
    emit DataChanged();
}

bool AddressSession::DuplicateRecord()
{
    // Settle runs before anything is copied, so the copy is of the record as saved, taken from
    // shown_.
    if (!hasRecord_ || !Settle() || current_.isEmpty())
        return false;
    AddressRecord copy;
    copy.Fields = shown_.Fields;
    copy.Honorific1 = shown_.Honorific1;
    copy.Honorific2 = shown_.Honorific2;
    const QString folder = CurrentFolder();
    DataWrite write(root_, {folder});
    QString name;
    // A copy is not printed until the user marks it.
    const ChangeSet changes = PlanRecordSave(write, folder, QString(), copy, false, &name);
    // The fresh name may carry rows left by an earlier record of that name; they are removed, and
    // come back with an undo.
    HistoryEdit stale;
    stale.Type = HistoryEdit::Kind::Remove;
    stale.Folder = folder;
    stale.Record = HistoryName(name);
    return PerformFiles(addressstep::kDuplicate, changes, {group_, name}, &write, {stale});
}

bool AddressSession::DeleteRecord(const QString& fileName)
{
    if (!CheckGroupList())
        return false;
    const QString folder = CurrentFolder();
    bool ok = false;
    // The file's bytes are read first, since an undo must write them back. A file that cannot be
    // read is not deleted.
    const std::optional<QByteArray> bytes = ReadGroupFile(folder, fileName, &ok);
    if (!ok || !bytes) {
        emit Problem(QStringLiteral("%1 を削除できません（読めません）").arg(fileName));
        CheckDisk();
        return false;
    }
    if (fileName == current_) {
        // The user chose to delete it: what the form held goes with it.
        draft_ = shown_;
    }
    const int at = IndexOf(fileName);
    Focus after{group_, QString()};
    if (fileName == current_ && at >= 0 && records_.size() > 1)
        after.Name = records_[static_cast<size_t>(at + 1 < static_cast<int>(records_.size()) ? at + 1 : at - 1)].FileName;
    HistoryEdit rows;
    rows.Type = HistoryEdit::Kind::Remove;
    rows.Folder = folder;
    rows.Record = HistoryName(fileName);
    // Before bytes and no after: a removal that the undo writes back.
    return PerformFiles(addressstep::kDelete, {{folder, fileName, bytes, std::nullopt}}, after, nullptr, {rows});
}

bool AddressSession::SetMarked(const QString& fileName, bool marked)
{
    QString from = fileName;
    const bool shown = fileName == current_ && hasRecord_;
    if (shown) {
        // The form's edits are written first; they may give the file another name.
        if (!Settle())
            return false;
        from = current_;
    }
    // Already in the wanted state: nothing to write.
    if (IsMarkedRecord(from) == marked)
        return true;
    if (!CheckGroupList())
        return false;
    const QString folder = CurrentFolder();
    bool ok = false;
    const std::optional<QByteArray> bytes = ReadGroupFile(folder, from, &ok);
    if (!ok || !bytes) {
        emit Problem(QStringLiteral("%1 の名前を変えられません（読めません）").arg(from));
        CheckDisk();
        return false;
    }
    DataWrite write(root_, {folder});
    QString to = marked ? QStringLiteral("■") + from : UnmarkedName(from);
    bool taken = false;
    if (to != from) {
        bool exists = false;
        // A name whose presence cannot be checked is treated as taken, so an existing file is
        // never overwritten.
        exists = ReadGroupFile(folder, to, &ok).has_value() || !ok;
        taken = exists;
    }
    if (taken)
        to = write.FreeName(folder, BaseOfFileName(from), marked, from);
    std::vector<HistoryEdit> edits;
    if (HistoryName(from) != HistoryName(to)) {
        HistoryEdit e;
        e.Type = HistoryEdit::Kind::Rename;
        e.Folder = folder;
        e.Record = HistoryName(from);
        e.To = HistoryName(to);
        edits.push_back(e);
    }
    // Removal of the old name and writing of the same bytes under the new name form one step. The
    // form follows the new name only when it showed the record.
    return PerformFiles(addressstep::kMark, {{folder, from, bytes, std::nullopt}, {folder, to, std::nullopt, bytes}},
        {group_, shown ? to : QString()}, &write, edits);
}

bool AddressSession::MoveRecordToGroup(const QString& fileName, int group)
{
    // Moving to the shown group, or to no valid group, is refused.
    if (group < 0 || group >= groups_.Names.size() || group == group_)
        return false;
    QString from = fileName;
    if (fileName == current_ && hasRecord_) {
        if (!Settle())
            return false;
        from = current_;
    }
    if (!CheckGroupList())
        return false;
    const QString folder = CurrentFolder();
    const QString target = GroupFolderOf(group);
    bool ok = false;
    const std::optional<QByteArray> bytes = ReadGroupFile(folder, from, &ok);
    if (!ok || !bytes) {
        emit Problem(QStringLiteral("%1 を移せません（読めません）").arg(from));
        CheckDisk();
        return false;
    }
    DataWrite write(root_, {folder, target});
    // The name is made free in the target folder, so a record of the same name there is never
    // overwritten; the mark is kept.
    const QString to = write.FreeName(target, BaseOfFileName(from), IsMarkedRecord(from));
    const int at = IndexOf(from);
    Focus after{group_, QString()};
    // Same rule as for deleting: the form moves to the next record in this group, or to the
    // previous one.
    if (from == current_ && at >= 0 && records_.size() > 1)
        after.Name = records_[static_cast<size_t>(at + 1 < static_cast<int>(records_.size()) ? at + 1 : at - 1)].FileName;
    HistoryEdit move;
    move.Type = HistoryEdit::Kind::Move;
    move.Folder = folder;
    move.ToFolder = target;
    move.Record = HistoryName(from);
    move.To = HistoryName(to);
    return PerformFiles(addressstep::kMove, {{folder, from, bytes, std::nullopt}, {target, to, std::nullopt, bytes}}, after,
        &write, {move});
}

bool AddressSession::ApplySuggestion(const AddressProblem& problem)
{
    if (group_ < 0 || !Settle() || !CheckGroupList())
        return false;
    const QString folder = CurrentFolder();
    // Loaded from disk, not from the form: Settle has just written any edits.
    const RecordLoad load = LoadRecord(folder, problem.FileName);
    if (!load.Ok) {
        emit Problem(load.Error);
        CheckDisk();
        return false;
    }
    AddressRecord record = load.Record;
    QString error;
    if (!ApplyAddressSuggestion(problem, &record, &error)) {
        emit Problem(error);
        return false;
    }
    DataWrite write(root_, {folder});
    if (!write.Ready()) {
        emit Problem(write.Error());
        return false;
    }
    QString name;
    // Saved in place with its mark kept. The name may still change if the suggestion alters a
    // field the file name is made from.
    const ChangeSet changes = PlanRecordSave(write, folder, problem.FileName, record, IsMarkedRecord(problem.FileName), &name);
    // The form shows the record put right.
    return PerformFiles(problem.SuggestedCode.isEmpty() ? addressstep::kFixAddress : addressstep::kFixPostcode, changes,
        {group_, name}, &write);
}

bool AddressSession::MergeDuplicates(const QStringList& fileNames)
{
    QStringList files = fileNames;
    // Listing a file twice would merge it with itself and then delete it; at least two distinct
    // records are needed.
    files.removeDuplicates();
    if (group_ < 0 || files.size() < 2 || !Settle() || !CheckGroupList())
        return false;
    const QString folder = CurrentFolder();
    std::vector<AddressRecord> records;
    bool marked = false;
    for (const QString& file : files) {
        RecordLoad load = LoadRecord(folder, file);
        if (!load.Ok) {
            emit Problem(load.Error);
            CheckDisk();
            return false;
        }
        // The merged record is marked when any of the merged ones was.
        marked = marked || IsMarkedRecord(file);
        records.push_back(std::move(load.Record));
    }
    const AddressRecord merged = MergeAddressRecords(records.front(), {records.begin() + 1, records.end()});
    DataWrite write(root_, {folder});
    if (!write.Ready()) {
        emit Problem(write.Error());
        return false;
    }
    QString name;
    ChangeSet changes = PlanRecordSave(write, folder, files.front(), merged, marked, &name);
    for (qsizetype i = 1; i < files.size(); ++i)
        changes.push_back({folder, files[i], records[static_cast<size_t>(i)].SourceBytes, std::nullopt});
    // The card history: the first keeps its rows (under its new name), and gets every mark the
    // others had in each year; their rows go with them (and come back with an undo).
    std::vector<HistoryEdit> edits;
    const QString kept = HistoryName(name);
    if (HistoryName(files.front()) != kept) {
        HistoryEdit e;
        e.Type = HistoryEdit::Kind::Rename;
        e.Folder = folder;
        e.Record = HistoryName(files.front());
        e.To = kept;
        edits.push_back(e);
    }
    for (qsizetype i = 1; i < files.size(); ++i) {
        const QString other = HistoryName(files[i]);
        // Each nonzero mark row of another record becomes a SetMarks edit with On set. A year
        // where the other was marked sent thus marks the kept record sent too, and marks it
        // already had stay.
        for (const CardHistoryRow& row : cards_.History.RowsOf(other)) {
            if (row.Marks == 0)
                continue;
            HistoryEdit e;
            e.Type = HistoryEdit::Kind::SetMarks;
            e.Folder = folder;
            e.Record = kept;
            e.Year = row.Year;
            e.Marks = row.Marks;
            e.On = true;
            edits.push_back(e);
        }
        HistoryEdit gone;
        gone.Type = HistoryEdit::Kind::Remove;
        gone.Folder = folder;
        gone.Record = other;
        edits.push_back(gone);
    }
    return PerformFiles(addressstep::kMergeDuplicates, changes, {group_, name}, &write, std::move(edits));
}

SessionImport AddressSession::Import(const QString& path, const WriteProgress& progress)
{
    SessionImport result;
    if (!Settle()) {
        result.Message = QStringLiteral("読み込みをやめました");
        return result;
    }
    AddressImport read = ReadAddressFile(path);
    result.Kind = read.Kind;
    result.Problems = read.Problems;
    if (!read.Ok) {
        result.Message = read.Error.isEmpty() ? QStringLiteral("%1 を読み込めません").arg(path) : read.Error;
        return result;
    }
    // The first import of an empty book makes a group named after the file.
    bool made = false;
    // When groups exist but none is shown, the first group receives the import.
    if (group_ < 0) {
        if (groups_.Names.isEmpty()) {
            if (!AddGroup(GroupNameFromFile(path))) {
                result.Message = QStringLiteral("グループを作れません");
                return result;
            }
            made = true;
        } else {
            ShowGroup(0);
        }
    }
    if (!CheckGroupList()) {
        result.Message = QStringLiteral("グループの一覧がほかで変更されています");
        return result;
    }
    // writing_ keeps CheckDisk away while the folder fills.
    writing_ = true;
    GroupImport r = AddAddresses(CurrentFolder(), std::move(read), progress);
    writing_ = false;
    result.Stopped = r.Stopped;
    if (!r.Ok) {
        result.Message = r.Error;
        // The group made for this import is taken away again through its own step. The step is
        // then marked done and obsolete, so redo does no work and QUndoStack deletes it from the
        // history.
        if (made && RunStep(true)) {
            // The group made for it goes again, and from the history too.
            auto* step = const_cast<AddressStep*>(static_cast<const AddressStep*>(history_.command(history_.index())));
            step->MarkApplied();
            step->setObsolete(true);
            history_.redo();
        }
        return result;
    }
    auto* step = new AddressStep(this, addressstep::kImport, AddressStep::Kind::Files);
    step->Changes = r.Written;
    step->Edits = r.Edits;
    // The import may have written history edits, so the marks are read again before the list is
    // updated.
    LoadCards();
    // No focus name, so FilesChanged keeps the shown record if it is still listed.
    step->RedoFocus = {group_, QString()};
    step->UndoFocus = {group_, current_};
    history_.push(step);
    FilesChanged(r.Written, {group_, QString()});
    result.Ok = true;
    result.Added = r.Added;
    result.Message = QStringLiteral("%1件を読み込みました").arg(r.Added);
    return result;
}

// ---- group steps ----

bool AddressSession::AddGroup(const QString& name)
{
    if (!Settle())
        return false;
    // These bytes are what InsertGroup expects and what the step's undo restores; the list is
    // reread first if they differ from what was last read.
    const std::optional<QByteArray> before = GroupListBytes(root_);
    if (before != listBytes_)
        ReadGroups();
    // New groups always go at the end.
    const int position = static_cast<int>(groups_.Names.size());
    const GroupChange c = InsertGroup(root_, position, name, {}, before);
    if (!c.Ok) {
        emit Problem(c.Error);
        return false;
    }
    auto* step = new AddressStep(this, addressstep::kAddGroup, AddressStep::Kind::AddGroup);
    step->Position = position;
    step->NewName = name;
    step->ListBefore = before;
    step->ListAfter = GroupListBytes(root_);
    step->RedoGroup = position;
    // An undo returns to the group shown before, or to none.
    step->UndoGroup = group_ >= 0 ? group_ : -1;
    history_.push(step);
    GroupsRestructured(position);
    return true;
}

bool AddressSession::RenameGroup(int position, const QString& name)
{
    // No Settle: renaming leaves the shown group and its records where they are.
    if (position < 0 || position >= groups_.Names.size() || !CheckGroupList())
        return false;
    const QString old = groups_.Names[position];
    if (old == name)
        return true;
    const std::optional<QByteArray> before = listBytes_;
    const GroupChange c = RenameGroupAt(root_, position, name, before);
    if (!c.Ok) {
        emit Problem(c.Error);
        return false;
    }
    auto* step = new AddressStep(this, addressstep::kRenameGroup, AddressStep::Kind::RenameGroup);
    step->Position = position;
    step->OldName = old;
    step->NewName = name;
    step->ListBefore = before;
    step->ListAfter = GroupListBytes(root_);
    step->RedoGroup = step->UndoGroup = group_;
    history_.push(step);
    ReadGroups();
    emit GroupsChanged();
    emit DataChanged();
    return true;
}

bool AddressSession::DeleteGroup(int position)
{
    if (position < 0 || position >= groups_.Names.size())
        return false;
    if (!Settle() || !CheckGroupList())
        return false;
    const std::optional<QByteArray> before = listBytes_;
    // The step exists before RemoveGroup so the folder's files can be kept in it; it is deleted
    // when the removal fails.
    auto* step = new AddressStep(this, addressstep::kDeleteGroup, AddressStep::Kind::DeleteGroup);
    step->Position = position;
    step->OldName = groups_.Names[position];
    const GroupChange c = RemoveGroup(root_, position, &step->Files, before);
    if (!c.Ok) {
        delete step;
        emit Problem(c.Error);
        return false;
    }
    step->ListBefore = before;
    step->ListAfter = GroupListBytes(root_);
    step->UndoGroup = position;
    // The group before the deleted one is shown, or the first when the first was deleted.
    step->RedoGroup = std::max(0, position - 1);
    history_.push(step);
    GroupsRestructured(step->RedoGroup);
    return true;
}

bool AddressSession::MoveGroup(int position, int delta)
{
    const int to = position + delta;
    // Both ends must be valid positions; a zero move is refused.
    if (position < 0 || to < 0 || to >= groups_.Names.size() || position >= groups_.Names.size() || delta == 0)
        return false;
    if (!Settle() || !CheckGroupList())
        return false;
    const std::optional<QByteArray> before = listBytes_;
    const GroupChange c = MoveGroupTo(root_, position, to, before);
    if (!c.Ok) {
        emit Problem(c.Error);
        return false;
    }
    auto* step = new AddressStep(this, addressstep::kMoveGroup, AddressStep::Kind::MoveGroup);
    step->Position = position;
    step->Target = to;
    step->ListBefore = before;
    step->ListAfter = GroupListBytes(root_);
    step->RedoGroup = to;
    step->UndoGroup = position;
    history_.push(step);
    GroupsRestructured(to);
    return true;
}

void AddressSession::GroupsRestructured(int focusGroup)
{
    ReadGroups();
    emit GroupsChanged();
    // The focus is clamped into range, since the list can have shrunk.
    ShowGroup(groups_.Names.isEmpty() ? -1 : std::clamp(focusGroup, 0, static_cast<int>(groups_.Names.size()) - 1));
    emit DataChanged();
}

// ---- 年賀状の一年 ----

void AddressSession::SetCardYear(int year)
{
    // Years outside the card range and the year already set are ignored without a signal.
    if (!IsCardYear(year) || year == cardYear_)
        return;
    cardYear_ = year;
    emit CardYearChanged(year);
    emit CardMarksChanged();
}

int AddressSession::CardMarks(const QString& fileName) const
{
    return cards_.History.Marks(HistoryName(fileName), cardYear_);
}

AddressSession::CardCounts AddressSession::Counts() const
{
    CardCounts counts;
    for (const RecordSummary& r : records_) {
        const int marks = CardMarks(r.FileName);
        // Each mark is counted on its own, so a record both sent and received adds one to each
        // count.
        counts.Sent += (marks & MarkSent) != 0;
        counts.Received += (marks & MarkReceived) != 0;
        counts.Mourning += (marks & MarkMourning) != 0;
    }
    return counts;
}

QString AddressSession::CountsText() const
{
    const CardCounts c = Counts();
    return QStringLiteral("出 %1 ／ 受 %2 ／ 喪 %3").arg(c.Sent).arg(c.Received).arg(c.Mourning);
}

bool AddressSession::ToggleCardMark(const QString& fileName, CardMark mark)
{
    const QString name = mark == MarkSent ? addressstep::kSentMark
        : mark == MarkReceived            ? addressstep::kReceivedMark
                                          : addressstep::kMourningMark;
    // The mark is turned on when the record lacks it in the current year, and off when it has it.
    return SetCardMark({fileName}, mark, !(CardMarks(fileName) & mark), cardYear_, name);
}

bool AddressSession::SetCardMark(const QStringList& fileNames, CardMark mark, bool on, int year, const QString& name)
{
    if (!IsCardYear(year)) {
        emit Problem(QStringLiteral("年は%1年から%2年までです").arg(kFirstCardYear).arg(kLastCardYear));
        return false;
    }
    if (fileNames.isEmpty() || group_ < 0 || !CheckGroupList())
        return false;
    const QString folder = CurrentFolder();
    std::vector<HistoryEdit> edits = SetMarkEdits(folder, fileNames, year, mark, on);
    // Only history edits, no record files; the empty focus name keeps the form as it is.
    return PerformFiles(name, {}, {group_, QString()}, nullptr, std::move(edits));
}

// ---- undo and redo ----

bool AddressSession::RunStep(bool undo)
{
    const int index = history_.index();
    // Undo applies the step just below the stack index, redo the step at it.
    const int at = undo ? index - 1 : index;
    if (at < 0 || at >= history_.count())
        return false;
    auto* step = const_cast<AddressStep*>(static_cast<const AddressStep*>(history_.command(at)));
    // The step is applied first and the stack is moved only on success. A failure leaves the
    // history where it was, so the action can be tried again.
    if (!step->Apply(undo))
        return false;
    step->MarkApplied();
    if (undo)
        history_.undo();
    else
        history_.redo();
    return true;
}

bool AddressSession::Undo()
{
    // Settle comes first, since undoing or redoing can replace the record on the form.
    if (!Settle())
        return false;
    return RunStep(true);
}

bool AddressSession::Redo()
{
    if (!Settle())
        return false;
    return RunStep(false);
}

// ---- other programs ----

void AddressSession::Watch()
{
    if (!watcher_)
        return;
    QStringList wanted;
    // The data folder is watched for changes to the group list file, the group folder for records
    // coming and going, and the shown record's file for edits.
    const QString data = root_ + QStringLiteral("Add_Data");
    if (QFileInfo(data).isDir())
        wanted << data;
    if (group_ >= 0 && QFileInfo(CurrentFolder()).isDir())
        wanted << CurrentFolder();
    if (hasRecord_ && !current_.isEmpty())
        wanted << CurrentFolder() + u'/' + current_;
    // Only what changed: watching a folder of ten thousand files again costs.
    const QStringList watched = watcher_->files() + watcher_->directories();
    QStringList gone, added;
    for (const QString& path : watched)
        if (!wanted.contains(path))
            gone << path;
    for (const QString& path : wanted)
        if (!watched.contains(path))
            added << path;
    if (!gone.isEmpty())
        watcher_->removePaths(gone);
    if (!added.isEmpty())
        watcher_->addPaths(added);
}

void AddressSession::CheckDisk()
{
    // Our own writes come in as watcher events too; while writing_ is set they are ignored.
    if (writing_)
        return;
    if (GroupListBytes(root_) != listBytes_)
        CheckGroupList();
    if (group_ < 0)
        return;
    const QString folder = CurrentFolder();
    // A vanished group folder empties the list and reports it once; while the list stays empty,
    // later checks stay quiet.
    if (!QFileInfo(folder).isDir()) {
        if (!records_.empty()) {
            records_.clear();
            emit RecordsReset();
            emit Problem(QStringLiteral("グループ「%1」のフォルダ（%2）がなくなりました").arg(groups_.Names.value(group_), folder));
            emit DataChanged();
        }
    } else {
        // What other programs added, changed or removed, found by the files' stamps.
        QStringList unreadable;
        const QStringList names = ListAddressRecords(folder, &unreadable);
        QHash<QString, int> known;
        for (size_t i = 0; i < records_.size(); ++i)
            known.insert(records_[i].FileName, static_cast<int>(i));
        // The list is reshaped when the count differs, the unreadable names differ, or (below) a
        // name is new. A file renamed elsewhere keeps the count but adds an unknown name.
        bool reshaped = names.size() != static_cast<qsizetype>(records_.size()) || unreadable != unreadable_;
        std::vector<int> updated;
        std::vector<RecordSummary> added;
        for (const QString& name : names) {
            const auto it = known.constFind(name);
            if (it == known.cend()) {
                added.push_back(SummaryOfFile(folder, name));
                reshaped = true;
                continue;
            }
            RecordSummary& s = records_[static_cast<size_t>(*it)];
            // A known name whose stamp changed gets a new summary in place; its row number stays.
            if (StampOf(folder, name) != s.Stamp) {
                s = SummaryOfFile(folder, name);
                updated.push_back(*it);
            }
        }
        if (reshaped) {
            const QSet<QString> present(names.cbegin(), names.cend());
            // Names no longer in the folder go, and with them summaries that could not be read.
            std::erase_if(records_, [&](const RecordSummary& r) { return !present.contains(r.FileName) || r.FileName.isEmpty(); });
            for (RecordSummary& s : added)
                if (!s.FileName.isEmpty())
                    records_.insert(std::upper_bound(records_.begin(), records_.end(), s, LessInReadingOrder), std::move(s));
            unreadable_ = unreadable;
            emit RecordsReset();
        } else {
            for (const int i : updated)
                emit RecordUpdated(i);
        }
        if (reshaped || !updated.empty())
            emit DataChanged();
    }
    // Marks made by another window.
    if (QFileInfo(folder).isDir() && StampOf(folder, kCardHistoryFile) != cardsStamp_)
        LoadCards();
    // The record shown.
    if (!hasRecord_ || current_.isEmpty())
        return;
    bool ok = false;
    const std::optional<QByteArray> now = ReadGroupFile(folder, current_, &ok);
    // now is empty when the file is gone or unreadable, which never equals the bytes shown.
    if (now == shown_.SourceBytes)
        return;
    // With no unsaved edits the form simply follows the disk: it reloads, or moves to the first
    // record when the file is gone.
    if (!HasUnsavedChanges()) {
        const QString name = current_;
        if (now) {
            ShowRecord(name);
            emit Notice(QStringLiteral("%1 はほかで変更されたため、読み込み直しました").arg(name));
        } else {
            emit Notice(QStringLiteral("%1 はほかで削除されました").arg(name));
            if (!records_.empty())
                ShowRecord(records_.front().FileName);
            else
                ShowNothing();
        }
        return;
    }
    // With unsaved edits nothing is replaced; the window is told whether the file was changed or
    // deleted and decides what to do.
    emit ShownChangedOnDisk(!now.has_value());
}

} // namespace kavrel
