/*
 * Reads, checks, stores and prints the per-printer, per-paper position corrections, and draws the
 * card used to measure them. ParseCalibration turns typed text into a rounded correction,
 * CalibrationStore keeps one entry per printer and paper size, and ReadCalibrationStore and
 * WriteCalibrationStore carry it to and from a tab-separated text file whose unreadable lines
 * survive a rewrite. StoredCalibration reads the default file on every call, so a correction saved
 * there applies to the next job without other state. CardLayout fixes where the card's marks go,
 * DrawCalibrationCard paints them, and WriteCalibrationCardPdf wraps that drawing in a one-page
 * PDF.
 */
#include "print/calibration.h"

#include "common/folders.h"
#include "common/numbers.h"
#include "common/textfile.h"
#include "common/widthkana.h"
#include "render/pageoutput.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

#include <cmath>

namespace kavrel {

namespace {

// Rounds half away from zero to 0.1, e.g. -0.25 gives -2.5, rounds to -3, and returns -0.3.
double Tenths(double value)
{
    return std::round(value * 10) / 10;
}

QString Number(double value)
{
    // Numbers are rounded before formatting, so the store and messages never show more than one
    // decimal.
    return ShortestDouble(Tenths(value));
}

// Sizes are whole or half millimetres; a tenth tells them apart.
bool SamePaper(QSizeF a, QSizeF b)
{
    // The 0.05 mm tolerance absorbs float noise from parsing "148" against 148.0 while still
    // separating sizes 0.1 mm apart.
    return std::abs(a.width() - b.width()) < 0.05 && std::abs(a.height() - b.height()) < 0.05;
}

QString PaperKey(QSizeF mm)
{
    // Gives keys like "120x235"; FindCalibrationPaper compares it with the LooseName of the input,
    // which lowercases, so "120X235" matches too.
    return Number(mm.width()) + u'x' + Number(mm.height());
}

// Width and blanks do not count, nor 形/型.
QString LooseName(const QString& name)
{
    // Example: "長型３号" and "長形 3号" both reduce to the same key, since blanks go and 型 becomes 形
    // after the width change.
    QString key = ToHalfWidth(name).toLower();
    key.remove(u' ');
    key.replace(u'型', u'形');
    return key;
}

// Written as the file's first line and skipped on reading only when a line matches it exactly; an
// altered header ends up in Unreadable.
const QString kStoreHeader =
    QStringLiteral("# kavrel 印刷位置の調整: プリンタ、用紙の幅、高さ、右へ、下へ（mm）、倍率（%）、タブ区切り");

} // namespace

PrinterCalibration RoundCalibration(const PrinterCalibration& c)
{
    return {Tenths(c.DxMm), Tenths(c.DyMm), Tenths(c.ScalePercent)};
}

std::optional<QString> CalibrationProblem(const PrinterCalibration& c)
{
    // Non-finite values count as outside, so NaN or infinity from the text never reaches the
    // store.
    const auto outside = [](double v) { return !std::isfinite(v) || std::abs(v) > kCalibrationLimitMm; };
    if (outside(c.DxMm) || outside(c.DyMm))
        return QStringLiteral("ずれ %1, %2 mm は大きすぎます（±%3 mm まで）")
            .arg(ShortestDouble(c.DxMm), ShortestDouble(c.DyMm), Number(kCalibrationLimitMm));
    if (!std::isfinite(c.ScalePercent) || c.ScalePercent < kCalibrationScaleMin || c.ScalePercent > kCalibrationScaleMax)
        return QStringLiteral("倍率 %1 % は使えません（%2 ～ %3 %）")
            .arg(ShortestDouble(c.ScalePercent), Number(kCalibrationScaleMin), Number(kCalibrationScaleMax));
    return std::nullopt;
}

std::optional<PrinterCalibration> ParseCalibration(const QString& text, QString* error)
{
    const auto fail = [&](const QString& why) -> std::optional<PrinterCalibration> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Converting width first lets full-width commas and digits split and parse like half-width
    // ones.
    QStringList parts = ToHalfWidth(text).split(u',');
    if (parts.size() != 2 && parts.size() != 3)
        return fail(QStringLiteral("「%1」: 横,縦 または 横,縦,倍率% の形で書いて下さい").arg(text));
    // Only the scale may carry a trailing "%", e.g. "1.24, -0.5, 100.4%" leaves "100.4" here.
    if (parts.size() == 3) {
        parts[2] = parts[2].trimmed();
        if (parts[2].endsWith(u'%'))
            parts[2].chop(1);
    }
    // With two parts the scale keeps its 100 default, so "1,2" means no scale change.
    double values[3] = {0, 0, 100};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok)
            return fail(QStringLiteral("「%1」は数ではありません").arg(parts[i].trimmed()));
    }
    // The limits are checked on the unrounded values, while the rounded correction is what is
    // returned; "1.24,-0.5,100.4" returns 1.2, -0.5, 100.4.
    const PrinterCalibration c = RoundCalibration({values[0], values[1], values[2]});
    if (const auto problem = CalibrationProblem({values[0], values[1], values[2]}))
        return fail(*problem);
    return c;
}

