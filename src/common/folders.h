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

// Works out the folders and creates those that must exist (AppDataFolder with any missing
// parents; TemplateFolder only when its parent exists). A folder that cannot be created does
// not stop start-up: the name is kept and later reads and writes there simply fail.
Folders ResolveFolders(const StartupEnvironment& env);

// The AddressDataRoot part of ResolveFolders alone (it creates nothing).
QString AddressDataRootFor(const StartupEnvironment& env);

// Creates the folder itself when it is missing. Its parent must already exist: a parent that is
// gone (an unmounted share named by a redirect file, say) is not conjured up locally.
void CreateFolder(const QString& path);

} // namespace kavrel
