/*
 * Builds and runs the modal print dialog: the printer list with its properties and calibration,
 * two offset boxes, a copy count with step buttons, and the preview, PDF, start and cancel
 * buttons. Run binds the dialog to one document for one showing, loads its offsets and writes them
 * back after exec. Start, cancel, Escape, the window frame, the preview's print and a PDF save all
 * end in Finish, which records the result text, normalizes the copies, adopts the chosen printer
 * and hides the dialog. QPrinter objects are made on first use per printer name and kept in
 * devices_, so properties, calibration and preview all act on the same device.
 */
#include "print/ui/printdialog.h"

#include "common/recentfolders.h"
#include "common/ui/messagebox.h"
#include "print/outputpages.h"
#include "print/printerfile.h"
#include "print/ui/calibrationdialog.h"
#include "print/ui/pagepreview.h"
#include "print/ui/senderpicker.h"
#include "render/pageexport.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QValidator>
#include <QVBoxLayout>

namespace kavrel {

namespace {

// At most three typed characters. Unlike a maximum length, it leaves texts set by the program
// (the copy buttons go past 999) as they are.
class TypedLengthValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Only the length is checked, so characters other than digits of that length pass;
        // NormalizeCopiesText turns the text into a count later.
        return input.size() <= kCopiesMaxLength ? Acceptable : Invalid;
    }
};

QComboBox* OffsetBox(QWidget* parent, const QString& name)
{
    // Editable so any offset can be typed, with NoInsert so typed values never join the list; "0"
    // holds until Run loads the document's offsets.
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(OffsetListEntries());
    box->setCurrentText(QStringLiteral("0"));
    return box;
}

} // namespace

PrintDialog::PrintDialog(QWidget* parent, const QString& printerFilePath, const PrinterList& printers)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , printerFilePath_(printerFilePath)
    , installed_(printers.Names)
    , current_(printers.DefaultName)
{
    setObjectName(QStringLiteral("FormPrint"));
    setWindowTitle(kPrintDialogCaption);
    setModal(true);
    // The dialog takes the parent's icon; with no parent it keeps the default.
    if (parent)
        setWindowIcon(parent->windowIcon());
    Build();

    // The printer chosen last, when it is still installed; otherwise the current one.
    const QString selected = InitialPrinter(installed_, current_, ReadPrinterFile(printerFilePath_));
    printers_->addItems(installed_);
    if (installed_.isEmpty())
        ShowMessage(parent, Notice(MessageIcon::Critical, kPrintDialogCaption, kNoPrinterMessage));
    else
        printers_->setCurrentIndex(static_cast<int>(installed_.indexOf(selected)));
}

PrintDialog::~PrintDialog() = default;

