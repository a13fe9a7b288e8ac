#include "address/postcoderows.h"

#include "address/csvrows.h"
#include "address/postcodebuilder.h"
#include "common/textfile.h"
#include "common/visibletext.h"

#include <QHash>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace kavrel {

namespace {

constexpr int kAddressColumns = 15;
constexpr int kOfficeColumns = 13;
// A field longer than this is no field of the published files (the longest town of the joined
// rows is a few hundred characters): the row is refused rather than kept.
constexpr qsizetype kFieldBytes = 4096;
// A long town continues over a few rows, its bracket open; a bracket that stays open longer is
// a damaged file, not a town.
constexpr int kMostContinuations = 64;
constexpr qsizetype kMostTownLength = 2000;

// The two editions map a few characters of JIS X 0208 differently (the UTF-8 edition's 〜 is
// U+301C, the Shift_JIS one read through CP932 gives U+FF5E): the index holds CP932's forms,
// which the program's own files can keep.
QString OneForm(QString text)
{
    const auto other = [](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x301C || u == 0x2212 || u == 0x2014 || u == 0x2016 || u == 0x00A2 || u == 0x00A3 || u == 0x00AC;
    };
    if (std::none_of(text.cbegin(), text.cend(), other))
        return text;
    for (QChar& c : text) {
        switch (c.unicode()) {
        case 0x301C: c = QChar(0xFF5E); break;   // 〜 -> ～
        case 0x2212: c = QChar(0xFF0D); break;   // − -> －
        case 0x2014: c = QChar(0x2015); break;   // — -> ―
        case 0x2016: c = QChar(0x2225); break;   // ‖ -> ∥
        case 0x00A2: c = QChar(0xFFE0); break;   // ¢ -> ￠
        case 0x00A3: c = QChar(0xFFE1); break;   // £ -> ￡
        case 0x00AC: c = QChar(0xFFE2); break;   // ¬ -> ￢
        default: break;
        }
    }
    return text;
}

// Readings in full-width katakana, their voiced marks composed: KEN_ALL.CSV writes them in half
// width, the UTF-8 edition in full width; both come out alike.
QString WideKana(const QString& kana)
{
    const bool plain = std::none_of(kana.begin(), kana.end(), [](QChar c) { return c.unicode() >= 0xFF00; });
    if (plain)
        return kana;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status) || !nfkc)
        return kana;
    const icu::UnicodeString in(false, reinterpret_cast<const UChar*>(kana.utf16()), static_cast<int32_t>(kana.size()));
    const icu::UnicodeString out = nfkc->normalize(in, status);
    if (U_FAILURE(status))
        return kana;
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

qsizetype Depth(QStringView part)
{
    qsizetype depth = 0;
    for (QChar c : part) {
        if (c == u'（' || c == u'(')
            ++depth;
        else if (c == u'）' || c == u')')
            --depth;
    }
    return depth;
}




bool IsDigits(QByteArrayView s, qsizetype count)
{
    if (s.size() != count)
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

quint32 CodeOf(QByteArrayView s)
{
    quint32 v = 0;
    for (char c : s)
        v = v * 10 + static_cast<quint32>(c - '0');
    return v;
}

// Decodes the fields of one file: UTF-8 or CP932, read as far as it makes sense. Texts that
// repeat on every row (prefectures, cities, their readings) are decoded once and shared.
class FieldDecoder {
public:
    enum class Form { Kanji, Kana, Plain };

    explicit FieldDecoder(bool utf8) : utf8_(utf8) {}

    QString Text(QByteArrayView bytes, Form form = Form::Plain) const
    {
        QString text;
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            text = QString::fromLatin1(bytes);
        else
            text = utf8_ ? QString::fromUtf8(bytes) : DecodeCp932Lenient(bytes.toByteArray());
        switch (form) {
        case Form::Kanji: return OneForm(std::move(text));
        case Form::Kana: return WideKana(text);
        case Form::Plain: break;
        }
        return text;
    }

    // slot names the column: the row before mostly has the same text there, which is then
    // neither decoded nor looked up again.
    QString Shared(int slot, QByteArrayView bytes, Form form)
    {
        Last& last = last_[slot];
        if (last.Valid && QByteArrayView(last.Bytes) == bytes)
            return last.Text;
        QByteArray key = bytes.toByteArray();
        key.append(static_cast<char>(form));
        auto it = shared_.constFind(key);
        if (it == shared_.constEnd())
            it = shared_.insert(key, Text(bytes, form));
        last.Bytes = bytes.toByteArray();
        last.Text = *it;
        last.Valid = true;
        return last.Text;
    }

private:
    struct Last {
        bool Valid = false;
        QByteArray Bytes;
        QString Text;
    };
    bool utf8_;
    QHash<QByteArray, QString> shared_;
    Last last_[8];
};

bool HasBadCharacter(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) {
        return c == QChar::ReplacementCharacter || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
    });
}

} // namespace

