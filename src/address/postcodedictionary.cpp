#include "address/postcodedictionary.h"

#include "address/zipentry.h"
#include "common/folders.h"
#include "common/regularfile.h"
#include "common/outputfile.h"
#include "common/textfile.h"
#include "common/visibletext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace kavrel {

namespace {

// The published file is about 12 MB; anything many times that is not it.
constexpr qint64 kSourceLimit = 256 * 1024 * 1024;
constexpr int kColumns = 15;
constexpr int kOfficeColumns = 13;   // the large offices' file

// Index file: a header, the areas (fixed records, in code order), two orders of the areas (by
// address key, and by the key without the prefecture), and a pool of strings, each a 16-bit
// length followed by its UTF-16 code units. Little-endian throughout.
constexpr char kMagic[8] = {'K', 'V', 'P', 'O', 'S', 'T', 'C', '1'};
constexpr qsizetype kHeaderBytes = 32;
enum AreaString { SPref, SCity, STown, SPrefKana, SCityKana, STownKana, SNote, SKey, SCount };
constexpr qsizetype kAreaBytes = 4 + 4 * SCount + 4;   // code, strings, flags and prefecture key length
constexpr quint16 kRepresentative = 1;
constexpr qsizetype kStringLimit = 0xFFFF;

quint32 ReadU32(const unsigned char* p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return qFromLittleEndian(v);
}

quint16 ReadU16(const unsigned char* p)
{
    quint16 v;
    std::memcpy(&v, p, 2);
    return qFromLittleEndian(v);
}

void AppendU32(QByteArray& out, quint32 v)
{
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 4);
}

void AppendU16(QByteArray& out, quint16 v)
{
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 2);
}

// Half-width katakana U+FF61..U+FF9D to their full-width forms.
constexpr char16_t kHalfKana[] =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";

char16_t FullKana(char16_t c)
{
    return (c >= 0xFF61 && c <= 0xFF9D) ? kHalfKana[c - 0xFF61] : c;
}

// The composed kana of a base and a voiced (U+FF9E) or semi-voiced (U+FF9F) mark, or 0.
char16_t Voiced(char16_t base, char16_t mark)
{
    const bool semi = mark == 0xFF9F;
    if (base >= u'ハ' && base <= u'ホ' && (base - u'ハ') % 3 == 0)
        return static_cast<char16_t>(base + (semi ? 2 : 1));
    if (semi)
        return 0;
    if (base == u'ウ')
        return u'ヴ';
    if ((base >= u'カ' && base <= u'チ' && (base - u'カ') % 2 == 0) || base == u'ツ' || base == u'テ' || base == u'ト')
        return static_cast<char16_t>(base + 1);
    return 0;
}

// Katakana of the published file (half-width in KEN_ALL.CSV) in full width, marks composed.
QString FullWidthKana(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= 0xFF61 && c <= 0xFF9D) {
            c = FullKana(c);
            if (i + 1 < text.size()) {
                const char16_t next = text[i + 1].unicode();
                if (next == 0xFF9E || next == 0xFF9F) {
                    if (const char16_t v = Voiced(c, next)) {
                        c = v;
                        ++i;
                    }
                }
            }
        } else if (c == 0xFF9E) {
            c = u'゛';
        } else if (c == 0xFF9F) {
            c = u'゜';
        } else if (c == u' ') {
            c = 0x3000;
        } else if (c > 0x20 && c < 0x7F) {
            c = static_cast<char16_t>(c + 0xFEE0);
        }
        out.append(QChar(c));
    }
    return out;
}

// One row of a comma-separated file; fields may be quoted, "" standing for one quote. The
// fields view line, or owned where a quote had to be unescaped.
struct CsvFields {
    QList<QStringView> Values;
    std::vector<QString> Owned;   // moving a QString keeps its characters in place
};

