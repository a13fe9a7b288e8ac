/*
 * Describes, checks, finds and stores label sheet layouts. A4Grid builds the built-in A4 grids and
 * DescribeLabelSheet names them. The user's own layouts come from a tab-separated file; each line
 * must parse and pass LabelSheetProblem, and lines that fail are kept and written back. NameKey
 * normalises names both for FindLabelSheet's lookups and for UserLabelSheetProblem's duplicate
 * check. CellOfLabel and SheetsForLabels map a run's label numbers onto sheets and positions.
 */
#include "print/labelsheet.h"

#include "common/folders.h"
#include "common/numbers.h"
#include "common/textfile.h"
#include "common/widthkana.h"
#include "document/frametable.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdint>

namespace kavrel {

namespace {

// Sums of decimal millimetres are not exact in binary, and template sizes are single precision;
// nothing real is this small.
constexpr double kSlackMm = 1e-4;

struct NamedPaper {
    const char16_t* Name;
    double Width;
    double Height;
};

constexpr NamedPaper kNamedPapers[] = {
    {u"A3", 297, 420},
    {u"A4", 210, 297},
    {u"A5", 148, 210},
    {u"B4", 257, 364},
    {u"B5", 182, 257},
};

bool Same(double a, double b)
{
    // Sizes within 0.005 mm count as equal, so a stored 210.0004 still names A4.
    return std::abs(a - b) < 0.005;
}

QString PaperName(double width, double height)
{
    for (const NamedPaper& p : kNamedPapers) {
        if (Same(width, p.Width) && Same(height, p.Height))
            return QString::fromUtf16(p.Name);
        // Rotated paper gets 横 added: 297×210 reads "A4横".
        if (Same(width, p.Height) && Same(height, p.Width))
            return QString::fromUtf16(p.Name) + QStringLiteral("横");
    }
    // Any other size is written in millimetres: 100 by 150 gives "100×150mm".
    return Mm(width) + u'×' + Mm(height) + QStringLiteral("mm");
}

// The grid has no gaps because the pitch equals the label size. CentredOnPaper then places it on
// the struct's default 210×297 paper.
LabelSheet A4Grid(int columns, int rows, double width, double height)
{
    LabelSheet sheet;
    sheet.Columns = columns;
    sheet.Rows = rows;
    sheet.LabelWidthMm = width;
    sheet.LabelHeightMm = height;
    sheet.PitchXMm = width;
    sheet.PitchYMm = height;
    sheet = CentredOnPaper(sheet);
    sheet.Name = DescribeLabelSheet(sheet);
    return sheet;
}

bool Positive(double value)
{
    // Zero, negatives, NaN and infinity all fail.
    return std::isfinite(value) && value > 0;
}

// How names are told apart: blanks, width, an x for ×, "mm" and letter case do not count.
QString NameKey(const QString& name)
{
    QString key;
    for (QChar c : ToHalfWidth(name)) {
        if (c.isSpace())
            continue;
        if (c == u'x' || c == u'X' || c == u'*')
            c = u'×';
        key += c.toLower();
    }
    // Removal happens after lower-casing, so "MM" is dropped as well. "A4 12面 86.4x42.3 mm"
    // becomes "a412面86.4×42.3", assuming ToHalfWidth leaves these characters as they are.
    key.replace(QStringLiteral("mm"), QString());
    return key;
}

const QString kUserFileHeader =
    QStringLiteral("# kavrel ラベル用紙: 名前、用紙の幅、高さ、列、行、ラベルの幅、高さ、左、上、横ピッチ、縦ピッチ（mm、タブ区切り）");
// UserLine writes the fields in the same order as the header: the name, the paper width and
// height, the column and row counts, the label width and height, the left and top edges, and the
// two pitches.
constexpr int kUserFieldCount = 11;

QString UserLine(const LabelSheet& s)
{
    return QStringList{s.Name, Mm(s.PaperWidthMm), Mm(s.PaperHeightMm), QString::number(s.Columns),
        QString::number(s.Rows), Mm(s.LabelWidthMm), Mm(s.LabelHeightMm), Mm(s.LeftMm), Mm(s.TopMm), Mm(s.PitchXMm),
        Mm(s.PitchYMm)}
        .join(u'\t');
}

std::optional<LabelSheet> ParseUserLine(const QString& line)
{
    const QStringList f = line.split(u'\t');
    // A wrong field count or a blank name rejects the line. ReadUserLabelSheets then keeps it as
    // unreadable.
    if (f.size() != kUserFieldCount || f[0].trimmed().isEmpty())
        return std::nullopt;
    LabelSheet s;
    s.Name = f[0].trimmed();
    // There is one flag for each of the ten numeric fields, f[1] to f[10], and any failed
    // conversion rejects the line.
    bool ok[10] = {};
    s.PaperWidthMm = f[1].trimmed().toDouble(&ok[0]);
    s.PaperHeightMm = f[2].trimmed().toDouble(&ok[1]);
    s.Columns = f[3].trimmed().toInt(&ok[2]);
    s.Rows = f[4].trimmed().toInt(&ok[3]);
    s.LabelWidthMm = f[5].trimmed().toDouble(&ok[4]);
    s.LabelHeightMm = f[6].trimmed().toDouble(&ok[5]);
    s.LeftMm = f[7].trimmed().toDouble(&ok[6]);
    s.TopMm = f[8].trimmed().toDouble(&ok[7]);
    s.PitchXMm = f[9].trimmed().toDouble(&ok[8]);
    s.PitchYMm = f[10].trimmed().toDouble(&ok[9]);
    for (bool b : ok)
        if (!b)
            return std::nullopt;
    // A line that parses but cannot be printed is also rejected, so every sheet read from the file
    // passes LabelSheetProblem.
    if (LabelSheetProblem(s))
        return std::nullopt;
    return s;
}

} // namespace

// Rounding to thousandths comes first, so a sum such as 18.600000000000001 is written as 18.6.
QString Mm(double value)
{
    // Thousandths of a millimetre are finer than any sheet is given in; sums of decimal values
    // then read as they were typed.
    return ShortestDouble(std::round(value * 1000) / 1000);
}

QRectF LabelSheet::LabelRect(int index) const
{
    // Columns below 1 count as one, so the division and modulo never divide by zero. On a 2-column
    // sheet, index 5 is column 1, row 2.
    const int columns = std::max(1, Columns);
    const int column = index % columns;
    const int row = index / columns;
    return QRectF(LeftMm + column * PitchXMm, TopMm + row * PitchYMm, LabelWidthMm, LabelHeightMm);
}

QString DescribeLabelSheet(const LabelSheet& sheet)
{
    return QStringLiteral("%1 %2面 %3×%4mm")
        .arg(PaperName(sheet.PaperWidthMm, sheet.PaperHeightMm))
        .arg(static_cast<std::int64_t>(sheet.Columns) * sheet.Rows)
        .arg(Mm(sheet.LabelWidthMm), Mm(sheet.LabelHeightMm));
}

const std::vector<LabelSheet>& BuiltInLabelSheets()
{
    // The list is built once, on the first call, and the same vector is returned afterwards.
    static const std::vector<LabelSheet> sheets = {
        A4Grid(2, 5, 86.4, 50.8),
        A4Grid(2, 6, 86.4, 42.3),
        A4Grid(3, 6, 70, 42.3),
        A4Grid(3, 7, 70, 42.3),
        A4Grid(3, 8, 70, 33.9),
        A4Grid(4, 11, 48.3, 25.4),
    };
    return sheets;
}

LabelSheet CentredOnPaper(LabelSheet sheet)
{
    // For the 2×5 grid of 86.4×50.8 labels with no gaps, the grid is 172.8 wide and 254 high,
    // which puts it at left (210−172.8)/2 = 18.6 and top 21.5.
    const double gridWidth = (sheet.Columns - 1) * sheet.PitchXMm + sheet.LabelWidthMm;
    const double gridHeight = (sheet.Rows - 1) * sheet.PitchYMm + sheet.LabelHeightMm;
    // A grid wider than the paper gives a negative left edge. LabelSheetProblem then reports that
    // edge.
    sheet.LeftMm = std::round((sheet.PaperWidthMm - gridWidth) / 2 * 1000) / 1000;
    sheet.TopMm = std::round((sheet.PaperHeightMm - gridHeight) / 2 * 1000) / 1000;
    return sheet;
}

std::optional<QString> LabelPaperProblem(const LabelSheet& s)
{
    const auto outside = [](const QString& what, double value) -> std::optional<QString> {
        // Both ends of the range are allowed. NaN fails both comparisons and so is reported.
        if (value >= kPaperMinMm && value <= kPaperMaxMm)
            return std::nullopt;
        return QStringLiteral("%1 %2mm が正しくありません（%3～%4mm にして下さい）")
            .arg(what, std::abs(value) < 1e9 ? Mm(value) : QString::number(value))
            .arg(kPaperMinMm)
            .arg(kPaperMaxMm);
    };
    if (const auto problem = outside(QStringLiteral("用紙の幅"), s.PaperWidthMm))
        return problem;
    return outside(QStringLiteral("用紙の高さ"), s.PaperHeightMm);
}

std::optional<QString> LabelSheetProblem(const LabelSheet& s)
{
    const auto notPositive = [](const QString& what, double value) {
        return QStringLiteral("%1 %2mm が正しくありません（0 より大きくして下さい）").arg(what, Mm(value));
    };
    // The checks run in a fixed order: paper, label size, counts, margins, pitches, then right and
    // bottom extent. Only the first failure is returned.
    if (const auto problem = LabelPaperProblem(s))
        return problem;
    if (!Positive(s.LabelWidthMm))
        return notPositive(QStringLiteral("ラベルの幅"), s.LabelWidthMm);
    if (!Positive(s.LabelHeightMm))
        return notPositive(QStringLiteral("ラベルの高さ"), s.LabelHeightMm);
    if (s.Columns < 1)
        return QStringLiteral("列の数 %1 が正しくありません（1 以上にして下さい）").arg(s.Columns);
    if (s.Rows < 1)
        return QStringLiteral("行の数 %1 が正しくありません（1 以上にして下さい）").arg(s.Rows);
    // The product is computed in 64 bits, so counts such as 100000 by 100000 are compared against
    // kMaxLabelsPerSheet without overflowing int.
    const std::int64_t count = static_cast<std::int64_t>(s.Columns) * s.Rows;
    if (count > kMaxLabelsPerSheet)
        return QStringLiteral("1枚のラベルの数 %1（%2列×%3行）が多すぎます（%4まで）")
            .arg(count)
            .arg(s.Columns)
            .arg(s.Rows)
            .arg(kMaxLabelsPerSheet);
    // The slack lets a margin rounded to -0.00005 pass. !isfinite catches NaN, which no comparison
    // would.
    if (!std::isfinite(s.LeftMm) || s.LeftMm < -kSlackMm)
        return QStringLiteral("左の余白 %1mm が正しくありません（0 以上にして下さい）").arg(Mm(s.LeftMm));
    if (!std::isfinite(s.TopMm) || s.TopMm < -kSlackMm)
        return QStringLiteral("上の余白 %1mm が正しくありません（0 以上にして下さい）").arg(Mm(s.TopMm));
    // Pitch only matters when there are two or more columns. A pitch of 86.3 with a label 86.4
    // wide overlaps.
    if (s.Columns > 1 && !(std::isfinite(s.PitchXMm) && s.PitchXMm >= s.LabelWidthMm - kSlackMm))
        return QStringLiteral("横のピッチ %1mm がラベルの幅 %2mm より小さく、ラベルが重なります")
            .arg(Mm(s.PitchXMm), Mm(s.LabelWidthMm));
    if (s.Rows > 1 && !(std::isfinite(s.PitchYMm) && s.PitchYMm >= s.LabelHeightMm - kSlackMm))
        return QStringLiteral("縦のピッチ %1mm がラベルの高さ %2mm より小さく、ラベルが重なります")
            .arg(Mm(s.PitchYMm), Mm(s.LabelHeightMm));
    // For the built-in 2×5 sheet, the right edge is 18.6 + 1×86.4 + 86.4 = 191.4, which is within
    // the 210 paper width.
    const double right = s.LeftMm + (s.Columns - 1) * (s.Columns > 1 ? s.PitchXMm : 0) + s.LabelWidthMm;
    if (right > s.PaperWidthMm + kSlackMm)
        return QStringLiteral("ラベルが用紙の右にはみ出します（右端 %1mm、用紙の幅 %2mm）")
            .arg(Mm(right), Mm(s.PaperWidthMm));
    const double bottom = s.TopMm + (s.Rows - 1) * (s.Rows > 1 ? s.PitchYMm : 0) + s.LabelHeightMm;
    if (bottom > s.PaperHeightMm + kSlackMm)
        return QStringLiteral("ラベルが用紙の下にはみ出します（下端 %1mm、用紙の高さ %2mm）")
            .arg(Mm(bottom), Mm(s.PaperHeightMm));
    return std::nullopt;
}

std::optional<QString> StartLabelProblem(const LabelSheet& sheet, int start)
{
    // Start is 1-based: on a 10-label sheet, 1 to 10 are accepted.
    if (start >= 1 && start <= sheet.Count())
        return std::nullopt;
    return QStringLiteral("開始位置 %1 はこの用紙にありません（1～%2）").arg(start).arg(sheet.Count());
}

std::optional<QString> TemplateSizeNote(const LabelSheet& sheet, double pageWidthMm, double pageHeightMm)
{
    // Template sizes are single precision.
    constexpr double tolerance = 0.01;
    // Both sides must agree to within 0.01 mm before the note is left out.
    if (std::abs(pageWidthMm - sheet.LabelWidthMm) <= tolerance
        && std::abs(pageHeightMm - sheet.LabelHeightMm) <= tolerance)
        return std::nullopt;
    return QStringLiteral("テンプレートの大きさ %1×%2mm がラベル %3×%4mm と違います。ラベルの左上に合わせて印刷し、"
                          "ラベルからはみ出す部分は印刷しません")
        .arg(Mm(pageWidthMm), Mm(pageHeightMm), Mm(sheet.LabelWidthMm), Mm(sheet.LabelHeightMm));
}

bool IsCustomLabelSheet(const QString& text)
{
    // Only the trimmed text before the first comma is compared, ignoring case: "Custom ,210" and
    // "custom" count, while "customer" does not.
    return text.section(u',', 0, 0).trimmed().compare(QStringLiteral("custom"), Qt::CaseInsensitive) == 0;
}

std::optional<LabelSheet> ParseCustomLabelSheet(const QString& text, double labelWidthMm, double labelHeightMm,
    QString* error)
{
    const auto fail = [&](const QString& why) -> std::optional<LabelSheet> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    static const char16_t* const names[] = {u"用紙の幅", u"用紙の高さ", u"列の数", u"行の数", u"左の余白",
        u"上の余白", u"横のピッチ", u"縦のピッチ"};
    const QStringList parts = text.split(u',');
    // Nine parts are needed: the keyword followed by eight values.
    if (!IsCustomLabelSheet(text) || parts.size() != 9)
        return fail(QStringLiteral("「%1」: custom には 8 つの値が要ります"
                                   "（custom,用紙の幅,用紙の高さ,列,行,左,上,横ピッチ,縦ピッチ、mm）")
                        .arg(text));
    double values[8] = {};
    for (int i = 0; i < 8; ++i) {
        const QString value = parts[i + 1].trimmed();
        bool ok = false;
        // Indexes 2 and 3 are the column and row counts, and they must be written as integers;
        // "3.0" is refused.
        if (i == 2 || i == 3) {
            values[i] = value.toInt(&ok);
            if (!ok)
                return fail(QStringLiteral("custom の%1「%2」が整数ではありません").arg(QString::fromUtf16(names[i]), value));
        } else {
            values[i] = value.toDouble(&ok);
            if (!ok || !std::isfinite(values[i]))
                return fail(QStringLiteral("custom の%1「%2」が数ではありません").arg(QString::fromUtf16(names[i]), value));
        }
    }
    LabelSheet s;
    s.PaperWidthMm = values[0];
    s.PaperHeightMm = values[1];
    s.Columns = static_cast<int>(values[2]);
    s.Rows = static_cast<int>(values[3]);
    s.LeftMm = values[4];
    s.TopMm = values[5];
    s.PitchXMm = values[6];
    s.PitchYMm = values[7];
    s.LabelWidthMm = labelWidthMm;
    s.LabelHeightMm = labelHeightMm;
    // The layout is named but not checked; the caller runs LabelSheetProblem.
    s.Name = DescribeLabelSheet(s);
    return s;
}

std::optional<LabelSheet> FindLabelSheet(const QString& name, const std::vector<LabelSheet>& sheets, QString* error)
{
    const QString key = NameKey(name);
    std::vector<const LabelSheet*> found;
    // collect clears and refills found on each pass. After three passes without a single match,
    // found holds the prefix pass's matches, and the error message lists those.
    const auto collect = [&](auto matches) {
        found.clear();
        for (const LabelSheet& s : sheets)
            if (matches(NameKey(s.Name), NameKey(s.Name.section(u' ', 1))))
                found.push_back(&s);
        return found.size();
    };
    // An empty key skips every pass and leaves found empty, which gives the "no such sheet" error.
    if (!key.isEmpty()
        && (collect([&](const QString& whole, const QString&) { return whole == key; }) == 1
            || collect([&](const QString&, const QString& withoutPaper) { return withoutPaper == key; }) == 1
            || collect([&](const QString& whole, const QString&) { return whole.startsWith(key); }) == 1))
        return *found.front();
    if (error) {
        if (found.size() > 1) {
            QStringList names;
            for (const LabelSheet* s : found)
                names << s->Name;
            *error = QStringLiteral("ラベル用紙「%1」はいくつもあります: %2").arg(name, names.join(QStringLiteral("、")));
        } else {
            *error = QStringLiteral("ラベル用紙「%1」はありません（kavrel sheets で一覧を表示します）").arg(name);
        }
    }
    return std::nullopt;
}

LabelCell CellOfLabel(const LabelSheet& sheet, int start, int n)
{
    // Counting runs across sheets from the start label: on a 10-label sheet, start 8 and n 4 give
    // position 11, which is sheet 1, index 1.
    const int count = std::max(1, sheet.Count());
    const int position = start - 1 + n;
    return {position / count, position % count};
}

int SheetsForLabels(const LabelSheet& sheet, int start, int labels)
{
    if (labels <= 0)
        return 0;
    // The number of sheets is the last label's sheet plus one: start 8 with 5 labels puts the last
    // label on sheet 1, so 2 sheets are used.
    return CellOfLabel(sheet, start, labels - 1).Sheet + 1;
}

QString UserLabelSheetsPath(const QString& appDataFolder)
{
    return appDataFolder + QStringLiteral("/labelsheets.txt");
}

QString DefaultUserLabelSheetsPath()
{
    return UserLabelSheetsPath(CurrentEnvironment().DataHome + QStringLiteral("/kavrel"));
}

UserLabelSheets ReadUserLabelSheets(const QString& path)
{
    UserLabelSheets result;
    if (!QFileInfo::exists(path))
        return result;
    const TextFileResult read = ReadTextFile(path);
    if (!read.Ok) {
        result.Error = path + QStringLiteral(": ") + read.Error;
        return result;
    }
    for (const QString& line : read.Lines) {
        // Blank lines and the header are neither sheets nor kept as unreadable, so the next write
        // drops them.
        if (line.trimmed().isEmpty() || line == kUserFileHeader)
            continue;
        if (const auto sheet = ParseUserLine(line))
            result.Sheets.push_back(*sheet);
        else
            result.Unreadable << line;
    }
    return result;
}

bool WriteUserLabelSheets(const QString& path, const UserLabelSheets& sheets, QString* error)
{
    QStringList lines{kUserFileHeader};
    for (const LabelSheet& s : sheets.Sheets)
        lines << UserLine(s);
    // Unreadable lines come after the good ones on writing, so they keep their text but not their
    // place.
    lines << sheets.Unreadable;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    return WriteTextFile(path, lines, error);
}

std::optional<QString> UserLabelSheetProblem(const LabelSheet& sheet, const std::vector<LabelSheet>& users, int replacing)
{
    if (const auto problem = LabelSheetProblem(sheet))
        return problem;
    const QString name = sheet.Name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("名前がありません");
    if (name.contains(u'\t') || name.contains(u'\n') || name.contains(u'\r'))
        return QStringLiteral("名前「%1」にタブや改行は使えません").arg(name);
    if (IsCustomLabelSheet(name))
        return QStringLiteral("名前「%1」は使えません（custom で始まる名前は使えません）").arg(name);
    // Built-in names are compared through NameKey as well, so "a4 10面 86.4x50.8" is refused too.
    for (const LabelSheet& s : BuiltInLabelSheets())
        if (NameKey(s.Name) == NameKey(name))
            return QStringLiteral("名前「%1」は用意されたラベル用紙と同じです").arg(name);
    for (size_t i = 0; i < users.size(); ++i)
        if (static_cast<int>(i) != replacing && NameKey(users[i].Name) == NameKey(name))
            return QStringLiteral("名前「%1」はもうあります").arg(name);
    return std::nullopt;
}

std::vector<LabelSheet> AllLabelSheets(const UserLabelSheets& users)
{
    std::vector<LabelSheet> all = BuiltInLabelSheets();
    all.insert(all.end(), users.Sheets.begin(), users.Sheets.end());
    return all;
}

} // namespace kavrel
