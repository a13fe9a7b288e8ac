#include "shell/startup.h"

#include "common/numbers.h"
#include "common/textfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kavrel {

namespace {

constexpr int kAdjustmentLimit = 30;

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

} // namespace

QString VersionLabel()
{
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

} // namespace kavrel
