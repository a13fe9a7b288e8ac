#pragma once

#include <QStringList>

// The commands that run without a window. Each takes the arguments after its own name and
// returns the exit code: 0 success, 1 failure (one line on standard error), 2 bad usage.
namespace kavrel {

int RunDumpCommand(const QStringList& args);
int RunBuildCommand(const QStringList& args);

// The usage line of the batch commands, on standard error; returns 2.
int BatchUsage();

} // namespace kavrel
