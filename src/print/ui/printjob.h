#pragma once

#include "common/message.h"
#include "document/frametable.h"
#include "print/calibration.h"
#include "render/pageoutput.h"
#include "render/paper.h"
#include "print/printsettings.h"
#include "render/textmeasure.h"

#include <QString>
#include <QStringList>

#include <optional>

class QPrinter;

// The print job on a QPrinter: a real queue, a PDF file or a preview, all through one code path.
namespace kavrel {

// The installed printers in the system's order, and the system's default one.
struct PrinterList {
    QStringList Names;
    QString DefaultName;
};
PrinterList InstalledPrinters();

// Sets the printer up for a page of paperMm: colour, upright, then the paper of the paper table
// (landscape where it says so), or a size the printer offers by that name, or a size of the
// page's own. One copy: the job draws every copy as a page of its own. A setting the printer
// refuses is passed over.
PaperChoice SetUpPrinterPaper(QPrinter& printer, QSizeF paperMm);
inline PaperChoice SetUpPrinter(QPrinter& printer, const Document& doc)
{
    return SetUpPrinterPaper(printer, QSizeF(doc.PaperWidthMm, doc.PaperHeightMm));
}

// Makes the installed printer `name` the one printer prints on; why not, when it is not installed
// (Qt would quietly keep the printer it had).
std::optional<QString> NamePrinter(QPrinter& printer, const QString& name);

// Why a job for this printer cannot start, or nothing. A file or preview printer always can.
std::optional<QString> PrinterRefusal(const QPrinter& printer);

// Prints the composed page: sets the printer up, draws copies pages (1..100) in one job, each
// with the white 1 mm square and the frames at the offsets (millimetres, the 2 mm bias already
// taken off), and ends the job. False with one line for the user when the job cannot start or
// the spooler does not take it. The measurer is kept for the whole job.
bool PrintPage(const ComposedPage& page, QPrinter& printer, int copies, float offsetXMm, float offsetYMm,
    QString* error = nullptr, TextMeasurer& measurer = SharedTextMeasurer());

// The same with the print dialog's texts (copies, offsets), read as the job reads them.
bool PrintPage(const ComposedPage& page, QPrinter& printer, const PrintSettings& settings, QString* error = nullptr,
    TextMeasurer& measurer = SharedTextMeasurer());

// The page of doc composed without postcode data (its barcode frames draw no bars), then printed.
bool PrintPage(const Document& doc, QPrinter& printer, int copies, float offsetXMm, float offsetYMm,
    QString* error = nullptr);
bool PrintPage(const Document& doc, QPrinter& printer, const PrintSettings& settings, QString* error = nullptr);

// Prints pages first to end - 1 of pages as one job on the pages' paper, each page with the white
// square. A printer's stored calibration for that paper moves and scales the whole page. False
// with one line for the user, as PrintPage.
bool PrintPages(OutputPages& pages, int first, int end, QPrinter& printer, QString* error = nullptr,
    TextMeasurer& measurer = SharedTextMeasurer());

// Prints the calibration card for the paper, drawn from the corner of the printable area as
// frames are, without any correction. False with one line for the user, as PrintPage.
bool PrintCalibrationCard(QPrinter& printer, const CalibrationPaper& paper, QString* error = nullptr);

// "印刷できませんでした" and the reason, with a warning icon.
Message PrintFailure(const QString& reason, const QString& title = kMainWindowCaption);

} // namespace kavrel
