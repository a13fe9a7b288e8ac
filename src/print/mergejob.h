#pragma once

#include "document/frametable.h"
#include "print/mergesource.h"
#include "print/outputpages.h"
#include "render/pagecomposition.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

// One merge run, whoever starts it (the window's dialogs or the command line) and wherever it
// goes (a PDF, a printer): the source, the entries chosen, the copies, the label sheet and its
// start, the pages, the progress and the stop, and the result, which says which records were
// printed and what could not be.
namespace kavrel {

// What a run is asked to do.
struct MergeRequest {
    const Document* Doc = nullptr;        // the template, only read
    const MergeSource* Source = nullptr;
    std::vector<int> Entries;             // the chosen entries of the source, in run order
    bool Honorific = true;
    int Copies = 1;                       // pages per record; on label sheets, labels per record
    std::optional<LabelRun> Labels;       // onto label sheets: a page per sheet
    float OffsetXMm = 0;                  // printed pages: the print offsets (2 mm bias taken off)
    float OffsetYMm = 0;
    QString Title = QStringLiteral("kavrel");   // job titles start with it
    std::optional<MergeTexts> Sender;     // the sender's fields for every page
};

// Where a run's pages go. A run is made of parts: a record's pages (or a sheet) each; a printer
// takes each part as a print job of its own, a PDF file adds them to its pages.
class MergeTarget {
public:
    virtual ~MergeTarget() = default;
    // Starts the run on paper of paperMm; false with the reason.
    virtual bool Begin(QSizeF paperMm, QString* error) = 0;
    // Pages first to end - 1 of pages as one part; false with the reason when it was not taken.
    virtual bool Put(OutputPages& pages, int first, int end, const QString& title, QString* error) = 0;
    // Ends the run; for a stopped or failed run the output is given up where it can be (a file
    // is not left behind). False with the reason when what was taken cannot be finished.
    virtual bool End(bool complete, QString* error) = 0;
    // Whether a part that was not taken ends the run (a file) or the run goes on with the next
    // part (a printer that refused one job).
    virtual bool StopsAtFailure() const = 0;
};

// Before each part and once at the end: the records done, the records of the run and the name of
// the part's (first) record, empty at the end. False stops the run before the part.
using MergeProgress = std::function<bool(int done, int total, const QString& name)>;
// The frames of the part's last record, for a window that shows them while the part is output;
// they stay as they are until the next part or the end of the run.
using MergeShown = std::function<void(const FrameTable& frames)>;

// What a run did.
struct MergeOutcome {
    bool Ok = false;          // every part was taken and the output finished
    bool Stopped = false;     // the user stopped it
    QString Error;            // the first reason something was not output, one line
    int Asked = 0;            // records asked for
    int Records = 0;          // records whose pages were taken
    int Pages = 0;            // pages taken
    int Parts = 0;            // parts handed over: print jobs, or sheets
    int FailedParts = 0;      // of those, the ones not taken
    std::vector<int> Printed; // entries whose pages were taken, in run order
    std::vector<int> Skipped; // entries with neither name nor address: not printed
    // Records whose page could not be drawn as the template asks (no barcode, a smaller one).
    struct Problem {
        int Entry = 0;
        QString Name;
        PageNote Note;
    };
    std::vector<Problem> Problems;

    // The lines a user is told beside the result: records skipped, barcodes not made or smaller.
    // (What is wrong with the template itself the designer shows in its frames.)
    QStringList Warnings() const;
    // How much of the run was not taken: "（3件中1件）", or on label sheets "（5枚中1枚）".
    QString FailedShare(bool labels) const;
};

class MergeJob {
public:
    // Reads nothing yet: the records are read as the pages ask for them, and all of them (to leave
    // out those with neither name nor address) once the run or the lists below need them.
    MergeJob(MergeRequest request, const PageServices& services);
    ~MergeJob();
    MergeJob(const MergeJob&) = delete;
    MergeJob& operator=(const MergeJob&) = delete;

    const MergeRequest& Request() const { return request_; }
    // The entries that will be printed, and those left out.
    std::vector<int> PrintedEntries();
    const std::vector<int>& Skipped();
    bool OnLabels() const { return request_.Labels.has_value(); }

    // The run's pages with other offsets and copies (a preview of what the dialog now says). Their
    // count is a bound until the records are all read (OutputPages::CountMore).
    std::unique_ptr<OutputPages> Pages(float offsetXMm, float offsetYMm, int copies);

    // Runs the whole job into target. progress may stop it between parts.
    MergeOutcome Run(MergeTarget& target, const MergeProgress& progress = {}, const MergeShown& shown = {});

private:
    MergeRequest request_;
    PageServices services_;
    MergeTextsCursor texts_;
    MergePositions positions_;   // positions in texts_ that are printed
};

// A PDF file as a target: every part's pages into one file, written as an output file
// (common/outputfile.h): a regular file appears whole or not at all, "-" is standard output, a
// device or FIFO is written into. Messages name the output.
class PdfMergeTarget : public MergeTarget {
public:
    PdfMergeTarget(QString out, TextMeasurer& measurer);
    ~PdfMergeTarget() override;
    bool Begin(QSizeF paperMm, QString* error) override;
    bool Put(OutputPages& pages, int first, int end, const QString& title, QString* error) override;
    bool End(bool complete, QString* error) override;
    bool StopsAtFailure() const override { return true; }
    bool ToStandardOutput() const;

private:
    struct File;
    QString out_;
    TextMeasurer& measurer_;
    std::unique_ptr<File> file_;
};

// The same into any device (a buffer), without the output file's care.
class DevicePdfMergeTarget : public MergeTarget {
public:
    DevicePdfMergeTarget(QIODevice& device, TextMeasurer& measurer);
    ~DevicePdfMergeTarget() override;
    bool Begin(QSizeF paperMm, QString* error) override;
    bool Put(OutputPages& pages, int first, int end, const QString& title, QString* error) override;
    bool End(bool complete, QString* error) override;
    bool StopsAtFailure() const override { return true; }

private:
    PagesPdf pdf_;
};

// Printers are reached through the printing library; the command line is handed one of these.
class MergePrinters {
public:
    virtual ~MergePrinters() = default;
    // A target printing on the installed printer `name`, or nothing with the reason.
    virtual std::unique_ptr<MergeTarget> Printer(const QString& name, QString* error) const = 0;
};

} // namespace kavrel
