#pragma once

#include "render/barcodelayout.h"

#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <vector>

// Reading the bars of a customer barcode back from a PDF page, in millimetres.
namespace kavrel::test {

// A part of a PDF's page (from 1), x, y, width and height in millimetres, as a grey picture at
// 1200 dots per inch.
inline QImage RasterizePdfPart(const QString& pdf, double x, double y, double width, double height, int page = 1)
{
    constexpr double kDotsPerMm = 1200 / 25.4;
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("part"));
    const auto dots = [](double mm) { return QString::number(static_cast<int>(mm * kDotsPerMm)); };
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("1200"), QStringLiteral("-gray"),
                                           QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                           QString::number(page),
                                           QStringLiteral("-x"), dots(x), QStringLiteral("-y"), dots(y),
                                           QStringLiteral("-W"), dots(width), QStringLiteral("-H"), dots(height),
                                           QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, stem});
    p.waitForFinished(60000);
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

struct PrintedBar {
    double Left, Right, Top, Bottom;   // mm on the page
};

// The dark bars crossing the middle row of the part of the page from (x, y) that RasterizePdfPart
// gave, left to right, each with its full height.
inline std::vector<PrintedBar> ReadPrintedBars(const QImage& part, double x, double y)
{
    const double mmPerDot = 25.4 / 1200;
    const auto dark = [&](int px, int py) { return qGray(part.pixel(px, py)) < 128; };
    std::vector<PrintedBar> bars;
    const int middle = part.height() / 2;
    for (int px = 0; px < part.width(); ++px) {
        if (!dark(px, middle))
            continue;
        int end = px;
        while (end < part.width() && dark(end, middle))
            ++end;
        const int centre = (px + end) / 2;
        int top = middle;
        while (top > 0 && dark(centre, top - 1))
            --top;
        int bottom = middle;
        while (bottom + 1 < part.height() && dark(centre, bottom + 1))
            ++bottom;
        bars.push_back({x + px * mmPerDot, x + end * mmPerDot, y + top * mmPerDot, y + (bottom + 1) * mmPerDot});
        px = end;
    }
    return bars;
}

// The kinds of printed bars, told by whether each reaches the top and the bottom of the tallest.
inline std::vector<BarKind> PrintedBarKinds(const std::vector<PrintedBar>& bars)
{
    double top = 1e9;
    double bottom = -1e9;
    for (const PrintedBar& b : bars) {
        top = std::min(top, b.Top);
        bottom = std::max(bottom, b.Bottom);
    }
    const double slack = (bottom - top) / 6;
    std::vector<BarKind> kinds;
    for (const PrintedBar& b : bars) {
        const bool up = b.Top < top + slack;
        const bool down = b.Bottom > bottom - slack;
        kinds.push_back(up && down ? BarKind::Long : up ? BarKind::Ascender : down ? BarKind::Descender : BarKind::Timing);
    }
    return kinds;
}

} // namespace kavrel::test
