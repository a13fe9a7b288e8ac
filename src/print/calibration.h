#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QIODevice;
class QPainter;

// How far a printer puts the page off where it belongs, measured once with a calibration card and
// made up for on every job on that printer and paper. The template's own offsets come on top;
// templates do not change.
namespace kavrel {

// The page is moved by DxMm, DyMm (right and down) and drawn at ScalePercent of its size, both
// from the corner where the printer starts drawing.
struct PrinterCalibration {
    double DxMm = 0;
    double DyMm = 0;
    double ScalePercent = 100;

    bool IsNone() const { return DxMm == 0 && DyMm == 0 && ScalePercent == 100; }
    bool operator==(const PrinterCalibration&) const = default;
};

// No printer is off by more; a larger figure is a typing error.
constexpr double kCalibrationLimitMm = 20;
constexpr double kCalibrationScaleMin = 90;
constexpr double kCalibrationScaleMax = 110;

// Why the correction cannot be taken (outside the limits), or nothing. Steps finer than 0.1 mm
// and 0.1 % are rounded away by RoundCalibration first.
std::optional<QString> CalibrationProblem(const PrinterCalibration& calibration);
PrinterCalibration RoundCalibration(const PrinterCalibration& calibration);

// "DX,DY" or "DX,DY,SCALE" (millimetres, per cent; a "%" after the scale is allowed). Checked.
std::optional<PrinterCalibration> ParseCalibration(const QString& text, QString* error = nullptr);

// "右へ 1.5 mm・下へ -0.5 mm・倍率 100.4 %", or "調整なし".
QString DescribeCalibration(const PrinterCalibration& calibration);

// The papers a card is made for.
struct CalibrationPaper {
    QString Name;   // はがき, 長形3号, A4
    QSizeF SizeMm;
};
const std::vector<CalibrationPaper>& CalibrationPapers();
// By name, width and digits told apart loosely ("長形３号", "長型3号", "a4"), or by its size
// "120x235". Nothing with the reason when none fits.
std::optional<CalibrationPaper> FindCalibrationPaper(const QString& name, QString* error = nullptr);
// The name a paper size is known by here: the card's paper of that size, or "W×Hmm".
QString CalibrationPaperName(QSizeF sizeMm);

// One correction of the store.
struct CalibrationEntry {
    QString Printer;
    QSizeF PaperMm;
    PrinterCalibration Correction;
};

// The stored corrections: a small text file in the app-data folder, one printer and paper a line.
struct CalibrationStore {
    std::vector<CalibrationEntry> Entries;
    QStringList Unreadable;   // lines that are not a correction, written back as they are
    QString Error;            // the file exists but cannot be read

    // The correction for the printer and paper, none when nothing is stored.
    PrinterCalibration For(const QString& printer, QSizeF paperMm) const;
    // Stores (or, with no correction at all, removes) the printer's correction for the paper.
    void Set(const QString& printer, QSizeF paperMm, const PrinterCalibration& correction);
};

// AppDataFolder + "/calibration.txt".
QString CalibrationStorePath(const QString& appDataFolder);
QString DefaultCalibrationStorePath();
CalibrationStore ReadCalibrationStore(const QString& path);
// Written whole or not at all.
bool WriteCalibrationStore(const QString& path, const CalibrationStore& store, QString* error = nullptr);

// The correction every job on the printer takes for that paper, from the default store.
PrinterCalibration StoredCalibration(const QString& printer, QSizeF paperMm);

// Where the card's marks are, in millimetres from the paper's top-left corner.
struct CalibrationCardLayout {
    QSizeF PaperMm;
    std::vector<QRectF> PostcodeBoxes;   // seven, inner edges
    QPointF Cross;                       // the centre of the cross
    QPointF ReadingX;                    // the zero of the scale read against the first box's left edge
    QPointF ReadingY;                    // the zero of the scale read against the boxes' top edge
};
CalibrationCardLayout CardLayout(QSizeF paperMm);

// Draws the card on a painter whose unit is a device pixel, pixelsPerMm of them to a millimetre,
// with the paper's corner at the origin: the paper's outline, millimetre scales along the top and
// left edges, the cross, the postal-code boxes as thin outlines with the reading scales at the
// first box, and a few lines saying how to read it.
void DrawCalibrationCard(QPainter& painter, double pixelsPerMm, const CalibrationPaper& paper, const QString& printer);

// The card as a one-page PDF of the paper's size, drawn as a printer with no margins would.
bool WriteCalibrationCardPdf(const CalibrationPaper& paper, QIODevice& device, QString* error = nullptr);

} // namespace kavrel