QString DescribeCalibration(const PrinterCalibration& c)
{
    // An all-default correction is described as none rather than as zeros.
    if (c.IsNone())
        return QStringLiteral("調整なし");
    return QStringLiteral("右へ %1 mm・下へ %2 mm・倍率 %3 %").arg(Number(c.DxMm), Number(c.DyMm), Number(c.ScalePercent));
}

const std::vector<CalibrationPaper>& CalibrationPapers()
{
    // Built once on first use; FindCalibrationPaper and CalibrationPaperName both search this list
    // in order.
    static const std::vector<CalibrationPaper> papers = {
        {QStringLiteral("はがき"), QSizeF(100, 148)},
        {QStringLiteral("長形3号"), QSizeF(120, 235)},
        {QStringLiteral("A4"), QSizeF(210, 297)},
    };
    return papers;
}

std::optional<CalibrationPaper> FindCalibrationPaper(const QString& name, QString* error)
{
    const QString key = LooseName(name);
    for (const CalibrationPaper& p : CalibrationPapers())
        if (LooseName(p.Name) == key || PaperKey(p.SizeMm) == key)
            return p;
    // The reason lists every card paper's name so the user can see what is accepted.
    if (error) {
        QStringList names;
        for (const CalibrationPaper& p : CalibrationPapers())
            names << p.Name;
        *error = QStringLiteral("用紙「%1」の調整用紙はありません（%2）").arg(name, names.join(QStringLiteral("、")));
    }
    return std::nullopt;
}

QString CalibrationPaperName(QSizeF sizeMm)
{
    for (const CalibrationPaper& p : CalibrationPapers())
        if (SamePaper(p.SizeMm, sizeMm))
            return p.Name;
    // A size with no card paper gets a generated name such as "182×257mm".
    return Number(sizeMm.width()) + u'×' + Number(sizeMm.height()) + QStringLiteral("mm");
}

PrinterCalibration CalibrationStore::For(const QString& printer, QSizeF paperMm) const
{
    // Returns the first matching entry; Set keeps at most one per printer and paper, but a
    // hand-edited file read back could hold more.
    for (const CalibrationEntry& e : Entries)
        if (e.Printer == printer && SamePaper(e.PaperMm, paperMm))
            return e.Correction;
    return {};
}

void CalibrationStore::Set(const QString& printer, QSizeF paperMm, const PrinterCalibration& correction)
{
    for (auto it = Entries.begin(); it != Entries.end(); ++it) {
        if (it->Printer == printer && SamePaper(it->PaperMm, paperMm)) {
            // Storing a no-op correction removes the entry, so the file only ever lists real
            // corrections.
            if (correction.IsNone())
                Entries.erase(it);
            else
                it->Correction = correction;
            // Stops at the first match so a duplicate further on is left untouched.
            return;
        }
    }
    if (!correction.IsNone())
        Entries.push_back({printer, paperMm, correction});
}

QString CalibrationStorePath(const QString& appDataFolder)
{
    return appDataFolder + QStringLiteral("/calibration.txt");
}

QString DefaultCalibrationStorePath()
{
    return CalibrationStorePath(CurrentEnvironment().DataHome + QStringLiteral("/kavrel"));
}

CalibrationStore ReadCalibrationStore(const QString& path)
{
    CalibrationStore store;
    // A missing file is an empty store with no error, which is the normal state before any
    // calibration.
    if (!QFileInfo::exists(path))
        return store;
    const TextFileResult read = ReadTextFile(path);
    if (!read.Ok) {
        store.Error = path + QStringLiteral(": ") + read.Error;
        return store;
    }
    for (const QString& line : read.Lines) {
        if (line.trimmed().isEmpty() || line == kStoreHeader)
            continue;
        // A valid line has six tab-separated fields: printer, paper width, height, right, down,
        // scale.
        const QStringList f = line.split(u'\t');
        bool ok[5] = {};
        CalibrationEntry e;
        if (f.size() == 6) {
            e.Printer = f[0];
            e.PaperMm = QSizeF(f[1].toDouble(&ok[0]), f[2].toDouble(&ok[1]));
            e.Correction = {f[3].toDouble(&ok[2]), f[4].toDouble(&ok[3]), f[5].toDouble(&ok[4])};
        }
        // A line fails if a field is missing, a number is bad, the printer is empty or the
        // correction is outside the limits; failed lines are kept verbatim in Unreadable instead
        // of being dropped.
        const bool readable = f.size() == 6 && !e.Printer.isEmpty() && ok[0] && ok[1] && ok[2] && ok[3] && ok[4]
            && !CalibrationProblem(e.Correction);
        if (readable)
            store.Entries.push_back(e);
        else
            store.Unreadable << line;
    }
    return store;
}

