#pragma once

#include "common/subcommand.h"

#include <QString>
#include <QStringList>

#include <span>

// The table of the sub-commands of `kavrel NAME ARGS...`, which run without a window.
namespace kavrel {

// The table the dispatcher looks names up in; a new sub-command is one more row there.
std::span<const SubCommand> SubCommands();
// Rows for sub-commands that live in libraries the core cannot name (printing needs
// QtPrintSupport); the program adds them before dispatching. A row whose name is already there
// gives that command its way of running (merge, which can then print too) and keeps its place.
void AddSubCommands(std::span<const SubCommand> more);
const SubCommand* FindSubCommand(const QString& name);

// The usage table: every form of the command line with what it does, the forms without a
// sub-command first, then one row per sub-command, generated from the table above.
QString UsageTable();
// On standard error: the usage line of one command, or the usage table when `only` is null.
// Returns kExitUsage.
int PrintUsage(const SubCommand* only = nullptr);
// On standard output: the usage of one command with what it does (`kavrel COMMAND --help`).
// Returns kExitDone.
int PrintCommandHelp(const SubCommand& command);
// On standard output: the usage table, the exit codes and where the program's files are. Returns kExitDone.
int PrintHelp();
// "kavrel MAJOR.MINOR.PATCH" on standard output. Returns kExitDone.
int PrintVersion();

// The sub-commands themselves; each takes the words after its own name.
int RunDumpCommand(const QStringList& args);
int RunBuildCommand(const QStringList& args);
int RunExportCommand(const QStringList& args);

} // namespace kavrel
