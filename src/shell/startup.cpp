/*
 * Does the start-up work that needs no window: resolving folders, reading and writing the settings
 * file, and filling an empty template folder with the bundled samples. RunStartup resolves the
 * folders, creates the settings folder and then reads the settings file. That file's first line is
 * a version header that reading ignores, and its next two lines hold the values WriteSettingsFile
 * puts there. InstallSampleTemplates holds an exclusive folder lock while it checks that no
 * template exists, stages each sample in a hidden temporary folder, and then renames the sample
 * into place.
 */
#include "shell/startup.h"

#include "common/folderlock.h"
#include "common/numbers.h"
#include "common/textfile.h"
#include "document/templatedialoglogic.h"
#include "document/templatefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace kavrel {

namespace {

// Bound in millimetres for both adjustments; ReadAdjustment clamps each value to -30..30.
constexpr int kAdjustmentLimit = 30;

// Reads the value on the zero-based line index, so 1 and 2 are the file's second and third lines.
// A missing line or a NaN result gives 0; otherwise the leading number is rounded half to even and
// clamped, so 2.5 gives 2, -3.5 gives -4 and 45 gives 30.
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

// Counts a dangling symbolic link as taken: QFileInfo::exists follows links and reports false for
// a broken one, yet the name still cannot be used.
bool Exists(const QString& path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// A copy the user may change, whatever the installed file's permissions were.
bool CopyFile(const QString& from, const QString& to, QString& reason)
{
    QFile source(from);
    // QFile::copy fails when the target already exists, so an existing file is never overwritten;
    // the reason names the source and gives Qt's error text.
    if (!source.copy(to)) {
        reason = from + QStringLiteral(": ") + source.errorString();
        return false;
    }
    QFile::setPermissions(to, QFile::permissions(to) | QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// Copies the plain files of folder `from` into the new folder `to`.
bool CopyPictureFolder(const QString& from, const QString& to, QString& reason)
{
    if (!QDir().mkdir(to)) {
        reason = to;
        return false;
    }
    // Hidden files are copied too, subfolders are not; the first failing file stops the copy and
    // leaves the files already copied where they are.
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden))
        if (!CopyFile(from + u'/' + name, to + u'/' + name, reason))
            return false;
    return true;
}

Message SampleNotice(const QString& first, const QString& second)
{
    return Notice(MessageIcon::Warning, kMainWindowCaption, TwoLines(first, second));
}

} // namespace

QString VersionLabel()
{
    // The minor number is zero-padded to two digits, so minor 3 becomes 03 and 12 stays 12; the
    // trailing blanks are part of the label.
    return QStringLiteral("Ver. %1.%2   ")
        .arg(KAVREL_VERSION_MAJOR)
        .arg(KAVREL_VERSION_MINOR, 2, 10, QLatin1Char('0'));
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

SampleTemplatesOutcome InstallSampleTemplates(const QString& samplesFolder, const QString& templateFolder)
{
    SampleTemplatesOutcome outcome;
    if (!QFileInfo(templateFolder).isDir())
        return outcome;
    // As a save does: another kavrel saving its first template meanwhile is not a first start.
    const FolderLock lock(templateFolder, FolderLock::Kind::Exclusive);
    // The lock lives until the function returns, so both the emptiness check and every copy happen
    // under it; any existing template means this is not a first start.
    if (!ListTemplateFiles(templateFolder).isEmpty())
        return outcome;
    const QStringList samples = ListTemplateFiles(samplesFolder);
    if (samples.isEmpty()) {
        outcome.Notice = SampleNotice(QStringLiteral("サンプルのテンプレートが見つかりません"), samplesFolder);
        return outcome;
    }
    // Each sample is put together in a hidden folder beside the templates and then moved into
    // place, so that the list never shows a template whose pictures are still on their way.
    QTemporaryDir work(templateFolder + QStringLiteral("/.kavrel-samples-XXXXXX"));
    // The temporary folder and anything left in it are removed when work goes out of scope, so a
    // failed sample leaves no staged files behind.
    if (!work.isValid()) {
        outcome.Notice = SampleNotice(QStringLiteral("サンプルのテンプレートをコピーできませんでした"),
            templateFolder + QStringLiteral(": ") + work.errorString());
        return outcome;
    }
    for (const QString& name : samples) {
        const QString source = samplesFolder + u'/' + name;
        const QString target = TemplatePath(templateFolder, name);
        const QString sourcePictures = TemplatePictureFolder(source);
        const QString targetPictures = TemplatePictureFolder(target);
        if (Exists(target) || Exists(targetPictures))
            continue;
        const QString staged = work.filePath(name);
        const QString stagedPictures = TemplatePictureFolder(staged);
        const bool pictures = QFileInfo(sourcePictures).isDir();
        const QString reason = [&]() -> QString {
            QString why;
            if (!CopyFile(source, staged, why))
                return why;
            if (pictures && !CopyPictureFolder(sourcePictures, stagedPictures, why))
                return why;
            // The picture folder is moved into place before the template, so a template never
            // appears without its pictures.
            if (pictures && !QDir().rename(stagedPictures, targetPictures))
                return targetPictures;
            if (!QFile::rename(staged, target)) {
                // If the template cannot be moved, the picture folder that was just moved in is
                // removed, so that name stays free.
                if (pictures)
                    QDir(targetPictures).removeRecursively();
                return target;
            }
            return {};
        }();
        if (!reason.isEmpty()) {
            outcome.Notice = SampleNotice(QStringLiteral("サンプルのテンプレートをコピーできませんでした"), reason);
            // The first failure stops the loop; samples already moved stay in the template folder
            // and stay listed in Copied.
            break;
        }
        outcome.Copied << name;
    }
    return outcome;
}

} // namespace kavrel
