#pragma once

#include "document/frametable.h"
#include "print/mergerun.h"
#include "print/outputpages.h"
#include "print/mergesource.h"
#include "print/printsettings.h"

#include <QStringList>

#include <optional>
#include <vector>

// The merge commands of the command line; args are the words after the command's name.
// Exit codes: 0 done, 1 failed (one line on standard error), 2 bad usage.
namespace kavrel {

// A merge run on a printer: one print job per record.
struct MergePrinterJob {
    const Document* Doc = nullptr;
    const MergeSource* Source = nullptr;
    std::vector<int> Entries;
    bool Honorific = true;
    QString Printer;
    QString Title;            // job titles start with it
    PrintSettings Settings;   // copies and offsets as texts, read as the print job reads them
    MergeProgress Progress;
    std::optional<LabelRun> Labels;   // onto label sheets: a job per sheet, Settings' copies unused
};

struct MergePrinterResult {
    int Records = 0;   // records handed to the printer
    int Failed = 0;    // of those, jobs the printer did not take
    int Jobs = 0;      // print jobs handed over (on label sheets: sheets)
    QString Error;     // the first reason, one line
};

// How much of a run the printer did not take: "（3件中1件）" of records, or on label sheets, once
// jobs were sent, "（5枚中1枚）" of sheets. total is the run's records.
QString FailedShare(const MergePrinterResult& result, int total, bool labels);

// Printing lives in the UI library (QtPrintSupport), which this core part cannot name.
using MergePrinterEntry = MergePrinterResult (*)(const MergePrinterJob& job);

// kavrel merge TEMPLATE [--data ROOT] --group N (--all | --record NAME...) [--no-honorific] [--copies N]
//       (--pdf OUT | --printer NAME)
// kavrel merge TEMPLATE --csv FILE (--all | --row N...) [--no-honorific] [--copies N] (--pdf OUT | --printer NAME)
// Either also takes [--sheet NAME [--start N] [--outline]]: records onto label sheets, --copies
// labels each, a page (a print job) per sheet.
// --printer needs the printer entry set below; without it that option fails.
int RunMergeCommand(const QStringList& args);

// The program sets this before dispatching; the core cannot name the printing library.
void SetMergePrinter(MergePrinterEntry printer);

// kavrel sheets: the label-sheet layouts, the built-in ones and the user's, one a line.
int RunSheetsCommand(const QStringList& args);

// kavrel fields FILE: how the header of a CSV address file is mapped onto the merge fields.
int RunFieldsCommand(const QStringList& args);

} // namespace kavrel
