#pragma once

#include "address/addressstore.h"
#include "address/cardhistory.h"

#include <QHash>

#include <optional>
#include <vector>

// The New Year card history of a group as a file of its folder, written with the records.
namespace kavrel {

// The history file's bytes may be this large (ten thousand records of many years fit easily).
constexpr qsizetype kCardHistoryLimit = 256 * 1024 * 1024;

// A group's history and the bytes of its file it was read from (or will be written as).
struct HistoryState {
    CardHistory History;
    std::optional<QByteArray> Bytes;
};

// A group's history as it is on disk; ok is false (and the history empty) when the file is there
// but cannot be read. problems receives the lines kept without being understood.
CardHistory ReadCardHistory(const QString& folder, bool* ok, QStringList* problems = nullptr);
HistoryState ReadHistoryState(const QString& folder, bool* ok, QStringList* problems = nullptr);

// Reads the history files of the folders the edits touch (the caller holds their locks), applies
// the edits in order and adds each file's change (from what is on disk to the new bytes) to
// changes. states may hold histories already read: one whose bytes are still those on disk is
// taken (moved) instead of read again. Afterwards states holds every touched folder's new
// history and bytes. False with error when a file cannot be read.
bool PlanHistoryEdits(std::vector<HistoryEdit>& edits, ChangeSet& changes, QHash<QString, HistoryState>* states,
    QString* error);

// Sets (or clears) mark in year on the named records of the group folder, as one write under the
// group's lock (root is the address data root). False with error when the history cannot be
// read or written; nothing is changed then.
bool SetCardMarks(const QString& root, const QString& folder, const QStringList& names, int year, CardMark mark,
    bool on, QString* error);

} // namespace kavrel
