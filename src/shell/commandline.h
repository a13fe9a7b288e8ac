#pragma once

#include "shell/subcommand.h"

#include <QStringList>

#include <span>

namespace kavrel {

// The designer window; it lives in the UI library, which this core part cannot name.
using DesignerEntry = int (*)(int argc, char** argv);

// Entry point of the kavrel program: the designer without arguments, a batch command otherwise.
// Exit codes of batch commands: 0 success, 1 failure (one line on standard error), 2 bad usage.
// more adds sub-commands of the libraries beyond the core (`kavrel print`).
int RunKavrel(int argc, char** argv, DesignerEntry designer, std::span<const SubCommand> more = {});

} // namespace kavrel