void SplitCsvLine(QStringView line, CsvFields& out)
{
    out.Values.clear();
    out.Owned.clear();
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        if (i < n && line[i] == u'"') {
            const qsizetype start = ++i;
            bool doubled = false;
            while (i < n) {
                if (line[i] == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        doubled = true;
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            QStringView value = line.mid(start, i - start);
            if (doubled) {
                out.Owned.push_back(value.toString().replace(QStringLiteral("\"\""), QStringLiteral("\"")));
                value = QStringView(out.Owned.back());
            }
            out.Values.append(value);
            if (i < n)
                ++i;   // the closing quote
            while (i < n && line[i] != u',')
                ++i;   // anything between it and the comma is dropped
        } else {
            const qsizetype start = i;
            while (i < n && line[i] != u',')
                ++i;
            out.Values.append(line.mid(start, i - start));
        }
        if (i >= n)
            break;
        ++i;   // the comma
    }
}

qsizetype Depth(QStringView town)
{
    return town.count(u'（') + town.count(u'(') - town.count(u'）') - town.count(u')');
}

// The town without its parenthesised parts, and those parts.
void SplitNotes(QStringView town, QString* name, QString* note)
{
    name->clear();
    note->clear();
    int depth = 0;
    QString part;
    for (const QChar c : town) {
        if (c == u'（' || c == u'(') {
            if (depth++ > 0)
                part.append(c);
        } else if ((c == u'）' || c == u')') && depth > 0) {
            if (--depth > 0) {
                part.append(c);
            } else {
                if (!note->isEmpty())
                    note->append(u' ');
                note->append(part);
                part.clear();
            }
        } else if (depth > 0) {
            part.append(c);
        } else {
            name->append(c);
        }
    }
    if (!part.isEmpty()) {
        // A bracket left open: the rest is note all the same.
        if (!note->isEmpty())
            note->append(u' ');
        note->append(part);
    }
}

QString StripKanaNotes(QStringView kana)
{
    QString name, note;
    SplitNotes(kana, &name, &note);
    return name;
}

// "青ヶ島村一円": the whole of the city, which ends with the name before "一円". A town called
// "一円" alone (多賀町一円) is a real place.
bool IsWholeCity(QStringView town, QStringView city)
{
    return town.size() > 2 && town.endsWith(u"一円") && city.endsWith(town.chopped(2));
}

struct RawArea {
    quint32 Code;
    QString Pref, City, Town, PrefKana, CityKana, TownKana, Note, Key;
    quint16 Flags = 0;
    quint16 PrefKeyLength = 0;
};

bool IsDigits(QStringView s, qsizetype count)
{
    if (s.size() != count)
        return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString Decode(const QByteArray& bytes, QString* format)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *format = QStringLiteral("UTF-8");
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        *format = QStringLiteral("UTF-8");
        return text;
    }
    *format = QStringLiteral("KEN_ALL.CSV (Shift_JIS)");
    return DecodeCp932Lenient(bytes);
}

// The pool of the index: each distinct string once.
class Pool {
public:
    quint32 Add(const QString& s)
    {
        const auto found = offsets_.constFind(s);
        if (found != offsets_.constEnd())
            return *found;
        const quint32 offset = static_cast<quint32>(units_.size());
        const QStringView v = QStringView(s).left(kStringLimit);
        units_.push_back(static_cast<char16_t>(v.size()));
        for (const QChar c : v)
            units_.push_back(c.unicode());
        offsets_.insert(s, offset);
        return offset;
    }
    const std::vector<char16_t>& Units() const { return units_; }

private:
    QHash<QString, quint32> offsets_;
    std::vector<char16_t> units_;
};

} // namespace

QString NormalizePostcode(QStringView text)
{
    QString digits;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digits.append(c);
        else if (u >= 0xFF10 && u <= 0xFF19)
            digits.append(QChar(u - 0xFF10 + u'0'));
        else if (u == u'-' || u == 0xFF0D || u == 0x30FC || u == 0x2010 || u == 0x2212 || u == 0x2015
            || u == 0xFF70 || u == u'〒' || u == u' ' || u == 0x3000)
            continue;
        else
            return {};
    }
    return digits.size() == 7 ? digits : QString();
}