void PrintDialog::Build()
{
    auto* printerBox = new QGroupBox(QStringLiteral("プリンタ名"), this);
    printers_ = new QComboBox(printerBox);
    printers_->setObjectName(QStringLiteral("ComboPrt"));
    printers_->setEditable(false);
    printers_->setMinimumWidth(260);
    properties_ = new QPushButton(QStringLiteral("プロパティ"), printerBox);
    properties_->setObjectName(QStringLiteral("Command2"));
    // Every button but "印刷開始" has auto-default off, so Enter in the copy or offset boxes starts
    // the print instead of pressing a button that last had focus.
    properties_->setAutoDefault(false);
    auto* borderless = new QLabel(
        QStringLiteral("プリンタがフチなし印刷に対応している場合、フチなし印刷は解除しておいて下さい→"), printerBox);
    borderless->setObjectName(QStringLiteral("LabelBorderless"));
    borderless->setWordWrap(true);
    borderless->setStyleSheet(QStringLiteral("color: red;"));
    calibration_ = new QLabel(printerBox);
    calibration_->setObjectName(QStringLiteral("LabelCalibration"));
    calibrate_ = new QPushButton(QStringLiteral("印刷位置の調整…"), printerBox);
    calibrate_->setObjectName(QStringLiteral("CommandCalibration"));
    calibrate_->setToolTip(QStringLiteral("調整用紙を印刷して、このプリンタのずれを測って入れます"));
    calibrate_->setAutoDefault(false);
    auto* printerLayout = new QGridLayout(printerBox);
    printerLayout->addWidget(printers_, 0, 0, 1, 2);
    printerLayout->addWidget(borderless, 1, 0);
    printerLayout->addWidget(properties_, 1, 1, Qt::AlignBottom);
    printerLayout->addWidget(calibration_, 2, 0);
    printerLayout->addWidget(calibrate_, 2, 1);
    printerLayout->setColumnStretch(0, 1);

    auto* offsetBox = new QGroupBox(QStringLiteral("印刷位置調節[ (-) ～ (+) mm ]"), this);
    offsetLeft_ = OffsetBox(offsetBox, QStringLiteral("ComboPLeft"));
    offsetTop_ = OffsetBox(offsetBox, QStringLiteral("ComboPTop"));
    auto* offsetLayout = new QHBoxLayout;
    offsetLayout->addWidget(new QLabel(QStringLiteral("横方向"), offsetBox));
    offsetLayout->addWidget(offsetLeft_);
    offsetLayout->addSpacing(16);
    offsetLayout->addWidget(new QLabel(QStringLiteral("縦方向"), offsetBox));
    offsetLayout->addWidget(offsetTop_);
    offsetLayout->addStretch();
    // The template format prints 2 mm up and left of the frames unless the offsets make up for it.
    auto* offsetHint = new QLabel(
        QStringLiteral("0 のとき画面より 2mm 左上に、2 のとき画面どおりの位置に印刷します"), offsetBox);
    offsetHint->setObjectName(QStringLiteral("LabelOffsetHint"));
    auto* offsetColumn = new QVBoxLayout(offsetBox);
    offsetColumn->addLayout(offsetLayout);
    offsetColumn->addWidget(offsetHint);

    auto* copiesBox = new QGroupBox(QStringLiteral("印刷部数"), this);
    copies_ = new QLineEdit(QStringLiteral("1"), copiesBox);
    copies_->setObjectName(QStringLiteral("TextPrt"));
    copies_->setValidator(new TypedLengthValidator(copies_));
    copies_->setFixedWidth(60);
    copies_->setAlignment(Qt::AlignRight);
    copiesUp_ = new QPushButton(QStringLiteral("▲"), copiesBox);
    copiesUp_->setObjectName(QStringLiteral("CommandC0"));
    copiesDown_ = new QPushButton(QStringLiteral("▼"), copiesBox);
    copiesDown_->setObjectName(QStringLiteral("CommandC1"));
    for (QPushButton* b : {copiesUp_, copiesDown_}) {
        b->setAutoDefault(false);
        b->setFixedWidth(32);
    }
    auto* copiesLayout = new QHBoxLayout(copiesBox);
    copiesLayout->addWidget(copies_);
    copiesLayout->addWidget(copiesUp_);
    copiesLayout->addWidget(copiesDown_);
    copiesLayout->addStretch();

    start_ = new QPushButton(QStringLiteral("印刷開始"), this);
    start_->setObjectName(QStringLiteral("CommandPrt0"));
    start_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel_->setObjectName(QStringLiteral("CommandPrt1"));
    cancel_->setAutoDefault(false);
    preview_ = new QPushButton(QStringLiteral("プレビュー"), this);
    preview_->setObjectName(QStringLiteral("CommandPreview"));
    preview_->setAutoDefault(false);
    pdf_ = new QPushButton(QStringLiteral("PDFに保存…"), this);
    pdf_->setObjectName(QStringLiteral("CommandPdf"));
    pdf_->setAutoDefault(false);
    // The PDF button stays hidden until OfferPdf(true); result_ is never shown and only holds the
    // result text, cancel until a button sets it.
    pdf_->hide();
    result_ = new QLabel(kPrintResultCancel, this);
    result_->setObjectName(QStringLiteral("LabelBool"));
    result_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(preview_);
    buttons->addStretch();
    buttons->addWidget(pdf_);
    buttons->addWidget(start_);
    buttons->addWidget(cancel_);

    sender_ = new SenderPicker(this);
    sender_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerBox);
    layout->addWidget(offsetBox);
    layout->addWidget(copiesBox);
    layout->addWidget(sender_);
    layout->addLayout(buttons);
    // With a fixed-size constraint the dialog follows its content, so showing the sender picker or
    // the PDF button resizes it and the user cannot.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // activated fires only for a user's choice, so only those are written to the printer file;
    // currentIndexChanged also fires for the constructor's setCurrentIndex and refreshes the
    // calibration line.
    connect(printers_, &QComboBox::activated, this, &PrintDialog::PrinterChosen);
    connect(properties_, &QPushButton::clicked, this, &PrintDialog::ShowPrinterProperties);
    connect(calibrate_, &QPushButton::clicked, this, &PrintDialog::ShowCalibration);
    connect(printers_, &QComboBox::currentIndexChanged, this, &PrintDialog::ShowStoredCalibration);
    connect(copiesUp_, &QPushButton::clicked, this, [this] { StepCopies(1); });
    connect(copiesDown_, &QPushButton::clicked, this, [this] { StepCopies(-1); });
    connect(start_, &QPushButton::clicked, this, [this] { Finish(kPrintResultStart); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Finish(kPrintResultCancel); });
    connect(preview_, &QPushButton::clicked, this, &PrintDialog::ShowPreview);
    connect(pdf_, &QPushButton::clicked, this, &PrintDialog::SaveAsPdf);
}

