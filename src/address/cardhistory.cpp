/*
 * Reads, edits and writes one group's card history, a tab-separated text whose header names the
 * file column, the year column, the three mark columns and any extra columns, which are carried
 * along unchanged. Parse decodes the bytes, finds columns by header name, merges rows that repeat
 * a record and year, and keeps unreadable lines aside. Encode writes the header, every row that
 * has marks or extra values, and then the kept lines. rows_ holds rows in file order and index_
 * maps each record name to its positions, so any change that shifts positions in rows_ must be
 * followed by Reindex. ApplyHistoryEdit fills Before, Rows and Places so that Inverse can build
 * the undo.
 */
#include "address/cardhistory.h"

#include "common/textfile.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <set>

namespace kavrel {

namespace {

const QString kColumnFile = QStringLiteral("ファイル");
const QString kColumnYear = QStringLiteral("年");

// Backslash, tab, CR and LF become two-character escapes so a record name cannot split a cell or a
// line; text without any of them is appended whole, skipping the per-character loop.
void AppendEscaped(QString& out, const QString& text)
{
    const auto special = [](QChar c) { return c == u'\\' || c == u'\t' || c == u'\r' || c == u'\n'; };
    if (std::none_of(text.cbegin(), text.cend(), special)) {
        out += text;
        return;
    }
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1StringView("\\\\"); break;
        case u'\t': out += QLatin1StringView("\\t"); break;
        case u'\r': out += QLatin1StringView("\\r"); break;
        case u'\n': out += QLatin1StringView("\\n"); break;
        default: out += c;
        }
    }
}

QString Unescaped(const QString& text)
{
    if (!text.contains(u'\\'))
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar e = text[++i];
        out += e == u't' ? QChar(u'\t') : e == u'r' ? QChar(u'\r') : e == u'n' ? QChar(u'\n') : e;
    }
    return out;
}

// Marks in column order; index m here matches markColumn[m] in Parse and letters[m] in Encode.
const CardMark kMarks[] = {MarkSent, MarkReceived, MarkMourning};

} // namespace

QString CardMarkLetter(CardMark mark)
{
    switch (mark) {
    case MarkSent: return QStringLiteral("出");
    case MarkReceived: return QStringLiteral("受");
    case MarkMourning: return QStringLiteral("喪");
    }
    // Reached only for a value that is none of the three enumerators.
    return {};
}

int CardYearOf(const QDate& date)
{
    // Example: 2024-10-01 gives 2025, while 2024-09-30 gives 2024.
    return date.month() >= 10 ? date.year() + 1 : date.year();
}

int CurrentCardYear()
{
    return CardYearOf(QDate::currentDate());
}

bool IsCardYear(int year)
{
    return year >= kFirstCardYear && year <= kLastCardYear;
}

QString HistoryName(const QString& fileName)
{
    // A leading ■ marks a record for printing; dropping it keeps the history under one name
    // whether the record is marked or not.
    return fileName.startsWith(u'■') ? fileName.mid(1) : fileName;
}

// Looks up the record's positions in index_ and returns the first whose row has the year, or -1;
// it is correct only while index_ matches rows_.
int CardHistory::Find(const QString& record, int year) const
{
    const auto it = index_.constFind(record);
    if (it == index_.cend())
        return -1;
    for (const int i : *it)
        if (rows_[static_cast<size_t>(i)].Year == year)
            return i;
    return -1;
}

void CardHistory::Append(CardHistoryRow row)
{
    // The position is pushed before the row, so it equals the new row's index; appending leaves
    // every earlier position valid, so no Reindex is needed.
    index_[row.Record].push_back(static_cast<int>(rows_.size()));
    rows_.push_back(std::move(row));
}

void CardHistory::Reindex()
{
    index_.clear();
    // Sized for roughly one record per four rows.
    index_.reserve(static_cast<qsizetype>(rows_.size() / 4 + 1));
    for (size_t i = 0; i < rows_.size(); ++i)
        index_[rows_[i].Record].push_back(static_cast<int>(i));
}

