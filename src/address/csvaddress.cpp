/*
 * Reads a comma- or tab-separated address book into a CsvAddressBook. The bytes are checked,
 * decoded as UTF-8 or CP932 and split into rows by SplitCsvRows. The header row decides, through
 * HeaderTable, which column feeds which merge field, name part, honorific, print mark or yearly
 * card mark. The used cells of each data row are decoded into one shared Store string, and
 * CsvAddress keeps only spans into it, so the accessors at the end rebuild field texts, extra
 * names and merge texts from the same book that produced the row. Columns left unused are listed
 * in UnknownColumns.
 */
#include "address/csvaddress.h"

#include "address/csvrows.h"
#include "common/textfile.h"
#include "common/widthkana.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace kavrel {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// Header names compare in half-width, without blanks or brackets, ignoring letter case.
QString NormalHeader(const QString& header)
{
    QString half = ToHalfWidth(header);
    QString out;
    out.reserve(half.size());
    for (QChar c : half) {
        if (c.isSpace() || c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'"')
            continue;
        out += c.toLower();
    }
    return out;
}

struct HeaderMeaning {
    CsvColumnRole Role;
    int Field;
};

// Built once, on first use. QHash::insert replaces an existing key, so the aliases added after the
// captions win over a caption that normalizes to the same text.
const QHash<QString, HeaderMeaning>& HeaderTable()
{
    static const QHash<QString, HeaderMeaning> table = [] {
        QHash<QString, HeaderMeaning> t;
        const auto field = [&t](const char16_t* name, int n) {
            t.insert(NormalHeader(QString::fromUtf16(name)), {CsvColumnRole::Field, n});
        };
        // The merge-field captions themselves, brackets dropped by NormalHeader.
        const QStringList& captions = MergeFieldCaptions();
        // Captions are mapped by their index, which is taken as the field number, and only below
        // kMergeFieldCount.
        for (int n = 0; n < captions.size() && n < kMergeFieldCount; ++n)
            t.insert(NormalHeader(captions[n]), {CsvColumnRole::Field, n});
        // The names common exports use.
        for (const char16_t* name : {u"〒", u"郵便", u"郵便番号"})
            field(name, FieldPostalCode);
        for (const char16_t* name : {u"住所", u"住所1", u"住所１"})
            field(name, FieldAddress1);
        for (const char16_t* name : {u"住所2", u"住所２"})
            field(name, FieldAddress2);
        for (const char16_t* name : {u"会社名", u"会社", u"勤務先", u"所属"})
            field(name, FieldCompany);
        for (const char16_t* name : {u"氏名", u"名前", u"宛名", u"氏名1"})
            field(name, FieldName1);
        for (const char16_t* name : {u"連名", u"氏名2"})
            field(name, FieldName2);
        for (const char16_t* name : {u"電話番号", u"電話", u"TEL", u"自宅電話"})
            field(name, FieldTel1);
        for (const char16_t* name : {u"携帯電話", u"携帯", u"携帯番号", u"携帯電話番号"})
            field(name, FieldTel2);
        for (const char16_t* name : {u"メールアドレス", u"メール", u"Eメール", u"E-mail", u"Email", u"mail"})
            field(name, FieldMail);
        for (const char16_t* name : {u"URL", u"ホームページ"})
            field(name, FieldUrl);
        // The reading goes where the record layout keeps one: the index, which the list sorts by.
        for (const char16_t* name : {u"インデックス", u"Index", u"フリガナ", u"ふりがな", u"よみがな", u"よみ", u"読み", u"カナ"})
            field(name, FieldIndex);
        for (const char16_t* name : {u"メモ", u"備考"})
            field(name, FieldMemo);
        // 姓 and 名 are roles, not fields: CsvFieldText joins them into name 1 only when that field
        // is empty.
        t.insert(NormalHeader(QStringLiteral("姓")), {CsvColumnRole::FamilyName, -1});
        t.insert(NormalHeader(QStringLiteral("名")), {CsvColumnRole::GivenName, -1});
        t.insert(NormalHeader(QStringLiteral("敬称")), {CsvColumnRole::Honorific1, -1});
        t.insert(NormalHeader(QStringLiteral("敬称1")), {CsvColumnRole::Honorific1, -1});
        t.insert(NormalHeader(QStringLiteral("敬称2")), {CsvColumnRole::Honorific2, -1});
        t.insert(NormalHeader(QStringLiteral("連名敬称")), {CsvColumnRole::Honorific2, -1});
        // Names 3 and on: 氏名3 or 連名2 (the second joint name), with 敬称3 or 連名敬称2.
        for (int k = 0; k < kCsvMoreNames; ++k) {
            t.insert(NormalHeader(QStringLiteral("氏名%1").arg(k + 3)), {CsvColumnRole::MoreName, k});
            t.insert(NormalHeader(QStringLiteral("連名%1").arg(k + 2)), {CsvColumnRole::MoreName, k});
            t.insert(NormalHeader(QStringLiteral("敬称%1").arg(k + 3)), {CsvColumnRole::MoreHonorific, k});
            t.insert(NormalHeader(QStringLiteral("連名敬称%1").arg(k + 2)), {CsvColumnRole::MoreHonorific, k});
        }
        t.insert(NormalHeader(QStringLiteral("印刷")), {CsvColumnRole::PrintMark, -1});
        t.insert(NormalHeader(QStringLiteral("宛名印刷")), {CsvColumnRole::PrintMark, -1});
        return t;
    }();
    return table;
}

