#pragma once

#include <QByteArray>
#include <QString>
#include <QProcessEnvironment>
#include <QStringList>

// Running a built program (kavrel, turn) as a separate process, the way a user runs it.
namespace kavrel::test {

class SmallDisk;

// What a run gave.
struct ProgramRun {
    int Exit = -1;      // -1: it crashed, was killed or did not end in time
    QByteArray Bytes;   // standard output as it came
    QString Out;        // the same as UTF-8 text
    QString Err;
};

struct RunSetup {
    // HOME, with XDG_DATA_HOME its "data" folder. Empty: the test run's own (isolated) home.
    QString Home{};
    // Without QT_QPA_PLATFORM, so that the program has to pick the offscreen platform itself.
    bool NoPlatform = false;
    // Writes run out of room on this disk (SmallDisk::Prepare).
    const SmallDisk* Disk = nullptr;
    QString WorkingFolder{};
    QByteArray Input{}; // standard input; closed at once
    int TimeoutMs = 120000;
    QStringList Environment{}; // more variables, "NAME=value"
};

// The environment a run with setup gets.
QProcessEnvironment ProgramEnvironment(const RunSetup& setup);

ProgramRun RunProgram(const QString& program, const QStringList& args, const RunSetup& setup = {});

// The built kavrel.
ProgramRun Kavrel(const QStringList& args, const RunSetup& setup = {});

} // namespace kavrel::test