CardHistory CardHistory::Parse(const QByteArray& bytes, QStringList* problems)
{
    CardHistory h;
    // Empty bytes give an empty history and report no problem.
    if (bytes.isEmpty())
        return h;
    bool clean = true;
    QString text;
    // The encoding is chosen for the whole file: UTF-8 after a byte-order mark, otherwise CP932 if
    // IsCp932 accepts it, then plain UTF-8, and as a last resort lenient CP932, which marks the
    // text as not clean.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QByteArrayView body = QByteArrayView(bytes).sliced(3);
        clean = body.isValidUtf8();
        text = QString::fromUtf8(body);
    } else if (IsCp932(bytes)) {
        text = DecodeCp932(bytes);
    } else if (QByteArrayView(bytes).isValidUtf8()) {
        text = QString::fromUtf8(bytes);
    } else {
        clean = false;
        text = DecodeCp932Lenient(bytes);
    }
    if (!clean && problems)
        *problems << QStringLiteral("年賀状の記録に読めない文字があります");
    // The lines, without their ends.
    std::vector<QStringView> lines;
    lines.reserve(static_cast<size_t>(bytes.count('\n')) + 1);
    const QStringView all(text);
    qsizetype start = 0;
    // Splits on LF and drops one CR before it, so CRLF and LF files give the same lines; a last
    // line without LF is kept, and text ending in LF adds no empty line after it.
    while (start < all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        const qsizetype next = end < 0 ? all.size() : end + 1;
        if (end < 0)
            end = all.size();
        if (end > start && all[end - 1] == u'\r')
            --end;
        lines.push_back(all.sliced(start, end - start));
        start = next;
    }
    // Splits on every tab with no quoting, so n tabs give n+1 cells and an empty line gives one
    // empty cell.
    const auto cellsOf = [](QStringView line, std::vector<QStringView>& cells) {
        cells.clear();
        qsizetype from = 0;
        for (;;) {
            const qsizetype tab = line.indexOf(u'\t', from);
            if (tab < 0) {
                cells.push_back(line.sliced(from));
                return;
            }
            cells.push_back(line.sliced(from, tab - from));
            from = tab + 1;
        }
    };
    // The columns by name, as the header says; a file without one has the known columns.
    int fileColumn = 0, yearColumn = 1;
    // Without a header, the marks are read from columns 2 to 4.
    int markColumn[3] = {2, 3, 4};
    std::vector<int> extraColumns;
    size_t first = 0;
    std::vector<QStringView> cells;
    if (!lines.empty()) {
        cellsOf(lines[0], cells);
        const auto column = [&](const QString& name) {
            for (size_t c = 0; c < cells.size(); ++c)
                if (cells[c] == name)
                    return static_cast<int>(c);
            return -1;
        };
        // The first line counts as a header only if it names both the file and the year column;
        // mark columns are then looked up by their letters and stay -1 when absent, which cell()
        // reads as empty.
        if (column(kColumnFile) >= 0 && column(kColumnYear) >= 0) {
            first = 1;
            fileColumn = column(kColumnFile);
            yearColumn = column(kColumnYear);
            for (int m = 0; m < 3; ++m)
                markColumn[m] = column(CardMarkLetter(kMarks[m]));
            // Every other header cell becomes an extra column, remembered by name so Encode writes
            // it back after the known columns in the same order.
            for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
                if (c == fileColumn || c == yearColumn || c == markColumn[0] || c == markColumn[1] || c == markColumn[2])
                    continue;
                extraColumns.push_back(c);
                h.extraColumns_ << cells[static_cast<size_t>(c)].toString();
            }
        } else if (problems) {
            *problems << QStringLiteral("年賀状の記録の1行目が見出しではありません");
        }
    }
    h.rows_.reserve(lines.size());
    // A column of -1 or beyond the row's cells reads as empty, so short rows and missing mark
    // columns need no special case.
    const auto cell = [&](int c) { return c >= 0 && c < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(c)] : QStringView(); };
    QString lastRecord;
    for (size_t i = first; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        if (line.isEmpty())
            continue;
        cellsOf(line, cells);
        bool ok = false;
        const int year = cell(yearColumn).toInt(&ok);
        const QStringView name = cell(fileColumn);
        // Rows of one record follow each other: its name is made once.
        if (name != lastRecord)
            lastRecord = name.contains(u'\\') ? Unescaped(name.toString()) : name.toString();
        // A year that is not a number or lies outside 1900..2200, or an empty file name, sends the
        // line verbatim to kept_, which Encode writes back at the end; the reported line number
        // i+1 counts from one, header included.
        if (!ok || !IsCardYear(year) || lastRecord.isEmpty()) {
            h.kept_ << line.toString();
            if (problems)
                *problems << QStringLiteral("年賀状の記録の%1行目を読めません（そのまま残します）").arg(i + 1);
            continue;
        }
        CardHistoryRow row;
        row.Record = lastRecord;
        row.Year = year;
        for (int m = 0; m < 3; ++m)
            if (!cell(markColumn[m]).trimmed().isEmpty())
                row.Marks |= kMarks[m];
        for (const int c : extraColumns)
            row.Extra << cell(c).toString();
        // A second row for the same record and year only adds its marks to the first; its extra
        // values are not taken.
        const int at = h.Find(row.Record, row.Year);
        if (at >= 0) {
            h.rows_[static_cast<size_t>(at)].Marks |= row.Marks;
            continue;
        }
        h.Append(std::move(row));
    }
    return h;
}