QString PrintDialog::Run(Document& doc, bool copiesEnabled)
{
    doc_ = &doc;
    copies_->setEnabled(copiesEnabled);
    // isVisibleTo is used below because the dialog itself is not shown yet, so isVisible would be
    // false.
    sender_->setVisible(copiesEnabled && !addressRoot_.isEmpty());
    if (sender_->isVisibleTo(this))
        sender_->SetAddressDataRoot(addressRoot_);
    offsetLeft_->setCurrentText(doc.PrintOffsetLeft);
    offsetTop_->setCurrentText(doc.PrintOffsetTop);
    // Reset for each showing, as are the PDF file and the calibration line, which now has the
    // document's paper.
    result_->setText(kPrintResultCancel);
    pdfFile_.clear();
    ShowStoredCalibration();
    // exec returns once Finish hides the dialog; Run reads the label text as the result, not
    // exec's return value.
    exec();
    // The offsets travel with the template.
    doc.PrintOffsetLeft = offsetLeft_->currentText();
    doc.PrintOffsetTop = offsetTop_->currentText();
    // Cleared so preview and calibration reach no document between showings; PaperMm is then
    // empty.
    doc_ = nullptr;
    return Result();
}

void PrintDialog::SetAddressDataRoot(const QString& root)
{
    addressRoot_ = root;
}

QString PrintDialog::Result() const
{
    return result_->text();
}

PrintSettings PrintDialog::Settings() const
{
    return {copies_->text(), offsetLeft_->currentText(), offsetTop_->currentText()};
}

QPrinter& PrintDialog::Device(const QString& printerName)
{
    // operator[] makes an empty slot for a new name, filled on first use; an empty name keeps Qt's
    // default printer.
    std::unique_ptr<QPrinter>& device = devices_[printerName];
    if (!device) {
        device = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!printerName.isEmpty())
            device->setPrinterName(printerName);
    }
    return *device;
}

void PrintDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The step buttons follow the copy box's enabled state, which Run sets before exec.
    copiesUp_->setEnabled(copies_->isEnabled());
    copiesDown_->setEnabled(copies_->isEnabled());
    // The dialog is centred on the available area of its screen at each showing.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void PrintDialog::StepCopies(int delta)
{
    copies_->setText(StepCopiesText(copies_->text(), delta));
    // Focus goes back to the text, so Enter then starts the print.
    copies_->setFocus();
}

void PrintDialog::PrinterChosen(int index)
{
    // A negative index carries no printer name, so nothing is written.
    if (index < 0)
        return;
    // A failed write leaves the previous file whole and says so; the choice still holds for this run.
    QString error;
    if (!WritePrinterFile(printerFilePath_, printers_->itemText(index), &error))
        ShowMessage(this,
            Notice(MessageIcon::Warning, windowTitle(),
                TwoLines(QStringLiteral("保存できませんでした"), printerFilePath_ + QStringLiteral(": ") + error)));
}

QSizeF PrintDialog::PaperMm() const
{
    return doc_ ? QSizeF(doc_->PaperWidthMm, doc_->PaperHeightMm) : QSizeF();
}

void PrintDialog::ShowStoredCalibration()
{
    const QString printer = printers_->currentText();
    // Before Run, or with no printer, there is nothing to look up and the line is cleared.
    if (printer.isEmpty() || PaperMm().isEmpty()) {
        calibration_->clear();
        return;
    }
    // The store is read again each time, so a calibration just saved shows at once.
    const PrinterCalibration c = ReadCalibrationStore(calibrationStorePath_).For(printer, PaperMm());
    calibration_->setText(QStringLiteral("印刷位置の調整（%1）: %2").arg(CalibrationPaperName(PaperMm()), DescribeCalibration(c)));
}

