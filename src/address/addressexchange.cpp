#include "address/addressexchange.h"

#include "address/addressreader.h"
#include "address/addressstore.h"
#include "address/historyfile.h"
#include "common/regularfile.h"
#include "common/textfile.h"
#include "document/frametable.h"

#include <QFile>
#include <QStringDecoder>

#include <cctype>

namespace kavrel {

namespace {

constexpr qsizetype kImportLimit = 64 * 1024 * 1024;

ImportedAddress Fresh()
{
    ImportedAddress a;
    a.Record.Honorific1 = QString();
    a.Record.Honorific2 = QString();
    return a;
}

// ---- vCard ----

struct Property {
    QByteArray Name;                 // upper case, group prefix dropped
    QList<QByteArray> Params;        // upper case "KEY=VALUE" or bare "VALUE"
    QByteArray Value;                // raw bytes, still encoded
};

QByteArray ParamValue(const Property& p, const QByteArray& key)
{
    for (const QByteArray& param : p.Params) {
        const qsizetype eq = param.indexOf('=');
        if (eq > 0 && param.left(eq) == key)
            return param.mid(eq + 1);
    }
    return {};
}

bool HasParam(const Property& p, const QByteArray& bare)
{
    for (const QByteArray& param : p.Params) {
        if (param == bare)
            return true;
        const qsizetype eq = param.indexOf('=');
        if (eq > 0)
            for (const QByteArray& v : param.mid(eq + 1).split(','))
                if (v == bare)
                    return true;
    }
    return false;
}

bool IsQuotedPrintable(const Property& p)
{
    return ParamValue(p, "ENCODING") == "QUOTED-PRINTABLE" || p.Params.contains("QUOTED-PRINTABLE");
}

// The logical lines of a vCard file: folded lines (a line starting with a blank continues the one
// before) joined, and quoted-printable values ending in "=" joined with the next line.
QList<QByteArray> LogicalLines(const QByteArray& bytes)
{
    QList<QByteArray> physical;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        physical << line;
    }
    QList<QByteArray> lines;
    bool softBreak = false;
    for (const QByteArray& line : physical) {
        if (!lines.isEmpty() && softBreak) {
            lines.last().chop(1);   // the "=" of the soft break
            lines.last() += line;
        } else if (!lines.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            lines.last() += line.mid(1);
        } else {
            lines << line;
        }
        const QByteArray& last = lines.last();
        const qsizetype colon = last.indexOf(':');
        softBreak = colon > 0 && last.endsWith('=') && last.left(colon).toUpper().contains("QUOTED-PRINTABLE");
    }
    return lines;
}

bool ParseProperty(const QByteArray& line, Property* p)
{
    // The value starts after the first colon outside a quoted parameter value.
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon <= 0)
        return false;
    QList<QByteArray> head = line.left(colon).split(';');
    QByteArray name = head.takeFirst().trimmed().toUpper();
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0)
        name = name.mid(dot + 1);
    p->Name = name;
    p->Params.clear();
    for (const QByteArray& param : head)
        p->Params << param.trimmed().toUpper().replace("\"", "");
    p->Value = line.mid(colon + 1);
    return true;
}

bool DecodeQuotedPrintable(const QByteArray& in, QByteArray* out)
{
    out->clear();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '=') {
            out->append(in[i]);
            continue;
        }
        if (i + 2 >= in.size() || !std::isxdigit(static_cast<unsigned char>(in[i + 1]))
            || !std::isxdigit(static_cast<unsigned char>(in[i + 2])))
            return false;
        out->append(QByteArray::fromHex(in.mid(i + 1, 2)));
        i += 2;
    }
    return true;
}

bool DecodeValue(const Property& p, QString* text)
{
    QByteArray bytes = p.Value;
    if (IsQuotedPrintable(p)) {
        QByteArray decoded;
        if (!DecodeQuotedPrintable(bytes, &decoded))
            return false;
        bytes = decoded;
    }
    const QByteArray charset = ParamValue(p, "CHARSET");
    bool ok = false;
    if (charset == "SHIFT_JIS" || charset == "SHIFT-JIS" || charset == "SJIS" || charset == "CP932"
        || charset == "WINDOWS-31J" || charset == "MS_KANJI") {
        *text = DecodeCp932(bytes, &ok);
        return ok;
    }
    if (!charset.isEmpty() && charset != "UTF-8" && charset != "US-ASCII")
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = utf8.decode(bytes);
    if (!utf8.hasError())
        return true;
    // Phones and PC tools of the Shift_JIS era often leave the charset out; Japanese text in
    // Shift_JIS is practically never valid UTF-8, so a value that is not is taken as Shift_JIS.
    if (charset.isEmpty()) {
        *text = DecodeCp932(bytes, &ok);
        return ok;
    }
    return false;
}

