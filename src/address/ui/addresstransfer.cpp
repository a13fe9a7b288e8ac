/*
 * Wraps the session's import and the group's CSV export in file dialogs, a cancellable progress
 * dialog and message boxes on the window.
 */
#include "address/ui/addresstransfer.h"

#include "address/addressexchange.h"
#include "address/addresssession.h"
#include "common/outputfile.h"
#include "common/ui/messagebox.h"

#include <QApplication>
#include <QFileDialog>
#include <QProgressDialog>

#include <memory>

namespace kavrel {

AddressTransfer::AddressTransfer(AddressSession* session, QWidget* window)
    : QObject(window)
    , session_(session)
    , window_(window)
{
}

void AddressTransfer::Notify(const QString& text, bool error)
{
    // Failures use the warning icon and everything else the information icon, both under the
    // address book caption.
    ShowMessage(window_, Notice(error ? MessageIcon::Warning : MessageIcon::Information, kAddressBookCaption, text));
}

void AddressTransfer::AskImport()
{
    const QString path = QFileDialog::getOpenFileName(window_, QStringLiteral("住所の読み込み"), QString(),
        QStringLiteral("CSV・vCard (*.csv *.CSV *.txt *.vcf *.VCF);;すべてのファイル (*)"));
    if (!path.isEmpty())
        Import(path);
}

bool AddressTransfer::Import(const QString& path)
{
    // The dialog is made on the first report whose total exceeds kProgressFrom. For example, a
    // 250-address file never shows one, while a 301-address file shows it from its first report.
    // Returning false asks the session to stop.
    std::unique_ptr<QProgressDialog> progress;
    const auto report = [&](int done, int total) {
        if (total <= kProgressFrom)
            return true;
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("%1件の住所を読み込んでいます…").arg(total),
                QStringLiteral("中止"), 0, total, window_);
            progress->setWindowTitle(kAddressBookCaption);
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
        }
        progress->setValue(done);
        // Handling events here keeps the window-modal dialog painted and its cancel button
        // clickable during the import.
        QApplication::processEvents();
        return !progress->wasCanceled();
    };
    const SessionImport r = session_->Import(path, report);
    progress.reset();
    QString text = r.Message;
    if (!r.Problems.isEmpty())
        text += QStringLiteral("\r\n") + r.Problems.join(QStringLiteral("\r\n"));
    // An import that succeeded but listed problems still uses the warning icon; the return value
    // reflects success only.
    Notify(text, !r.Ok || !r.Problems.isEmpty());
    return r.Ok;
}

void AddressTransfer::AskExport()
{
    // Having no group is reported as information, not as an error.
    if (session_->CurrentGroup() < 0) {
        Notify(QStringLiteral("書き出すグループがありません"), false);
        return;
    }
    const QString path = QFileDialog::getSaveFileName(window_, QStringLiteral("CSV に書き出し"),
        session_->GroupNames().value(session_->CurrentGroup()) + QStringLiteral(".csv"), QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty())
        ExportTo(path);
}

bool AddressTransfer::ExportTo(const QString& path)
{
    // Settling first puts the form's edits into the files that ExportGroupCsv reads; if settling
    // does not succeed, nothing is written and no message is shown.
    if (session_->CurrentGroup() < 0 || !session_->Settle())
        return false;
    int count = 0;
    QStringList unreadable;
    QString error;
    if (!WriteOutputFile(path, ExportGroupCsv(session_->CurrentFolder(), &count, &unreadable), &error)) {
        Notify(QStringLiteral("%1 に書き込めません（%2）").arg(path, error), true);
        return false;
    }
    // A clean export shows no message. Skipped files leave the export successful but are reported
    // with a warning.
    if (!unreadable.isEmpty())
        Notify(QStringLiteral("%1件を書き出しました。ファイル名の文字コードを読めない %2件は書き出していません: %3")
                   .arg(count)
                   .arg(unreadable.size())
                   .arg(unreadable.join(QStringLiteral("、"))),
            true);
    return true;
}

} // namespace kavrel
