#pragma once

#include <QStringList>

// The merge commands of the command line; args are the words after the command's name.
// Exit codes: 0 done, 1 failed (one line on standard error), 2 bad usage.
namespace kavrel {

// kavrel merge TEMPLATE [--data ROOT] --group N (--all | --record NAME...) [--no-honorific] [--copies N] --pdf OUT
// kavrel merge TEMPLATE --csv FILE (--all | --row N...) [--no-honorific] [--copies N] --pdf OUT
int RunMergeCommand(const QStringList& args);

// kavrel fields FILE: how the header of a CSV address file is mapped onto the merge fields.
int RunFieldsCommand(const QStringList& args);

} // namespace kavrel
