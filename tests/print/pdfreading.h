/*
 * Reads PDFs back through poppler's command-line tools, giving page counts, page sizes, word
 * positions, text and pictures of pages, with every length converted to millimetres. Each reader
 * starts one tool through RunTool and parses its standard output, and RasterizePdfPage and RedArea
 * together find where a red box was printed.
 */
#pragma once

#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

// Reading printed PDFs back with poppler's tools, in millimetres.
namespace kavrel::test {

inline QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A tool that fails to start or runs longer than 60 s gives an empty string, so the parsers
    // below return zeros or nothing rather than stopping the test.
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct PdfFacts {
    int Pages = 0;
    double WidthMm = 0;   // of the first page
    double HeightMm = 0;
};

inline PdfFacts ReadPdfFacts(const QString& pdf)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    PdfFacts facts;
    static const QRegularExpression pages(QStringLiteral(R"(Pages:\s+(\d+))"));
    static const QRegularExpression size(QStringLiteral(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)"));
    // Fields that pdfinfo did not print stay 0, so a missing or unreadable file gives Pages == 0.
    if (const auto m = pages.match(info); m.hasMatch())
        facts.Pages = m.captured(1).toInt();
    if (const auto m = size.match(info); m.hasMatch()) {
        // PDF points are 1/72 inch. For example, 595.28 pts × 25.4 / 72 ≈ 210 mm, the width of A4.
        facts.WidthMm = m.captured(1).toDouble() * 25.4 / 72;
        facts.HeightMm = m.captured(2).toDouble() * 25.4 / 72;
    }
    return facts;
}

struct PdfWord {
    QString Text;
    double XMinMm = 0;
    double YMinMm = 0;
    int Page = 0;   // from 1
};

inline std::vector<PdfWord> ReadPdfWords(const QString& pdf)
{
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression token(
        QStringLiteral(R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    int page = 0;
    for (const auto& m : token.globalMatch(html)) {
        if (m.captured(0) == QStringLiteral("<page ")) {
            ++page;
            continue;
        }
        // Captures 1 and 2 are the word's xMin and yMin in points, and capture 3 is its text.
        // Entities such as &amp; are left as pdftotext wrote them.
        words.push_back({m.captured(3), m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72, page});
    }
    return words;
}

// The text in the order the page draws it.
inline QString ReadPdfTextInDrawingOrder(const QString& pdf)
{
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
}

// Page `page` as a picture of 10 pixels per millimetre (254 dots per inch).
inline QImage RasterizePdfPage(const QString& pdf, int page = 1)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    // -singlefile makes pdftoppm write stem.png with no page number in the name. The directory and
    // the file go away when this function returns, after the image has been loaded.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-f"),
        QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
        QStringLiteral("-singlefile"), pdf, stem});
    // Converting to RGB32 is what lets RedArea read each scan line as an array of QRgb.
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The bounding box, in millimetres, of the pure red pixels of a page picture; empty when none.
inline QRectF RedArea(const QImage& page)
{
    // The bounds start outside the picture so that the first red pixel sets all four. A right edge
    // still at -1 then means no pixel matched.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = line[x];
            // The thresholds accept pixels that are red in all but edge softening and reject
            // white, black and grey.
            if (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    // The +1 counts the last pixel in. For example, red columns 280 to 479 give left 28.0 mm and
    // width 20.0 mm.
    return QRectF(left / 10.0, top / 10.0, (right + 1 - left) / 10.0, (bottom + 1 - top) / 10.0);
}

} // namespace kavrel::test
