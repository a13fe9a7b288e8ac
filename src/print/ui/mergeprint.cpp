/*
 * Lets a merge run print on a QPrinter, one print job per part. Begin asks PrinterRefusal once and
 * stops the run on its answer, each Put names the job by the part's title and prints that page
 * range, and End has nothing to finish. For the command line, InstalledMergePrinters builds a
 * high-resolution printer by name and hands back a target that owns it.
 */
#include "print/ui/mergeprint.h"

#include "print/mergecommand.h"
#include "print/ui/printjob.h"

#include <QPrinter>

namespace kavrel {

PrinterMergeTarget::PrinterMergeTarget(QPrinter& printer)
    : printer_(printer)
{
}

bool PrinterMergeTarget::Begin(QSizeF, QString* error)
{
    if (const auto refusal = PrinterRefusal(printer_)) {
        *error = *refusal;
        return false;
    }
    return true;
}

bool PrinterMergeTarget::Put(OutputPages& pages, int first, int end, const QString& title, QString* error)
{
    // Set before each part, so every part shows in the spooler under its own title.
    printer_.setDocName(title);
    return PrintPages(pages, first, end, printer_, error);
}

bool PrinterMergeTarget::End(bool, QString*)
{
    return true;
}

namespace {

// A printer of its own for the run, which the target prints on.
class OwnedPrinterTarget : public PrinterMergeTarget {
public:
    // The base keeps a reference to the heap printer; moving the unique_ptr afterwards leaves that
    // object where it is, so the reference stays valid while the target lives.
    explicit OwnedPrinterTarget(std::unique_ptr<QPrinter> printer)
        : PrinterMergeTarget(*printer)
        , printer_(std::move(printer))
    {
    }

private:
    std::unique_ptr<QPrinter> printer_;
};

} // namespace

std::unique_ptr<MergeTarget> InstalledMergePrinters::Printer(const QString& name, QString* error) const
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // On a name that cannot be used, the printer is freed here and the caller gets nullptr with
    // the reason in error.
    if (const auto problem = NamePrinter(*printer, name)) {
        *error = *problem;
        return nullptr;
    }
    return std::make_unique<OwnedPrinterTarget>(std::move(printer));
}

int RunMergeCommandWithPrinters(const QStringList& args)
{
    const InstalledMergePrinters printers;
    return RunMergeCommand(args, &printers);
}

} // namespace kavrel
