#pragma once

#include "document/frametable.h"
#include "print/mergerun.h"
#include "print/mergesource.h"
#include "print/outputpages.h"
#include "render/textmeasure.h"

#include <QString>

#include <optional>
#include <vector>

class QIODevice;

// Merge runs onto label sheets, into a PDF: a page per sheet.
namespace kavrel {

// Why the run cannot be done: the layout's problem, a start label that is not on the sheet, or a
// copy count below 1; nothing when it can.
std::optional<QString> LabelRunProblem(const LabelRun& run);

// One vector PDF at the sheet's paper size, a page per sheet, labels at their own places (no
// print offsets). progress is told before each sheet with the records done and the first record
// on it, and may stop the run there.
MergePdfResult WriteLabelSheetsPdf(const Document& doc, const MergeSource& source, const std::vector<int>& entries,
    bool honorific, const LabelRun& run, QIODevice& device, TextMeasurer& measurer,
    const MergeProgress& progress = {});

// The same into an output file, as MergeToPdfFile writes one ("-" is standard output).
MergePdfResult LabelSheetsToPdfFile(const Document& doc, const MergeSource& source, const std::vector<int>& entries,
    bool honorific, const LabelRun& run, const QString& out, TextMeasurer& measurer,
    const MergeProgress& progress = {});

} // namespace kavrel
