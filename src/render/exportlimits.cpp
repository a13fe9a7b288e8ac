#include "render/exportlimits.h"

#include "common/numbers.h"
#include "render/pagerenderer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kavrel {

QSize PageBitmapSize(QSizeF paperMm, double dpi)
{
    const double k = DevicePixelsPerMm(dpi);
    // The paper's sizes are single precision, as the document keeps them.
    const float w = static_cast<float>(paperMm.width());
    const float h = static_cast<float>(paperMm.height());
    return {std::max(1, RoundToInt(w * k)), std::max(1, RoundToInt(h * k))};
}

QString BmpSizeProblem(QSize pixels)
{
    // 24 bits per pixel, each row padded to whole 4-byte words, after 54 bytes of headers.
    constexpr std::int64_t kHeaders = 14 + 40;
    constexpr std::int64_t kLargestFile = std::numeric_limits<std::int32_t>::max();
    if (pixels.width() > 0 && pixels.height() > 0) {
        const std::int64_t row = (static_cast<std::int64_t>(pixels.width()) * 24 + 31) / 32 * 4;
        // Divided rather than multiplied: rows times height may pass even 64 bits.
        if (row <= (kLargestFile - kHeaders) / pixels.height())
            return {};
    }
    return QStringLiteral("ページが BMP の上限（2 GB）を超えます（%1 × %2 ピクセル）。解像度を下げるか PNG にして下さい")
        .arg(pixels.width())
        .arg(pixels.height());
}

QString PdfPageProblem(QSizeF paperMm)
{
    constexpr double kPointsPerMm = 72 / 25.4;
    // A hair of slack: 5080 mm is 14 400 points, give or take the last bit of a double.
    constexpr double kSmallest = 3 - 1e-9;
    constexpr double kLargest = 14400 + 1e-9;
    const float paperWidth = static_cast<float>(paperMm.width());
    const float paperHeight = static_cast<float>(paperMm.height());
    const double w = paperWidth * kPointsPerMm;
    const double h = paperHeight * kPointsPerMm;
    if (w >= kSmallest && w <= kLargest && h >= kSmallest && h <= kLargest)
        return {};
    return QStringLiteral("用紙サイズ %1 × %2 mm は PDF のページにできません（各辺 1.06～5080 mm）")
        .arg(ShortestFloat(paperWidth), ShortestFloat(paperHeight));
}

} // namespace kavrel
