#pragma once

#include "print/mergejob.h"

#include <QString>
#include <QStringList>

#include <memory>

class QPrinter;

// Merge runs on a printer: each part of the run (a record's pages, or a sheet of labels) is a
// print job of its own.
namespace kavrel {

class PrinterMergeTarget : public MergeTarget {
public:
    explicit PrinterMergeTarget(QPrinter& printer);
    // Asks the spooler once, so that a queue that is gone costs one answer, not one per record.
    bool Begin(QSizeF paperMm, QString* error) override;
    bool Put(OutputPages& pages, int first, int end, const QString& title, QString* error) override;
    bool End(bool complete, QString* error) override;
    bool StopsAtFailure() const override { return false; }

private:
    QPrinter& printer_;
};

// The installed printers, for the command line.
class InstalledMergePrinters : public MergePrinters {
public:
    std::unique_ptr<MergeTarget> Printer(const QString& name, QString* error) const override;
};

// `kavrel merge`, able to print as well.
int RunMergeCommandWithPrinters(const QStringList& args);

} // namespace kavrel
