#pragma once

#include "document/frametable.h"
#include "print/mergesource.h"
#include "render/textmeasure.h"

#include <QString>

#include <functional>
#include <vector>

class QIODevice;

// The record cycle of merge printing, on a copy of the document: the open document is never
// touched, so its merge frames keep their texts whatever happens during a run.
namespace kavrel {

// Called before each record with the count done so far; returning false stops the run there.
using MergeProgress = std::function<bool(int done, int total, const QString& name)>;

// For each entry in order: reads it into merge frames 31..52 of one working copy of doc and hands
// the copy to page. Stops early when progress or page return false. Returns the records handed on.
int RunMergeCycle(const Document& doc, const MergeSource& source, const std::vector<int>& entries, bool honorific,
    const std::function<bool(const Document& page, int entry)>& page, const MergeProgress& progress = {});

struct MergePdfResult {
    bool Ok = false;
    QString Error;     // one line for the user
    int Records = 0;
    int Pages = 0;
    bool ToStandardOutput = false;   // the PDF went to this process's standard output
};

// One vector PDF at the paper size, copies pages per record, frames at their own positions.
MergePdfResult WriteMergePdf(const Document& doc, const MergeSource& source, const std::vector<int>& entries,
    bool honorific, int copies, QIODevice& device, TextMeasurer& measurer, const MergeProgress& progress = {});

// The same into an output file (common/outputfile.h): a regular file appears whole or not at
// all, a device or FIFO is written into, "-" is standard output. A run stopped by progress
// leaves no file.
MergePdfResult MergeToPdfFile(const Document& doc, const MergeSource& source, const std::vector<int>& entries,
    bool honorific, int copies, const QString& out, TextMeasurer& measurer, const MergeProgress& progress = {});

// What write gives when it writes its PDF into the output file out, kept as MergeToPdfFile keeps
// it: whole or nothing, messages naming the output.
MergePdfResult WritePdfOutput(const QString& out, const std::function<MergePdfResult(QIODevice& device)>& write);

} // namespace kavrel
