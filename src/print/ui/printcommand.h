#pragma once

#include <QStringList>

namespace kavrel {

// `kavrel print TEMPLATE [--printer NAME] [--copies N] [--offset-left MM] [--offset-top MM]`;
// args are the words after "print". The template's own offsets unless given, the default printer
// unless named, one copy unless told. Returns 0 printed, 1 failed (one line on standard error),
// 2 bad usage.
int RunPrintCommand(const QStringList& args);

} // namespace kavrel
