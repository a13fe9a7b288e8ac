#pragma once

#include "document/frametable.h"
#include "print/mergejob.h"
#include "print/ui/mergedialog.h"
#include "render/pagecomposition.h"

#include <QString>

#include <functional>

class QWidget;

// The window's merge print: the merge dialog, the print dialog with the run's preview, then one
// merge job on the dialog's printer.
namespace kavrel {

class DocumentSession;
class PrintDialog;

inline const QString kNoAddressDataMessage = QStringLiteral("Pelnoのデータがありません");
inline const QString kNoMergeFrameMessage = QStringLiteral("現在のテンプレートにPelno(Vandrelアプリシリーズ)枠がありません");
inline const QString kAddMergeFrameHint = QStringLiteral("[枠の追加]の[Pelno枠]で差込用文字枠を追加して下さい");
// Asked in place of stopping when there is no address data: a CSV file can still be merged.
inline const QString kCsvInsteadQuestion = QStringLiteral("CSVファイルから差し込み印刷しますか？");
inline const QString kStopCaption = QStringLiteral("中止");

// What merge printing needs of the window that runs it, handed in by that window.
struct MergeWindow {
    QWidget* Window = nullptr;                 // owner of the dialogs, title of the messages
    DocumentSession* Session = nullptr;
    PageServices Services;                     // what the run's pages are composed with
    QString AddressDataRoot;                   // ends in "/", empty when there is no address data
    AddressBookOpener OpenAddressBook;         // the address book, from the merge dialog
    // While a run prints, the frames of the record in print (nullptr: the document's again).
    std::function<void(const FrameTable* frames)> ShowRecord;
};

// The merge print dialog of window: made on first use, afterwards the same one.
MergePrintDialog& MergeDialogFor(QWidget* window, const QString& addressDataRoot);

// The toolbar's Pelno command: the address data and the merge frames checked, the merge print
// dialog, the print dialog without the copy count (its preview shows the run's pages, and
// "PDFに保存…" sends the run into one PDF file), then MergePrint. The document is not touched (only the print dialog's offsets are taken, as printing
// takes them). Failures and what could not be printed as asked are reported after the run.
void MergePrintCommand(const MergeWindow& w, PrintDialog& printing);

// The run on the print dialog's printer of doc (with the dialog's offsets), or into the PDF file
// chosen there (without them): mode kMergeResultOne prints the selected entry, kMergeResultAll
// every marked one in list order; one job per record, or per sheet of labels. The window shows each record while it prints; a small modal window
// shows the progress and can stop the run after the part in print.
MergeOutcome MergePrint(const MergeWindow& w, const Document& doc, int mode, const MergePrintDialog& merge,
    PrintDialog& printing);

} // namespace kavrel
