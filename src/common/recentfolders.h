#pragma once

#include <QString>

// The folders the file dialogs last chose from, so that each opens where the user was, in this
// run and the next.
namespace kavrel {

enum class FileDialogPlace { Export, Pictures, Underlay, Csv };

// Where they are kept between runs (a small text file in AppDataFolder), read at once; an empty
// path keeps them for this run only.
void SetRecentFoldersFile(const QString& path);

// The folder dialogs of that kind last chose from, or the home folder.
QString RecentFolder(FileDialogPlace place);

// A file chosen in a dialog of that kind: its folder is the one to open next, and is written
// to the file at once.
void RememberFolder(FileDialogPlace place, const QString& chosenFile);

} // namespace kavrel
