#include "common/recentfolders.h"

#include "common/textfile.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace kavrel {

namespace {

constexpr std::array<const char*, 4> kKeys = {"export", "pictures", "underlay", "csv"};

struct RecentFolders {
    QString File;
    std::array<QString, kKeys.size()> Folders;
};

RecentFolders& Recent()
{
    static RecentFolders recent;
    return recent;
}

// One line per kind: its key, a tab, the folder.
void Load(RecentFolders& recent)
{
    recent.Folders = {};
    if (recent.File.isEmpty() || !QFileInfo(recent.File).isFile())
        return;
    const TextFileResult read = ReadTextFile(recent.File);
    if (!read.Ok)
        return;
    for (const QString& line : read.Lines) {
        const qsizetype tab = line.indexOf(u'\t');
        for (size_t k = 0; k < kKeys.size(); ++k)
            if (tab > 0 && line.left(tab) == QLatin1String(kKeys[k]))
                recent.Folders[k] = line.mid(tab + 1);
    }
}

void Save(const RecentFolders& recent)
{
    if (recent.File.isEmpty())
        return;
    QStringList lines;
    for (size_t k = 0; k < kKeys.size(); ++k)
        if (!recent.Folders[k].isEmpty())
            lines << QLatin1String(kKeys[k]) + u'\t' + recent.Folders[k];
    // Losing this file costs a click in a dialog, nothing more: a failed write is passed over.
    WriteTextFile(recent.File, lines);
}

} // namespace

void SetRecentFoldersFile(const QString& path)
{
    Recent().File = path;
    Load(Recent());
}

QString RecentFolder(FileDialogPlace place)
{
    const QString& folder = Recent().Folders[static_cast<size_t>(place)];
    // A folder since removed (an unplugged stick, say) opens the home folder instead.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void RememberFolder(FileDialogPlace place, const QString& chosenFile)
{
    if (chosenFile.isEmpty())
        return;
    const QString folder = QFileInfo(chosenFile).absolutePath();
    QString& kept = Recent().Folders[static_cast<size_t>(place)];
    if (kept == folder)
        return;
    kept = folder;
    Save(Recent());
}

} // namespace kavrel
