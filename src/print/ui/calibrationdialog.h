#pragma once

#include "print/calibration.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPrinter;
class QPushButton;

namespace kavrel {

inline const QString kCalibrationCaption = QStringLiteral("印刷位置の調整");

// "印刷位置の調整": prints the calibration card for a paper on the printer, and takes the two
// numbers (and a scale) read from it as that printer's correction for that paper. The correction
// is written to the store at once when saved; templates do not change.
class CalibrationDialog : public QDialog {
    Q_OBJECT
public:
    // printerName is the printer chosen: printer is its device, which Qt leaves on another printer
    // when that name is no longer installed.
    CalibrationDialog(QWidget* parent, const QString& printerName, QPrinter& printer, const QString& storePath,
        QSizeF paperMm = {});

    // The paper chosen, and the correction the boxes show.
    CalibrationPaper Paper() const;
    PrinterCalibration Correction() const;
    void SetCorrection(const PrinterCalibration& correction);

    // As the buttons do; false (with a message) when it did not happen.
    bool PrintCard();
    bool Save();

private:
    void PaperChosen();

    QString printerName_;
    QPrinter& printer_;
    QString storePath_;
    QComboBox* paper_ = nullptr;
    QDoubleSpinBox* dx_ = nullptr;
    QDoubleSpinBox* dy_ = nullptr;
    QDoubleSpinBox* scale_ = nullptr;
    QLabel* stored_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace kavrel
