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
// QtPrintSupport); the program adds them before dispatching. A name already there is kept.
void AddSubCommands(std::span<const SubCommand> more);
const SubCommand* FindSubCommand(const QString& name);

// The usage lines on standard error (of one command, or of all when `only` is null); returns kExitUsage.
int PrintUsage(const SubCommand* only = nullptr);

// The sub-commands themselves; each takes the words after its own name.
int RunDumpCommand(const QStringList& args);
int RunBuildCommand(const QStringList& args);
int RunExportCommand(const QStringList& args);

} // namespace kavrel
