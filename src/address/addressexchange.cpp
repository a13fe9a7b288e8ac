#include "address/addressexchange.h"

#include "address/addressreader.h"
#include "address/addressstore.h"
#include "address/historyfile.h"
#include "address/mergefields.h"
#include "common/regularfile.h"
#include "common/textfile.h"
#include "document/frametable.h"

#include <QFile>
#include <QStringDecoder>

#include <cctype>

#include <map>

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

// The logical lines of a vCard file, one at a time: folded lines (a line starting with a blank
// continues the one before) joined, and quoted-printable values ending in "=" joined with the
// next line. Each physical line is looked at once, whatever the length of the line it joins: a
// value folded over a million lines costs what its bytes cost.
class LogicalLines {
public:
    explicit LogicalLines(QByteArrayView bytes)
        : bytes_(bytes)
    {
        Physical();
    }

    // The next logical line; false at the end.
    bool Next(QByteArray* line)
    {
        if (!havePhysical_)
            return false;
        line->clear();
        line->append(physical_);
        colon_ = -1;
        quotedPrintable_ = false;
        Look(*line, 0);
        for (;;) {
            const bool softBreak = quotedPrintable_ && line->endsWith('=');
            Physical();
            if (!havePhysical_)
                break;
            if (softBreak) {
                line->chop(1);   // the "=" of the soft break
                const qsizetype from = line->size();
                line->append(physical_);
                Look(*line, from);
            } else if (!physical_.isEmpty() && (physical_[0] == ' ' || physical_[0] == '\t')) {
                const qsizetype from = line->size();
                line->append(physical_.sliced(1));
                Look(*line, from);
            } else {
                break;
            }
        }
        return true;
    }

private:
    // The next physical line into physical_, without its line end.
    void Physical()
    {
        havePhysical_ = at_ <= bytes_.size() && !(at_ == bytes_.size() && ended_);
        if (!havePhysical_)
            return;
        qsizetype end = bytes_.indexOf('\n', at_);
        if (end < 0) {
            end = bytes_.size();
            ended_ = true;
        }
        physical_ = bytes_.sliced(at_, end - at_);
        if (physical_.endsWith('\r'))
            physical_.chop(1);
        at_ = end + 1;
        if (at_ > bytes_.size()) {
            at_ = bytes_.size();
            ended_ = true;
        }
    }

    // The name and parameters end at the first colon; only the bytes just added are searched for
    // it, and the parameters are read once, when it is found.
    void Look(const QByteArray& line, qsizetype from)
    {
        if (colon_ >= 0)
            return;
        const qsizetype colon = line.indexOf(':', from);
        if (colon < 0)
            return;
        colon_ = colon;
        quotedPrintable_ = colon > 0 && QByteArrayView(line).first(colon).toByteArray().toUpper().contains("QUOTED-PRINTABLE");
    }

    QByteArrayView bytes_;
    QByteArrayView physical_;
    qsizetype at_ = 0;
    bool ended_ = false;
    bool havePhysical_ = false;
    qsizetype colon_ = -1;
    bool quotedPrintable_ = false;
};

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

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool DecodeQuotedPrintable(const QByteArray& in, QByteArray* out)
{
    out->clear();
    out->reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '=') {
            out->append(in[i]);
            continue;
        }
        const int high = i + 2 < in.size() ? HexDigit(in[i + 1]) : -1;
        const int low = i + 2 < in.size() ? HexDigit(in[i + 2]) : -1;
        if (high < 0 || low < 0)
            return false;
        out->append(char(high * 16 + low));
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

// Undoes the escapes of value from `from` up to the first ";" not escaped (with stopAtSemicolon)
// or its end, appending to out; returns where it stopped. Runs without escapes are copied whole.
qsizetype UnescapeInto(const QString& value, qsizetype from, bool stopAtSemicolon, QString* out)
{
    qsizetype run = from;
    qsizetype i = from;
    const qsizetype n = value.size();
    for (; i < n; ++i) {
        const QChar c = value[i];
        if (c == u';' && stopAtSemicolon)
            break;
        if (c != u'\\' || i + 1 >= n)
            continue;
        out->append(QStringView(value).sliced(run, i - run));
        const QChar e = value[++i];
        if (e == u'n' || e == u'N')
            out->append(u"\r\n");
        else
            out->append(e);
        run = i + 1;
    }
    out->append(QStringView(value).sliced(run, i - run));
    return i;
}

// Splits a structured value at ";" not escaped, and undoes the escapes of each component.
QStringList Components(const QString& value)
{
    QStringList parts;
    qsizetype at = 0;
    for (;;) {
        QString part;
        at = UnescapeInto(value, at, true, &part);
        parts << part;
        if (at >= value.size())
            break;
        ++at;   // the ";"
    }
    return parts;
}

