#pragma once

#include <QString>
#include <QStringList>

#include <span>

// The sub-commands of `kavrel NAME ARGS...`, which run without a window.
namespace kavrel {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;   // with one line on standard error
constexpr int kExitUsage = 2;    // the dispatcher prints the usage line

// Writes `message` as one line on standard error; returns kExitFailed. Every sub-command
// reports its failures through here.
int CommandFailed(const QString& message);

struct SubCommand {
    const char* Name;
    const char* Usage;   // the words after "kavrel"
    // Gets the words after the name; returns an exit code above.
    int (*Run)(const QStringList& args);
};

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
