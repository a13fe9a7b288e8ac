/*
 * Reads, edits and writes a group folder's card history file. ReadHistoryState keeps the parsed
 * history together with the bytes it came from. PlanHistoryEdits can therefore reuse a history
 * whose bytes still match the disk. PlanHistoryEdits loads each touched folder once, applies every
 * edit in order to the in-memory histories, and turns each history into a change from the old
 * bytes to the new ones. SetCardMarks wraps this for one folder inside a single DataWrite and
 * applies the resulting changes.
 */
#include "address/historyfile.h"

namespace kavrel {

HistoryState ReadHistoryState(const QString& folder, bool* ok, QStringList* problems)
{
    HistoryState state;
    state.Bytes = ReadGroupFile(folder, kCardHistoryFile, ok, kCardHistoryLimit);
    // On a read failure the bytes are dropped as well, so the returned state has neither bytes nor
    // a history.
    if (!*ok) {
        state.Bytes.reset();
        return state;
    }
    // A missing file has no bytes and leaves the default, empty history.
    if (state.Bytes)
        state.History = CardHistory::Parse(*state.Bytes, problems);
    return state;
}

CardHistory ReadCardHistory(const QString& folder, bool* ok, QStringList* problems)
{
    return ReadHistoryState(folder, ok, problems).History;
}

bool PlanHistoryEdits(std::vector<HistoryEdit>& edits, ChangeSet& changes, QHash<QString, HistoryState>* states,
    QString* error)
{
    if (edits.empty())
        return true;
    // The caller's states are swapped out, so *states is empty until it is refilled at the end,
    // and only touched folders are put back into it.
    QHash<QString, HistoryState> known;
    if (states)
        known.swap(*states);
    QHash<QString, std::optional<QByteArray>> before;
    QHash<QString, CardHistory> now;
    const auto load = [&](const QString& folder) -> bool {
        // An empty folder stands for "no second folder"; a folder already in now is not read again
        // within this call.
        if (folder.isEmpty() || now.contains(folder))
            return true;
        bool ok = false;
        const std::optional<QByteArray> bytes = ReadGroupFile(folder, kCardHistoryFile, &ok, kCardHistoryLimit);
        if (!ok) {
            *error = QStringLiteral("%1/%2 を読めません").arg(folder, kCardHistoryFile);
            return false;
        }
        before.insert(folder, bytes);
        // What was read before and is still on disk needs no reading again.
        const auto it = known.find(folder);
        // The optional bytes are compared, so a state recorded for a missing file matches only a
        // file that is still missing.
        if (it != known.end() && it->Bytes == bytes)
            now.insert(folder, std::move(it->History));
        else
            now.insert(folder, bytes ? CardHistory::Parse(*bytes) : CardHistory());
        return true;
    };
    for (HistoryEdit& e : edits) {
        if (!load(e.Folder) || !load(e.ToFolder))
            return false;
        CardHistory& from = now[e.Folder];
        // Both folders were loaded above, so operator[] inserts nothing here; with no ToFolder,
        // from and to are the same history.
        CardHistory& to = e.ToFolder.isEmpty() ? from : now[e.ToFolder];
        ApplyHistoryEdit(e, from, to);
    }
    for (auto it = now.begin(); it != now.end(); ++it) {
        const QByteArray bytes = it.value().Encode();
        std::optional<QByteArray> after;
        // An encoding with no bytes means no file: after stays empty, so the change removes the
        // file, and an empty history for a missing file gives no change at all.
        if (!bytes.isEmpty())
            after = bytes;
        const std::optional<QByteArray>& was = before.value(it.key());
        if (after != was)
            changes.push_back({it.key(), kCardHistoryFile, was, after});
        // Moved, not copied: a history of many years is many rows.
        if (states)
            (*states)[it.key()] = HistoryState{std::move(it.value()), after};
    }
    return true;
}

bool SetCardMarks(const QString& root, const QString& folder, const QStringList& names, int year, CardMark mark,
    bool on, QString* error)
{
    // The write for the folder is set up before the history is read, so reading and writing happen
    // within the same DataWrite.
    DataWrite write(root, {folder});
    if (!write.Ready()) {
        *error = write.Error();
        return false;
    }
    std::vector<HistoryEdit> edits = SetMarkEdits(folder, names, year, mark, on);
    ChangeSet changes;
    // With no states, every touched history is read from disk.
    if (!PlanHistoryEdits(edits, changes, nullptr, error))
        return false;
    const ChangeResult r = write.Apply(changes);
    if (!r.Ok)
        *error = r.Error;
    return r.Ok;
}

} // namespace kavrel
