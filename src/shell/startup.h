#pragma once

#include "common/folders.h"

#include <QString>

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

} // namespace kavrel