QString AddressKey(QStringView text, std::vector<qsizetype>* positions)
{
    QString out;
    out.reserve(text.size());
    if (positions)
        positions->clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        const qsizetype from = i;
        if (c == u' ' || c == u'\t' || c == 0x3000 || c == 0x00A0 || c == u'\r' || c == u'\n')
            continue;
        if (c >= 0xFF01 && c <= 0xFF5E)
            c = static_cast<char16_t>(c - 0xFEE0);
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c >= 0xFF61 && c <= 0xFF9D) {
            c = FullKana(c);
            if (i + 1 < text.size()) {
                const char16_t next = text[i + 1].unicode();
                if (next == 0xFF9E || next == 0xFF9F) {
                    if (const char16_t v = Voiced(c, next))
                        c = v;
                    ++i;
                }
            }
        }
        switch (c) {
        case 0xFF9E: case 0xFF9F: case 0x3099: case 0x309A: case 0x309B: case 0x309C:
            continue;
        case u'－': case u'ー': case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015:
        case 0x2212: case 0x2500: case 0xFF70:
            c = u'-';
            break;
        case u'ヶ': case u'ヵ': case u'が': case u'ｹ':
            c = u'ケ';
            break;
        case u'の': case u'之':
            c = u'ノ';
            break;
        case u'髙':
            c = u'高';
            break;
        case u'﨑':
            c = u'崎';
            break;
        default:
            break;
        }
        out.append(QChar(c));
        if (positions)
            positions->push_back(from);
    }
    return out;
}

