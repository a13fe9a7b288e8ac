/*
 * Turns a CSV or tab-separated address export into merge-field rows. ParseCsvAddresses settles one
 * encoding for the whole file, picks the separator from the first line, splits the text into
 * quoted-aware rows with SplitRows, and maps each header name through HeaderTable to a merge field
 * or a special role. Each data row is then copied into a CsvAddress by those column roles, with
 * family and given names joined into the name field when the file has no name column.
 * ReadCsvAddresses adds the file checks around it, and CsvMergeTexts and CsvDisplayName read
 * finished rows.
 */
#include "print/csvaddress.h"

#include "common/textfile.h"
#include "common/widthkana.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace kavrel {

namespace {

// When the file starts with these three bytes they are skipped and the rest must decode as UTF-8,
// with no fallback.
const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// Header names compare in half-width, without blanks or brackets, ignoring letter case.
QString NormalHeader(const QString& header)
{
    // Width is converted first so full-width letters and digits compare like half-width ones, e.g.
    // "ＴＥＬ" and "tel" give the same key.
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

// Field is the merge-field index for the Field role and -1 for the other roles.
struct HeaderMeaning {
    CsvColumnRole Role;
    int Field;
};

const QHash<QString, HeaderMeaning>& HeaderTable()
{
    // Built once; QHash::insert replaces an existing key, so an alias below overrides a caption
    // that normalises to the same text.
    static const QHash<QString, HeaderMeaning> table = [] {
        QHash<QString, HeaderMeaning> t;
        const auto field = [&t](const char16_t* name, int n) {
            t.insert(NormalHeader(QString::fromUtf16(name)), {CsvColumnRole::Field, n});
        };
        // The merge-field captions themselves, brackets dropped by NormalHeader.
        const QStringList& captions = MergeFieldCaptions();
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
        for (const char16_t* name : {u"インデックス", u"Index"})
            field(name, FieldIndex);
        for (const char16_t* name : {u"メモ", u"備考"})
            field(name, FieldMemo);
        t.insert(NormalHeader(QStringLiteral("姓")), {CsvColumnRole::FamilyName, -1});
        t.insert(NormalHeader(QStringLiteral("名")), {CsvColumnRole::GivenName, -1});
        t.insert(NormalHeader(QStringLiteral("敬称")), {CsvColumnRole::Honorific1, -1});
        t.insert(NormalHeader(QStringLiteral("敬称1")), {CsvColumnRole::Honorific1, -1});
        t.insert(NormalHeader(QStringLiteral("敬称2")), {CsvColumnRole::Honorific2, -1});
        t.insert(NormalHeader(QStringLiteral("連名敬称")), {CsvColumnRole::Honorific2, -1});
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

bool DecodeUtf8(const char* data, qsizetype size, QString* out)
{
    // Stateless decoding of the whole buffer; hasError is true on any invalid sequence, which
    // sends the caller on to CP932.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *out = decoder.decode(QByteArrayView(data, size));
    return !decoder.hasError();
}

// RFC 4180 rows of a whole text. Fails on an unclosed quote; *errorLine is where its field began.
struct RawRow {
    QStringList Fields;
    int Line = 0;
};

// A quote opens a quoted field only at the very start of a field; elsewhere it is an ordinary
// character, and text after a closing quote is appended to the field, so "ab"c gives abc.
bool SplitRows(const QString& text, QChar separator, std::vector<RawRow>& rows, int* errorLine)
{
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    int line = 1;
    RawRow row;
    // Each row records the line it started on, which later error messages report.
    row.Line = 1;
    QString field;
    bool rowHasContent = false;
    const auto endField = [&] {
        row.Fields.append(field);
        field.clear();
    };
    const auto endRow = [&] {
        endField();
        // A blank line is no address.
        if (rowHasContent || row.Fields.size() > 1 || !row.Fields[0].isEmpty())
            rows.push_back(std::move(row));
        row = RawRow();
        row.Line = line;
        rowHasContent = false;
    };
    while (p < end) {
        const QChar c = *p++;
        if (c == u'"' && field.isEmpty()) {
            // Quoted field: up to the lone closing quote; "" is one quote, line breaks are kept.
            const int startLine = line;
            rowHasContent = true;
            bool closed = false;
            while (p < end) {
                const QChar q = *p++;
                if (q == u'"') {
                    if (p < end && *p == u'"') {
                        field += u'"';
                        ++p;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (q == u'\r' && p < end && *p == u'\n') {
                    ++p;
                    ++line;
                    // Line breaks inside quotes are stored as CRLF whatever the file used.
                    field += QStringLiteral("\r\n");
                    continue;
                }
                if (q == u'\n') {
                    ++line;
                    field += QStringLiteral("\r\n");
                    continue;
                }
                field += q;
            }
            if (!closed) {
                *errorLine = startLine;
                return false;
            }
        } else if (c == separator) {
            endField();
        } else if (c == u'\r' && p < end && *p == u'\n') {
            ++p;
            ++line;
            endRow();
        } else if (c == u'\n') {
            ++line;
            endRow();
        } else {
            field += c;
        }
    }
    // The last row need not end with a line break.
    if (!field.isEmpty() || !row.Fields.isEmpty() || rowHasContent)
        endRow();
    return true;
}

QString HeaderLine(const QString& text)
{
    const qsizetype lf = text.indexOf(u'\n');
    // Only the text up to the first line feed is used, even when the header contains a quoted line
    // break.
    return lf < 0 ? text : text.left(lf);
}

// Tab separated when the header line has more tabs than commas (outside quotes).
QChar SeparatorOf(const QString& header)
{
    qsizetype tabs = 0;
    qsizetype commas = 0;
    bool quoted = false;
    for (QChar c : header) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'\t')
            ++tabs;
        else if (!quoted && c == u',')
            ++commas;
    }
    // A tie, including no tabs and no commas, gives a comma; "a\tb,c" is comma separated.
    return tabs > commas ? QChar(u'\t') : QChar(u',');
}

QString Trimmed(const QString& s)
{
    return s.trimmed();
}

} // namespace

CsvColumnRole CsvHeaderRole(const QString& header, int* field)
{
    const auto& table = HeaderTable();
    const auto it = table.constFind(NormalHeader(header));
    if (it == table.constEnd()) {
        // Unknown headers report field -1, as do the special roles, whose table entries store -1.
        if (field)
            *field = -1;
        return CsvColumnRole::Unknown;
    }
    if (field)
        *field = it->Field;
    return it->Role;
}

bool IsPrintMark(const QString& value)
{
    // Marks go through NormalHeader like values, so "TRUE", " Yes " and "1" all count.
    static const QStringList marks = [] {
        QStringList m;
        for (const char16_t* mark : {u"○", u"●", u"■", u"1", u"true", u"yes"})
            m << NormalHeader(QString::fromUtf16(mark));
        return m;
    }();
    return marks.contains(NormalHeader(value));
}

CsvAddressBook ParseCsvAddresses(const QByteArray& bytes)
{
    // Size and NUL checks come before decoding so binary or huge files fail early.
    if (bytes.isEmpty())
        return Failure(QStringLiteral("CSVファイルが空です"));
    if (bytes.size() > kCsvSizeLimit)
        return Failure(QStringLiteral("CSVファイルが大きすぎます（64 MiB まで）"));
    if (bytes.contains('\0'))
        return Failure(QStringLiteral("CSVファイルではありません（NUL文字があります）"));

    // One encoding for the whole file.
    CsvAddressBook book;
    QString text;
    if (bytes.startsWith(kUtf8Bom)) {
        if (!DecodeUtf8(bytes.constData() + 3, bytes.size() - 3, &text))
            return Failure(QStringLiteral("UTF-8として読めない文字があります"));
        book.Encoding = QStringLiteral("UTF-8");
    } else if (DecodeUtf8(bytes.constData(), bytes.size(), &text)) {
        book.Encoding = QStringLiteral("UTF-8");
    } else {
        bool ok = false;
        text = DecodeCp932(bytes, &ok);
        if (!ok)
            return Failure(QStringLiteral("文字コードを解釈できません（UTF-8かShift_JISで保存して下さい）"));
        book.Encoding = QStringLiteral("CP932");
    }

    book.Separator = SeparatorOf(HeaderLine(text));
    std::vector<RawRow> rows;
    int errorLine = 0;
    // The separator must be known before splitting, since it only counts outside quotes.
    if (!SplitRows(text, book.Separator, rows, &errorLine))
        return Failure(QStringLiteral("%1行目: 引用符が閉じていません").arg(errorLine));
    // The decoded text is no longer needed once rows hold copies of the fields.
    text.clear();
    if (rows.empty())
        return Failure(QStringLiteral("CSVファイルが空です"));

    // The header: one column per name; a second column for the same thing is left unused.
    const QStringList& header = rows.front().Fields;
    bool taken[kMergeFieldCount] = {};
    bool roleTaken[8] = {};
    bool anyKnown = false;
    // A second column for the same field or role is marked unused and listed with the unknown
    // columns; the first one wins.
    for (const QString& name : header) {
        CsvColumn column;
        column.Header = Trimmed(name);
        column.Role = CsvHeaderRole(column.Header, &column.Field);
        if (column.Role == CsvColumnRole::Field) {
            column.Used = !taken[column.Field];
            taken[column.Field] = true;
        } else if (column.Role != CsvColumnRole::Unknown) {
            // Special roles share one taken flag per role, indexed by the role's value.
            const int r = static_cast<int>(column.Role);
            column.Used = !roleTaken[r];
            roleTaken[r] = true;
        } else {
            column.Used = false;
        }
        if (column.Used)
            anyKnown = true;
        else
            book.UnknownColumns.append(column.Header);
        if (column.Role == CsvColumnRole::PrintMark && column.Used)
            book.HasMarkColumn = true;
        book.Columns.push_back(column);
    }
    const bool nameColumn = taken[FieldName1];
    // Honorific or print-mark columns alone are not enough; at least one used merge field or a
    // family or given name column is required.
    const bool knowsAField = anyKnown
        && std::any_of(book.Columns.begin(), book.Columns.end(), [](const CsvColumn& c) {
               return c.Used
                   && (c.Role == CsvColumnRole::Field || c.Role == CsvColumnRole::FamilyName
                       || c.Role == CsvColumnRole::GivenName);
           });
    if (!knowsAField)
        return Failure(QStringLiteral("見出し行に差し込みに使える列がありません（1行目: %1）")
                           .arg(header.join(book.Separator)));
    // The header row alone is a failure rather than an empty book.
    if (rows.size() < 2)
        return Failure(QStringLiteral("見出し行だけでデータの行がありません"));

    book.Rows.reserve(rows.size() - 1);
    for (size_t r = 1; r < rows.size(); ++r) {
        RawRow& raw = rows[r];
        // number counts data rows from 1 for the message; raw.Line is the file line, which differs
        // after multi-line quoted fields.
        const int number = static_cast<int>(r);
        // Every data row must have exactly the header's number of fields, otherwise the whole file
        // fails.
        if (raw.Fields.size() != header.size())
            return Failure(QStringLiteral("%1件目（%2行目）: 項目の数が見出しと違います（見出し%3、この行%4）")
                               .arg(number)
                               .arg(raw.Line)
                               .arg(header.size())
                               .arg(raw.Fields.size()));
        CsvAddress address;
        address.FileLine = raw.Line;
        QString family;
        QString given;
        for (qsizetype c = 0; c < raw.Fields.size(); ++c) {
            const CsvColumn& column = book.Columns[static_cast<size_t>(c)];
            if (!column.Used)
                continue;
            QString& value = raw.Fields[c];
            switch (column.Role) {
            // Field values are moved in untrimmed, while names, honorifics and marks are trimmed.
            case CsvColumnRole::Field: address.Fields[column.Field] = std::move(value); break;
            case CsvColumnRole::FamilyName: family = Trimmed(value); break;
            case CsvColumnRole::GivenName: given = Trimmed(value); break;
            case CsvColumnRole::Honorific1: address.Honorific1 = Trimmed(value); break;
            case CsvColumnRole::Honorific2: address.Honorific2 = Trimmed(value); break;
            case CsvColumnRole::PrintMark: address.Marked = IsPrintMark(value); break;
            case CsvColumnRole::Unknown: break;
            }
        }
        // Only when no name column is used: "山田" and "太郎" become "山田 太郎", and a lone family or
        // given name is used as it is.
        if (!nameColumn && !(family.isEmpty() && given.isEmpty()))
            address.Fields[FieldName1] = family.isEmpty() || given.isEmpty() ? family + given : family + u' ' + given;
        book.Rows.push_back(std::move(address));
        // Frees each raw row once copied so the file is not held twice in memory.
        raw.Fields.clear();
    }
    book.Ok = true;
    return book;
}

CsvAddressBook ReadCsvAddresses(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return Failure(path + QStringLiteral(": ファイルがありません"));
    if (file.size() > kCsvSizeLimit)
        return Failure(path + QStringLiteral(": CSVファイルが大きすぎます（64 MiB まで）"));
    if (!file.open(QIODevice::ReadOnly))
        return Failure(path + QStringLiteral(": 読み込めません（") + file.errorString() + u'）');
    // Reading one byte past the limit lets ParseCsvAddresses reject a file that grew after the
    // size check.
    CsvAddressBook book = ParseCsvAddresses(file.read(kCsvSizeLimit + 1));
    if (!book.Ok)
        book.Error = path + QStringLiteral(": ") + book.Error;
    return book;
}

MergeTexts CsvMergeTexts(const CsvAddress& row, bool honorific)
{
    MergeTexts texts = row.Fields;
    if (honorific) {
        // Honorifics are applied only to the two name fields and only when asked; the stored row
        // is unchanged.
        texts[FieldName1] = WithHonorific(texts[FieldName1], row.Honorific1);
        texts[FieldName2] = WithHonorific(texts[FieldName2], row.Honorific2);
    }
    return texts;
}

QString CsvDisplayName(const CsvAddress& row, int number)
{
    if (!row.Fields[FieldName1].isEmpty())
        return row.Fields[FieldName1];
    if (!row.Fields[FieldCompany].isEmpty())
        return row.Fields[FieldCompany];
    // With neither name nor company, the caller's number labels the row.
    return QStringLiteral("%1行目").arg(number);
}

} // namespace kavrel
