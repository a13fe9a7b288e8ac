/*
 * Prints a calibration card on one named printer and keeps that printer's correction for each
 * paper size: a millimetre offset and a scale. The paper combo drives the dialog. Choosing a
 * paper, and the constructor once, reads the store at storePath_ and loads that printer's
 * correction for that paper size into the three boxes. PrintCard goes through the QPrinter held by
 * reference, after checking that it is still on the named printer. Save rounds the boxes, checks
 * them, rereads the store and writes it back whole with only this printer and paper changed.
 */
#include "print/ui/calibrationdialog.h"

#include "common/ui/messagebox.h"
#include "print/printsettings.h"
#include "print/ui/printjob.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace kavrel {

namespace {

// Makes a spin box with one decimal and a step of 0.1, limited to low..high. The range is set
// before the value, so a value such as 100 % is not clamped to QDoubleSpinBox's default maximum of
// 99.99.
QDoubleSpinBox* NumberBox(QWidget* parent, const QString& name, double low, double high, double value,
    const QString& suffix)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(1);
    box->setSingleStep(0.1);
    box->setRange(low, high);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

} // namespace

CalibrationDialog::CalibrationDialog(QWidget* parent, const QString& printerName, QPrinter& printer,
    const QString& storePath, QSizeF paperMm)
    : QDialog(parent)
    , printerName_(printerName)
    , printer_(printer)
    , storePath_(storePath)
{
    setWindowTitle(kCalibrationCaption);
    if (parent)
        setWindowIcon(parent->windowIcon());

    auto* printerLabel = new QLabel(QStringLiteral("プリンタ: %1").arg(printerName), this);
    printerLabel->setObjectName(QStringLiteral("LabelPrinter"));
    paper_ = new QComboBox(this);
    paper_->setObjectName(QStringLiteral("ComboPaper"));
    for (const CalibrationPaper& p : CalibrationPapers())
        paper_->addItem(p.Name);
    // Preselects the paper whose size is within 0.05 mm of paperMm in both directions. With
    // several matches the last one wins. With none, including the default empty QSizeF, the combo
    // stays on its first entry. For example, a paperMm of 100.02 × 148 would match an entry of 100
    // × 148, since 0.02 < 0.05.
    for (size_t i = 0; i < CalibrationPapers().size(); ++i)
        if (std::abs(CalibrationPapers()[i].SizeMm.width() - paperMm.width()) < 0.05
            && std::abs(CalibrationPapers()[i].SizeMm.height() - paperMm.height()) < 0.05)
            paper_->setCurrentIndex(static_cast<int>(i));
    print_ = new QPushButton(QStringLiteral("調整用紙を印刷"), this);
    print_->setObjectName(QStringLiteral("CommandPrintCard"));
    // Print and close opt out of auto-default, so Enter in a number box is not taken as a print or
    // a close.
    print_->setAutoDefault(false);

    auto* how = new QLabel(QStringLiteral(
        "調整用紙を印刷して実物の用紙に重ね、光に透かします。実物の郵便番号枠の左端と上端が「横」「縦」の目盛りの"
        "どこにあるかを読んで下に入れます。プリンタが縮めて印刷するときは倍率も入れます。"
        "このプリンタでこの用紙に印刷するとき、テンプレートの印刷位置に加えていつも当てます。"), this);
    how->setWordWrap(true);
    how->setMinimumWidth(360);

    // Offsets are limited to ±kCalibrationLimitMm and the scale to
    // kCalibrationScaleMin..kCalibrationScaleMax. The boxes start at no correction (0, 0, 100 %)
    // until PaperChosen loads the stored one.
    dx_ = NumberBox(this, QStringLiteral("SpinDx"), -kCalibrationLimitMm, kCalibrationLimitMm, 0, QStringLiteral(" mm"));
    dy_ = NumberBox(this, QStringLiteral("SpinDy"), -kCalibrationLimitMm, kCalibrationLimitMm, 0, QStringLiteral(" mm"));
    scale_ = NumberBox(this, QStringLiteral("SpinScale"), kCalibrationScaleMin, kCalibrationScaleMax, 100,
        QStringLiteral(" %"));
    stored_ = new QLabel(this);
    stored_->setObjectName(QStringLiteral("LabelStored"));

    save_ = new QPushButton(QStringLiteral("保存"), this);
    save_->setObjectName(QStringLiteral("CommandSave"));
    close_ = new QPushButton(QStringLiteral("閉じる"), this);
    close_->setObjectName(QStringLiteral("CommandClose"));
    close_->setAutoDefault(false);

    auto* paperRow = new QHBoxLayout;
    paperRow->addWidget(new QLabel(QStringLiteral("用紙"), this));
    paperRow->addWidget(paper_, 1);
    paperRow->addWidget(print_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("横（右へ）"), dx_);
    form->addRow(QStringLiteral("縦（下へ）"), dy_);
    form->addRow(QStringLiteral("倍率"), scale_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerLabel);
    layout->addLayout(paperRow);
    layout->addWidget(how);
    layout->addLayout(form);
    layout->addWidget(stored_);
    layout->addLayout(buttons);

    // Connected only after the combo is filled and preselected, so those index changes do not read
    // the store early. The explicit PaperChosen call below then loads the correction for the
    // starting paper once.
    connect(paper_, &QComboBox::currentIndexChanged, this, &CalibrationDialog::PaperChosen);
    connect(print_, &QPushButton::clicked, this, &CalibrationDialog::PrintCard);
    connect(save_, &QPushButton::clicked, this, &CalibrationDialog::Save);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    PaperChosen();
}

