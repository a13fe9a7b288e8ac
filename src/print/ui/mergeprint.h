#pragma once

#include "document/frametable.h"
#include "print/mergecommand.h"
#include "print/mergerun.h"
#include "print/mergesource.h"
#include "print/printsettings.h"

#include <QString>

#include <functional>
#include <vector>

class QPrinter;

// Merge printing on a printer: one print job per record, each through PrintPage.
namespace kavrel {

// Called with each record's page just before its job, for a window that shows it.
using MergePageShown = std::function<void(const Document& page)>;

// Runs the record cycle on a copy of doc and prints each record as a job of its own, titled
// title + "-" + its number in the run + " " + its name. A job the printer does not take is
// counted and the run goes on with the next record; a printer that takes no job at all prints
// nothing. progress may stop the run between records.
MergePrinterResult PrintMergeRecords(QPrinter& printer, const Document& doc, const MergeSource& source,
    const std::vector<int>& entries, bool honorific, const PrintSettings& settings, const QString& title,
    const MergeProgress& progress = {}, const MergePageShown& shown = {});

// The run onto label sheets: a print job per sheet, titled title + "-" + the sheet's number, at
// the settings' offsets (its copies are the run's labels per record). progress is told before
// each sheet with the records done and may stop the run there; shown gets the page of the last
// record drawn on each sheet.
MergePrinterResult PrintLabelSheets(QPrinter& printer, const Document& doc, const MergeSource& source,
    const std::vector<int>& entries, bool honorific, const LabelRun& run, const PrintSettings& settings,
    const QString& title, const MergeProgress& progress = {}, const MergePageShown& shown = {});

// `kavrel merge --printer NAME`: the named printer, then PrintMergeRecords or PrintLabelSheets.
MergePrinterResult PrintMergeJob(const MergePrinterJob& job);

} // namespace kavrel
