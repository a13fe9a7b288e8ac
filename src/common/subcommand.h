#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

// What every sub-command of `kavrel NAME ARGS...` shares: the exit codes, the one way of
// reporting a failure, and the row a sub-command adds to the program's table.
namespace kavrel {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;   // with one line on standard error
constexpr int kExitUsage = 2;    // the dispatcher prints the usage line
// Bad usage already told in a line of its own (a value beyond its bounds): the dispatcher exits
// with kExitUsage and adds no usage line.
constexpr int kExitUsageSaid = -2;

// Writes `message` as one line on standard error, its control characters as visible escapes
// (common/visibletext.h); returns kExitFailed. Every sub-command reports its failures through here.
int CommandFailed(const QString& message);
// The same line for what went wrong in a run that still succeeded (a frame that could not be
// drawn as asked); the exit code stays the run's.
void CommandWarning(const QString& message);
// The same line for a word that is bad usage; returns kExitUsageSaid.
int UsageFailed(const QString& message);

// Reads the words after a sub-command's name with parser, whose options are already added: long
// options written with "--", an option's value as the next word (or after "="), "--" ending the
// options. False on bad usage: an unknown option, a value missing.
bool ParseSubCommandWords(QCommandLineParser& parser, const QStringList& args);

struct SubCommand {
    const char* Name;
    const char* Usage;   // the words after "kavrel"
    // Gets the words after the name; returns an exit code above.
    int (*Run)(const QStringList& args);
    // What it does, for the usage table: Japanese, " / ", English.
    const char* Summary = nullptr;
    // False for a command that neither draws nor measures text: it starts without the graphics
    // side of Qt, as quickly as the program can start.
    bool Draws = true;
};

} // namespace kavrel
