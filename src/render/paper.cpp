#include "render/paper.h"

#include "common/numbers.h"

#include <cmath>

namespace kavrel {

namespace {

struct TableEntry {
    int Width;
    int Height;
    int Code;
    QPageSize::PageSizeId Id;
};

// Upright sizes; the same sizes on their side print in landscape.
constexpr TableEntry kPaperTable[] = {
    {297, 420, kPaperA3, QPageSize::A3},
    {210, 297, kPaperA4, QPageSize::A4},
    {148, 210, kPaperA5, QPageSize::A5},
    {257, 364, kPaperJisB4, QPageSize::JisB4},
    {182, 257, kPaperJisB5, QPageSize::JisB5},
    // Wider than high as the sheet is sold: two postcards side by side.
    {200, 148, kPaperDoublePostcard, QPageSize::DoublePostcard},
};

constexpr double kTwipsPerMm = 56.6928714;

// Printers list their sizes in whole points, so a named size matches to half a point.
constexpr double kMatchToleranceMm = 0.5 * 25.4 / 72;

bool SameSize(QSizeF named, float widthMm, float heightMm)
{
    return std::abs(named.width() - widthMm) <= kMatchToleranceMm
        && std::abs(named.height() - heightMm) <= kMatchToleranceMm;
}

} // namespace

namespace {

// A size the printer offers by name that measures widthMm x heightMm either way round.
bool FindOffered(float widthMm, float heightMm, const QList<QPageSize>& offered, PaperChoice& choice)
{
    for (const QPageSize& size : offered) {
        if (!size.isValid())
            continue;
        // A size Qt knows by name is measured by its standard, which the printer's list may
        // carry rounded to points.
        const QSizeF mm = size.id() == QPageSize::Custom ? size.size(QPageSize::Millimeter)
                                                         : QPageSize::size(size.id(), QPageSize::Millimeter);
        if (SameSize(mm, widthMm, heightMm) || SameSize(mm.transposed(), widthMm, heightMm)) {
            choice.Size = size;
            choice.Named = true;
            choice.Orientation = mm.width() == mm.height() || SameSize(mm, widthMm, heightMm)
                ? QPageLayout::Portrait
                : QPageLayout::Landscape;
            return true;
        }
    }
    return false;
}

// A size of our own. Given in millimetres, Qt would take 100 x 148 for its postcard and hand
// the printer that name; in points the size stays anonymous (and as exact).
QPageSize OwnSize(float widthMm, float heightMm)
{
    constexpr double pointsPerMm = 72 / 25.4;
    return QPageSize(QSizeF(widthMm * pointsPerMm, heightMm * pointsPerMm), QPageSize::Point,
        QStringLiteral("%1 x %2 mm").arg(widthMm).arg(heightMm), QPageSize::ExactMatch);
}

} // namespace

PaperChoice ChoosePaper(float widthMm, float heightMm, const QList<QPageSize>& offered)
{
    PaperChoice choice;
    for (const TableEntry& entry : kPaperTable) {
        const bool upright = widthMm == entry.Width && heightMm == entry.Height;
        const bool onSide = widthMm == entry.Height && heightMm == entry.Width;
        if (upright || onSide) {
            choice.PaperCode = entry.Code;
            choice.Size = QPageSize(entry.Id);
            choice.Orientation = onSide ? QPageLayout::Landscape : QPageLayout::Portrait;
            if (offered.isEmpty())
                return choice;
            // A printer that does not list the size by name would put the page on its default
            // paper (a 往復はがき on A4): then it is asked for as an exact size of its own.
            bool listed = false;
            for (const QPageSize& size : offered)
                listed = listed || (size.isValid() && size.id() == entry.Id);
            if (listed || FindOffered(widthMm, heightMm, offered, choice))
                return choice;
            choice.WidthTwips = RoundToInt(widthMm * kTwipsPerMm);
            choice.HeightTwips = RoundToInt(heightMm * kTwipsPerMm);
            choice.Size = OwnSize(widthMm, heightMm);
            choice.Orientation = QPageLayout::Portrait;
            return choice;
        }
    }

    choice.PaperCode = kPaperUserDefined;
    choice.WidthTwips = RoundToInt(widthMm * kTwipsPerMm);
    choice.HeightTwips = RoundToInt(heightMm * kTwipsPerMm);
    if (FindOffered(widthMm, heightMm, offered, choice))
        return choice;
    choice.Size = OwnSize(widthMm, heightMm);
    return choice;
}

QPageLayout PageLayoutFor(const PaperChoice& choice)
{
    return QPageLayout(choice.Size, choice.Orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace kavrel