QByteArray CardHistory::Encode() const
{
    // A row is written only when it has marks or a non-empty extra value, so rows cleared through
    // SetMarks disappear at the next write.
    const auto worth = [](const CardHistoryRow& row) {
        if (row.Marks != 0)
            return true;
        for (const QString& e : row.Extra)
            if (!e.isEmpty())
                return true;
        return false;
    };
    // With no kept lines and no row worth writing, the result is an empty array, which the header
    // describes as no history.
    if (kept_.isEmpty() && std::none_of(rows_.begin(), rows_.end(), worth))
        return {};
    // Written straight into one text: ten thousand records of ten years are 100 000 rows, and a
    // string per cell would cost more than the conversion.
    qsizetype size = 64;
    for (const CardHistoryRow& row : rows_)
        size += row.Record.size() + 16 + row.Extra.size();
    for (const QString& line : kept_)
        size += line.size() + 2;
    QString whole;
    whole.reserve(size);
    QStringList header{kColumnFile, kColumnYear, CardMarkLetter(MarkSent), CardMarkLetter(MarkReceived),
        CardMarkLetter(MarkMourning)};
    header += extraColumns_;
    // Known columns come first in a fixed order, then the extras, whatever order the file that was
    // read had.
    whole += header.join(u'\t');
    whole += QLatin1StringView("\r\n");
    // Same order as kMarks.
    const QChar letters[3] = {QChar(u'出'), QChar(u'受'), QChar(u'喪')};
    const qsizetype extras = extraColumns_.size();
    for (const CardHistoryRow& row : rows_) {
        if (!worth(row))
            continue;
        AppendEscaped(whole, row.Record);
        whole += u'\t';
        char digits[16];
        // to_chars writes the year in plain digits, with no locale involved; any int fits in the
        // 16 characters.
        const auto [end, ec] = std::to_chars(std::begin(digits), std::end(digits), row.Year);
        whole += QLatin1StringView(digits, end - digits);
        for (int m = 0; m < 3; ++m) {
            whole += u'\t';
            if (row.Marks & kMarks[m])
                whole += letters[m];
        }
        // A row with fewer extra values than extra columns gets empty cells, so every row has as
        // many cells as the header.
        for (qsizetype c = 0; c < extras; ++c) {
            whole += u'\t';
            if (c < row.Extra.size())
                whole += row.Extra[c];
        }
        whole += QLatin1StringView("\r\n");
    }
    for (const QString& line : kept_) {
        whole += line;
        whole += QLatin1StringView("\r\n");
    }
    return EncodeText(whole);
}

