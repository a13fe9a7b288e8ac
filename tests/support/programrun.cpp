/*
 * Runs a built program as a separate process and reports how it ended. ProgramEnvironment turns a
 * RunSetup into the child's environment; RunProgram applies it with the working folder and disk,
 * feeds standard input, waits up to TimeoutMs to start and again to finish, then fills a
 * ProgramRun.
 */
#include "support/programrun.h"

#include "support/specialfiles.h"
#include "support/testsupport.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace kavrel::test {

QProcessEnvironment ProgramEnvironment(const RunSetup& setup)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!setup.Home.isEmpty()) {
        env.insert(QStringLiteral("HOME"), setup.Home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), setup.Home + QStringLiteral("/data"));
    }
    if (setup.NoPlatform)
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Added last, so these override HOME and the platform setting; "A=b=c" sets A to "b=c".
    for (const QString& variable : setup.Environment)
        env.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    return env;
}

ProgramRun RunProgram(const QString& program, const QStringList& args, const RunSetup& setup)
{
    QProcess p;
    p.setProcessEnvironment(ProgramEnvironment(setup));
    if (!setup.WorkingFolder.isEmpty())
        p.setWorkingDirectory(setup.WorkingFolder);
    if (setup.Disk)
        setup.Disk->Prepare(p);
    p.start(program, args);
    ProgramRun r;
    if (!p.waitForStarted(setup.TimeoutMs))
        return r;
    if (!setup.Input.isEmpty())
        p.write(setup.Input);
    // Closed even with no input, so a program reading standard input sees its end instead of
    // waiting.
    p.closeWriteChannel();
    // On timeout the process is killed and reaped; only standard error is kept, and Exit stays -1.
    if (!p.waitForFinished(setup.TimeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.Err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Bytes = p.readAllStandardOutput();
    r.Out = QString::fromUtf8(r.Bytes);
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

ProgramRun Kavrel(const QStringList& args, const RunSetup& setup)
{
    return RunProgram(BuiltProgram(QStringLiteral("kavrel")), args, setup);
}

} // namespace kavrel::test