bool WriteCalibrationStore(const QString& path, const CalibrationStore& store, QString* error)
{
    QStringList lines{kStoreHeader};
    for (const CalibrationEntry& e : store.Entries)
        lines << QStringList{e.Printer, Number(e.PaperMm.width()), Number(e.PaperMm.height()), Number(e.Correction.DxMm),
            Number(e.Correction.DyMm), Number(e.Correction.ScalePercent)}
                     .join(u'\t');
    // Unreadable lines go after the entries, so a rewrite keeps whatever the user or another tool
    // put there.
    lines << store.Unreadable;
    const QString folder = QFileInfo(path).absolutePath();
    // The app-data folder may not exist before the first save.
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    return WriteTextFile(path, lines, error);
}

PrinterCalibration StoredCalibration(const QString& printer, QSizeF paperMm)
{
    // With no printer name there is nothing to look up.
    if (printer.isEmpty())
        return {};
    // The file is read on each call; a store whose file cannot be read has no entries, so the job
    // prints uncorrected.
    return ReadCalibrationStore(DefaultCalibrationStorePath()).For(printer, paperMm);
}

CalibrationCardLayout CardLayout(QSizeF paperMm)
{
    // Japan Post's boxes: 5.7 x 8.0 mm inside, the row 12 mm below the top edge and ending 8 mm
    // from the right edge; the gaps widen between the third and the fourth.
    static constexpr double kBoxLefts[] = {0, 7.0, 14.0, 21.6, 28.4, 35.2, 42.0};
    constexpr double rowWidth = 47.7;
    // The row ends 8 mm from the right edge: for a 100 mm postcard, first = 100 − 8 − 47.7 = 44.3,
    // and the last box's right edge is 44.3 + 42.0 + 5.7 = 92.0.
    const double first = paperMm.width() - 8.0 - rowWidth;
    CalibrationCardLayout layout;
    layout.PaperMm = paperMm;
    for (double left : kBoxLefts)
        layout.PostcodeBoxes.emplace_back(first + left, 12.0, 5.7, 8.0);
    // The cross is at a fixed 20 mm, 30 mm whatever the paper size.
    layout.Cross = QPointF(20, 30);
    // The X reading scale's zero sits under the first box's left edge, 12 mm below its top; the Y
    // scale's zero sits 5 mm left of it at the boxes' top edge.
    layout.ReadingX = QPointF(first, 24);
    layout.ReadingY = QPointF(first - 5, 12);
    return layout;
}

