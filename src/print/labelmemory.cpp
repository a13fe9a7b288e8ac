/*
 * Keeps a most-recent-first list of template path and sheet name pairs. The list is loaded once
 * from a tab-separated text file and rewritten whole on every change. The constructor fills
 * entries_ from the file and skips the header and any malformed lines. SheetFor looks a template
 * up by its absolute path. Remember moves, adds or drops that template's entry, trims the list to
 * kKept and writes the file again. IsPostcardSize and the path helpers do not touch the list.
 */
#include "print/labelmemory.h"

#include "common/folders.h"
#include "common/textfile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kavrel {

namespace {

// Remember writes this as the first line. The constructor only skips it and does not require it,
// so a file without it still loads.
const QString kHeader = QStringLiteral("kavrel labelruns 1");

// Names and paths with a tab or a line break cannot stand in a line of the file.
bool FitsALine(const QString& text)
{
    return !text.isEmpty() && !text.contains(u'\t') && !text.contains(u'\r') && !text.contains(u'\n');
}

QString Key(const QString& templatePath)
{
    // Keys are absolute paths, so a relative and an absolute spelling of one template find the
    // same entry. An empty path gives an empty key, which SheetFor reports as unknown and
    // FitsALine refuses in Remember.
    return templatePath.isEmpty() ? QString() : QFileInfo(templatePath).absoluteFilePath();
}

} // namespace

QString LabelRunsPath(const QString& appDataFolder)
{
    return appDataFolder + QStringLiteral("/labelruns.txt");
}

QString DefaultLabelRunsPath()
{
    return LabelRunsPath(CurrentEnvironment().DataHome + QStringLiteral("/kavrel"));
}

bool IsPostcardSize(QSizeF mm)
{
    // Template sizes are whole millimetres in the paper table; a hair either way still counts.
    constexpr double tolerance = 0.5;
    const auto near = [&](double a, double b) { return std::abs(a - b) <= tolerance; };
    const double shortSide = std::min(mm.width(), mm.height());
    const double longSide = std::max(mm.width(), mm.height());
    // Sorting the sides first makes either orientation match: 100×148 and 148×100 are both
    // postcards, and 148×200 is the double card, while A4 at 210×297 matches neither.
    return (near(shortSide, 100) && near(longSide, 148)) || (near(shortSide, 148) && near(longSide, 200));
}

LabelRunMemory::LabelRunMemory(QString path)
    : path_(std::move(path))
{
    if (path_.isEmpty() || !QFileInfo::exists(path_))
        return;
    const TextFileResult read = ReadTextFile(path_);
    if (!read.Ok)
        return;
    for (const QString& line : read.Lines) {
        if (line == kHeader)
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        // A line with no tab gives -1, a tab at position 0 leaves no path, and a tab as the last
        // character leaves no sheet, so all three lines are dropped. Any later tabs stay part of
        // the sheet name.
        if (tab <= 0 || tab + 1 >= line.size())
            continue;
        // Entries keep the file's order, which Remember wrote newest first.
        entries_.emplace_back(line.left(tab), line.mid(tab + 1));
    }
}

std::optional<QString> LabelRunMemory::SheetFor(const QString& templatePath) const
{
    const QString key = Key(templatePath);
    if (key.isEmpty())
        return std::nullopt;
    for (const auto& [path, sheet] : entries_)
        if (path == key)
            return sheet;
    return std::nullopt;
}

bool LabelRunMemory::Remember(const QString& templatePath, const std::optional<QString>& sheet, QString* error)
{
    const QString key = Key(templatePath);
    // A key or sheet name that would break the one-line-per-entry format is not stored, yet the
    // call still returns true, so the caller sees no write failure.
    if (!FitsALine(key) || (sheet && !FitsALine(*sheet)))
        return true;
    const auto same = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
    // Forgetting a template that was never remembered changes nothing, so no write happens.
    if (!sheet && same == entries_.end())
        return true;
    // The template is already the newest entry with the same sheet, so rewriting would give an
    // identical file.
    if (sheet && same != entries_.end() && same == entries_.begin() && same->second == *sheet)
        return true;
    if (same != entries_.end())
        entries_.erase(same);
    // With no sheet (plain pages), the old entry is only erased, so SheetFor then returns nothing
    // for this template.
    if (sheet)
        entries_.insert(entries_.begin(), {key, *sheet});
    // Dropping from the end removes the oldest entries: the 201st distinct template pushes the
    // last one out.
    if (entries_.size() > static_cast<size_t>(kKept))
        entries_.resize(kKept);
    QStringList lines{kHeader};
    for (const auto& [path, name] : entries_)
        lines << path + u'\t' + name;
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    return WriteTextFile(path_, lines, error);
}

} // namespace kavrel