QByteArray BuildPostcodeIndex(const QByteArray& published, PostcodeImportResult& result)
{
    result = PostcodeImportResult();
    QByteArray source = published;
    if (LooksLikeZip(source)) {
        ZipMember member = ReadZipMember(source, QStringLiteral(".csv"), kSourceLimit);
        if (!member.Ok) {
            result.Error = member.Error;
            return {};
        }
        result.Member = member.Name;
        source = std::move(member.Bytes);
    }
    const QString text = Decode(source, &result.Format);
    source.clear();

    std::vector<QStringView> lines;
    {
        qsizetype start = 0;
        const qsizetype n = text.size();
        for (qsizetype i = 0; i <= n; ++i) {
            if (i < n && text[i] != u'\n')
                continue;
            qsizetype end = i;
            if (end > start && text[end - 1] == u'\r')
                --end;
            lines.push_back(QStringView(text).mid(start, end - start));
            start = i + 1;
        }
        while (!lines.empty() && lines.back().isEmpty())
            lines.pop_back();
    }

    std::vector<RawArea> areas;
    areas.reserve(lines.size());
    CsvFields fields, following;
    // A reason quotes the file, which may hold line breaks inside quotes: shown, they stay on the line.
    const auto skip = [&](size_t row, const QString& why) {
        result.Skipped.append(QStringLiteral("%1行目: %2").arg(row + 1).arg(VisibleControls(why)));
    };
    QString town, townKana;
    // Japan Post publishes the large offices' own codes (JIGYOSYO.CSV) beside the file of
    // addresses: thirteen columns, the office's code in the eighth.
    qsizetype officeRows = 0;
    for (size_t row = 0; row < lines.size(); ++row) {
        const QStringView line = lines[row];
        if (line.isEmpty())
            continue;
        ++result.Rows;
        SplitCsvLine(line, fields);
        const QList<QStringView>& f = fields.Values;
        if (f.size() != kColumns) {
            if (f.size() == kOfficeColumns && IsDigits(f[7], 7))
                ++officeRows;
            skip(row, QStringLiteral("項目が%1個あります（%2個のはずです）").arg(f.size()).arg(kColumns));
            continue;
        }
        if (line.contains(QChar::ReplacementCharacter)) {
            skip(row, QStringLiteral("読めない文字があります"));
            continue;
        }
        if (!IsDigits(f[2], 7)) {
            skip(row, QStringLiteral("郵便番号「%1」が7桁の数字ではありません").arg(f[2]));
            continue;
        }
        if (f[6].isEmpty() || f[7].isEmpty()) {
            skip(row, QStringLiteral("都道府県名か市区町村名がありません"));
            continue;
        }
        town = f[8].toString();
        townKana = f[5].toString();
        // A long town name continues on the following rows of the same code, its bracket still open.
        while (Depth(town) > 0 && row + 1 < lines.size()) {
            SplitCsvLine(lines[row + 1], following);
            const QList<QStringView>& next = following.Values;
            if (next.size() != kColumns || next[2] != f[2] || next[6] != f[6] || next[7] != f[7])
                break;
            town += next[8];
            townKana += next[5];
            ++row;
            ++result.Rows;
        }

        RawArea a;
        a.Code = f[2].toUInt();
        a.Pref = f[6].toString();
        a.City = f[7].toString();
        a.PrefKana = FullWidthKana(f[3]);
        a.CityKana = FullWidthKana(f[4]);
        if (town == u"以下に掲載がない場合") {
            a.Flags = kRepresentative;
        } else if (town.endsWith(u"の次に番地がくる場合") || IsWholeCity(town, a.City)) {
            // The number follows the city directly, or the code covers the whole city ("…村一円"):
            // the city alone is the address.
            a.Note = town;
        } else {
            SplitNotes(town, &a.Town, &a.Note);
            a.TownKana = FullWidthKana(StripKanaNotes(townKana));
        }
        areas.push_back(std::move(a));
    }
    if (areas.empty()) {
        if (result.Rows == 0)
            result.Error = QStringLiteral("郵便番号のデータがありません");
        else if (officeRows * 2 > result.Rows)
            result.Error = QStringLiteral("事業所の個別郵便番号のデータ（JIGYOSYO.CSV）です。"
                                          "住所の郵便番号のデータ（KEN_ALL.CSV または utf_ken_all.csv）を読み込んでください");
        else
            result.Error = QStringLiteral("郵便番号のデータとして読める行がありません");
        return {};
    }

    // The published order within a code, codes ascending.
    std::stable_sort(areas.begin(), areas.end(), [](const RawArea& a, const RawArea& b) { return a.Code < b.Code; });
    // One area per code and place: rows that differ only in their notes become one with both notes.
    std::vector<RawArea> merged;
    merged.reserve(areas.size());
    QHash<QString, size_t> seen;
    quint32 lastCode = 0;
    for (RawArea& a : areas) {
        if (a.Code != lastCode) {
            seen.clear();
            lastCode = a.Code;
            ++result.Codes;
        }
        const QString place = a.Pref + u'\n' + a.City + u'\n' + a.Town;
        const auto found = seen.constFind(place);
        if (found != seen.constEnd()) {
            RawArea& into = merged[*found];
            if (!a.Note.isEmpty() && !into.Note.split(u'、').contains(a.Note))
                into.Note += (into.Note.isEmpty() ? QString() : QStringLiteral("、")) + a.Note;
            into.Flags |= a.Flags;
            continue;
        }
        seen.insert(place, merged.size());
        merged.push_back(std::move(a));
    }
    areas.clear();

    const quint32 count = static_cast<quint32>(merged.size());
    for (RawArea& a : merged) {
        a.Key = AddressKey(a.Pref + a.City + a.Town);
        a.PrefKeyLength = static_cast<quint16>(AddressKey(a.Pref).size());
    }
    std::vector<quint32> byKey(count), byShort(count);
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::iota(byShort.begin(), byShort.end(), 0u);
    std::stable_sort(byKey.begin(), byKey.end(),
        [&](quint32 x, quint32 y) { return QStringView(merged[x].Key) < QStringView(merged[y].Key); });
    std::stable_sort(byShort.begin(), byShort.end(), [&](quint32 x, quint32 y) {
        return QStringView(merged[x].Key).mid(merged[x].PrefKeyLength)
            < QStringView(merged[y].Key).mid(merged[y].PrefKeyLength);
    });

    Pool pool;
    QByteArray areaBytes;
    areaBytes.reserve(static_cast<qsizetype>(count) * kAreaBytes);
    for (const RawArea& a : merged) {
        AppendU32(areaBytes, a.Code);
        for (const QString* s : {&a.Pref, &a.City, &a.Town, &a.PrefKana, &a.CityKana, &a.TownKana, &a.Note, &a.Key})
            AppendU32(areaBytes, pool.Add(*s));
        AppendU16(areaBytes, a.Flags);
        AppendU16(areaBytes, a.PrefKeyLength);
    }
    result.Areas = static_cast<int>(count);

    QByteArray out;
    const std::vector<char16_t>& units = pool.Units();
    out.reserve(kHeaderBytes + areaBytes.size() + 8 * count + 2 * static_cast<qsizetype>(units.size()));
    out.append(kMagic, 8);
    AppendU32(out, count);
    AppendU32(out, static_cast<quint32>(units.size()));
    while (out.size() < kHeaderBytes)
        out.append('\0');
    out.append(areaBytes);
    for (quint32 i : byKey)
        AppendU32(out, i);
    for (quint32 i : byShort)
        AppendU32(out, i);
    for (char16_t u : units)
        AppendU16(out, u);
    result.Ok = true;
    return out;
}

