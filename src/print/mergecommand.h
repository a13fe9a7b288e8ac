#pragma once

#include <QStringList>

// The merge commands of the command line; args are the words after the command's name.
// Exit codes: 0 done, 1 failed (one line on standard error), 2 bad usage.
namespace kavrel {

class MergePrinters;

// kavrel merge TEMPLATE [--data ROOT] --group N (--all | --record NAME...) [--no-honorific] [--copies N]
//       (--pdf OUT | --printer NAME)
// kavrel merge TEMPLATE --csv FILE (--all | --row N...) [--no-honorific] [--copies N] (--pdf OUT | --printer NAME)
// Either also takes [--sheet NAME [--start N] [--outline]]: records onto label sheets, --copies
// labels each, a page (a print job) per sheet. Records with neither name nor address are left
// out and said so on standard error, as barcodes that could not be made are; the run still
// succeeds. --printer needs printers; without them that option fails.
int RunMergeCommand(const QStringList& args, const MergePrinters* printers);

// kavrel sheets: the label-sheet layouts, the built-in ones and the user's, one a line.
int RunSheetsCommand(const QStringList& args);

// kavrel fields FILE: how the header of a CSV address file is mapped onto the merge fields.
int RunFieldsCommand(const QStringList& args);

} // namespace kavrel
