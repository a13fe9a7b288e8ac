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

// The program's own files, found from the folder of its executable. In the build tree they lie
// beside it; an installed program sits in PREFIX/bin with the rotation tool in PREFIX/lib/kavrel,
// the manual in PREFIX/share/doc/kavrel and the samples in PREFIX/share/kavrel, whatever PREFIX is.
// A file that is missing keeps the name where it belongs, so that using it reports that place.
struct ProgramFiles {
    QString Turn;      // the rotation tool
    QString Manual;    // the manual, kavrel.htm
    QString Samples;   // the bundled samples: templates/ and address/
};
ProgramFiles ProgramFilesFor(const QString& programFolder);

// The files of the running program.
QString ManualPath();
QString BundledSamplesFolder();
// The rotation tool of the running program, or the path a test put in its place.
QString TurnProgramPath();
// Replaces the tool for tests; an empty path restores the real one.
void SetTurnProgramPath(const QString& path);

// Creates the folder itself when it is missing. Its parent must already exist: a parent that is
// gone (an unmounted share named by a redirect file, say) is not conjured up locally.
void CreateFolder(const QString& path);

} // namespace kavrel