CsvAddressBook Failure(const QString& error)
{
    CsvAddressBook book;
    book.Error = error;
    return book;
}

// Spans are offsets into Store, so an empty span gives empty text.
QStringView SpanText(const QString& store, CsvSpan span)
{
    return QStringView(store).mid(span.Start, span.Length);
}

// Tab separated when the header line has more tabs than commas (outside quotes).
char SeparatorOf(QByteArrayView text)
{
    // Only the first line is read. Each quote toggles the quoted state, so a doubled quote leaves
    // it unchanged; a tie, including a line with neither tabs nor commas, gives a comma.
    const qsizetype lf = text.indexOf('\n');
    const QByteArrayView header = lf < 0 ? text : text.first(lf);
    qsizetype tabs = 0;
    qsizetype commas = 0;
    bool quoted = false;
    for (char c : header) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '\t')
            ++tabs;
        else if (!quoted && c == ',')
            ++commas;
    }
    return tabs > commas ? '\t' : ',';
}

// The header as an error message quotes it: on one line and not too long to read, whatever
// the file (a binary one can make a header of megabytes).
QString ShownHeader(const QStringList& header, QChar separator)
{
    // CRLF, CR and LF each become one blank; text over 80 characters is cut and gets an ellipsis.
    constexpr qsizetype kShownLength = 80;
    QString shown = header.join(separator);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    shown.replace(u'\r', u' ');
    shown.replace(u'\n', u' ');
    if (shown.size() > kShownLength)
        shown = shown.left(kShownLength) + QStringLiteral("…");
    return shown;
}

// "2027出": a year (1900..2200, either width) and one of 出, 受, 喪.
bool CardMarkColumn(const QString& header, int* year, int* mark)
{
    // Example: "２０２７受" becomes "2027受" in half width, five characters, giving year 2027 and mark
    // 2; the values 1, 2 and 4 match MarkSent, MarkReceived and MarkMourning.
    const QString h = ToHalfWidth(header.trimmed());
    if (h.size() != 5)
        return false;
    bool ok = false;
    const int y = h.left(4).toInt(&ok);
    if (!ok || y < 1900 || y > 2200)
        return false;
    const QChar m = h[4];
    *mark = m == u'出' ? 1 : m == u'受' ? 2 : m == u'喪' ? 4 : 0;
    *year = y;
    return *mark != 0;
}

} // namespace

