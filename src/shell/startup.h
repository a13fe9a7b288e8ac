#pragma once

#include <QString>

namespace kavrel {

// Where the process runs: the inputs of the folder rules.
struct StartupEnvironment {
    QString ProgramFolder;   // folder of the running executable
    QString HomeFolder;      // stands for the root of the program's drive
    QString DataHome;        // XDG data home (~/.local/share unless XDG_DATA_HOME says otherwise)
};

// The environment of this process.
StartupEnvironment CurrentEnvironment();

// Folders fixed at start-up and read-only afterwards.
struct Folders {
    QString AppDataFolder;
    QString TemplateFolder;
    QString SettingsFolder;
    QString SettingsFile;
    QString AddressDataRoot;   // ends in "/", or empty when there is no address data
};

// The two underlay size adjustments carried from one run to the next, each -30..30.
struct UnderlayAdjustments {
    int ExtraWidthMm = 0;
    int ExtraHeightMm = 0;
    bool operator==(const UnderlayAdjustments&) const = default;
};

// "Ver. 5.03" followed by three blanks.
QString VersionLabel();

// Works out the folders and creates those that must exist (AppDataFolder with any missing
// parents; TemplateFolder only when its parent exists). A folder that cannot be created does
// not stop start-up: the name is kept and later reads and writes there simply fail.
Folders ResolveFolders(const StartupEnvironment& env);

// The AddressDataRoot part of ResolveFolders alone (it creates nothing).
QString AddressDataRootFor(const StartupEnvironment& env);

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