// Splits a structured value at ";" not escaped, and undoes the escapes of each component.
QStringList Components(const QString& value)
{
    QStringList parts(1);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar e = value[++i];
            parts.last() += (e == u'n' || e == u'N') ? QStringLiteral("\r\n") : QString(e);
        } else if (c == u';') {
            parts << QString();
        } else {
            parts.last() += c;
        }
    }
    return parts;
}

QString Unescaped(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar e = value[++i];
            out += (e == u'n' || e == u'N') ? QStringLiteral("\r\n") : QString(e);
        } else {
            out += value[i];
        }
    }
    return out;
}

QString Part(const QStringList& parts, int i)
{
    return i < parts.size() ? parts[i].trimmed() : QString();
}

QString JoinNonEmpty(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(separator);
}

struct Card {
    ImportedAddress Address = Fresh();
    QString FormattedName, Family, Given, PhoneticFamily, PhoneticGiven;
    QStringList Phones, Mails, Urls, Extra;
    bool HaveName = false, HaveAddress = false;
};

void AppendMemo(QString& memo, const QString& line)
{
    if (!memo.isEmpty())
        memo += QStringLiteral("\r\n");
    memo += line;
}

void Finish(Card& card, std::vector<ImportedAddress>& out)
{
    MergeTexts& f = card.Address.Record.Fields;
    // The formatted name is the name as the phone shows it; older phones give only the parts.
    f[FieldName1] = card.FormattedName.trimmed();
    if (f[FieldName1].isEmpty() && card.HaveName)
        f[FieldName1] = JoinNonEmpty({card.Family, card.Given}, QStringLiteral(" "));
    f[FieldIndex] = JoinNonEmpty({card.PhoneticFamily, card.PhoneticGiven}, QStringLiteral(" "));
    if (!card.Phones.isEmpty())
        f[FieldTel1] = card.Phones.takeFirst();
    if (!card.Phones.isEmpty())
        f[FieldTel2] = card.Phones.takeFirst();
    if (!card.Mails.isEmpty())
        f[FieldMail] = card.Mails.takeFirst();
    if (!card.Urls.isEmpty())
        f[FieldUrl] = card.Urls.takeFirst();
    // Nothing is dropped: further numbers and addresses go into the memo.
    for (const QString& phone : card.Phones)
        card.Extra << QStringLiteral("TEL: ") + phone;
    for (const QString& mail : card.Mails)
        card.Extra << QStringLiteral("メール: ") + mail;
    for (const QString& url : card.Urls)
        card.Extra << QStringLiteral("URL: ") + url;
    for (const QString& line : card.Extra)
        AppendMemo(f[FieldMemo], line);
    out.push_back(std::move(card.Address));
}

QString AddressLine1(const QStringList& parts)
{
    // ADR: post office box; extended; street; locality; region; postal code; country.
    return Part(parts, 4) + Part(parts, 3) + Part(parts, 2);
}

// An address written in Latin letters (no kana or kanji), as phones keep them for Japan too:
// street first, its parts apart.
bool IsLatinAddress(const QStringList& parts)
{
    bool letters = false;
    for (const QString& part : parts) {
        for (const QChar c : part) {
            if (c.unicode() >= 0x2E80)
                return false;
            letters = letters || c.isLetter();
        }
    }
    return letters;
}

bool IsJapan(const QString& country)
{
    const QString c = country.trimmed().toUpper();
    return c.isEmpty() || c == u"日本" || c == u"JAPAN" || c == u"JP" || c == u"日本国";
}

} // namespace

bool LooksLikeVCard(const QByteArray& bytes)
{
    QByteArray head = bytes.left(256);
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.mid(3);
    return head.trimmed().toUpper().startsWith("BEGIN:VCARD");
}