int CardHistory::Marks(const QString& record, int year) const
{
    const int at = Find(record, year);
    return at < 0 ? 0 : rows_[static_cast<size_t>(at)].Marks;
}

// An existing row takes the marks even when they are 0 and stays until Encode skips it; a missing
// row is added only for non-zero marks, so clearing an absent row creates nothing.
void CardHistory::SetMarks(const QString& record, int year, int marks)
{
    const int at = Find(record, year);
    if (at >= 0) {
        rows_[static_cast<size_t>(at)].Marks = marks;
        return;
    }
    if (marks != 0)
        Append({record, year, marks, {}});
}

std::vector<CardHistoryRow> CardHistory::RowsOf(const QString& record) const
{
    std::vector<CardHistoryRow> rows;
    const auto it = index_.constFind(record);
    if (it == index_.cend())
        return rows;
    for (const int i : *it)
        rows.push_back(rows_[static_cast<size_t>(i)]);
    // index_ lists positions in file order, which need not be year order, hence the sort.
    std::sort(rows.begin(), rows.end(), [](const CardHistoryRow& a, const CardHistoryRow& b) { return a.Year < b.Year; });
    return rows;
}

void CardHistory::Rename(const QString& from, const QString& to)
{
    // Nothing changes for an unchanged name or an unknown one; otherwise every row of the record
    // moves to the new key, so all positions are rebuilt.
    if (from == to || !Has(from))
        return;
    bool any = false;
    for (CardHistoryRow& row : rows_) {
        if (row.Record == from) {
            row.Record = to;
            any = true;
        }
    }
    if (any)
        Reindex();
}

std::vector<CardHistoryRow> CardHistory::Remove(const QString& record)
{
    // The rows are taken through RowsOf, so they are copies sorted by year; erase_if then drops
    // them and Reindex renumbers the rows that remain.
    std::vector<CardHistoryRow> removed = RowsOf(record);
    if (removed.empty())
        return removed;
    std::erase_if(rows_, [&](const CardHistoryRow& row) { return row.Record == record; });
    Reindex();
    return removed;
}

// Unlike the overload above, rows come out in file order and places receive their old indexes in
// ascending order, which the placed Add depends on.
std::vector<CardHistoryRow> CardHistory::Remove(const QString& record, std::vector<int>* places)
{
    std::vector<CardHistoryRow> removed;
    if (!Has(record))
        return removed;
    std::vector<CardHistoryRow> kept;
    kept.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].Record == record) {
            removed.push_back(std::move(rows_[i]));
            if (places)
                places->push_back(static_cast<int>(i));
        } else {
            kept.push_back(std::move(rows_[i]));
        }
    }
    rows_ = std::move(kept);
    Reindex();
    return removed;
}

void CardHistory::Add(const std::vector<CardHistoryRow>& rows, const std::vector<int>& places)
{
    // When the counts differ, places cannot be paired with rows, so the rows are added as by the
    // plain Add.
    if (places.size() != rows.size()) {
        Add(rows);
        return;
    }
    // In ascending places, each insertion leaves the earlier ones where they were.
    for (size_t k = 0; k < rows.size(); ++k) {
        const CardHistoryRow& row = rows[k];
        const int at = Find(row.Record, row.Year);
        if (at >= 0) {
            rows_[static_cast<size_t>(at)] = row;
            continue;
        }
        // A negative place counts as 0 and a place past the end appends. Example: removing the X
        // rows from places 1 and 3 of [A,X,B,X] leaves [A,B]; inserting at 1 gives [A,X,B], then
        // at 3 gives [A,X,B,X].
        const size_t place = static_cast<size_t>(std::max(0, places[k]));
        if (place <= rows_.size()) {
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(place), row);
            // The insertion shifts later positions, so index_ is rebuilt before the next Find.
            Reindex();
        } else {
            Append(row);
        }
    }
}