// An unknown header gives Unknown and a field of -1; field may be null.
CsvColumnRole CsvHeaderRole(const QString& header, int* field)
{
    const auto& table = HeaderTable();
    const auto it = table.constFind(NormalHeader(header));
    if (it == table.constEnd()) {
        if (field)
            *field = -1;
        return CsvColumnRole::Unknown;
    }
    if (field)
        *field = it->Field;
    return it->Role;
}

bool IsPrintMark(QStringView value)
{
    // Read for every row, so no width conversion here: both widths are listed.
    static const QStringList marks = {QStringLiteral("○"), QStringLiteral("●"), QStringLiteral("■"),
        QStringLiteral("1"), QStringLiteral("１"), QStringLiteral("true"), QStringLiteral("ｔｒｕｅ"),
        QStringLiteral("yes"), QStringLiteral("ｙｅｓ")};
    // The value is trimmed and lower-cased before the lookup, so " TRUE " and "Yes" count, while
    // empty text does not.
    return marks.contains(value.trimmed().toString().toLower());
}

CsvAddressBook ParseCsvAddresses(const QByteArray& bytes)
{
    return ParseCsvAddresses(bytes, -1);
}

CsvAddressBook ParseCsvAddresses(QByteArrayView bytes, qsizetype fieldLimit)
{
    // The checks run in order: empty, larger than kCsvSizeLimit, then any NUL byte.
    if (bytes.isEmpty())
        return Failure(QStringLiteral("CSVファイルが空です"));
    if (bytes.size() > kCsvSizeLimit)
        return Failure(QStringLiteral("CSVファイルが大きすぎます（64 MiB まで）"));
    if (bytes.contains('\0'))
        return Failure(QStringLiteral("CSVファイルではありません（NUL文字があります）"));

    // One encoding for the whole file.
    CsvAddressBook book;
    QByteArrayView text = bytes;
    bool utf8 = true;
    // With a byte-order mark, the rest must be valid UTF-8; without one, valid UTF-8 is taken as
    // UTF-8 before CP932 is tried, and bytes that are neither are refused.
    if (bytes.startsWith(kUtf8Bom)) {
        text = bytes.sliced(3);
        if (!text.isValidUtf8())
            return Failure(QStringLiteral("UTF-8として読めない文字があります"));
    } else if (!text.isValidUtf8()) {
        if (!IsCp932(text))
            return Failure(QStringLiteral("文字コードを解釈できません（UTF-8かShift_JISで保存して下さい）"));
        utf8 = false;
    }
    book.Encoding = utf8 ? QStringLiteral("UTF-8") : QStringLiteral("CP932");

    // A field cut short is cut between bytes: enough of them are kept for fieldLimit characters
    // in any encoding, and the decoded text is cut to the limit at a whole character.
    const qsizetype keep = fieldLimit < 0 ? -1 : 4 * fieldLimit + 4;
    // Decodes field k of the raw row in the file's encoding, then cuts it to fieldLimit characters
    // when a limit is set.
    const auto decode = [&](const CsvRow& raw, size_t k) {
        const auto [start, length] = raw.Fields[k];
        const QByteArrayView piece(raw.Bytes.constData() + start, length);
        QString value = utf8 ? QString::fromUtf8(piece) : DecodeCp932Lenient(piece.toByteArray());
        return fieldLimit < 0 ? value : LimitMergeText(value, fieldLimit);
    };
    const char separator = SeparatorOf(text);
    book.Separator = QLatin1Char(separator);
    QStringList header;
    std::vector<bool> unnamedFilled;   // columns without a name that hold a value somewhere
    QString rowError;
    int rowNumber = 0;
    // Handles the first row only. A column is Used only when it is the first column of its field
    // or role (counted per number for MoreName and MoreHonorific), and a header such as 2027出
    // becomes a card-mark column only when no table entry matched. It returns false, with rowError
    // set, when no used column gives a field, 姓 or 名.
    const auto takeHeader = [&](const CsvRow& raw) {
        for (size_t k = 0; k < raw.Fields.size(); ++k)
            header << decode(raw, k);
        // One column per name; a second column for the same thing is left unused.
        bool taken[kMergeFieldCount] = {};
        // A role with a number (氏名3, 敬称4, ...) is taken per number.
        QSet<std::pair<int, int>> roleTaken;
        for (const QString& name : header) {
            CsvColumn column;
            column.Header = name.trimmed();
            column.Role = CsvHeaderRole(column.Header, &column.Field);
            if (column.Role == CsvColumnRole::Unknown && CardMarkColumn(column.Header, &column.Year, &column.Mark)) {
                column.Role = CsvColumnRole::CardMark;
                column.Used = true;
            } else if (column.Role == CsvColumnRole::Field) {
                // Example: with a 電話 column and then a TEL column, both map to FieldTel1; the
                // first is used and the second is left unused and reported later.
                column.Used = !taken[column.Field];
                taken[column.Field] = true;
            } else if (column.Role != CsvColumnRole::Unknown) {
                const bool numbered = column.Role == CsvColumnRole::MoreName || column.Role == CsvColumnRole::MoreHonorific;
                const std::pair<int, int> key{static_cast<int>(column.Role), numbered ? column.Field : -1};
                column.Used = !roleTaken.contains(key);
                roleTaken.insert(key);
            } else {
                column.Used = false;
            }
            if (column.Role == CsvColumnRole::PrintMark && column.Used)
                book.HasMarkColumn = true;
            book.Columns.push_back(column);
        }
        // 姓 and 名 only stand in for a missing name column.
        if (taken[FieldName1])
            for (CsvColumn& column : book.Columns)
                if (column.Role == CsvColumnRole::FamilyName || column.Role == CsvColumnRole::GivenName)
                    column.Used = false;
        unnamedFilled.assign(book.Columns.size(), false);
        const bool knowsAField = std::any_of(book.Columns.begin(), book.Columns.end(), [](const CsvColumn& c) {
            return c.Used
                && (c.Role == CsvColumnRole::Field || c.Role == CsvColumnRole::FamilyName
                    || c.Role == CsvColumnRole::GivenName);
        });
        if (!knowsAField)
            rowError = QStringLiteral("見出し行に差し込みに使える列がありません（1行目: %1）")
                           .arg(ShownHeader(header, book.Separator));
        return knowsAField;
    };
    // rowNumber counts the header as row 0, so the first data row is reported as 1 together with
    // its line, and the two differ once quoted fields span lines.
    const auto takeRow = [&](const CsvRow& raw, int line) {
        if (rowNumber++ == 0)
            return takeHeader(raw);
        // Every row must have exactly as many cells as the header; a single mismatch fails the
        // whole file.
        if (static_cast<qsizetype>(raw.Fields.size()) != header.size()) {
            rowError = QStringLiteral("%1件目（%2行目）: 項目の数が見出しと違います（見出し%3、この行%4）")
                           .arg(rowNumber - 1)
                           .arg(line)
                           .arg(header.size())
                           .arg(raw.Fields.size());
            return false;
        }
        CsvAddress address;
        address.FileLine = line;
        for (size_t c = 0; c < raw.Fields.size(); ++c) {
            const CsvColumn& column = book.Columns[c];
            // Unused cells are not decoded; for a nameless column it is only noted whether any row
            // has non-blank bytes there, so the empty column of a trailing comma goes unreported.
            if (!column.Used) {
                if (column.Header.isEmpty() && !unnamedFilled[c]
                    && !QByteArrayView(raw.Bytes.constData() + raw.Fields[c].first, raw.Fields[c].second).trimmed().isEmpty())
                    unnamedFilled[c] = true;
                continue;
            }
            // Each used cell is appended to Store and recorded by start and length; Store only
            // grows, so earlier spans keep pointing at their text.
            CsvSpan span{static_cast<quint32>(book.Store.size()), 0};
            book.Store += decode(raw, c);
            span.Length = static_cast<quint32>(book.Store.size()) - span.Start;
            switch (column.Role) {
            case CsvColumnRole::Field: address.Fields[column.Field] = span; break;
            case CsvColumnRole::FamilyName: address.FamilyName = span; break;
            case CsvColumnRole::GivenName: address.GivenName = span; break;
            case CsvColumnRole::Honorific1: address.Honorific1 = span; break;
            case CsvColumnRole::Honorific2: address.Honorific2 = span; break;
            case CsvColumnRole::PrintMark: address.Marked = IsPrintMark(SpanText(book.Store, span)); break;
            case CsvColumnRole::MoreName: address.MoreNames[static_cast<size_t>(column.Field)] = span; break;
            case CsvColumnRole::MoreHonorific: address.MoreHonorifics[static_cast<size_t>(column.Field)] = span; break;
            // A non-blank cell adds its mark to that year's entry, so filled 2027出 and 2027受 cells
            // give the single pair (2027, 3).
            case CsvColumnRole::CardMark:
                if (!SpanText(book.Store, span).trimmed().isEmpty()) {
                    auto it = std::find_if(address.CardMarks.begin(), address.CardMarks.end(),
                        [&](const std::pair<int, int>& m) { return m.first == column.Year; });
                    if (it == address.CardMarks.end())
                        address.CardMarks.push_back({column.Year, column.Mark});
                    else
                        it->second |= column.Mark;
                }
                break;
            case CsvColumnRole::Unknown: break;
            }
        }
        book.Rows.push_back(address);
        return true;
    };
    // One row per line at most.
    book.Rows.reserve(static_cast<size_t>(text.count('\n')) + 1);
    int errorLine = 0;
    CsvSplitOptions split;
    split.Separator = separator;
    split.Keep = keep;
    // keep caps the bytes held per field as worked out above, and the callback receives each row
    // with its line number.
    if (!SplitCsvRows(text, split, takeRow, &errorLine))
        return Failure(QStringLiteral("%1行目: 引用符が閉じていません").arg(errorLine));
    if (!rowError.isEmpty())
        return Failure(rowError);
    // Text that gives no row at all is reported as empty, apart from a header with no data, which
    // has its own message.
    if (rowNumber == 0)
        return Failure(QStringLiteral("CSVファイルが空です"));
    if (book.Rows.empty())
        return Failure(QStringLiteral("見出し行だけでデータの行がありません"));
    // A column without a name (a comma at the end of the header) is only worth a word when
    // it holds something; it is then named by its place.
    for (size_t c = 0; c < book.Columns.size(); ++c) {
        const CsvColumn& column = book.Columns[c];
        if (column.Used)
            continue;
        if (!column.Header.isEmpty())
            book.UnknownColumns.append(column.Header);
        else if (unnamedFilled[c])
            book.UnknownColumns.append(QStringLiteral("（%1列目）").arg(c + 1));
    }
    book.Ok = true;
    return book;
}

