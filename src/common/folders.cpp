#include "common/folders.h"

#include "common/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kavrel {

namespace {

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

QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
}

QString& TurnOverride()
{
    static QString path;
    return path;
}

} // namespace

ProgramFiles ProgramFilesFor(const QString& programFolder)
{
    const QString folder = QDir::cleanPath(programFolder);
    const QString prefix = QDir::cleanPath(folder + QStringLiteral("/.."));
    const QString tools = JoinPath(prefix, QStringLiteral(KAVREL_INSTALL_TOOLDIR));
    const QString data = JoinPath(prefix, QStringLiteral(KAVREL_INSTALL_DATADIR));
    ProgramFiles files;
    // Installed: the tree around bin decides, never a file of the same name in bin, where another
    // package's "turn" may live.
    if (QFileInfo(folder).fileName() == QStringLiteral("bin") && (IsFolder(tools) || IsFolder(data))) {
        files.Turn = JoinPath(tools, QStringLiteral("turn"));
        files.Manual = JoinPath(prefix, QStringLiteral(KAVREL_INSTALL_DOCDIR "/kavrel.htm"));
        files.Samples = JoinPath(data, QStringLiteral("samples"));
    } else {
        files.Turn = JoinPath(folder, QStringLiteral("turn"));
        files.Manual = JoinPath(folder, QStringLiteral("kavrel.htm"));
        files.Samples = JoinPath(folder, QStringLiteral("samples"));
    }
    return files;
}

QString ManualPath()
{
    return ProgramFilesFor(ExecutableFolder()).Manual;
}

QString BundledSamplesFolder()
{
    return ProgramFilesFor(ExecutableFolder()).Samples;
}

QString TurnProgramPath()
{
    if (!TurnOverride().isEmpty())
        return TurnOverride();
    return ProgramFilesFor(ExecutableFolder()).Turn;
}

void SetTurnProgramPath(const QString& path)
{
    TurnOverride() = path;
}

void CreateFolder(const QString& path)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return;
    QDir().mkdir(path);
}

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

} // namespace kavrel
