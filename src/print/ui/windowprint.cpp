/*
 * Ties the print dialog to the document session. DialogPrinterProblem checks the chosen printer,
 * and RunPrintDialog runs the dialog on a copy and writes its offsets back through one session
 * step. PrintCommand uses both, composing the page with the dialog's sender for the preview and
 * again for the job.
 */
#include "print/ui/windowprint.h"

#include "common/message.h"
#include "common/ui/messagebox.h"
#include "editor/documentsession.h"
#include "print/ui/printdialog.h"
#include "print/ui/senderpicker.h"
#include "print/ui/printjob.h"

#include <QPrinter>

namespace kavrel {

std::optional<QString> DialogPrinterProblem(PrintDialog& dialog)
{
    // An empty name means the dialog has no printer to offer.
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
    // The page with the sender the dialog shows; the offsets do not change it.
    const auto compose = [&] {
        std::optional<MergeTexts> sender;
        QString error;
        // A sender that cannot be read leaves sender empty, because Texts resets it first. The
        // preview then shows the page without a sender, and the error is dropped.
        dialog.Sender()->Texts(sender, &error);
        return ComposePage(session.Doc(), PageRecords{nullptr, sender ? &*sender : nullptr}, services);
    };
    std::optional<ComposedPage> shown;
    dialog.SetPreviewPages([&](const PrintSettings& settings) -> std::unique_ptr<OutputPages> {
        shown = compose();
        return std::make_unique<DocumentPages>(*shown, CopyCount(settings.Copies), PrintOffsetMm(settings.OffsetLeft),
            PrintOffsetMm(settings.OffsetTop));
    });
    Document output;
    const QString result = RunPrintDialog(session, dialog, true, output);
    // The preview callback captures this call's locals by reference, so it is cleared before they
    // go.
    dialog.SetPreviewPages({});
    if (result == kPrintResultCancel)
        return;
    QString error;
    QPrinter& printer = dialog.CurrentPrinterDevice();
    printer.setDocName(QStringLiteral("kavrel"));
    bool printed = false;
    std::optional<MergeTexts> sender;
    // The printer is checked before the sender, and either failure leaves printed false with error
    // set. The page is composed anew from the session, whose offsets were just written back.
    if (const auto problem = DialogPrinterProblem(dialog))
        error = *problem;
    else if (dialog.Sender()->Texts(sender, &error))
        printed = PrintPage(ComposePage(session.Doc(), PageRecords{nullptr, sender ? &*sender : nullptr}, services),
            printer, dialog.Settings(), &error, services.Measure());
    if (!printed)
        ShowMessage(window, PrintFailure(error));
}

} // namespace kavrel