CsvAddressBook ReadCsvAddresses(const QString& path)
{
    return ReadCsvAddresses(path, -1);
}

CsvAddressBook ReadCsvAddresses(const QString& path, qsizetype fieldLimit)
{
    QFile file(path);
    // The size is checked before the file is opened, so an oversized file is refused without being
    // read.
    if (!QFileInfo(path).isFile())
        return Failure(path + QStringLiteral(": ファイルがありません"));
    if (file.size() > kCsvSizeLimit)
        return Failure(path + QStringLiteral(": CSVファイルが大きすぎます（64 MiB まで）"));
    if (!file.open(QIODevice::ReadOnly))
        return Failure(path + QStringLiteral(": 読み込めません（") + file.errorString() + u'）');
    // Read what is there (a byte beyond the limit shows a file that grew meanwhile), not a buffer of the limit.
    CsvAddressBook book = ParseCsvAddresses(file.read(std::min<qint64>(file.size(), kCsvSizeLimit) + 1), fieldLimit);
    if (!book.Ok)
        book.Error = path + QStringLiteral(": ") + book.Error;
    return book;
}

// row and field must be in range. Name 1 falls back to 姓 and 名 only when its own span is empty:
// both present are joined with one blank, otherwise whichever is present is returned; family A and
// given B give "A B".
QString CsvFieldText(const CsvAddressBook& book, size_t row, int field)
{
    const CsvAddress& address = book.Rows[row];
    const CsvSpan span = address.Fields[static_cast<size_t>(field)];
    if (field != FieldName1 || span.Length > 0)
        return SpanText(book.Store, span).toString();
    const QString family = SpanText(book.Store, address.FamilyName).trimmed().toString();
    const QString given = SpanText(book.Store, address.GivenName).trimmed().toString();
    return family.isEmpty() || given.isEmpty() ? family + given : family + u' ' + given;
}