QString Unescaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    UnescapeInto(value, 0, false, &out);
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
    // The people after the first, as this program writes them: "X-KAVREL-NAME2" and on, each with
    // "X-KAVREL-HONORIFICn" (様 when there is none; "X-KAVREL-HONORIFIC1" is the first person's).
    std::map<int, QString> Names, Honorifics;
    bool HaveName = false, HaveAddress = false;
};

// The property's person number: "X-KAVREL-NAME3" gives 3 for the prefix "X-KAVREL-NAME".
int PersonNumber(const QByteArray& name, const QByteArray& prefix)
{
    if (!name.startsWith(prefix))
        return 0;
    bool ok = false;
    const int n = name.mid(prefix.size()).toInt(&ok);
    return ok && n >= 1 && n <= 99 ? n : 0;
}

// An honorific as a vCard gives it, to the record's line: 様 is the empty line, none is "-".
QString HonorificLineOf(const QString& shown)
{
    const QString h = shown.trimmed();
    if (h.isEmpty() || h == u"なし" || h == u"-")
        return QStringLiteral("-");
    return h == u"様" ? QString() : h;
}

void AppendMemo(QString& memo, const QString& line)
{
    if (!memo.isEmpty())
        memo += QStringLiteral("\r\n");
    memo += line;
}

