#include "shell/ui/outputcommands.h"

#include "common/message.h"
#include "common/ui/messagebox.h"
#include "editor/ui/canvassurfaces.h"
#include "editor/ui/canvaswidget.h"
#include "print/ui/printdialog.h"
#include "print/ui/printjob.h"
#include "render/pageexport.h"
#include "render/pageoutput.h"
#include "render/pagerenderer.h"

#include <QFileDialog>
#include <QScrollBar>
#include <QSlider>

namespace kavrel {

namespace {

const QString kBitmapFilter = QStringLiteral("ピクチャ (*.bmp)");
const QString kPngFilter = QStringLiteral("PNG 画像 (*.png)");
const QString kPdfFilter = QStringLiteral("PDF (*.pdf)");

} // namespace

SavedView SaveViewForOutput(const OutputView& view)
{
    SavedView saved;
    saved.Zoom = view.Zoom->value();
    saved.HScroll = view.Canvas->HorizontalScrollBar()->value();
    saved.VScroll = view.Canvas->VerticalScrollBar()->value();
    view.Zoom->setValue(1);
    return saved;
}

void RestoreView(const OutputView& view, const SavedView& saved)
{
    view.Zoom->setValue(saved.Zoom);
    view.Canvas->HorizontalScrollBar()->setValue(saved.HScroll);
    view.Canvas->VerticalScrollBar()->setValue(saved.VScroll);
}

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

void PrintCommand(QWidget* window, Document& doc, PrintDialog& dialog, const OutputView& view)
{
    if (dialog.Run(doc, true) == kPrintResultCancel)
        return;
    QWidget* page = view.Canvas->Page();
    page->hide();
    const SavedView saved = SaveViewForOutput(view);
    QString error;
    QPrinter& printer = dialog.CurrentPrinterDevice();
    printer.setDocName(QStringLiteral("kavrel"));
    bool printed = false;
    if (const auto problem = DialogPrinterProblem(dialog))
        error = *problem;
    else
        printed = PrintPage(doc, printer, dialog.Settings(), &error);
    RestoreView(view, saved);
    page->show();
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

void ExportCommand(QWidget* window, const Document& doc, const OutputView& view)
{
    const SavedView saved = SaveViewForOutput(view);
    ExportBitmap(window, doc);
    RestoreView(view, saved);
}

} // namespace kavrel