AddressImport ImportVCards(const QByteArray& input)
{
    AddressImport result;
    result.Kind = QStringLiteral("vCard");
    QByteArray bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.mid(3);
    Card card;
    bool inCard = false;
    int number = 0;
    Property p;
    for (const QByteArray& line : LogicalLines(bytes)) {
        if (line.trimmed().isEmpty() || !ParseProperty(line, &p))
            continue;
        if (p.Name == "BEGIN" && p.Value.trimmed().toUpper() == "VCARD") {
            card = Card();
            inCard = true;
            ++number;
            continue;
        }
        if (!inCard)
            continue;
        if (p.Name == "END") {
            Finish(card, result.Addresses);
            inCard = false;
            continue;
        }
        static const QList<QByteArray> wanted = {"FN", "N", "ADR", "TEL", "EMAIL", "ORG", "URL", "NOTE",
            "X-PHONETIC-FIRST-NAME", "X-PHONETIC-LAST-NAME", "SOUND"};
        if (!wanted.contains(p.Name))
            continue;
        if (p.Name == "SOUND" && !HasParam(p, "X-IRMC-N"))
            continue;
        QString value;
        if (!DecodeValue(p, &value)) {
            result.Problems << QStringLiteral("%1件目: %2 を読めませんでした").arg(number).arg(QString::fromLatin1(p.Name));
            continue;
        }
        MergeTexts& f = card.Address.Record.Fields;
        if (p.Name == "FN") {
            card.FormattedName = Unescaped(value);
        } else if (p.Name == "N") {
            const QStringList parts = Components(value);
            card.Family = Part(parts, 0);
            card.Given = Part(parts, 1);
            card.HaveName = true;
        } else if (p.Name == "SOUND") {
            const QStringList parts = Components(value);
            card.PhoneticFamily = Part(parts, 0);
            card.PhoneticGiven = Part(parts, 1);
        } else if (p.Name == "X-PHONETIC-LAST-NAME") {
            card.PhoneticFamily = Unescaped(value).trimmed();
        } else if (p.Name == "X-PHONETIC-FIRST-NAME") {
            card.PhoneticGiven = Unescaped(value).trimmed();
        } else if (p.Name == "ADR") {
            const QStringList parts = Components(value);
            if (card.HaveAddress) {
                card.Extra << QStringLiteral("住所: ") + JoinNonEmpty({Part(parts, 5), AddressLine1(parts), Part(parts, 1)}, QStringLiteral(" "));
                continue;
            }
            card.HaveAddress = true;
            f[FieldPostalCode] = Part(parts, 5);
            f[FieldAddress2] = JoinNonEmpty({Part(parts, 1), Part(parts, 0)}, QStringLiteral(" "));
            if (IsJapan(Part(parts, 6)) && !IsLatinAddress(parts.mid(2, 3))) {
                f[FieldAddress1] = AddressLine1(parts);
            } else {
                // Abroad, or in Latin letters, the street comes first.
                f[FieldAddress1] = JoinNonEmpty({Part(parts, 2), Part(parts, 3), Part(parts, 4)}, QStringLiteral(", "));
                if (!IsJapan(Part(parts, 6)))
                    f[FieldAddress2] = JoinNonEmpty({f[FieldAddress2], Part(parts, 6)}, QStringLiteral(" "));
            }
        } else if (p.Name == "TEL") {
            QString phone = Unescaped(value).trimmed();
            if (phone.startsWith(u"tel:", Qt::CaseInsensitive))
                phone = phone.mid(4);
            card.Phones << phone;
        } else if (p.Name == "EMAIL") {
            card.Mails << Unescaped(value).trimmed();
        } else if (p.Name == "URL") {
            card.Urls << Unescaped(value).trimmed();
        } else if (p.Name == "ORG") {
            f[FieldCompany] = JoinNonEmpty(Components(value), QStringLiteral(" "));
        } else if (p.Name == "NOTE") {
            AppendMemo(f[FieldMemo], Unescaped(value));
        }
    }
    if (inCard)
        Finish(card, result.Addresses);
    result.Ok = !result.Addresses.empty();
    if (!result.Ok)
        result.Error = QStringLiteral("vCard がありません");
    return result;
}

AddressImport ImportCsvAddresses(const QByteArray& bytes)
{
    AddressImport result;
    result.Kind = QStringLiteral("CSV");
    const CsvAddressBook book = ParseCsvAddresses(bytes);
    if (!book.Ok) {
        result.Error = book.Error;
        return result;
    }
    for (size_t row = 0; row < book.Rows.size(); ++row) {
        ImportedAddress a = Fresh();
        a.Record.Fields = CsvMergeTexts(book, row, false);
        // Stored as the file has it; shown with its hyphen.
        a.Record.Fields[FieldPostalCode] = CsvFieldText(book, row, FieldPostalCode);
        const CsvAddress& r = book.Rows[row];
        a.Record.Honorific1 = book.Store.mid(r.Honorific1.Start, r.Honorific1.Length);
        a.Record.Honorific2 = book.Store.mid(r.Honorific2.Start, r.Honorific2.Length);
        a.Marked = r.Marked;
        a.CardMarks = r.CardMarks;
        result.Addresses.push_back(std::move(a));
    }
    result.Ok = true;
    return result;
}

AddressImport ImportAddresses(const QByteArray& bytes)
{
    return LooksLikeVCard(bytes) ? ImportVCards(bytes) : ImportCsvAddresses(bytes);
}