// Returns the people beyond the four a record holds, as the memo keeps them.
QStringList FinishCard(Card& card, std::vector<ImportedAddress>& out)
{
    MergeTexts& f = card.Address.Record.Fields;
    AddressRecord& record = card.Address.Record;
    QStringList beyond;
    const auto honorific = [&](int n) {
        const auto h = card.Honorifics.find(n);
        return h == card.Honorifics.end() ? QString() : HonorificLineOf(h->second);
    };
    if (card.Honorifics.count(1))
        record.Honorific1 = honorific(1);
    for (const auto& [n, name] : card.Names) {
        if (name.trimmed().isEmpty())
            continue;
        if (n == 2) {
            f[FieldName2] = name;
            record.Honorific2 = honorific(2);
        } else if (n == 3) {
            record.Extra.Name3 = name;
            record.Extra.Honorific3 = honorific(3);
        } else if (n == 4) {
            record.Extra.Name4 = name;
            record.Extra.Honorific4 = honorific(4);
        } else if (n > 4) {
            const QString shown = HonorificOfLine(honorific(n));
            beyond << (shown.isEmpty() ? name : name + u' ' + shown);
        }
    }
    if (!beyond.isEmpty())
        card.Extra << QStringLiteral("連名: ") + beyond.join(QStringLiteral("、"));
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
    return beyond;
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

// Problems beyond this many are counted, not listed: a damaged file of a million cards would
// otherwise keep a line for each.
constexpr qsizetype kListedProblems = 100;

void AddProblem(AddressImport& result, qsizetype& unlisted, const QString& line)
{
    if (result.Problems.size() < kListedProblems)
        result.Problems << line;
    else
        ++unlisted;
}

// Reads the properties of a file's cards in order. A card is whatever lies between its BEGIN and
// its END; one that never ends (the next BEGIN comes first, or the file ends) is kept as far as
// it was read and said by its number, and one begun inside another (a nested card, a 2.1 agent
// card) comes back to the outer card when it ends, so that nothing of either is lost.
class CardReader {
public:
    explicit CardReader(AddressImport& result)
        : result_(result)
    {
    }

    void Take(const Property& p)
    {
        if (p.Name == "BEGIN" && p.Value.trimmed().toUpper() == "VCARD") {
            Begin();
            return;
        }
        if (open_.empty())
            return;
        if (p.Name == "END") {
            End(true);
            return;
        }
        // A 2.1 agent: "AGENT:" with the agent's own card on the lines after it.
        agentNext_ = p.Name == "AGENT" && p.Value.trimmed().isEmpty();
        Read(p, open_.back());
    }

    // The end of the file: cards still open are kept as read.
    void Finish()
    {
        while (!open_.empty())
            End(false);
        if (unlisted_ > 0)
            result_.Problems << QStringLiteral("ほか%1件の問題がありました").arg(unlisted_);
    }

private:
    struct OpenCard {
        Card Data;
        int Number = 0;
        bool Agent = false;   // the agent card of the card under it
    };

    // Deeper than this no real file goes; the bottom card is kept as read to make room, so that a
    // file of cards that never end costs no more than one of cards that do.
    static constexpr size_t kDeepest = 8;

    void Begin()
    {
        if (open_.size() == kDeepest) {
            OpenCard bottom = std::move(open_.front());
            open_.erase(open_.begin());
            Close(bottom, false);
        }
        OpenCard card;
        card.Number = ++number_;
        card.Agent = agentNext_ && !open_.empty();
        agentNext_ = false;
        open_.push_back(std::move(card));
    }

    void End(bool ended)
    {
        OpenCard card = std::move(open_.back());
        open_.pop_back();
        Close(card, ended);
    }

    void Close(OpenCard& card, bool ended)
    {
        if (!ended)
            AddProblem(result_, unlisted_,
                QStringLiteral("%1件目: END:VCARD がありません（読めたところまで取り込みました）").arg(card.Number));
        // An agent is a line of the card it belongs to, not an address of its own.
        if (card.Agent && !open_.empty()) {
            const Card& agent = card.Data;
            const QString name = agent.FormattedName.trimmed().isEmpty()
                ? JoinNonEmpty({agent.Family, agent.Given}, QStringLiteral(" "))
                : agent.FormattedName.trimmed();
            QStringList details{name};
            details << agent.Phones << agent.Mails;
            const QString line = JoinNonEmpty(details, QStringLiteral(" "));
            if (!line.isEmpty())
                open_.back().Data.Extra << QStringLiteral("代理人: ") + line;
            return;
        }
        const QStringList beyond = FinishCard(card.Data, result_.Addresses);
        if (!beyond.isEmpty())
            AddProblem(result_, unlisted_,
                QStringLiteral("%1件目: 連名が5人以上あります。5人目からはメモに残しました（%2）")
                    .arg(card.Number)
                    .arg(beyond.join(QStringLiteral("、"))));
    }

    void Read(const Property& p, OpenCard& open)
    {
        static const QList<QByteArray> wanted = {"FN", "N", "ADR", "TEL", "EMAIL", "ORG", "URL", "NOTE",
            "X-PHONETIC-FIRST-NAME", "X-PHONETIC-LAST-NAME", "SOUND"};
        const int person = PersonNumber(p.Name, "X-KAVREL-NAME");
        const int honorific = PersonNumber(p.Name, "X-KAVREL-HONORIFIC");
        if (!wanted.contains(p.Name) && person < 2 && honorific == 0)
            return;
        if (p.Name == "SOUND" && !HasParam(p, "X-IRMC-N"))
            return;
        QString value;
        if (!DecodeValue(p, &value)) {
            AddProblem(result_, unlisted_,
                QStringLiteral("%1件目: %2 を読めませんでした").arg(open.Number).arg(QString::fromLatin1(p.Name)));
            return;
        }
        Card& card = open.Data;
        MergeTexts& f = card.Address.Record.Fields;
        if (person >= 2) {
            card.Names[person] = Unescaped(value).trimmed();
        } else if (honorific > 0) {
            card.Honorifics[honorific] = Unescaped(value);
        } else if (p.Name == "FN") {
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
                return;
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

    AddressImport& result_;
    std::vector<OpenCard> open_;
    int number_ = 0;
    bool agentNext_ = false;
    qsizetype unlisted_ = 0;
};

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
    QByteArrayView bytes(input);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    CardReader reader(result);
    QByteArray line;
    Property p;
    LogicalLines lines(bytes);
    while (lines.Next(&line)) {
        if (line.trimmed().isEmpty() || !ParseProperty(line, &p))
            continue;
        reader.Take(p);
    }
    reader.Finish();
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
        // A card names at most four; the rest stay in the memo and are said.
        QStringList beyond;
        a.Record.Extra = CsvExtraNames(book, row, &beyond);
        if (!beyond.isEmpty()) {
            QString& memo = a.Record.Fields[FieldMemo];
            memo += (memo.isEmpty() ? QString() : QStringLiteral("\r\n")) + QStringLiteral("連名: ") + beyond.join(QStringLiteral("、"));
            result.Problems << QStringLiteral("%1行目: 連名が5人以上あります。5人目からはメモに残しました（%2）")
                                   .arg(r.FileLine)
                                   .arg(beyond.join(QStringLiteral("、")));
        }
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
    header << QStringLiteral("敬称") << QStringLiteral("敬称2") << QStringLiteral("氏名3") << QStringLiteral("敬称3")
           << QStringLiteral("氏名4") << QStringLiteral("敬称4");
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
        const ExtraNames& extra = load.Record.Extra;
        // An honorific line of a name not there is left empty, as for names 1 and 2.
        row << cell(extra.Name3) << cell(extra.Name3.isEmpty() ? QString() : extra.Honorific3) << cell(extra.Name4)
            << cell(extra.Name4.isEmpty() ? QString() : extra.Honorific4);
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
