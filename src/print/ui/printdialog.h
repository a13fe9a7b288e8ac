#pragma once

#include "document/frametable.h"
#include "print/calibration.h"
#include "print/printsettings.h"
#include "print/ui/printjob.h"

#include <QDialog>
#include <QPrinter>

#include <functional>
#include <map>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kavrel {

class OutputPages;
class SenderPicker;

// The pages a run would print with the dialog's present texts, for the preview.
using PreviewPagesSource = std::function<std::unique_ptr<OutputPages>(const PrintSettings& settings)>;

// The print dialog ("印刷"): printer, offsets and copies for a print run. It prints nothing itself:
// the caller reads its result and hands Settings() and CurrentPrinterDevice() to PrintPage. Made
// once per run; the printer list is read then, and the copy count and offsets keep their values
// between showings. The printer chosen last is kept in the printer file across runs.
class PrintDialog : public QDialog {
    Q_OBJECT
public:
    PrintDialog(QWidget* parent, const QString& printerFilePath, const PrinterList& printers = InstalledPrinters());
    ~PrintDialog() override;

    // Shows the dialog modally for doc: the offsets come from the document and go back into it
    // whatever the result; copiesEnabled is false for merge printing. Returns the result code,
    // kPrintResultStart or kPrintResultCancel.
    QString Run(Document& doc, bool copiesEnabled);

    // The result of the last showing (LabelBool).
    QString Result() const;
    // The texts the job reads.
    PrintSettings Settings() const;

    // The printer the job prints on. Empty when there is none.
    QString CurrentPrinter() const { return current_; }
    // Its QPrinter, which keeps what the user set in its properties for the rest of the run.
    QPrinter& CurrentPrinterDevice() { return Device(current_); }
    QPrinter& Device(const QString& printerName);

    // What the preview shows until it is set again: the run's pages (the page composed with the
    // window's services, a merge run's records, label sheets). Empty: the document's page,
    // composed without postcode data, copies times.
    void SetPreviewPages(PreviewPagesSource source) { previewSource_ = std::move(source); }

    // Whether the dialog offers "PDFに保存…" beside "印刷開始" from the next showing on (merge
    // runs, which can go into one PDF file instead of a printer).
    void OfferPdf(bool offered);
    // The PDF file chosen at the last showing; empty when the run goes to the printer.
    QString PdfFile() const { return pdfFile_; }
    // "PDFに保存…": asks for the file, and the dialog ends as "印刷開始" does.
    void SaveAsPdf();

    // Shows the pages as the job would print them with the dialog's present texts. Its print
    // button ends this dialog as "印刷開始" does, so the caller prints the very same job.
    void ShowPreview();
    // The printer's own settings (paper source, quality, borderless, ...) for the chosen printer.
    void ShowPrinterProperties();
    // "印刷位置の調整…": the calibration of the chosen printer for the document's paper.
    void ShowCalibration();
    // The sender for printing the page (shown when copies are enabled: a merge run takes the
    // merge dialog's), over the address data at root (empty: none).
    SenderPicker* Sender() const { return sender_; }
    void SetAddressDataRoot(const QString& root);
    // Where the calibrations are kept (the default store unless a test says otherwise).
    void SetCalibrationStorePath(const QString& path) { calibrationStorePath_ = path; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

public slots:
    void reject() override;

private:
    void Build();
    void StepCopies(int delta);
    void Finish(const QString& result);
    void PrinterChosen(int index);
    void ShowStoredCalibration();
    QSizeF PaperMm() const;

    QString printerFilePath_;
    QString calibrationStorePath_ = DefaultCalibrationStorePath();
    QStringList installed_;
    QString current_;
    Document* doc_ = nullptr;
    PreviewPagesSource previewSource_;
    std::map<QString, std::unique_ptr<QPrinter>> devices_;

    QComboBox* printers_ = nullptr;      // ComboPrt
    QPushButton* properties_ = nullptr;  // Command2
    QLabel* calibration_ = nullptr;      // the chosen printer's correction for the paper
    QPushButton* calibrate_ = nullptr;
    QComboBox* offsetLeft_ = nullptr;    // ComboPLeft
    QComboBox* offsetTop_ = nullptr;     // ComboPTop
    QLineEdit* copies_ = nullptr;        // TextPrt
    QPushButton* copiesUp_ = nullptr;    // CommandC(0)
    QPushButton* copiesDown_ = nullptr;  // CommandC(1)
    QPushButton* start_ = nullptr;       // CommandPrt(0)
    QPushButton* cancel_ = nullptr;      // CommandPrt(1)
    QPushButton* preview_ = nullptr;
    QPushButton* pdf_ = nullptr;         // PDFに保存…
    QString pdfFile_;
    QLabel* result_ = nullptr;           // LabelBool
    SenderPicker* sender_ = nullptr;
    QString addressRoot_;
};

} // namespace kavrel