void CardHistory::Add(const std::vector<CardHistoryRow>& rows)
{
    for (const CardHistoryRow& row : rows) {
        const int at = Find(row.Record, row.Year);
        // A row already there for the same record and year is overwritten, its marks and extra
        // values alike.
        if (at >= 0)
            rows_[static_cast<size_t>(at)] = row;
        else
            Append(row);
    }
}

// Only rows with marks count; the set drops repeated years and sorts them ascending, and reading
// it in reverse gives newest first.
std::vector<int> CardHistory::Years() const
{
    std::set<int> years;
    for (const CardHistoryRow& row : rows_)
        if (row.Marks != 0)
            years.insert(row.Year);
    return std::vector<int>(years.rbegin(), years.rend());
}

int CardHistory::Count(const QStringList& records, int year, CardMark mark) const
{
    int n = 0;
    // Each listed name adds one when its marks for the year include mark, so a name listed twice
    // counts twice.
    for (const QString& r : records)
        n += (Marks(r, year) & mark) != 0;
    return n;
}

} // namespace kavrel

namespace kavrel {

// Names go through HistoryName, so a file marked with ■ edits the same rows as the unmarked one.
std::vector<HistoryEdit> SetMarkEdits(const QString& folder, const QStringList& fileNames, int year, int mark, bool on)
{
    std::vector<HistoryEdit> edits;
    edits.reserve(static_cast<size_t>(fileNames.size()));
    for (const QString& file : fileNames) {
        HistoryEdit e;
        e.Type = HistoryEdit::Kind::SetMarks;
        e.Folder = folder;
        e.Record = HistoryName(file);
        e.Year = year;
        e.Marks = mark;
        e.On = on;
        edits.push_back(std::move(e));
    }
    return edits;
}

// Builds the undo of an applied edit. SetMarks restores Before as absolute marks, Rename swaps the
// names, Move swaps both the names and the folders, and Remove and Add trade types while keeping
// the Rows and Places filled when the edit was applied.
HistoryEdit Inverse(const HistoryEdit& e)
{
    HistoryEdit back = e;
    switch (e.Type) {
    case HistoryEdit::Kind::SetMarks:
        back.Absolute = true;
        back.Marks = e.Before;
        break;
    case HistoryEdit::Kind::Rename:
        back.Record = e.To;
        back.To = e.Record;
        break;
    case HistoryEdit::Kind::Remove:
        back.Type = HistoryEdit::Kind::Add;
        break;
    case HistoryEdit::Kind::Add:
        back.Type = HistoryEdit::Kind::Remove;
        break;
    case HistoryEdit::Kind::Move:
        back.Folder = e.ToFolder;
        back.ToFolder = e.Folder;
        back.Record = e.To;
        back.To = e.Record;
        break;
    }
    return back;
}

void ApplyHistoryEdit(HistoryEdit& e, CardHistory& from, CardHistory& to)
{
    switch (e.Type) {
    case HistoryEdit::Kind::SetMarks: {
        e.Before = from.Marks(e.Record, e.Year);
        // Example: with Before 3 (出 and 受), Marks 2 and On false, the row gets 1; with Absolute,
        // Marks is used as it is.
        const int marks = e.Absolute ? e.Marks : e.On ? (e.Before | e.Marks) : (e.Before & ~e.Marks);
        from.SetMarks(e.Record, e.Year, marks);
        break;
    }
    case HistoryEdit::Kind::Rename:
        from.Rename(e.Record, e.To);
        break;
    case HistoryEdit::Kind::Remove:
        // Cleared so that applying the Remove again does not add positions to those of an earlier
        // run.
        e.Places.clear();
        e.Rows = from.Remove(e.Record, &e.Places);
        break;
    case HistoryEdit::Kind::Add:
        from.Add(e.Rows, e.Places);
        break;
    case HistoryEdit::Kind::Move: {
        // Move uses the plain Remove and Add: the rows go to the end of the target history, or
        // replace rows there with the same record and year, and keep no positions.
        std::vector<CardHistoryRow> rows = from.Remove(e.Record);
        for (CardHistoryRow& row : rows)
            row.Record = e.To;
        to.Add(rows);
        break;
    }
    }
}

} // namespace kavrel
