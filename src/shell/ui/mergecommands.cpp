#include "shell/ui/mergecommands.h"

#include "common/message.h"
#include "common/ui/messagebox.h"
#include "address/mergefields.h"
#include "editor/documentsession.h"
#include "editor/ui/canvaswidget.h"
#include "print/ui/mergedialog.h"
#include "print/ui/mergeprint.h"
#include "print/ui/printdialog.h"
#include "print/ui/printjob.h"
#include "print/outputpages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavrel {

namespace {

// "n / total" and the name of the record in print, with a button that stops the run once that
// record is done. Modal for the whole application, so nothing else reacts during the run.
class MergeProgressWindow : public QDialog {
public:
    explicit MergeProgressWindow(QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    {
        setObjectName(QStringLiteral("FormMergeProgress"));
        setWindowTitle(kMergeDialogCaption);
        setWindowModality(Qt::ApplicationModal);
        count_ = new QLabel(this);
        count_->setObjectName(QStringLiteral("LabelCount"));
        name_ = new QLabel(this);
        name_->setObjectName(QStringLiteral("LabelName"));
        name_->setMinimumWidth(280);
        stop_ = new QPushButton(kStopCaption, this);
        stop_->setObjectName(QStringLiteral("CommandStop"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(count_);
        layout->addWidget(name_);
        layout->addWidget(stop_, 0, Qt::AlignRight);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        connect(stop_, &QPushButton::clicked, this, &MergeProgressWindow::Stop);
    }

    bool Stopped() const { return stopped_; }

    // Before each record (name set) and once at the end. Clicks made while a job was drawn
    // arrive here, before the next record, so a stop ends the run after the record in print.
    bool Update(int done, int total, const QString& name)
    {
        if (done > 0) {
            QCoreApplication::processEvents();
            if (stopped_)
                return false;
        }
        count_->setText(QStringLiteral("%1 / %2").arg(name.isEmpty() ? done : done + 1).arg(total));
        name_->setText(name);
        // Painted now; input waits for the next record.
        repaint();
        return true;
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        Stop();
    }
    void reject() override { Stop(); }

private:
    void Stop()
    {
        stopped_ = true;
        stop_->setEnabled(false);
    }

    QLabel* count_ = nullptr;
    QLabel* name_ = nullptr;
    QPushButton* stop_ = nullptr;
    bool stopped_ = false;
};

int CountMergeFramesInUse(const Document& doc)
{
    int count = 0;
    for (int slot = kFirstMergeSlot; slot <= kLastSlot; ++slot)
        count += doc.Frames[slot].InUse ? 1 : 0;
    return count;
}

} // namespace

MergePrintDialog& MergeDialogFor(QWidget* window, const QString& addressDataRoot)
{
    if (auto* dialog = window->findChild<MergePrintDialog*>(QString(), Qt::FindDirectChildrenOnly))
        return *dialog;
    return *new MergePrintDialog(window, addressDataRoot);
}

void MergePrintCommand(const MergeWindow& w, PrintDialog& printing)
{
    const auto warn = [&](const QString& text) {
        ShowMessage(w.Window, Notice(MessageIcon::Warning, kMainWindowCaption, text));
    };
    auto* existing = w.Window->findChild<MergePrintDialog*>(QString(), Qt::FindDirectChildrenOnly);
    // Without the address book a CSV file is the only source; the user is asked rather than
    // turned away. Once a file is chosen in this run, the dialog opens with it directly.
    const bool csvOnly = w.AddressDataRoot.isEmpty();
    if (csvOnly && !(existing && existing->UsesCsv())
        && ShowMessage(w.Window,
               Question(MessageIcon::Warning, kMainWindowCaption,
                   TwoLines(kNoAddressDataMessage, kCsvInsteadQuestion), MessageAnswer::No))
            != MessageAnswer::Yes)
        return;
    if (CountMergeFramesInUse(w.Session->Doc()) == 0) {
        warn(TwoLines(kNoMergeFrameMessage, kAddMergeFrameHint));
        return;
    }
    MergePrintDialog& merge = MergeDialogFor(w.Window, w.AddressDataRoot);
    merge.SetAddressDataRoot(w.AddressDataRoot);
    merge.SetTemplateSize(QSizeF(w.Session->Doc().PaperWidthMm, w.Session->Doc().PaperHeightMm));
    if (csvOnly && !merge.UsesCsv()) {
        merge.ChooseCsvFile();
        if (!merge.UsesCsv())
            return;
    }
    const int mode = merge.Run();
    if (mode == kMergeResultCancel)
        return;
    // The preview shows the run's pages: the records, or the label sheets, of the document as
    // output draws it (filled in before the dialog shows).
    Document page;
    printing.SetPreviewPages([&merge, mode, &page](const PrintSettings& settings) -> std::unique_ptr<OutputPages> {
        const MergeSource* source = merge.Source();
        if (!source)
            return nullptr;
        const float x = PrintOffsetMm(settings.OffsetLeft);
        const float y = PrintOffsetMm(settings.OffsetTop);
        if (const auto labels = merge.Labels())
            return std::make_unique<LabelSheetPages>(page, *source, merge.Entries(mode), merge.Honorific(), *labels, x, y);
        return std::make_unique<MergedPages>(page, *source, merge.Entries(mode), merge.Honorific(),
            CopyCount(settings.Copies), x, y);
    });
    const QString printingResult = RunPrintDialog(*w.Session, printing, false, page);
    printing.SetPreviewPages({});
    if (printingResult == kPrintResultCancel)
        return;
    if (const auto problem = DialogPrinterProblem(printing)) {
        ShowMessage(w.Window, PrintFailure(*problem));
        return;
    }
    const MergeRunOutcome outcome = MergePrint(w, page, mode, merge, printing);
    const MergePrinterResult& printed = outcome.Printed;
    if (printed.Failed > 0 || (printed.Records == 0 && !printed.Error.isEmpty()))
        ShowMessage(w.Window,
            PrintFailure(printed.Error + FailedShare(printed, outcome.Total, merge.Labels().has_value())));
}

MergeRunOutcome MergePrint(const MergeWindow& w, const Document& page, int mode, const MergePrintDialog& merge,
    PrintDialog& printing)
{
    MergeRunOutcome outcome;
    const std::vector<int> entries = merge.Entries(mode);
    outcome.Total = static_cast<int>(entries.size());
    if (const MergeSource* source = merge.Source(); source && !entries.empty()) {
        MergeProgressWindow progress(w.Window);
        progress.Update(0, static_cast<int>(entries.size()), source->DisplayName(entries.front()));
        progress.show();
        // The records print from a copy; the canvas only shows each one.
        const MergePageShown show = [&](const Document& record) {
            if (w.Canvas)
                w.Canvas->ShowMergePage(&record);
        };
        const MergeProgress update = [&](int done, int total, const QString& name) {
            return progress.Update(done, total, name);
        };
        if (const auto labels = merge.Labels())
            outcome.Printed = PrintLabelSheets(printing.CurrentPrinterDevice(), page, *source, entries, merge.Honorific(),
                *labels, printing.Settings(), QStringLiteral("kavrel"), update, show);
        else
            outcome.Printed = PrintMergeRecords(printing.CurrentPrinterDevice(), page, *source, entries,
                merge.Honorific(), printing.Settings(), QStringLiteral("kavrel"), update, show);
        outcome.Stopped = progress.Stopped();
        progress.hide();
    }
    if (w.Canvas)
        w.Canvas->ShowMergePage(nullptr);
    return outcome;
}

} // namespace kavrel
