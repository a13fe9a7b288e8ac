/*
 * Builds the paper size list, reads width and height back out of a chosen entry, checks typed
 * sizes and computes the scaled preview rectangle. The list text is in fixed columns, so
 * PaperListEntry and PaperEntryTexts must agree on the column offsets. The check and the dialog
 * both read fields through LeadingNumber and round them the same way.
 */
#include "dialogs/papersize.h"

#include "common/numbers.h"

#include <QRegularExpression>

namespace kavrel {

const std::vector<PaperEntry>& PaperTable()
{
    static const std::vector<PaperEntry> table = {
        {QStringLiteral("Ａ３"), 297, 420, 0},
        {QStringLiteral("Ａ４"), 210, 297, 0},
        {QStringLiteral("Ａ５"), 148, 210, 0},
        {QStringLiteral("Ｂ４"), 257, 364, 0},
        {QStringLiteral("Ｂ５"), 182, 257, 0},
        {QStringLiteral("官製はがき"), 100, 148, 0},
        {QStringLiteral("年賀状"), 100, 148, 0},
        {QStringLiteral("長型４号封筒"), 90, 205, 20},
        {QStringLiteral("長型４号封筒横"), 205, 90, 20},
        {QStringLiteral("長型３号封筒"), 120, 235, 25},
        {QStringLiteral("長型３号封筒横"), 235, 120, 25},
        {QStringLiteral("角型８号封筒"), 119, 197, 25},
        {QStringLiteral("角型７号封筒"), 142, 205, 25},
        {QStringLiteral("角型６号封筒"), 162, 229, 30},
        {QStringLiteral("角型５号封筒"), 190, 240, 30},
        {QStringLiteral("角型４号封筒"), 197, 267, 30},
        {QStringLiteral("角型３号封筒"), 216, 277, 30},
        {QStringLiteral("角型２号封筒"), 240, 332, 0},
        {QStringLiteral("洋型２号封筒横"), 162, 114, 0},
        {QStringLiteral("洋型３号封筒横"), 148, 98, 0},
        // The reply-paid double card, opened out: two postcards side by side, or one above the other.
        {QStringLiteral("往復はがき"), 200, 148, 0},
        {QStringLiteral("往復はがき縦"), 148, 200, 0},
    };
    return table;
}

QString PaperListEntry(const PaperEntry& entry)
{
    // Columns: the name padded with ideographic spaces to 7, the width in 7..9, " x " in 10..12,
    // the height in 13..15, eight blanks, then the flap zero-padded to two digits in 24..25.
    // leftJustified does not truncate, so these offsets hold only for names of at most 7
    // characters.
    return entry.Name.leftJustified(7, QChar(0x3000)) + QString::number(entry.WidthMm).rightJustified(3, u' ')
        + QStringLiteral(" x ") + QString::number(entry.HeightMm).rightJustified(3, u' ') + QString(8, u' ')
        + QString::number(entry.FlapMm).rightJustified(2, u'0');
}

QStringList PaperListEntries()
{
    // The heading entry sits at index 0, so list entry i is PaperTable()[i - 1].
    QStringList list{QStringLiteral("用紙選択")};
    for (const PaperEntry& entry : PaperTable())
        list << PaperListEntry(entry);
    return list;
}

bool PaperEntryTexts(const QStringList& entries, int index, QString& widthText, QString& heightText)
{
    // Index 0 is the heading, and a text shorter than 16 characters cannot hold the height column;
    // in both cases the output texts are left untouched.
    if (index <= 0 || index >= entries.size() || entries[index].size() < 16)
        return false;
    // Example: index 8 is 長型４号封筒, six characters plus one pad. mid(7, 3) is " 90" and mid(13, 3)
    // is "205"; the trim drops the blank of a width below 100.
    widthText = entries[index].mid(7, 3).trimmed();
    heightText = entries[index].mid(13, 3).trimmed();
    return true;
}

int PaperFieldValue(const QString& text) { return RoundToInt16(LeadingNumber(text)); }

namespace {

// A field the caller can read as a number: blanks around it, an optional sign, digits with
// at most one decimal point, nothing else.
bool IsNumberText(const QString& text)
{
    // Accepts "12", "+12." and ".5", with blanks around them. Rejects an empty text, "1e3",
    // "1.2.3" and a trailing unit. The pattern is static, so it is compiled once.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)\\s*$"));
    return number.match(text).hasMatch();
}

Message SizeWarning(const QString& first, const QString& second)
{
    return Notice(MessageIcon::Warning, kPaperSizeCaption, TwoLines(first, second));
}

} // namespace

std::optional<Message> CheckPaperSize(const QString& widthText, const QString& heightText)
{
    if (!IsNumberText(widthText) || !IsNumberText(heightText))
        return Notice(MessageIcon::Warning, kPaperSizeCaption, QStringLiteral("数値を入力して下さい"));
    // The limits are checked after rounding, so a value just outside a limit that rounds onto it
    // is accepted.
    const int w = PaperFieldValue(widthText);
    const int h = PaperFieldValue(heightText);
    const QString tooShortHint = QStringLiteral("10以上に設定して下さい");
    const QString tooLongHint = QStringLiteral("420以下に設定して下さい");
    if (w < kPaperMinMm)
        return SizeWarning(QStringLiteral("横が短過ぎます"), tooShortHint);
    if (h < kPaperMinMm)
        return SizeWarning(QStringLiteral("縦が短過ぎます"), tooShortHint);
    if (w > kPaperMaxMm)
        return SizeWarning(QStringLiteral("横が長過ぎます"), tooLongHint);
    if (h > kPaperMaxMm)
        return SizeWarning(QStringLiteral("縦が長過ぎます"), tooLongHint);
    return std::nullopt;
}

QRect PaperPreviewRect(const QString& widthText, const QString& heightText, QSize area, const QRect& previous)
{
    QRect rect = previous;
    // Example: A3, 297 x 420 mm, gives 84.86 and 120 pixels, which round to an 85 x 120 rectangle.
    const double w = LeadingNumber(widthText) / kPreviewMmPerPixel;
    const double h = LeadingNumber(heightText) / kPreviewMmPerPixel;
    if (w >= 0)
        rect.setWidth(RoundToInt16(w));
    if (h >= 0)
        rect.setHeight(RoundToInt16(h));
    // The leftover gap is halved and rounded; a page larger than the area gives a negative offset,
    // and the rectangle overhangs both sides. For a height of 120 in a 140-pixel area, top is 10.
    const int left = RoundToInt(RoundToInt(area.width() - rect.width()) / 2.0);
    const int top = RoundToInt(RoundToInt(area.height() - rect.height()) / 2.0);
    rect.moveTo(left, top);
    return rect;
}

} // namespace kavrel