PostcodeImportResult ImportPostcodeFile(const QString& source, const QString& indexPath)
{
    PostcodeImportResult result;
    QFile file(source);
    if (!IsRegularFile(source) || !file.open(QIODevice::ReadOnly)) {
        result.Error = QStringLiteral("%1 を開けません").arg(source);
        return result;
    }
    if (file.size() > kSourceLimit) {
        result.Error = QStringLiteral("%1 は郵便番号データにしては大きすぎます").arg(source);
        return result;
    }
    const QByteArray index = BuildPostcodeIndex(file.readAll(), result);
    if (!result.Ok)
        return result;
    QString error;
    // The app-data folder is ours: made with its parents, as at start-up.
    const QString folder = QFileInfo(indexPath).absolutePath();
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    if (!WriteOutputFile(indexPath, index, &error)) {
        result.Ok = false;
        result.Error = QStringLiteral("%1 に書き込めません: %2").arg(indexPath, error);
    }
    return result;
}

QString DefaultPostcodeIndexPath()
{
    return CurrentEnvironment().DataHome + QStringLiteral("/kavrel/postcode.idx");
}

QString PostcodeSourceHint()
{
    return QStringLiteral("日本郵便の「郵便番号データダウンロード」（https://www.post.japanpost.jp/zipcode/download.html）"
                          "から「住所の郵便番号」の全国一括（KEN_ALL.ZIP または utf_ken_all.zip）を取得し、"
                          "「kavrel postcode import ファイル」で読み込んでください");
}

bool PostcodeDictionary::Load(const QString& path, QString* error)
{
    *this = PostcodeDictionary();
    QFile file(path);
    if (!IsRegularFile(path) || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("郵便番号データがありません");
        return false;
    }
    return LoadBytes(file.readAll(), error);
}

PostcodeDictionary PostcodeDictionary::Open(const QString& path, QString* error)
{
    PostcodeDictionary d;
    d.Load(path, error);
    return d;
}

bool PostcodeDictionary::LoadBytes(QByteArray bytes, QString* error)
{
    *this = PostcodeDictionary();
    const auto fail = [&] {
        if (error)
            *error = QStringLiteral("郵便番号データの索引が壊れています。読み込み直してください");
        return false;
    };
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.constData(), kMagic, 8) != 0)
        return fail();
    const auto* base = reinterpret_cast<const unsigned char*>(bytes.constData());
    const quint64 count = ReadU32(base + 8);
    const quint64 units = ReadU32(base + 12);
    const quint64 need = kHeaderBytes + count * kAreaBytes + count * 8 + units * 2;
    if (need != static_cast<quint64>(bytes.size()))
        return fail();
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    {
        char* p = bytes.data() + (bytes.size() - units * 2);
        for (quint64 i = 0; i < units; ++i)
            std::swap(p[2 * i], p[2 * i + 1]);
    }
#endif
    base = reinterpret_cast<const unsigned char*>(bytes.constData());
    const unsigned char* areas = base + kHeaderBytes;
    const unsigned char* orders = areas + count * kAreaBytes;
    const auto* pool = reinterpret_cast<const char16_t*>(orders + count * 8);
    // Everything the lookups follow is checked once here, so that they never leave the file.
    for (quint64 i = 0; i < count; ++i) {
        const unsigned char* a = areas + i * kAreaBytes;
        for (int s = 0; s < SCount; ++s) {
            const quint64 at = ReadU32(a + 4 + 4 * s);
            if (at >= units || at + 1 + pool[at] > units)
                return fail();
        }
        const quint64 key = ReadU32(a + 4 + 4 * SKey);
        if (ReadU16(a + 4 + 4 * SCount + 2) > pool[key])
            return fail();
        if (ReadU32(orders + 4 * i) >= count || ReadU32(orders + 4 * (count + i)) >= count)
            return fail();
    }
    bytes_ = std::move(bytes);
    base = reinterpret_cast<const unsigned char*>(bytes_.constData());
    count_ = static_cast<quint32>(count);
    poolUnits_ = static_cast<quint32>(units);
    areas_ = base + kHeaderBytes;
    byKey_ = reinterpret_cast<const quint32*>(areas_ + count * kAreaBytes);
    byShortKey_ = byKey_ + count;
    pool_ = reinterpret_cast<const char16_t*>(byShortKey_ + count);
    return true;
}

