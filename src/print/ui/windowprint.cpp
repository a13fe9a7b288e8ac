#include "print/ui/windowprint.h"

#include "common/message.h"
#include "common/ui/messagebox.h"
#include "editor/documentsession.h"
#include "print/ui/printdialog.h"
#include "print/ui/printjob.h"

#include <QPrinter>

namespace kavrel {

std::optional<QString> DialogPrinterProblem(PrintDialog& dialog)
{
    if (dialog.CurrentPrinter().isEmpty())
        return QStringLiteral("プリンタがありません");
    const QPrinter& printer = dialog.CurrentPrinterDevice();
    // Qt keeps its previous printer when a name is no longer installed.
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.printerName() != dialog.CurrentPrinter())
        return QStringLiteral("プリンタ「%1」が見つかりません").arg(dialog.CurrentPrinter());
    return std::nullopt;
}

QString RunPrintDialog(DocumentSession& session, PrintDialog& dialog, bool copiesEnabled, Document& output)
{
    output = session.Doc();
    const QString result = dialog.Run(output, copiesEnabled);
    // The offsets travel with the template.
    session.Perform(step::kPrintOffsets, [&](Document& doc) {
        doc.PrintOffsetLeft = output.PrintOffsetLeft;
        doc.PrintOffsetTop = output.PrintOffsetTop;
    });
    return result;
}

void PrintCommand(QWidget* window, DocumentSession& session, PrintDialog& dialog, const PageServices& services)
{
    // The offsets do not change the page: it is composed once, for the preview and the job.
    const ComposedPage page = ComposePage(session.Doc(), services);
    dialog.SetPreviewPages([&page](const PrintSettings& settings) -> std::unique_ptr<OutputPages> {
        return std::make_unique<DocumentPages>(page, CopyCount(settings.Copies), PrintOffsetMm(settings.OffsetLeft),
            PrintOffsetMm(settings.OffsetTop));
    });
    Document output;
    const QString result = RunPrintDialog(session, dialog, true, output);
    dialog.SetPreviewPages({});
    if (result == kPrintResultCancel)
        return;
    QString error;
    QPrinter& printer = dialog.CurrentPrinterDevice();
    printer.setDocName(QStringLiteral("kavrel"));
    bool printed = false;
    if (const auto problem = DialogPrinterProblem(dialog))
        error = *problem;
    else
        printed = PrintPage(page, printer, dialog.Settings(), &error, services.Measure());
    if (!printed)
        ShowMessage(window, PrintFailure(error));
}

} // namespace kavrel
