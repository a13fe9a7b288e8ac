#pragma once

#include "common/folders.h"
#include "common/message.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kavrel {

// The two underlay size adjustments carried from one run to the next, each -30..30.
struct UnderlayAdjustments {
    int ExtraWidthMm = 0;
    int ExtraHeightMm = 0;
    bool operator==(const UnderlayAdjustments&) const = default;
};

// "Ver. 5.03" followed by three blanks.
QString VersionLabel();

// Reads the settings file: line 2 and 3, leading number, rounded, clamped to -30..30.
// A missing, unreadable or short file gives 0 for what it lacks.
UnderlayAdjustments ReadSettingsFile(const QString& path);

// Writes the settings file: "kavrel " + VersionLabel(), then the two values in plain decimal.
bool WriteSettingsFile(const QString& path, const UnderlayAdjustments& values, QString* error = nullptr);

// The start-up steps that need no window: folders (created), the settings folder, the settings file.
struct StartupState {
    Folders Paths;
    UnderlayAdjustments Adjustments;
};
StartupState RunStartup(const StartupEnvironment& env);

// First start: a template folder without templates gets the bundled samples, each with its
// picture folder. A name that is taken in the template folder (a template or a picture folder
// of the user's) is passed over, never replaced. Notice is set when the samples cannot be
// read or copied; the template folder is then left as it was.
struct SampleTemplatesOutcome {
    QStringList Copied;                 // the templates copied, in listing order
    std::optional<Message> Notice;
};
SampleTemplatesOutcome InstallSampleTemplates(const QString& samplesFolder, const QString& templateFolder);

} // namespace kavrel