// MoreNames 0 and 1 become names 3 and 4; later ones go to beyond as text, with the honorific as
// HonorificOfLine renders it. A blank name skips its slot, honorific included.
ExtraNames CsvExtraNames(const CsvAddressBook& book, size_t row, QStringList* beyond)
{
    const CsvAddress& address = book.Rows[row];
    ExtraNames extra;
    const auto text = [&](CsvSpan span) { return SpanText(book.Store, span).trimmed().toString(); };
    for (int k = 0; k < kCsvMoreNames; ++k) {
        const QString name = text(address.MoreNames[static_cast<size_t>(k)]);
        const QString honorific = text(address.MoreHonorifics[static_cast<size_t>(k)]);
        // No name, no person: the honorific keeps its default.
        if (name.isEmpty())
            continue;
        if (k == 0) {
            extra.Name3 = name;
            extra.Honorific3 = honorific;
        } else if (k == 1) {
            extra.Name4 = name;
            extra.Honorific4 = honorific;
        } else if (beyond && !name.isEmpty()) {
            const QString shown = HonorificOfLine(honorific);
            *beyond << (shown.isEmpty() ? name : name + u' ' + shown);
        }
    }
    return extra;
}

// The joint names are built from the plain names before any honorific is attached; only after that
// do names 1 and 2 get their honorific lines, when honorific is set. The postcode is reformatted
// through ShownPostcode.
MergeTexts CsvMergeTexts(const CsvAddressBook& book, size_t row, bool honorific)
{
    MergeTexts texts;
    for (int field = 0; field < kMergeFieldCount; ++field)
        texts[field] = CsvFieldText(book, row, field);
    texts[FieldPostalCode] = ShownPostcode(texts[FieldPostalCode]);
    const CsvAddress& address = book.Rows[row];
    const QString line1 = SpanText(book.Store, address.Honorific1).trimmed().toString();
    const QString line2 = SpanText(book.Store, address.Honorific2).trimmed().toString();
    texts.Joint = MakeJointNames(texts[FieldName1], line1, texts[FieldName2], line2, CsvExtraNames(book, row), honorific);
    if (honorific) {
        texts[FieldName1] = WithHonorific(texts[FieldName1], line1);
        texts[FieldName2] = WithHonorific(texts[FieldName2], line2);
    }
    return texts;
}

// Falls back to the company, then to the one-based data row, so row 0 shows 1行目; this counts data
// rows, not file lines.
QString CsvDisplayName(const CsvAddressBook& book, size_t row)
{
    const QString name = CsvFieldText(book, row, FieldName1);
    if (!name.isEmpty())
        return name;
    const QString company = CsvFieldText(book, row, FieldCompany);
    if (!company.isEmpty())
        return company;
    return QStringLiteral("%1行目").arg(row + 1);
}

} // namespace kavrel
