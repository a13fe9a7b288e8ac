#include "print/ui/mergeprintcommand.h"

#include "address/addresssession.h"
#include "address/historyfile.h"
#include "common/message.h"
#include "common/ui/messagebox.h"
#include "editor/documentsession.h"
#include "print/ui/mergeprint.h"
#include "print/ui/printdialog.h"
#include "print/ui/senderpicker.h"
#include "print/ui/printjob.h"
#include "print/ui/windowprint.h"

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

    // Before each part (name set) and once at the end. Clicks made while a job was drawn arrive
    // here, before the next part, so a stop ends the run after the part in print.
    bool Update(int done, int total, const QString& name)
    {
        if (done > 0) {
            QCoreApplication::processEvents();
            if (stopped_)
                return false;
        }
        count_->setText(QStringLiteral("%1 / %2").arg(name.isEmpty() ? done : done + 1).arg(total));
        name_->setText(name);
        // Painted now; input waits for the next part.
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

// What the dialogs chose, as a run: the source and entries of the merge dialog, its label sheet,
// the print dialog's offsets and copies.
MergeRequest RequestOf(const Document& doc, int mode, const MergePrintDialog& merge, const PrintSettings& settings)
{
    MergeRequest request;
    request.Doc = &doc;
    request.Source = merge.Source();
    request.Entries = merge.Entries(mode);
    request.Honorific = merge.Honorific();
    // A sender that cannot be read any more is caught before the run.
    QString unread;
    merge.Sender()->Texts(request.Sender, &unread);
    request.Labels = merge.Labels();
    request.Copies = request.Labels ? request.Labels->Copies : CopyCount(settings.Copies);
    request.OffsetXMm = PrintOffsetMm(settings.OffsetLeft);
    request.OffsetYMm = PrintOffsetMm(settings.OffsetTop);
    return request;
}

// After a run by card year: 出 for every record whose job was taken, as one step of the open
// address book when it shows that group (so it can be undone), else straight into the group's
// history. A PDF is not yet a card sent: the user is asked first, and only for a file written
// whole. The line the user is told; a failure names the records printed, so none is marked twice
// or forgotten.
QString RecordSent(QWidget* window, const MergePrintDialog& merge, int mode, const MergeOutcome& outcome, bool toPdf,
    bool* failed)
{
    *failed = false;
    const auto run = merge.CardYearRun();
    const auto* group = dynamic_cast<const AddressGroupSource*>(merge.Source());
    if (mode != kMergeResultAll || !run || !group || outcome.Printed.empty())
        return QString();
    if (toPdf) {
        if (!outcome.Ok)
            return QString();
        const QString question = QStringLiteral("PDFに保存した%1件を、%2年の年賀状を出したものとして記録しますか？")
                                     .arg(outcome.Printed.size())
                                     .arg(run->Year);
        if (ShowMessage(window, Question(MessageIcon::Question, kMainWindowCaption, question, MessageAnswer::No))
            != MessageAnswer::Yes)
            return QString();
    }
    QStringList names;
    names.reserve(static_cast<qsizetype>(outcome.Printed.size()));
    for (const int entry : outcome.Printed)
        names << group->DisplayName(entry);
    const QString root = RootOfGroupFolder(group->Folder());
    QString error;
    bool ok = false;
    AddressSession* book = AddressSession::ForRoot(root);
    if (book && book->CurrentFolder() == group->Folder()) {
        // The book says why it could not write; the run's result says it too.
        const QMetaObject::Connection why =
            QObject::connect(book, &AddressSession::Problem, [&error](const QString& text) { error = text; });
        ok = book->SetCardMark(names, MarkSent, true, run->Year, addressstep::kRecordSent);
        QObject::disconnect(why);
        if (!ok && error.isEmpty())
            error = QStringLiteral("住所録に書き込めません");
    } else {
        ok = SetCardMarks(root, group->Folder(), names, run->Year, MarkSent, true, &error);
    }
    if (ok)
        return QStringLiteral("%1年の出を%2件記録しました").arg(run->Year).arg(names.size());
    *failed = true;
    return QStringLiteral("%1年の出を記録できませんでした: %2\r\n印刷した%3件: %4")
        .arg(run->Year)
        .arg(error)
        .arg(names.size())
        .arg(names.join(QStringLiteral("、")));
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
    if (CountMergeFramesInUse(w.Session->Doc().Frames) == 0) {
        warn(TwoLines(kNoMergeFrameMessage, kAddMergeFrameHint));
        return;
    }
    MergePrintDialog& merge = MergeDialogFor(w.Window, w.AddressDataRoot);
    merge.SetAddressBookOpener(w.OpenAddressBook);
    merge.SetAddressDataRoot(w.AddressDataRoot);
    merge.SetTemplate(w.Session->FilePath(), QSizeF(w.Session->Doc().PaperWidthMm, w.Session->Doc().PaperHeightMm));
    if (csvOnly && !merge.UsesCsv()) {
        merge.ChooseCsvFile();
        if (!merge.UsesCsv())
            return;
    }
    const int mode = merge.Run();
    if (mode == kMergeResultCancel)
        return;
    // A sender deleted since it was chosen is not quietly left out of every card.
    {
        std::optional<MergeTexts> sender;
        QString error;
        if (!merge.Sender()->Texts(sender, &error)) {
            warn(error);
            return;
        }
    }
    // The preview shows the run's pages: the records, or the label sheets, as they will print.
    const Document shown = w.Session->Doc();
    // One job for every preview of this run: its records are read once, however often the
    // preview opens, and each preview draws only the pages it shows.
    std::unique_ptr<MergeJob> preview;
    printing.SetPreviewPages([&](const PrintSettings& settings) -> std::unique_ptr<OutputPages> {
        if (!merge.Source())
            return nullptr;
        const MergeRequest asked = RequestOf(shown, mode, merge, settings);
        if (!preview)
            preview = std::make_unique<MergeJob>(asked, w.Services);
        return preview->Pages(asked.OffsetXMm, asked.OffsetYMm, asked.Copies);
    });
    Document doc;
    printing.OfferPdf(true);
    const QString printingResult = RunPrintDialog(*w.Session, printing, false, doc);
    printing.OfferPdf(false);
    printing.SetPreviewPages({});
    if (printingResult == kPrintResultCancel)
        return;
    const bool toPdf = !printing.PdfFile().isEmpty();
    if (const auto problem = toPdf ? std::nullopt : DialogPrinterProblem(printing)) {
        ShowMessage(w.Window, PrintFailure(*problem));
        return;
    }
    merge.RememberRun();
    const QString leftOut = mode == kMergeResultAll ? LeftOutText(merge.CardSelectionNow()) : QString();
    const MergeOutcome outcome = MergePrint(w, doc, mode, merge, printing);
    bool marksFailed = false;
    const QString sent = RecordSent(w.Window, merge, mode, outcome, toPdf, &marksFailed);
    QStringList said = outcome.Warnings();
    for (const QString& line : {leftOut, sent})
        if (!line.isEmpty())
            said << line;
    // A PDF is one file: unless it was finished there is nothing to show for the run.
    if (toPdf && outcome.Stopped && outcome.Records > 0)
        said << QStringLiteral("中止したため、PDFは保存していません");
    if (outcome.FailedParts > 0 || (outcome.Records == 0 && !outcome.Error.isEmpty() && !outcome.Stopped)
        || (toPdf && !outcome.Ok && !outcome.Stopped)) {
        QString reason = outcome.Error;
        if (outcome.Parts > 0)
            reason += outcome.FailedShare(merge.Labels().has_value());
        ShowMessage(w.Window, PrintFailure((QStringList{reason} + said).join(QStringLiteral("\r\n"))));
    } else if (marksFailed) {
        ShowMessage(w.Window, PrintFailure(said.join(QStringLiteral("\r\n"))));
    } else if (!said.isEmpty()) {
        ShowMessage(w.Window, Notice(MessageIcon::Information, kMainWindowCaption, said.join(QStringLiteral("\r\n"))));
    }
}

MergeOutcome MergePrint(const MergeWindow& w, const Document& doc, int mode, const MergePrintDialog& merge,
    PrintDialog& printing)
{
    MergeOutcome outcome;
    if (!merge.Source()) {
        outcome.Error = QStringLiteral("印刷するデータがありません");
        return outcome;
    }
    MergeRequest request = RequestOf(doc, mode, merge, printing.Settings());
    request.Title = QStringLiteral("kavrel");
    // Into a PDF the pages go as designed: the offsets make up for a printer, and there is none.
    std::unique_ptr<MergeTarget> target;
    if (const QString pdf = printing.PdfFile(); !pdf.isEmpty()) {
        request.OffsetXMm = 0;
        request.OffsetYMm = 0;
        target = std::make_unique<PdfMergeTarget>(pdf, w.Services.Measure());
    } else {
        target = std::make_unique<PrinterMergeTarget>(printing.CurrentPrinterDevice());
    }
    MergeJob job(std::move(request), w.Services);
    const std::vector<int> printed = job.PrintedEntries();
    if (!printed.empty()) {
        MergeProgressWindow progress(w.Window);
        progress.Update(0, static_cast<int>(printed.size()), merge.Source()->DisplayName(printed.front()));
        progress.show();
        // The records print from the job's pages; the window only shows each one.
        const MergeShown show = [&](const FrameTable& frames) {
            if (w.ShowRecord)
                w.ShowRecord(&frames);
        };
        outcome = job.Run(*target, [&](int done, int total, const QString& name) { return progress.Update(done, total, name); }, show);
        progress.hide();
    } else {
        outcome = job.Run(*target);
    }
    if (w.ShowRecord)
        w.ShowRecord(nullptr);
    return outcome;
}

} // namespace kavrel
