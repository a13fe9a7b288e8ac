#pragma once

#include <QString>
#include <QStringList>

namespace kavrel {

// `kavrel export TEMPLATE OUT [--dpi N]`; args are the words after "export".
// Returns the exit code: 0 done, 1 failed (one line on standard error), 2 bad usage.
int RunExportCommand(const QStringList& args);

} // namespace kavrel
