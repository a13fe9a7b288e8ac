/*
 * Runs the page export: a save dialog asks for the file, the format and the resolution, then the
 * page composed from the session's document is written as BMP, PNG or PDF. ExportCommand calls
 * AskExportFile first and stops on cancel, loads the remembered sender only when a frame needs
 * one, composes the page and hands it with the choice to ExportPageAs. The format is known only by
 * which filter string was selected, so the three filter constants serve to build the list, to
 * switch the resolution box and to read the answer.
 */
#include "shell/ui/outputcommands.h"
#include "address/sender.h"
#include "common/folders.h"

#include "common/message.h"
#include "common/recentfolders.h"
#include "common/ui/messagebox.h"
#include "editor/documentsession.h"
#include "render/exportlimits.h"
#include "render/pageexport.h"
#include "render/pageoutput.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace kavrel {

namespace {

// Each string is compared verbatim with the dialog's selected filter, so the same constant must be
// used both to build the list and to test it.
const QString kBitmapFilter = QStringLiteral("ピクチャ (*.bmp)");
const QString kPngFilter = QStringLiteral("PNG 画像 (*.png)");
const QString kPdfFilter = QStringLiteral("PDF (*.pdf)");

} // namespace

// Qt separates filters by ";;"; the dialog lists them in this order.
QString ExportFileFilters()
{
    return kBitmapFilter + QStringLiteral(";;") + kPngFilter + QStringLiteral(";;") + kPdfFilter;
}

std::optional<ExportChoice> AskExportFile(QWidget* window)
{
    // Qt's own dialog, which takes the resolution box below its filters.
    QFileDialog dialog(window, QStringLiteral("名前を付けて保存"), RecentFolder(FileDialogPlace::Export), ExportFileFilters());
    // The resolution row is added to the dialog's own Qt layout; when no QGridLayout is there, the
    // qobject_cast below skips the row.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog does not ask before overwriting; an existing file of that name is replaced when
    // the export writes it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectNameFilter(kBitmapFilter);

    const int screenDpi = MeasuringDevice().logicalDpiX();
    auto* label = new QLabel(QStringLiteral("解像度:"), &dialog);
    auto* resolution = new QComboBox(&dialog);
    resolution->setObjectName(QStringLiteral("ExportResolution"));
    for (int dpi : ExportResolutions(screenDpi))
        resolution->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    // Starts on the entry whose data is the screen's dpi: at 96 dpi, "96 dpi" is shown.
    resolution->setCurrentIndex(resolution->findData(screenDpi));
    label->setBuddy(resolution);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        // rowCount() is one past the last used row, so the label and the box form a new last row.
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(resolution, row, 1);
    }
    // A PDF is drawn in vectors: no resolution to choose.
    QObject::connect(&dialog, &QFileDialog::filterSelected, resolution, [label, resolution](const QString& filter) {
        label->setEnabled(filter != kPdfFilter);
        resolution->setEnabled(filter != kPdfFilter);
    });

    // A dialog accepted with no file counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString filter = dialog.selectedNameFilter();
    ExportChoice choice;
    // Any filter other than PDF or PNG is taken as the bitmap.
    choice.Format = filter == kPdfFilter ? ExportFormat::Pdf : filter == kPngFilter ? ExportFormat::Png : ExportFormat::Bmp;
    choice.Path = WithExportExtension(dialog.selectedFiles().first(), choice.Format);
    // Read for PDF too, where the box is disabled; the PDF branch of ExportPageAs does not use
    // Dpi.
    choice.Dpi = resolution->currentData().toInt();
    // Remembered before anything is written, so the next dialog opens in this folder even when the
    // export fails.
    RememberFolder(FileDialogPlace::Export, choice.Path);
    return choice;
}

void ExportPageAs(QWidget* window, const ComposedPage& doc, const ExportChoice& choice)
{
    QString error;
    bool saved = false;
    if (choice.Format == ExportFormat::Pdf) {
        saved = SavePagePdf(doc, choice.Path, &error);
    } else if (const QString problem = choice.Format == ExportFormat::Bmp
                   ? BmpSizeProblem(PageBitmapSize(doc.PaperMm(), choice.Dpi))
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
    // Failures from the size check, the drawing or the writing all end here, shown under a fixed
    // first line with their reason.
    if (!saved)
        ShowMessage(window,
            Notice(MessageIcon::Warning, kMainWindowCaption,
                TwoLines(QStringLiteral("保存できませんでした"), error)));
}

namespace {

// Whether any free frame asks for a sender's field.
bool UsesSenderFrames(const FrameTable& frames)
{
    const QStringList captions = SenderCaptions();
    // Only the ordinary slots are checked; a frame counts when it is in use and its text equals
    // one of the sender captions exactly.
    for (int slot = kFirstSlot; slot <= kLastOrdinarySlot; ++slot)
        if (frames[slot].InUse && captions.contains(frames[slot].Text))
            return true;
    return false;
}

} // namespace

void ExportCommand(QWidget* window, const DocumentSession& session, const PageServices& services)
{
    // The name first: nothing is drawn for a dialog that is cancelled.
    const std::optional<ExportChoice> choice = AskExportFile(window);
    if (!choice)
        return;
    // The sender last chosen for printing; one that was deleted is said and left out.
    std::optional<MergeTexts> sender;
    QString error;
    // A failed load is shown but does not stop the export.
    if (UsesSenderFrames(session.Doc().Frames)
        && !LoadRememberedSender(DefaultSenderMemoryPath(), AddressDataRootFor(CurrentEnvironment()), sender, &error))
        ShowMessage(window, Notice(MessageIcon::Warning, kMainWindowCaption, error));
    // No address record is passed, only the sender; the page is composed afresh, so the canvas is
    // left as it is.
    ExportPageAs(window, ComposePage(session.Doc(), PageRecords{nullptr, sender ? &*sender : nullptr}, services), *choice);
}

} // namespace kavrel