QStringView PostcodeDictionary::StringAt(quint32 offset) const
{
    return QStringView(pool_ + offset + 1, pool_[offset]);
}

PostcodeArea PostcodeDictionary::AreaAt(quint32 index) const
{
    const unsigned char* a = areas_ + static_cast<qsizetype>(index) * kAreaBytes;
    const auto str = [&](int s) { return StringAt(ReadU32(a + 4 + 4 * s)).toString(); };
    PostcodeArea area;
    area.Code = QStringLiteral("%1").arg(ReadU32(a), 7, 10, QLatin1Char('0'));
    area.Prefecture = str(SPref);
    area.City = str(SCity);
    area.Town = str(STown);
    area.PrefectureKana = str(SPrefKana);
    area.CityKana = str(SCityKana);
    area.TownKana = str(STownKana);
    area.Note = str(SNote);
    area.Representative = (ReadU16(a + 4 + 4 * SCount) & kRepresentative) != 0;
    return area;
}

QStringView PostcodeDictionary::KeyOf(quint32 area, bool withoutPrefecture) const
{
    const unsigned char* a = areas_ + static_cast<qsizetype>(area) * kAreaBytes;
    const QStringView key = StringAt(ReadU32(a + 4 + 4 * SKey));
    return withoutPrefecture ? key.mid(ReadU16(a + 4 + 4 * SCount + 2)) : key;
}

std::vector<PostcodeArea> PostcodeDictionary::Lookup(QStringView code) const
{
    std::vector<PostcodeArea> found;
    const QString digits = NormalizePostcode(code);
    if (digits.isEmpty() || IsEmpty())
        return found;
    const quint32 wanted = digits.toUInt();
    quint32 lo = 0, hi = count_;
    while (lo < hi) {
        const quint32 mid = lo + (hi - lo) / 2;
        if (ReadU32(areas_ + static_cast<qsizetype>(mid) * kAreaBytes) < wanted)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (quint32 i = lo; i < count_ && ReadU32(areas_ + static_cast<qsizetype>(i) * kAreaBytes) == wanted; ++i)
        found.push_back(AreaAt(i));
    return found;
}

std::vector<PostcodeArea> PostcodeDictionary::LongestPrefix(
    const QString& key, const quint32* order, bool withoutPrefecture, qsizetype* keyLength) const
{
    std::vector<PostcodeArea> found;
    *keyLength = 0;
    for (qsizetype length = key.size(); length > 0; --length) {
        const QStringView prefix = QStringView(key).left(length);
        const quint32* first = std::lower_bound(order, order + count_, prefix,
            [&](quint32 area, QStringView p) { return KeyOf(area, withoutPrefecture) < p; });
        std::vector<quint32> hits;
        for (const quint32* it = first; it != order + count_ && KeyOf(*it, withoutPrefecture) == prefix; ++it)
            hits.push_back(*it);
        if (hits.empty())
            continue;
        // Back into code order, the order Lookup gives.
        std::sort(hits.begin(), hits.end());
        for (quint32 area : hits)
            found.push_back(AreaAt(area));
        *keyLength = length;
        break;
    }
    return found;
}

std::vector<PostcodeArea> PostcodeDictionary::LookupAddress(QStringView address, qsizetype* matched) const
{
    if (matched)
        *matched = 0;
    if (IsEmpty())
        return {};
    std::vector<qsizetype> positions;
    const QString key = AddressKey(address, &positions);
    qsizetype full = 0, shortLength = 0;
    std::vector<PostcodeArea> withPrefecture = LongestPrefix(key, byKey_, false, &full);
    std::vector<PostcodeArea> withoutPrefecture = LongestPrefix(key, byShortKey_, true, &shortLength);
    const bool useFull = full >= shortLength;
    const qsizetype length = useFull ? full : shortLength;
    if (matched && length > 0)
        *matched = positions[static_cast<size_t>(length - 1)] + 1;
    return useFull ? withPrefecture : withoutPrefecture;
}

} // namespace kavrel