void PrintDialog::ShowCalibration()
{
    const QString printer = printers_->currentText();
    if (printer.isEmpty())
        return;
    // The same device as the properties and the job, so the calibration sheet prints with the
    // user's settings.
    CalibrationDialog dialog(this, printer, Device(printer), calibrationStorePath_, PaperMm());
    dialog.exec();
    ShowStoredCalibration();
}

void PrintDialog::OfferPdf(bool offered)
{
    pdf_->setVisible(offered);
}

void PrintDialog::SaveAsPdf()
{
    QFileDialog dialog(this, QStringLiteral("PDFに保存"), RecentFolder(FileDialogPlace::Export), QStringLiteral("PDF (*.pdf)"));
    // Qt's own dialog is used rather than the platform's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The export extension is applied even when the typed name lacks it; the folder is remembered
    // for the next export.
    const QString path = WithExportExtension(dialog.selectedFiles().first(), ExportFormat::Pdf);
    RememberFolder(FileDialogPlace::Export, path);
    // Set before Finish, so PdfFile() after Run names the file and the caller writes the PDF
    // instead of printing.
    pdfFile_ = path;
    Finish(kPrintResultStart);
}

void PrintDialog::Finish(const QString& result)
{
    result_->setText(result);
    // Normalized here so Settings() after Run returns the count the job uses, not the raw typing.
    copies_->setText(NormalizeCopiesText(copies_->text()));
    // Also on cancel: the printer chosen in the list is the current one from now on.
    const QString chosen = printers_->currentText();
    // The list is filled only from installed_, so this check keeps current_ unchanged when the box
    // shows nothing.
    if (chosen != current_ && installed_.contains(chosen))
        current_ = chosen;
    hide();
    // The Qt result follows the label: accepted only for the start result.
    setResult(result == kPrintResultStart ? Accepted : Rejected);
}

void PrintDialog::reject()
{
    // Escape and a close request both cancel.
    Finish(kPrintResultCancel);
}

void PrintDialog::closeEvent(QCloseEvent* event)
{
    // Closed by the window frame: cancel, and hide rather than go away.
    event->ignore();
    Finish(kPrintResultCancel);
}

void PrintDialog::ShowPrinterProperties()
{
    const QString name = printers_->currentText();
    if (name.isEmpty())
        return;
    QPrinter& device = Device(name);
    // The dialog edits the stored device itself, so what is set here stays for the rest of the
    // run.
    QPrintDialog dialog(&device, this);
    dialog.setWindowTitle(QStringLiteral("プロパティ - %1").arg(name));
    // Only the printer's own settings matter here: copies, ranges and files are the job's.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    if (auto* box = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    dialog.exec();
    // Whatever was picked in the dialog's own printer list, the settings belong to this printer.
    if (device.printerName() != name)
        device.setPrinterName(name);
}

void PrintDialog::ShowPreview()
{
    if (!doc_)
        return;
    // Copies normalized as Finish would, so the preview shows the page count the job prints.
    const PrintSettings settings{NormalizeCopiesText(copies_->text()), offsetLeft_->currentText(),
        offsetTop_->currentText()};
    std::unique_ptr<OutputPages> pages;
    // A caller's source gives the run's own pages; otherwise the document's page is composed
    // without services and repeated for the copy count.
    if (previewSource_)
        pages = previewSource_(settings);
    else
        pages = std::make_unique<DocumentPages>(ComposePage(*doc_, PageServices{}), CopyCount(settings.Copies),
            PrintOffsetMm(settings.OffsetLeft), PrintOffsetMm(settings.OffsetTop));
    // A source that returns nothing means there is nothing to preview.
    if (!pages)
        return;
    // The printer's own page for that paper: where its printable area begins is where the job draws.
    QPrinter& device = Device(printers_->currentText());
    // The same paper setup PrintPages does, so the preview's layout is the one the job draws on.
    SetUpPrinterPaper(device, pages->PaperMm());
    PagePreviewDialog preview(this, *pages, device.pageLayout());
    preview.exec();
    // The preview's print button ends this dialog as a start, and the caller prints the same
    // settings.
    if (preview.Printing())
        Finish(kPrintResultStart);
}

} // namespace kavrel
