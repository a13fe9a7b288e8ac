#include "shell/ui/outputcommands.h"

#include "common/message.h"
#include "common/recentfolders.h"
#include "common/ui/messagebox.h"
#include "editor/documentsession.h"
#include "print/ui/printdialog.h"
#include "print/ui/printjob.h"
#include "render/exportlimits.h"
#include "render/pageexport.h"
#include "render/pageoutput.h"
#include "render/framefit.h"
#include "render/pagerenderer.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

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

std::optional<ExportChoice> AskExportFile(QWidget* window)
{
    // Qt's own dialog, which takes the resolution box below its filters.
    QFileDialog dialog(window, QStringLiteral("名前を付けて保存"), RecentFolder(FileDialogPlace::Export), ExportFileFilters());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectNameFilter(kBitmapFilter);

    const int screenDpi = MeasuringDevice().logicalDpiX();
    auto* label = new QLabel(QStringLiteral("解像度:"), &dialog);
    auto* resolution = new QComboBox(&dialog);
    resolution->setObjectName(QStringLiteral("ExportResolution"));
    for (int dpi : ExportResolutions(screenDpi))
        resolution->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    resolution->setCurrentIndex(resolution->findData(screenDpi));
    label->setBuddy(resolution);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(resolution, row, 1);
    }
    // A PDF is drawn in vectors: no resolution to choose.
    QObject::connect(&dialog, &QFileDialog::filterSelected, resolution, [label, resolution](const QString& filter) {
        label->setEnabled(filter != kPdfFilter);
        resolution->setEnabled(filter != kPdfFilter);
    });

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString filter = dialog.selectedNameFilter();
    ExportChoice choice;
    choice.Format = filter == kPdfFilter ? ExportFormat::Pdf : filter == kPngFilter ? ExportFormat::Png : ExportFormat::Bmp;
    choice.Path = WithExportExtension(dialog.selectedFiles().first(), choice.Format);
    choice.Dpi = resolution->currentData().toInt();
    RememberFolder(FileDialogPlace::Export, choice.Path);
    return choice;
}

void ExportPage(QWidget* window, const Document& doc, const ExportChoice& choice)
{
    QString error;
    bool saved = false;
    if (choice.Format == ExportFormat::Pdf) {
        saved = SavePagePdf(doc, choice.Path, &error);
    } else if (const QString problem = choice.Format == ExportFormat::Bmp
                   ? BmpSizeProblem(PageBitmapSize(doc, choice.Dpi))
                   : QString();
               !problem.isEmpty()) {
        error = problem;
    } else {
        const QImage page = DrawPageBitmap(doc, SharedTextMeasurer(), choice.Dpi);
        if (page.isNull())
            error = QStringLiteral("ページの画像を作れません");
        else
            saved = SavePageImage(page, choice.Path, choice.Format, &error);
    }
    if (!saved)
        ShowMessage(window,
            Notice(MessageIcon::Warning, kMainWindowCaption,
                TwoLines(QStringLiteral("保存できませんでした"), error)));
}

void ExportCommand(QWidget* window, const DocumentSession& session)
{
    // The name first: nothing is drawn for a dialog that is cancelled.
    const std::optional<ExportChoice> choice = AskExportFile(window);
    if (!choice)
        return;
    ExportPage(window, DocumentForOutput(session.Doc(), session.CanvasScale(), session.Measurer()), *choice);
}

} // namespace kavrel
