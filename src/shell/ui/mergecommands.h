#pragma once

#include "document/frametable.h"
#include "print/mergecommand.h"
#include "shell/ui/outputcommands.h"

#include <QString>

class QWidget;

namespace kavrel {

class CanvasWidget;
class DocumentSession;
class MergePrintDialog;
class PrintDialog;

inline const QString kNoAddressDataMessage = QStringLiteral("Pelnoのデータがありません");
inline const QString kNoMergeFrameMessage = QStringLiteral("現在のテンプレートにPelno(Vandrelアプリシリーズ)枠がありません");
inline const QString kAddMergeFrameHint = QStringLiteral("[枠の追加]の[Pelno枠]で差込用文字枠を追加して下さい");
// Asked in place of stopping when there is no address data: a CSV file can still be merged.
inline const QString kCsvInsteadQuestion = QStringLiteral("CSVファイルから差し込み印刷しますか？");
inline const QString kStopCaption = QStringLiteral("中止");

// What merge printing needs of the main window.
struct MergeWindow {
    QWidget* Window = nullptr;                 // owner of the dialogs, title of the messages
    DocumentSession* Session = nullptr;
    CanvasWidget* Canvas = nullptr;            // shows each record while it prints
    QString AddressDataRoot;                   // ends in "/", empty when there is no address data
};

// The merge print dialog of window: made on first use, afterwards the same one.
MergePrintDialog& MergeDialogFor(QWidget* window, const QString& addressDataRoot);

// The toolbar's Pelno command: the address data and the merge frames checked, the merge print
// dialog, the print dialog without the copy count, then MergePrint. The document is not touched
// (only the print dialog's offsets are taken, as printing takes them).
void MergePrintCommand(const MergeWindow& w, PrintDialog& printing);

// The run on the print dialog's printer, one job per record, of `page` (the document as output
// draws it): mode kMergeResultOne prints the selected entry, kMergeResultAll every marked one in
// list order. The canvas shows each record while it prints, without the document changing; a
// small modal window shows the progress and can stop the run after the record in print.
struct MergeRunOutcome {
    MergePrinterResult Printed;
    int Total = 0;
    bool Stopped = false;
};
MergeRunOutcome MergePrint(const MergeWindow& w, const Document& page, int mode, const MergePrintDialog& merge,
    PrintDialog& printing);

} // namespace kavrel
