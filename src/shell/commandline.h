#pragma once

#include "print/mergecommand.h"

#include <QStringList>

namespace kavrel {

// The designer window; it lives in the UI library, which this core part cannot name.
using DesignerEntry = int (*)(int argc, char** argv);
// A batch command that lives in the UI library (printing needs QtPrintSupport); gets the words
// after its name.
using BatchEntry = int (*)(const QStringList& args);

// Entry point of the kavrel program: the designer without arguments, a batch command otherwise.
// Exit codes of batch commands: 0 success, 1 failure (one line on standard error), 2 bad usage.
// print runs `kavrel print`; without it that command is unknown. mergePrinter serves
// `kavrel merge --printer`.
int RunKavrel(int argc, char** argv, DesignerEntry designer, BatchEntry print = nullptr,
    MergePrinterEntry mergePrinter = nullptr);

} // namespace kavrel
