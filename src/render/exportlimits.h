#pragma once

#include "document/frametable.h"

#include <QSize>
#include <QSizeF>
#include <QString>

namespace kavrel {

// Size in pixels of the page bitmap at dpi: at least 1 x 1, clamped into the int range.
QSize PageBitmapSize(QSizeF paperMm, double dpi);
inline QSize PageBitmapSize(const Document& doc, double dpi)
{
    return PageBitmapSize(QSizeF(doc.PaperWidthMm, doc.PaperHeightMm), dpi);
}

// Why a page of that many pixels cannot become a BMP file, or empty when it can: the format
// counts its bytes in 32 bits with a sign, so a file stops short of 2 GiB.
QString BmpSizeProblem(QSize pixels);

// Why the paper cannot be a PDF page, or empty when it can: PDF pages are 3 to 14 400 points
// on each side (about 1.06 to 5080 mm).
QString PdfPageProblem(QSizeF paperMm);
inline QString PdfPageProblem(const Document& doc)
{
    return PdfPageProblem(QSizeF(doc.PaperWidthMm, doc.PaperHeightMm));
}

} // namespace kavrel
