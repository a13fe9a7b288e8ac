#include "shell/startup.h"

#include "common/numbers.h"
#include "common/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kavrel {

namespace {

constexpr int kAdjustmentLimit = 30;

// Joins a folder and a name with exactly one "/" between them.
QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString WithTrailingSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool IsFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Creates the folder itself when it is missing. Its parent must already exist: a parent that is
// gone (an unmounted share named by a redirect file, say) is not conjured up locally.
void CreateFolder(const QString& path)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return;
    QDir().mkdir(path);
}

// First line of one of the small redirect files, or nothing when the file is absent or unreadable.
bool ReadFirstLine(const QString& path, QString* line)
{
    if (!QFileInfo(path).isFile())
        return false;
    const TextFileResult read = ReadTextFile(path);
    if (!read.Ok)
        return false;
    *line = read.Lines.isEmpty() ? QString() : read.Lines.first();
    return true;
}

bool IsBlankOrQuote(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'"';
}

// The first item of a line: text up to the first comma, surrounding blanks and quotes removed.
// A quoted item runs to its closing quote, so a path holding a comma survives.
QString FirstItem(const QString& line)
{
    qsizetype start = 0;
    while (start < line.size() && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    QString item;
    if (start < line.size() && line[start] == u'"') {
        const qsizetype close = line.indexOf(u'"', start + 1);
        item = close < 0 ? line.mid(start + 1) : line.mid(start + 1, close - start - 1);
    } else {
        const qsizetype comma = line.indexOf(u',', start);
        item = comma < 0 ? line.mid(start) : line.mid(start, comma - start);
    }
    qsizetype b = 0;
    qsizetype e = item.size();
    while (b < e && IsBlankOrQuote(item[b]))
        ++b;
    while (e > b && IsBlankOrQuote(item[e - 1]))
        --e;
    return item.mid(b, e - b);
}

QString TemplateFolderFor(const StartupEnvironment& env, const QString& appDataFolder)
{
    QString folder = JoinPath(env.HomeFolder, QStringLiteral("テンプレ_Data"));
    const QString beside = JoinPath(env.ProgramFolder, QStringLiteral("D_han_Data"));
    if (!env.ProgramFolder.isEmpty() && IsFolder(beside))
        folder = beside;
    QString parent;
    // An empty first line would name a folder relative to wherever the process happens to run.
    if (ReadFirstLine(JoinPath(appDataFolder, QStringLiteral("f500.txt")), &parent) && !parent.isEmpty())
        folder = WithTrailingSlash(parent) + QStringLiteral("D_han_Data");
    return folder;
}

int ReadAdjustment(const QStringList& lines, qsizetype index)
{
    if (index >= lines.size())
        return 0;
    const double value = RoundHalfEven(LeadingNumber(lines[index]));
    if (std::isnan(value))
        return 0;
    // Clamp before converting: a long run of digits must not overflow the int.
    return static_cast<int>(std::clamp(value, double(-kAdjustmentLimit), double(kAdjustmentLimit)));
}

QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
}

} // namespace

StartupEnvironment CurrentEnvironment()
{
    StartupEnvironment env;
    env.ProgramFolder = ExecutableFolder();
    env.HomeFolder = QDir::homePath();
    // A relative XDG_DATA_HOME is invalid and is to be ignored.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    env.DataHome = !dataHome.isEmpty() && QDir::isAbsolutePath(dataHome)
        ? QDir::cleanPath(dataHome)
        : JoinPath(env.HomeFolder, QStringLiteral(".local/share"));
    return env;
}

QString VersionLabel()
{
    return QStringLiteral("Ver. %1.%2   ")
        .arg(KAVREL_VERSION_MAJOR)
        .arg(KAVREL_VERSION_MINOR, 2, 10, QLatin1Char('0'));
}

Folders ResolveFolders(const StartupEnvironment& env)
{
    Folders f;
    f.AppDataFolder = JoinPath(env.DataHome, QStringLiteral("kavrel"));
    // The data home itself may not exist yet on a fresh account; it is ours to create.
    if (!QFileInfo(f.AppDataFolder).isDir())
        QDir().mkpath(f.AppDataFolder);

    f.TemplateFolder = TemplateFolderFor(env, f.AppDataFolder);
    CreateFolder(f.TemplateFolder);

    f.SettingsFolder = JoinPath(f.TemplateFolder, QStringLiteral("_Setting"));
    f.SettingsFile = JoinPath(f.SettingsFolder, QStringLiteral("kavrel.ini"));
    f.AddressDataRoot = AddressDataRootFor(env);
    return f;
}

QString AddressDataRootFor(const StartupEnvironment& env)
{
    const QString root = WithTrailingSlash(env.HomeFolder);
    QString candidate = root;
    QString line;
    if (ReadFirstLine(JoinPath(env.HomeFolder, QStringLiteral("qvpath.txt")), &line)) {
        const QString item = FirstItem(line);
        if (IsFolder(item))
            candidate = WithTrailingSlash(item);
    }
    if (!IsFolder(candidate + QStringLiteral("Add_Data")))
        return QString();
    return candidate;
}

UnderlayAdjustments ReadSettingsFile(const QString& path)
{
    UnderlayAdjustments values;
    if (!QFileInfo(path).isFile())
        return values;
    const TextFileResult read = ReadTextFile(path);
    if (!read.Ok)
        return values;
    values.ExtraWidthMm = ReadAdjustment(read.Lines, 1);
    values.ExtraHeightMm = ReadAdjustment(read.Lines, 2);
    return values;
}

bool WriteSettingsFile(const QString& path, const UnderlayAdjustments& values, QString* error)
{
    const QStringList lines = {
        QStringLiteral("kavrel ") + VersionLabel(),
        QString::number(values.ExtraWidthMm),
        QString::number(values.ExtraHeightMm),
    };
    return WriteTextFile(path, lines, error);
}

StartupState RunStartup(const StartupEnvironment& env)
{
    StartupState state;
    state.Paths = ResolveFolders(env);
    CreateFolder(state.Paths.SettingsFolder);
    state.Adjustments = ReadSettingsFile(state.Paths.SettingsFile);
    return state;
}

} // namespace kavrel
