#pragma once

#include "common/message.h"
#include "document/frametable.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kavrel {

inline const QString kPaperSizeCaption = QStringLiteral("用紙サイズ変更");
inline const QString kPaperListFontName = QStringLiteral("ＭＳ ゴシック");

// One standard paper size of the list.
struct PaperEntry {
    QString Name;     // full-width, at most 7 characters
    int WidthMm;
    int HeightMm;
    int FlapMm;       // envelope flap, 0 where there is none; shown only
};
const std::vector<PaperEntry>& PaperTable();   // the 20 sizes in list order

// The list text of a size: 26 characters in fixed-pitch columns, e.g.
// "Ａ４　　　　　210 x 297        00".
QString PaperListEntry(const PaperEntry& entry);

// The 21 list entries: "用紙選択", then the 20 sizes.
QStringList PaperListEntries();

// The width and height texts of list entry index ("90", "205"); false for entry 0 and
// anything that is not a size entry.
bool PaperEntryTexts(const QStringList& entries, int index, QString& widthText, QString& heightText);

// A paper size field read as the caller takes it: its leading number rounded to a
// 16-bit whole number (halves to even, held at the range's ends).
int PaperFieldValue(const QString& text);

// The message that refuses to close the dialog with these fields, or none when the size is
// valid. A field that is not a number is refused first; then width too short, height too
// short, width too long, height too long.
std::optional<Message> CheckPaperSize(const QString& widthText, const QString& heightText);

// Millimetres per preview pixel.
constexpr double kPreviewMmPerPixel = 3.5;

// The preview rectangle for the two field texts, centred in an area of the given size. A size
// that cannot be drawn (negative) keeps the previous rectangle's size; the centring still runs.
QRect PaperPreviewRect(const QString& widthText, const QString& heightText, QSize area, const QRect& previous);

} // namespace kavrel