void PostcodeSkips::Add(int line, const QString& why)
{
    ++Count;
    // A reason quotes the file, which may hold control characters: shown, they stay on the line.
    if (Listed.size() < kListedSkippedRows)
        Listed.append(QStringLiteral("%1行目: %2").arg(line).arg(VisibleControls(why)));
}

// The town without its parenthesised parts, and those parts joined by "、".
void SplitTownNotes(QStringView town, QString* name, QString* note)
{
    name->clear();
    note->clear();
    int depth = 0;
    QString part;
    const auto flush = [&] {
        if (part.isEmpty())
            return;
        if (!note->isEmpty())
            note->append(u'、');
        note->append(part);
        part.clear();
    };
    for (const QChar c : town) {
        if (c == u'（' || c == u'(') {
            if (depth++ > 0)
                part.append(c);
        } else if ((c == u'）' || c == u')') && depth > 0) {
            if (--depth > 0)
                part.append(c);
            else
                flush();
        } else if (depth > 0) {
            part.append(c);
        } else {
            name->append(c);
        }
    }
    flush();   // a bracket left open: the rest is note all the same
}

// "青ヶ島村一円": the whole of the city, which ends with the name before "一円". A town called
// "一円" alone (多賀町一円) is a real place.
bool IsWholeCity(QStringView town, QStringView city)
{
    return town.size() > 2 && town.endsWith(u"一円") && city.endsWith(town.chopped(2));
}

// "与那国町の次に番地がくる場合", "小菅村の次に１～６６３番地がくる場合": the number follows the city;
// what lies between names the numbers.
bool IsNumberAfterCity(QStringView town, QStringView* numbers)
{
    constexpr QStringView kAfter = u"の次に";
    constexpr QStringView kComes = u"がくる場合";
    if (!town.endsWith(kComes))
        return false;
    const qsizetype at = town.indexOf(kAfter);
    if (at < 0)
        return false;
    *numbers = town.mid(at + kAfter.size(), town.size() - at - kAfter.size() - kComes.size());
    return true;
}

// The rows of the address file; a town continued on the following rows is joined.
void ReadPostcodeAddressRows(QByteArrayView text, bool utf8, std::vector<PostcodeAddressRow>& out,
    PostcodeSkips& skips, int* rowsRead)
{
    using Form = FieldDecoder::Form;
    FieldDecoder decode(utf8);
    CsvSplitOptions options;
    options.Keep = kFieldBytes;
    options.LineBreaksInQuotes = false;
    // The row being read, its town perhaps continued on the next rows; or one whose bracket never
    // closed, whose rows are passed over.
    enum class State { Idle, Open, Dropping } state = State::Idle;
    PostcodeAddressRow open;
    qsizetype depth = 0;
    int continuations = 0;
    int openLine = 0;
    const auto finish = [&] {
        if (state == State::Open)
            out.push_back(std::move(open));
        state = State::Idle;
    };
    const auto refuse = [&](int line, const QString& why) {
        finish();
        skips.Add(line, why);
        return true;
    };
    SplitCsvRows(text, options, [&](const CsvRow& row, int line) {
        ++*rowsRead;
        if (row.Size() != kAddressColumns)
            return refuse(line, QStringLiteral("項目が%1個あります（%2個のはずです）").arg(row.Size()).arg(kAddressColumns));
        for (size_t k = 0; k < row.Size(); ++k)
            if (row.Fields[k].second >= kFieldBytes)
                return refuse(line, QStringLiteral("%1番目の項目が長すぎます").arg(k + 1));
        const QByteArrayView code = row.Field(2);
        if (!IsDigits(code, 7))
            return refuse(line, QStringLiteral("郵便番号「%1」が7桁の数字ではありません").arg(decode.Text(code)));
        PostcodeAddressRow r;
        r.Code = CodeOf(code);
        r.PrefectureKana = decode.Shared(0, row.Field(3), Form::Kana);
        r.CityKana = decode.Shared(1, row.Field(4), Form::Kana);
        r.TownKana = decode.Text(row.Field(5), Form::Kana);
        r.Prefecture = decode.Shared(2, row.Field(6), Form::Kanji);
        r.City = decode.Shared(3, row.Field(7), Form::Kanji);
        r.Town = decode.Text(row.Field(8), Form::Kanji);
        const bool bad = HasBadCharacter(r.Prefecture) || HasBadCharacter(r.City) || HasBadCharacter(r.Town)
            || HasBadCharacter(r.PrefectureKana) || HasBadCharacter(r.CityKana) || HasBadCharacter(r.TownKana);
        const bool continues = state != State::Idle && (state == State::Dropping || depth > 0) && r.Code == open.Code
            && r.Prefecture == open.Prefecture && r.City == open.City;
        if (continues) {
            if (state == State::Dropping)
                return true;
            if (bad || ++continuations > kMostContinuations || open.Town.size() + r.Town.size() > kMostTownLength) {
                skips.Add(openLine, bad ? QStringLiteral("読めない文字があります") : QStringLiteral("町域名の括弧が閉じていません"));
                state = State::Dropping;
                return true;
            }
            open.Town += r.Town;
            open.TownKana += r.TownKana;
            depth += Depth(r.Town);
            if (depth <= 0)
                finish();
            return true;
        }
        finish();
        if (bad)
            return refuse(line, QStringLiteral("読めない文字があります"));
        if (r.Prefecture.isEmpty() || r.City.isEmpty())
            return refuse(line, QStringLiteral("都道府県名か市区町村名がありません"));
        depth = Depth(r.Town);
        continuations = 0;
        openLine = line;
        open = std::move(r);
        state = State::Open;
        if (depth <= 0)
            finish();
        return true;
    });
    finish();
}