void DrawCalibrationCard(QPainter& painter, double k, const CalibrationPaper& paper, const QString& printer)
{
    const CalibrationCardLayout layout = CardLayout(paper.SizeMm);
    const double w = paper.SizeMm.width();
    const double h = paper.SizeMm.height();
    const QColor ink(Qt::black);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // Lines a tenth of a millimetre wide, centred on the edges they mark.
    painter.setPen(QPen(ink, std::max(1.0, 0.1 * k), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    const auto line = [&](double x1, double y1, double x2, double y2) {
        painter.drawLine(QPointF(x1 * k, y1 * k), QPointF(x2 * k, y2 * k));
    };
    QFont font(QStringLiteral("IPAPGothic"));
    const auto text = [&](double x, double y, double size, const QString& s, int align) {
        font.setPixelSize(std::max(1, qRound(size * k)));
        painter.setFont(font);
        // A 100 mm-wide box centred on x, 1.5 times the text size tall; left or right alignment
        // then pins its edge to x.
        const QRectF box(x * k - 50 * k, y * k, 100 * k, size * 1.5 * k);
        QRectF at = box;
        if (align == Qt::AlignLeft)
            at.moveLeft(x * k);
        else if (align == Qt::AlignRight)
            at.moveRight(x * k);
        painter.drawText(at, static_cast<int>(align) | Qt::AlignTop, s);
    };

    painter.drawRect(QRectF(0, 0, w * k, h * k));
    // Millimetre scales from the top-left corner.
    for (int mm = 1; mm < w; ++mm) {
        // Ticks are 5 mm long every 10 mm, 3.5 mm every 5 mm, 2 mm otherwise.
        line(mm, 0, mm, mm % 10 == 0 ? 5 : mm % 5 == 0 ? 3.5 : 2);
        // Labels closer than 3 mm to the far edge are skipped so they are not cut off.
        if (mm % 10 == 0 && mm + 3 < w)
            text(mm, 5.3, 2, QString::number(mm), Qt::AlignHCenter);
    }
    for (int mm = 1; mm < h; ++mm) {
        line(0, mm, mm % 10 == 0 ? 5 : mm % 5 == 0 ? 3.5 : 2, mm);
        if (mm % 10 == 0 && mm + 3 < h)
            text(5.5, mm - 1.4, 2, QString::number(mm), Qt::AlignLeft);
    }
    // The cross.
    line(layout.Cross.x() - 5, layout.Cross.y(), layout.Cross.x() + 5, layout.Cross.y());
    line(layout.Cross.x(), layout.Cross.y() - 5, layout.Cross.x(), layout.Cross.y() + 5);
    text(layout.Cross.x() + 1, layout.Cross.y() + 1, 2,
        QStringLiteral("左 %1・上 %2 mm").arg(layout.Cross.x()).arg(layout.Cross.y()), Qt::AlignLeft);
    // The postal-code boxes.
    for (const QRectF& box : layout.PostcodeBoxes)
        painter.drawRect(QRectF(box.topLeft() * k, box.size() * k));
    // The reading scales: where the real box's left and top edges lie on them is the correction.
    const QPointF rx = layout.ReadingX;
    line(rx.x() - 3, rx.y(), rx.x() + 3, rx.y());
    // Thirteen ticks 0.5 mm apart covering ±3 mm; whole millimetres get the longer tick.
    for (int half = -6; half <= 6; ++half) {
        const double x = rx.x() + half * 0.5;
        line(x, rx.y() - (half % 2 == 0 ? 2.5 : 1.5), x, rx.y());
        // Only halves divisible by 4 are labelled, giving −2, 0 and 2 (−6 % 4 is −2 in C++, so the
        // ends stay unlabelled).
        if (half % 4 == 0)
            text(x, rx.y() + 0.3, 1.5, QString::number(half / 2), Qt::AlignHCenter);
    }
    text(rx.x() - 3.6, rx.y() - 2.4, 2, QStringLiteral("横"), Qt::AlignRight);
    const QPointF ry = layout.ReadingY;
    line(ry.x(), ry.y() - 3, ry.x(), ry.y() + 3);
    for (int half = -6; half <= 6; ++half) {
        const double y = ry.y() + half * 0.5;
        line(ry.x(), y, ry.x() + (half % 2 == 0 ? 2.5 : 1.5), y);
        if (half % 4 == 0)
            text(ry.x() - 0.4, y - 1.1, 1.5, QString::number(half / 2), Qt::AlignRight);
    }
    text(ry.x() - 0.4, ry.y() + 3.4, 2, QStringLiteral("縦"), Qt::AlignRight);

    // How to read it.
    const double margin = 12;
    QString words = QStringLiteral("印刷位置の調整用紙（%1 %2×%3mm）\n").arg(paper.Name, Number(w), Number(h));
    if (!printer.isEmpty())
        words += QStringLiteral("プリンタ: %1\n").arg(printer);
    words += QStringLiteral(
        "1. 倍率100%（用紙に合わせない）で印刷し、実物の用紙に重ねて光に透かします。\n"
        "2. 実物の郵便番号枠の左端が「横」の目盛りのどこにあるか、上端が「縦」の目盛りのどこにあるかを読みます。\n"
        "3. 読んだ二つの数を「印刷位置の調整」の横と縦に入れます。\n"
        "4. 上の目盛りの 0 から 90 までを定規で測り、90mm より短ければ倍率を入れます（89.6mm なら 100.4%）。");
    font.setPixelSize(std::max(1, qRound(2.4 * k)));
    painter.setFont(font);
    // The instructions start 42 mm down, below the boxes and reading scales, inside 12 mm side
    // margins.
    painter.drawText(QRectF(margin * k, 42 * k, (w - 2 * margin) * k, (h - 50) * k),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, words);
    painter.restore();
}

bool WriteCalibrationCardPdf(const CalibrationPaper& paper, QIODevice& device, QString* error)
{
    // The PDF page is set up before PageOutput begins; Begin, DrawWith and End must come in that
    // order.
    QPdfWriter writer(&device);
    if (!SetUpPdfPage(writer, paper.SizeMm)) {
        if (error)
            *error = QStringLiteral("PDFの用紙を設定できません");
        return false;
    }
    PageOutput out(writer, writer.resolution());
    if (!out.Begin(error))
        return false;
    // An empty printer name drops the "プリンタ" line from the card.
    out.DrawWith([&](QPainter& painter, double k) { DrawCalibrationCard(painter, k, paper, QString()); });
    return out.End(error);
}

} // namespace kavrel
