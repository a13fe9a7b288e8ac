/*
 * Converts a Document to and from the template's text lines. TemplateLines always writes the
 * current layout: 14 header lines, 52 records of 14 lines, a six-line extension block with the
 * underlay adjustments, then one 11-line block per slot holding its stacking value.
 * ParseTemplateLines reads any of the three layouts and tolerates hand edits: a boolean line it
 * cannot read keeps the field's value, numbers are clamped into their types, and stacking values
 * are ranked anew unless they already form a permutation. Text is kept on one line by replacing
 * its line breaks.
 */
#include "document/templateformat.h"

#include "common/numbers.h"
#include "common/textfile.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace kavrel {

namespace {

constexpr int kHeaderLines = 14;
constexpr int kRecordLines = 14;
constexpr int kZOrderBlockLines = 11;
static_assert(kTemplateOldestLineCount == kHeaderLines + kSlotCount * kRecordLines);
// Given the static_assert above, kSlotCount is 52: 14 + 52 × 14 = 742.
constexpr int kOldestLineCount = kTemplateOldestLineCount;   // 742
constexpr int kExtensionLine = kOldestLineCount + 1;                           // 743
constexpr int kFirstZOrderLine = kExtensionLine + 6;                           // 749

const QString kCaption = QStringLiteral("Mirandol５");
const QString kArrow = QStringLiteral("↓");
const QString kExtensionMark = QStringLiteral("[V2.0.0 EXT]");
// The line after the extension mark must equal this exactly; any other text reads as the
// intermediate layout.
const QString kCurrentMark = QStringLiteral("V3.5");
const QString kLineBreakMark = QStringLiteral("<CRLF>");

// The reader takes these back case-insensitively, as well as a plain number.
QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString Number(std::int64_t value) { return FileNumber(value); }

// A text line: every line break, lone CR and LF included, becomes "<CRLF>" so that the
// text stays on one line of the file and reads back with CR LF.
QString EncodeTextField(const QString& text) { return ReplaceLineBreaks(text, kLineBreakMark); }

// Fields that are written verbatim have no line breaks of their own; one that slipped in
// would shift every following line, so it is written as a blank.
QString SingleLineField(const QString& text) { return ReplaceLineBreaks(text, QStringLiteral(" ")); }

// Only space and tab count as blanks; other whitespace makes IsNumberText fail.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// The whole line is one decimal number, blanks around it allowed: what a hand-edited
// boolean or stacking line must hold to be taken.
bool IsNumberText(const QString& text)
{
    // The scan below accepts "  -3.5 " but rejects "1e3" (scanning stops at 'e' before the end),
    // "." (no digit) and "1.2.3" (a second point stops it).
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    bool digit = false;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c == u'.' && !point)
            point = true;
        else
            break;
    }
    while (i < n && IsBlank(text[i]))
        ++i;
    return digit && i == n;
}

void ReadBool(const QString& line, bool& field)
{
    // A line that is neither word nor number leaves field as it was, so a damaged line does not
    // change the flag; a number sets it when non-zero, e.g. "0" gives false and "2" gives true.
    const QString t = line.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        field = true;
    else if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        field = false;
    else if (IsNumberText(t))
        field = LeadingNumber(t) != 0;
}

float ReadFloat(const QString& line)
{
    const double v = LeadingNumber(line);
    // NaN reads as 0, and infinities or values beyond float's range are clamped to ±FLT_MAX
    // instead of overflowing.
    if (std::isnan(v))
        return 0;
    if (v > FLT_MAX)
        return FLT_MAX;
    if (v < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(v);
}

std::int16_t ReadInt16(const QString& line) { return RoundToInt16(LeadingNumber(line)); }

// Colours are 32-bit; a negative value keeps its bit pattern as a signed 32-bit number would.
std::uint32_t ReadColor(const QString& line)
{
    // The value is rounded half to even, then clamped to INT32_MIN..UINT32_MAX; -1 is cast through
    // int32 and becomes 4294967295 (0xFFFFFFFF).
    double v = RoundHalfEven(LeadingNumber(line));
    if (std::isnan(v))
        return 0;
    if (v < static_cast<double>(INT32_MIN))
        v = INT32_MIN;
    if (v > static_cast<double>(UINT32_MAX))
        v = UINT32_MAX;
    if (v < 0)
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    return static_cast<std::uint32_t>(v);
}

void ReadUnderlayExtra(const QString& line, int& field)
{
    const double v = RoundHalfEven(LeadingNumber(line));
    // A value outside kUnderlayExtraMin..kUnderlayExtraMax is ignored, leaving the field with the
    // value it had on entry.
    if (v >= kUnderlayExtraMin && v <= kUnderlayExtraMax)
        field = static_cast<int>(v);
}

// Hand-edited stacking values that are not 1..52 once each are ranked anew in their order.
void RenumberZOrder(FrameTable& frames)
{
    if (frames.ZOrderIsPermutation())
        return;
    // Rank 0 gets ZOrder 1, so afterwards the values are 1..52, each used once.
    const std::array<int, kSlotCount> order = frames.SlotsByZOrder();
    for (int rank = 0; rank < kSlotCount; ++rank)
        frames[order[rank]].ZOrder = static_cast<std::int16_t>(rank + 1);
}

} // namespace