void ReadPostcodeOfficeRows(QByteArrayView text, bool utf8, std::vector<PostcodeOfficeRow>& out,
    PostcodeSkips& skips, int* rowsRead)
{
    FieldDecoder decode(utf8);
    CsvSplitOptions options;
    options.Keep = kFieldBytes;
    options.LineBreaksInQuotes = false;
    SplitCsvRows(text, options, [&](const CsvRow& row, int line) {
        ++*rowsRead;
        if (row.Size() != kOfficeColumns) {
            skips.Add(line, QStringLiteral("項目が%1個あります（%2個のはずです）").arg(row.Size()).arg(kOfficeColumns));
            return true;
        }
        for (size_t k = 0; k < row.Size(); ++k) {
            if (row.Fields[k].second >= kFieldBytes) {
                skips.Add(line, QStringLiteral("%1番目の項目が長すぎます").arg(k + 1));
                return true;
            }
        }
        if (!IsDigits(row.Field(7), 7)) {
            skips.Add(line, QStringLiteral("郵便番号「%1」が7桁の数字ではありません").arg(decode.Text(row.Field(7))));
            return true;
        }
        PostcodeOfficeRow r;
        r.Code = CodeOf(row.Field(7));
        using Form = FieldDecoder::Form;
        r.Jis = decode.Text(row.Field(0));
        r.NameKana = decode.Text(row.Field(1), Form::Kana);
        r.Name = decode.Text(row.Field(2), Form::Kanji);
        r.Prefecture = decode.Shared(4, row.Field(3), Form::Kanji);
        r.City = decode.Shared(5, row.Field(4), Form::Kanji);
        r.Town = decode.Text(row.Field(5), Form::Kanji);
        r.Block = decode.Text(row.Field(6), Form::Kanji);
        r.OldCode = decode.Text(row.Field(8)).trimmed();
        r.Branch = decode.Shared(6, row.Field(9), Form::Kanji);
        r.Kind = row.Field(10) == "1" ? 1 : 0;
        r.Several = qBound(0, decode.Text(row.Field(11)).toInt(), 255);
        if (HasBadCharacter(r.Jis + r.NameKana + r.Name + r.Prefecture + r.City + r.Town + r.Block + r.Branch)) {
            skips.Add(line, QStringLiteral("読めない文字があります"));
            return true;
        }
        if (r.Name.isEmpty() || r.Prefecture.isEmpty() || r.City.isEmpty()) {
            skips.Add(line, QStringLiteral("事業所名か都道府県名か市区町村名がありません"));
            return true;
        }
        out.push_back(std::move(r));
        return true;
    });
}

PostcodeRowShape PostcodeShapeOf(QByteArrayView text)
{
    CsvSplitOptions options;
    options.Keep = kFieldBytes;
    options.LineBreaksInQuotes = false;
    int addresses = 0, offices = 0, seen = 0;
    SplitCsvRows(text, options, [&](const CsvRow& row, int) {
        if (row.Size() == kAddressColumns && IsDigits(row.Field(2), 7))
            ++addresses;
        else if (row.Size() == kOfficeColumns && IsDigits(row.Field(7), 7))
            ++offices;
        return ++seen < 200;
    });
    if (addresses == 0 && offices == 0)
        return PostcodeRowShape::Unknown;
    return offices > addresses ? PostcodeRowShape::Offices : PostcodeRowShape::Addresses;
}

} // namespace kavrel