CalibrationPaper CalibrationDialog::Paper() const
{
    // currentIndex is -1 when nothing is current; it is read as entry 0, so the index into
    // CalibrationPapers() is never negative.
    const int i = std::max(0, paper_->currentIndex());
    return CalibrationPapers()[static_cast<size_t>(i)];
}

PrinterCalibration CalibrationDialog::Correction() const
{
    // The boxes' raw doubles pass through RoundCalibration before anything checks or saves them.
    return RoundCalibration({dx_->value(), dy_->value(), scale_->value()});
}

void CalibrationDialog::SetCorrection(const PrinterCalibration& c)
{
    dx_->setValue(c.DxMm);
    dy_->setValue(c.DyMm);
    scale_->setValue(c.ScalePercent);
}

void CalibrationDialog::PaperChosen()
{
    // Rereads the store from disk on every paper change rather than keeping a copy. It overwrites
    // the boxes, so unsaved edits made for the previous paper are dropped.
    const CalibrationStore store = ReadCalibrationStore(storePath_);
    const PrinterCalibration c = store.For(printerName_, Paper().SizeMm);
    SetCorrection(c);
    stored_->setText(QStringLiteral("保存されている調整: %1").arg(DescribeCalibration(c)));
}

bool CalibrationDialog::PrintCard()
{
    QString error;
    // A printer gone since the list was read: the device would print on another one.
    const bool there = printer_.outputFormat() == QPrinter::NativeFormat && printer_.printerName() == printerName_;
    if (!there)
        error = QStringLiteral("プリンタ「%1」が見つかりません").arg(printerName_);
    // Both failures share one message. error holds either the missing-printer text or whatever
    // PrintCalibrationCard put in it. The short-circuit keeps a device that is not on the named
    // printer from being printed to at all.
    if (!there || !PrintCalibrationCard(printer_, Paper(), &error)) {
        ShowMessage(this, PrintFailure(error, kCalibrationCaption));
        return false;
    }
    return true;
}

bool CalibrationDialog::Save()
{
    // The correction is checked before the store file is touched.
    const PrinterCalibration c = Correction();
    if (const auto problem = CalibrationProblem(c)) {
        ShowMessage(this, Notice(MessageIcon::Warning, kCalibrationCaption, *problem));
        return false;
    }
    // The store is reread just before writing, so corrections saved for other printers or papers
    // since the dialog opened are kept. A store that was read with an error is not written over.
    CalibrationStore store = ReadCalibrationStore(storePath_);
    if (!store.Error.isEmpty()) {
        ShowMessage(this, Notice(MessageIcon::Warning, kCalibrationCaption, store.Error));
        return false;
    }
    store.Set(printerName_, Paper().SizeMm, c);
    QString error;
    if (!WriteCalibrationStore(storePath_, store, &error)) {
        ShowMessage(this, Notice(MessageIcon::Warning, kCalibrationCaption,
            TwoLines(QStringLiteral("調整を保存できませんでした"), error)));
        return false;
    }
    // The label changes only after the write succeeded, so it shows what was just written for this
    // printer and paper.
    stored_->setText(QStringLiteral("保存されている調整: %1").arg(DescribeCalibration(c)));
    return true;
}

} // namespace kavrel