AddressImport ReadAddressFile(const QString& path)
{
    AddressImport read;
    QFile file(path);
    if (!IsRegularFile(path) || !file.open(QIODevice::ReadOnly)) {
        read.Error = QStringLiteral("%1 を開けません").arg(path);
        return read;
    }
    if (file.size() > kImportLimit) {
        read.Error = QStringLiteral("%1 は大きすぎます").arg(path);
        return read;
    }
    return ImportAddresses(file.readAll());
}

GroupImport AddAddresses(const QString& folder, AddressImport read, const WriteProgress& progress)
{
    GroupImport result;
    result.Kind = read.Kind;
    result.Problems = read.Problems;
    if (!read.Ok) {
        result.Error = read.Error;
        return result;
    }
    result.Read = static_cast<int>(read.Addresses.size());
    DataWrite write(RootOfGroupFolder(folder), {folder});
    if (!write.Ready()) {
        result.Error = write.Error();
        return result;
    }
    ChangeSet changes;
    changes.reserve(read.Addresses.size());
    std::vector<HistoryEdit> edits;
    for (ImportedAddress& a : read.Addresses) {
        const MergeTexts& f = a.Record.Fields;
        const QString name = write.FreeName(folder, RecordBaseName(f[FieldName1], f[FieldCompany]), a.Marked);
        changes.push_back({folder, name, std::nullopt, EncodeAddressRecord(a.Record)});
        // A new record has no history but its own: rows left by a record of that name go.
        HistoryEdit stale;
        stale.Type = HistoryEdit::Kind::Remove;
        stale.Folder = folder;
        stale.Record = HistoryName(name);
        edits.push_back(stale);
        if (!a.CardMarks.empty()) {
            HistoryEdit add;
            add.Type = HistoryEdit::Kind::Add;
            add.Folder = folder;
            add.Record = HistoryName(name);
            for (const auto& [year, marks] : a.CardMarks)
                add.Rows.push_back({add.Record, year, marks, {}});
            edits.push_back(std::move(add));
        }
    }
    read.Addresses.clear();
    ChangeSet all = changes;
    QString historyError;
    if (!PlanHistoryEdits(edits, all, nullptr, &historyError)) {
        result.Error = historyError;
        return result;
    }
    const ChangeResult applied = write.Apply(all, progress);
    if (!applied.Ok) {
        result.Stopped = applied.Stopped;
        result.Error = applied.Stopped ? QStringLiteral("読み込みを中止しました。何も追加していません")
                                       : QStringLiteral("%1。%2件のうち、何も追加していません").arg(applied.Error).arg(result.Read);
        return result;
    }
    result.Added = result.Read;
    result.Written = std::move(changes);
    result.Edits = std::move(edits);
    result.Ok = true;
    return result;
}

GroupImport ImportIntoGroup(const QString& folder, const QString& path, const WriteProgress& progress)
{
    AddressImport read = ReadAddressFile(path);
    if (!read.Ok && read.Error.isEmpty())
        read.Error = QStringLiteral("%1 を読み込めません").arg(path);
    return AddAddresses(folder, std::move(read), progress);
}

QByteArray ExportGroupCsv(const QString& folder, int* count, QStringList* unreadable)
{
    const auto cell = [](const QString& value) {
        if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\r') && !value.contains(u'\n'))
            return value;
        QString quoted = value;
        quoted.replace(u'"', QStringLiteral("\"\""));
        return u'"' + quoted + u'"';
    };
    QStringList header{QStringLiteral("印刷")};
    for (const QString& caption : MergeFieldCaptions())
        header << caption.mid(1, caption.size() - 2);   // without the brackets
    header << QStringLiteral("敬称") << QStringLiteral("敬称2");
    // The New Year card history, a column per year and mark, the newest year first.
    bool historyOk = false;
    const CardHistory history = ReadCardHistory(folder, &historyOk);
    const std::vector<int> years = history.Years();
    const CardMark marks[] = {MarkSent, MarkReceived, MarkMourning};
    for (const int year : years)
        for (const CardMark m : marks)
            header << QString::number(year) + CardMarkLetter(m);
    QString text = header.join(u',') + QStringLiteral("\r\n");
    int n = 0;
    for (const QString& name : ListAddressRecords(folder, unreadable)) {
        const RecordLoad load = LoadRecord(folder, name);
        if (!load.Ok)
            continue;
        QStringList row{IsMarkedRecord(name) ? QStringLiteral("■") : QString()};
        for (const QString& value : load.Record.Fields)
            row << cell(value);
        row << cell(load.Record.Honorific1) << cell(load.Record.Honorific2);
        for (const int year : years) {
            const int has = history.Marks(HistoryName(name), year);
            for (const CardMark m : marks)
                row << ((has & m) ? CardMarkLetter(m) : QString());
        }
        text += row.join(u',') + QStringLiteral("\r\n");
        ++n;
    }
    if (count)
        *count = n;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace kavrel
