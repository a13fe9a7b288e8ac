#include "shell/ui/outputcommands.h"

#include "common/message.h"
#include "common/ui/messagebox.h"
#include "editor/documentsession.h"
#include "print/ui/printdialog.h"
#include "print/ui/printjob.h"
#include "render/pageexport.h"
#include "render/pageoutput.h"
#include "render/framefit.h"
#include "render/pagerenderer.h"

#include <QFileDialog>

namespace kavrel {

namespace {

const QString kBitmapFilter = QStringLiteral("ピクチャ (*.bmp)");
const QString kPngFilter = QStringLiteral("PNG 画像 (*.png)");
const QString kPdfFilter = QStringLiteral("PDF (*.pdf)");

} // namespace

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
    output = DocumentForOutput(session.Doc(), session.CanvasScale(), session.Measurer());
    const QString result = dialog.Run(output, copiesEnabled);
    // The offsets travel with the template.
    session.Perform(step::kPrintOffsets, [&](Document& doc) {
        doc.PrintOffsetLeft = output.PrintOffsetLeft;
        doc.PrintOffsetTop = output.PrintOffsetTop;
    });
    return result;
}

void PrintCommand(QWidget* window, DocumentSession& session, PrintDialog& dialog)
{
    Document page;
    if (RunPrintDialog(session, dialog, true, page) == kPrintResultCancel)
        return;
    QString error;
    QPrinter& printer = dialog.CurrentPrinterDevice();
    printer.setDocName(QStringLiteral("kavrel"));
    bool printed = false;
    if (const auto problem = DialogPrinterProblem(dialog))
        error = *problem;
    else
        printed = PrintPage(page, printer, dialog.Settings(), &error, session.Measurer());
    if (!printed)
        ShowMessage(window, PrintFailure(error));
}

QString ExportFileFilters()
{
    return kBitmapFilter + QStringLiteral(";;") + kPngFilter + QStringLiteral(";;") + kPdfFilter;
}

QImage ExportBitmap(QWidget* window, const Document& doc)
{
    const QImage page = DrawPageBitmap(doc, SharedTextMeasurer(), MeasuringDevice().logicalDpiX());
    QString filter = kBitmapFilter;
    const QString path = QFileDialog::getSaveFileName(window, QStringLiteral("名前を付けて保存"), QString(),
        ExportFileFilters(), &filter, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return page;
    QString error;
    bool saved = false;
    if (filter == kPdfFilter)
        saved = SavePagePdf(doc, path, &error);
    else if (page.isNull())
        error = QStringLiteral("ページの画像を作れません");
    else
        saved = SavePageImage(page, path, filter == kPngFilter ? ExportFormat::Png : ExportFormat::Bmp, &error);
    if (!saved)
        ShowMessage(window,
            Notice(MessageIcon::Warning, kMainWindowCaption,
                TwoLines(QStringLiteral("保存できませんでした"), error)));
    return page;
}

void ExportCommand(QWidget* window, const DocumentSession& session)
{
    ExportBitmap(window, DocumentForOutput(session.Doc(), session.CanvasScale(), session.Measurer()));
}

} // namespace kavrel