TemplateLayout ParseTemplateLines(const QStringList& lines, Document& doc)
{
    // Static, so the reference the lambda returns for a missing line stays valid after the call.
    static const QString kNoLine;
    // Lines past the end of a short file read as empty.
    auto line = [&lines](int number) -> const QString& {
        // Line numbers are 1-based, as in the file: line(8) is lines[7].
        return number <= lines.size() ? lines[number - 1] : kNoLine;
    };

    doc.PaperWidthMm = ReadFloat(line(8));
    doc.PaperHeightMm = ReadFloat(line(9));
    doc.PrintOffsetLeft = SingleLineField(line(10));
    doc.PrintOffsetTop = SingleLineField(line(11));
    doc.UnderlayLeftMm = ReadInt16(line(12));
    doc.UnderlayTopMm = ReadInt16(line(13));

    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        const int base = kHeaderLines + (slot - kFirstSlot) * kRecordLines;
        FrameRecord& r = doc.Frames[slot];
        // A lone CR inside a line is read as the writer would store it, so that reading
        // and writing again changes nothing.
        r.Text = EncodeTextField(line(base + 1));
        // The writer stores every break as "<CRLF>", so the mark becomes CR LF here; a literal
        // "<CRLF>" typed into the file is read as a line break too.
        if (r.Text.contains(kLineBreakMark))
            r.Text.replace(kLineBreakMark, QStringLiteral("\r\n"));
        r.FontName = SingleLineField(line(base + 2));
        r.FontSize = ReadFloat(line(base + 3));
        r.LeftMm = ReadInt16(line(base + 4));
        r.TopMm = ReadInt16(line(base + 5));
        r.WidthMm = ReadInt16(line(base + 6));
        r.HeightMm = ReadInt16(line(base + 7));
        ReadBool(line(base + 8), r.Bold);
        ReadBool(line(base + 9), r.Italic);
        ReadBool(line(base + 10), r.Underline);
        r.Color = ReadColor(line(base + 11));
        r.Style = ReadInt16(line(base + 12));
        r.FlagText = SingleLineField(line(base + 13));
        ReadBool(line(base + 14), r.InUse);
    }

    TemplateLayout layout = TemplateLayout::Oldest;
    if (lines.size() < kExtensionLine || line(kExtensionLine) != kExtensionMark) {
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
            doc.Frames[slot].ZOrder = static_cast<std::int16_t>(slot);
    } else {
        if (line(kExtensionLine + 1) == kCurrentMark) {
            layout = TemplateLayout::Current;
            ReadUnderlayExtra(line(kExtensionLine + 2), doc.UnderlayExtraWidthMm);
            ReadUnderlayExtra(line(kExtensionLine + 3), doc.UnderlayExtraHeightMm);
        } else {
            // The intermediate layout has no adjustment lines, so both adjustments are reset to 0.
            layout = TemplateLayout::Intermediate;
            doc.UnderlayExtraWidthMm = 0;
            doc.UnderlayExtraHeightMm = 0;
        }
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
            const QString& z = line(kFirstZOrderLine + (slot - kFirstSlot) * kZOrderBlockLines);
            if (IsNumberText(z))
                doc.Frames[slot].ZOrder = RoundToInt16(LeadingNumber(z));
        }
    }
    // Runs for every layout, so a hand-edited stacking column with repeats or gaps is always
    // turned back into 1..52.
    RenumberZOrder(doc.Frames);
    return layout;
}

QString TemplatePictureFolder(const QString& templatePath) { return templatePath + QStringLiteral(".files"); }

QString FramePictureFileName(int slot)
{
    return QStringLiteral("kavrWPic") + FormatPattern(slot, QStringLiteral("000")) + QStringLiteral(".bmp");
}

QString UnderlayPictureFileName() { return QStringLiteral("Image0.bmp"); }

bool SlotHasStoredPicture(const Document& doc, int slot)
{
    // Both conditions are needed: a picture frame without a picture, or a picture kept on a frame
    // of another kind, stores no file.
    return FrameKindOf(doc.Frames[slot], slot) == FrameKindValue::Picture && !doc.Frames.FramePicture(slot).isNull();
}

QStringList TemplateLines(const Document& doc)
{
    QStringList lines;
    lines.reserve(kFirstZOrderLine - 1 + kSlotCount * kZOrderBlockLines);
    lines << kCaption << Number(KAVREL_VERSION_MAJOR) << Number(KAVREL_VERSION_MINOR) << Number(KAVREL_VERSION_PATCH)
          << QString() << QString() << QString();
    lines << FileNumber(doc.PaperWidthMm) << FileNumber(doc.PaperHeightMm) << SingleLineField(doc.PrintOffsetLeft)
          << SingleLineField(doc.PrintOffsetTop) << Number(doc.UnderlayLeftMm) << Number(doc.UnderlayTopMm) << kArrow;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        const FrameRecord& r = doc.Frames[slot];
        lines << EncodeTextField(r.Text) << SingleLineField(r.FontName) << FileNumber(r.FontSize) << Number(r.LeftMm)
              << Number(r.TopMm) << Number(r.WidthMm) << Number(r.HeightMm) << BoolText(r.Bold) << BoolText(r.Italic)
              << BoolText(r.Underline) << Number(r.Color) << Number(r.Style) << SingleLineField(r.FlagText)
              << BoolText(r.InUse);
    }
    // Always the current layout; the adjustments go through ClampUnderlayExtra because the reader
    // ignores values outside kUnderlayExtraMin..kUnderlayExtraMax.
    lines << kExtensionMark << kCurrentMark << QString::number(ClampUnderlayExtra(doc.UnderlayExtraWidthMm))
          << QString::number(ClampUnderlayExtra(doc.UnderlayExtraHeightMm)) << QString() << QString();
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        lines << Number(doc.Frames[slot].ZOrder);
        // Ten blank lines follow each stacking value to fill its 11-line block.
        for (int k = 1; k < kZOrderBlockLines; ++k)
            lines << QString();
    }
    return lines;
}

} // namespace kavrel
