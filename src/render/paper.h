#pragma once

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

// Which paper a page is printed on.
namespace kavrel {

// The printer's paper numbers that the paper table uses, and the one for a size of its own.
constexpr int kPaperA3 = 8;
constexpr int kPaperA4 = 9;
constexpr int kPaperA5 = 11;
constexpr int kPaperJisB4 = 12;
constexpr int kPaperJisB5 = 13;
constexpr int kPaperDoublePostcard = 69;   // 往復はがき, 200 x 148 mm
constexpr int kPaperUserDefined = 256;

struct PaperChoice {
    int PaperCode = kPaperUserDefined;
    QPageSize Size;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    // A size the printer offers by name, taken in place of a size of our own.
    bool Named = false;
    // The size of our own in twips (1/1440 inch), for paper code 256.
    int WidthTwips = 0;
    int HeightTwips = 0;
};

// The paper for a page of widthMm x heightMm. Sizes in the paper table (A3, A4, A5, JIS B4 and
// B5, the double postcard 200 x 148; each also on its side) get their paper code and orientation. Any other size is printed
// upright on a size of its own, unless the printer offers a size of exactly those millimetres by
// name (a postcard, a long envelope, A6, JIS B6, ...): then that one, so that the printer feeds
// the right media; what is drawn on the page stays the same. offered is the printer's list.
PaperChoice ChoosePaper(float widthMm, float heightMm, const QList<QPageSize>& offered = {});

// The page layout for a choice: the paper, its orientation, no margins of our own.
QPageLayout PageLayoutFor(const PaperChoice& choice);

} // namespace kavrel
