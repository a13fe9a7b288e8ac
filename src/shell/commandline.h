#pragma once

#include "shell/subcommand.h"

#include <QStringList>

#include <span>

namespace kavrel {

// The designer window, with the template file named on the command line (or none); it lives in
// the UI library, which this core part cannot name.
using DesignerEntry = int (*)(int argc, char** argv, const QString& templateFile);

// What the words after "kavrel" ask for.
struct CommandLine {
    enum Kind {
        Designer,   // no words
        Template,   // one file name (after "--" it may start with "-"): the designer with that template
        Help,       // --help, -h
        Version,    // --version
        Run,        // a sub-command; it checks its own words
        BadUsage,   // an unknown option, two file names, words after --help or --version
    };
    Kind What = Designer;
    const SubCommand* Command = nullptr;   // for Run
    QString File;                          // for Template
    // Qt's own options ("-platform xcb", "-reverse", "-style=Fusion") given for the window, for
    // the window's application object alone. A sub-command gets its words as given, these too.
    QStringList WindowOptions;
};
// Sub-command names are looked up in the table, so it must be complete (AddSubCommands) first.
CommandLine ParseCommandLine(const QStringList& words);

// Entry point of the kavrel program: the designer without arguments, a batch command otherwise.
// Only the window hands Qt options; a sub-command's application object sees none of the words.
// Exit codes of batch commands: 0 success, 1 failure (one line on standard error), 2 bad usage.
// more adds sub-commands of the libraries beyond the core (`kavrel print`).
int RunKavrel(int argc, char** argv, DesignerEntry designer, std::span<const SubCommand> more = {});

} // namespace kavrel
