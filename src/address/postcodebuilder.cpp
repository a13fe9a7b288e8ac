/*
 * Builds the postcode index from Japan Post's published CSV files, plain or zipped.
 * ImportPostcodeFile first unpacks the source. It then decides, from the source's name and the
 * shape of its rows, whether it is a whole address or office list or a monthly addition or
 * deletion file, and reads its rows. These are merged with the existing index: a whole file
 * replaces its own list and keeps the other, while a change file is checked for edition and month
 * order and then applied by ApplyChanges. WritePostcodeIndex writes both lists with each list's
 * edition, months and flags, and PostcodeImportResult carries counts and any error back.
 * BuildPostcodeIndex does this for an address list held in memory, without an existing index.
 */
#include "address/postcodebuilder.h"

#include "address/postcodedictionary.h"
#include "address/postcodeindex.h"
#include "address/postcodeindexwriter.h"
#include "address/postcoderows.h"
#include "address/zipentry.h"
#include "common/outputfile.h"
#include "common/textfile.h"
#include "common/visibletext.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMultiHash>
#include <QRegularExpression>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace kavrel {

using namespace postcodeindex;

namespace {

// The published files are 3 to 18 MB; anything several times that is not one of them, and
// would cost minutes and gigabytes to find out.
constexpr qint64 kSourceLimit = 48 * 1024 * 1024;


struct Source {
    bool Ok = false;
    QString Error;
    // Member stays empty for a plain file; ImportPostcodeFile takes that as the sign to date the
    // source by its modification time.
    QString Name;        // the file's own name, or the zip member's
    QString Member;
    QByteArray Bytes;
    // The zip member's date; zero until set.
    int Year = 0, Month = 0;   // the file's date
};

Source Unpack(QByteArray bytes, const QString& fileName)
{
    Source s;
    s.Name = fileName;
    // Only a zip is unpacked; any other bytes are taken as the CSV text itself.
    if (LooksLikeZip(bytes)) {
        ZipMember member = ReadZipMember(bytes, QStringLiteral(".csv"), kSourceLimit);
        if (!member.Ok) {
            s.Error = member.Error;
            return s;
        }
        s.Member = member.Name;
        // Only the member's file name is kept, without any folders inside the archive, so
        // KindOfName can match it.
        s.Name = QFileInfo(member.Name).fileName();
        s.Year = member.Year;
        s.Month = member.Month;
        s.Bytes = std::move(member.Bytes);
    } else {
        s.Bytes = std::move(bytes);
    }
    s.Ok = true;
    return s;
}

// The true reason a source cannot be read.
QString UnreadableReason(const QString& path)
{
    // stat is used here so that errno tells a missing file from other failures and the mode can
    // tell folders and FIFOs from regular files; empty means a regular file.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? QStringLiteral("%1: ファイルがありません").arg(path)
                               : QStringLiteral("%1 を開けません: %2").arg(path, SystemErrorReason(errno));
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("%1 はフォルダです").arg(path);
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("%1 はFIFO（名前付きパイプ）です。郵便番号データのファイルを指定してください").arg(path);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 は通常のファイルではありません").arg(path);
    return {};
}

struct NameKind {
    bool Change = false;
    bool Offices = false;
    bool Deletions = false;
    bool Utf8Name = false;
    // Month is yyyymm, or 0 when the name carries no month from 1 to 12.
    int Month = 0;
};

// Japan Post's names for the monthly files: add_2401.zip (ADD_2401.CSV), del_2401.zip,
// utf_add_2401.zip, utf_del_2401.zip, jadd2401.zip (JADD2401.CSV), jdel2401.zip.
NameKind KindOfName(const QString& name)
{
    NameKind k;
    static const QRegularExpression address(QStringLiteral("^(utf_)?(add|del)_(\\d\\d)(\\d\\d)\\.(csv|zip)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression office(QStringLiteral("^j(add|del)(\\d\\d)(\\d\\d)\\.(csv|zip)$"),
        QRegularExpression::CaseInsensitiveOption);
    int yy = 0, mm = 0;
    // For example, "utf_del_2401.zip" gives "utf_", "del", yy 24 and mm 01, so Utf8Name and
    // Deletions are set and Month is 202401.
    if (const QRegularExpressionMatch m = address.match(name); m.hasMatch()) {
        k.Change = true;
        k.Utf8Name = !m.captured(1).isEmpty();
        k.Deletions = m.captured(2).compare(QStringLiteral("del"), Qt::CaseInsensitive) == 0;
        yy = m.captured(3).toInt();
        mm = m.captured(4).toInt();
    } else if (const QRegularExpressionMatch o = office.match(name); o.hasMatch()) {
        k.Change = true;
        k.Offices = true;
        k.Deletions = o.captured(1).compare(QStringLiteral("del"), Qt::CaseInsensitive) == 0;
        yy = o.captured(2).toInt();
        mm = o.captured(3).toInt();
    }
    // Two-digit years count from 2000; a month outside 1 to 12 leaves Month 0 while Change stays
    // set, which ImportPostcodeFile reports as an unreadable date.
    if (k.Change && mm >= 1 && mm <= 12)
        k.Month = (2000 + yy) * 100 + mm;
    return k;
}

int NextMonth(int yyyymm)
{
    // For example, 202412 gives 202501 and 202403 gives 202404.
    return yyyymm % 100 == 12 ? (yyyymm / 100 + 1) * 100 + 1 : yyyymm + 1;
}

bool IsUtf8Source(const QByteArray& bytes)
{
    // The UTF-8 byte order mark or valid UTF-8 throughout both count, so text of ASCII bytes alone
    // counts as UTF-8 too.
    return bytes.startsWith("\xEF\xBB\xBF") || QByteArrayView(bytes).isValidUtf8();
}

QByteArrayView WithoutBom(const QByteArray& bytes)
{
    QByteArrayView v(bytes);
    return v.startsWith("\xEF\xBB\xBF") ? v.sliced(3) : v;
}

PostcodeListState StateOf(const PostcodeDataStatus& s)
{
    PostcodeListState state;
    if (!s.Present)
        return state;
    // Any edition text other than "UTF-8" is taken as Shift_JIS.
    state.Edition = s.Edition == u"UTF-8" ? Utf8 : ShiftJis;
    state.AddMonth = static_cast<quint32>(s.AddMonth);
    state.DeleteMonth = static_cast<quint32>(s.DeleteMonth);
    // The status's three booleans become the matching Flags bits.
    state.Flags = (s.AddExact ? quint32(AddExact) : 0u) | (s.DeleteExact ? quint32(DeleteExact) : 0u)
        | (s.FromFileDate ? quint32(FromFileDate) : 0u);
    return state;
}

QString EditionText(quint32 edition)
{
    return edition == Utf8 ? QStringLiteral("UTF-8版（utf_ken_all.csv）") : QStringLiteral("Shift_JIS版（KEN_ALL.CSV）");
}

// Whether a change file of month may follow what the list has: in month order, once each.
QString MonthOrderError(const PostcodeListState& state, bool deletions, int month)
{
    // Additions and deletions keep separate months, so each kind is ordered on its own.
    const int last = static_cast<int>(deletions ? state.DeleteMonth : state.AddMonth);
    const bool exact = (state.Flags & (deletions ? DeleteExact : AddExact)) != 0;
    const QString what = deletions ? QStringLiteral("削除") : QStringLiteral("追加");
    if (last == 0)
        return {};   // the whole file's month is not known: any month may follow
    // A month known only from the whole file's date may or may not be in it already: applying
    // it again changes nothing.
    const int first = exact ? NextMonth(last) : last;
    if (month < first)
        return QStringLiteral("%1の%2は読み込み済みです（%3の更新まで反映されています）")
            .arg(PostcodeMonthText(month), what, PostcodeMonthText(last));
    // A month after the one following last would leave a month out, so it is refused.
    if (month > NextMonth(last))
        return QStringLiteral("%1の%2の前に%3の%2を読み込んでください（今は%4の更新まで反映されています。"
                              "全国一括のデータを読み込み直しても最新になります）")
            .arg(PostcodeMonthText(month), what, PostcodeMonthText(NextMonth(last)), PostcodeMonthText(last));
    return {};
}

// What names a row for the monthly changes: everything published, or all but the readings
// (the two kana editions write them differently).
size_t IdentityHash(const PostcodeAddressRow& r, bool withKana)
{
    // IdentityHash and SameRow use the same fields for each withKana setting, so rows that SameRow
    // calls equal always hash equal, which the multi-hash lookups in ApplyChanges depend on.
    const size_t place = qHashMulti(0, r.Code, r.Prefecture, r.City, r.Town);
    return withKana ? qHashMulti(place, r.PrefectureKana, r.CityKana, r.TownKana) : place;
}

bool SameRow(const PostcodeAddressRow& a, const PostcodeAddressRow& b, bool withKana)
{
    return a.Code == b.Code && a.Town == b.Town && a.City == b.City && a.Prefecture == b.Prefecture
        && (!withKana || (a.TownKana == b.TownKana && a.CityKana == b.CityKana && a.PrefectureKana == b.PrefectureKana));
}

size_t IdentityHash(const PostcodeOfficeRow& r, bool withKana)
{
    // Office rows are also told apart by the office name and block, and their only reading is the
    // name's.
    const size_t place = qHashMulti(0, r.Code, r.Name, r.Prefecture, r.City, r.Town, r.Block);
    return withKana ? qHashMulti(place, r.NameKana) : place;
}

bool SameRow(const PostcodeOfficeRow& a, const PostcodeOfficeRow& b, bool withKana)
{
    return a.Code == b.Code && a.Name == b.Name && a.Block == b.Block && a.Town == b.Town && a.City == b.City
        && a.Prefecture == b.Prefecture && (!withKana || a.NameKana == b.NameKana);
}

// Applies a change file's rows to a list: additions that are there already and deletions that
// are not are counted, not failed; a deletion whose readings differ (the other kana edition)
// still finds its row when the rest names one row only. The few changes are looked up while
// the list is read once; the list itself is not indexed.
template <typename Row>
void ApplyChanges(std::vector<Row>& rows, std::vector<Row>& changes, bool deletions, PostcodeImportResult& result)
{
    // Different changes may share a hash, so every hit is confirmed with SameRow.
    QMultiHash<size_t, size_t> exact;   // a change's hash -> the change
    for (size_t c = 0; c < changes.size(); ++c)
        exact.insert(IdentityHash(changes[c], true), c);
    if (!deletions) {
        // Additions: first mark the changes the list already holds, then append the others in file
        // order.
        std::vector<bool> present(changes.size(), false);
        for (const Row& row : rows) {
            const size_t h = IdentityHash(row, true);
            for (auto it = exact.constFind(h); it != exact.constEnd() && it.key() == h; ++it)
                if (SameRow(row, changes[*it], true))
                    present[*it] = true;
        }
        // A row twice in the file is added once.
        QMultiHash<size_t, size_t> added;
        for (size_t c = 0; c < changes.size(); ++c) {
            const size_t h = IdentityHash(changes[c], true);
            bool twice = false;
            for (auto it = added.constFind(h); it != added.constEnd() && it.key() == h && !twice; ++it)
                twice = SameRow(rows[*it], changes[c], true);
            if (present[c] || twice) {
                ++result.Unchanged;
                continue;
            }
            // added points at the appended row, not at the change, because changes[c] is moved
            // from on the next line and a later duplicate must compare against rows.
            added.insert(h, rows.size());
            rows.push_back(std::move(changes[c]));
            ++result.Changed;
        }
        return;
    }
    // Deletions: gone marks list rows to drop, and found marks changes that matched a row on every
    // field including the readings.
    std::vector<bool> gone(rows.size(), false);
    std::vector<bool> found(changes.size(), false);
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t h = IdentityHash(rows[i], true);
        for (auto it = exact.constFind(h); it != exact.constEnd() && it.key() == h; ++it) {
            // !found lets a change remove one row only, and break lets a row be taken by one
            // change only, so two equal deletions remove two equal rows.
            if (!found[*it] && SameRow(rows[i], changes[*it], true)) {
                found[*it] = true;
                gone[i] = true;
                break;
            }
        }
    }
    // What the readings alone kept from being found: by the rest, when that names one row only.
    QMultiHash<size_t, size_t> loose;
    for (size_t c = 0; c < changes.size(); ++c)
        if (!found[c])
            loose.insert(IdentityHash(changes[c], false), c);
    // candidates[c] collects every row not yet gone that matches change c without the readings.
    std::vector<std::vector<size_t>> candidates(changes.size());
    if (!loose.isEmpty()) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (gone[i])
                continue;
            const size_t h = IdentityHash(rows[i], false);
            for (auto it = loose.constFind(h); it != loose.constEnd() && it.key() == h; ++it)
                if (SameRow(rows[i], changes[*it], false))
                    candidates[*it].push_back(i);
        }
    }
    for (size_t c = 0; c < changes.size(); ++c) {
        if (found[c]) {
            ++result.Changed;
        } else if (candidates[c].size() == 1 && !gone[candidates[c][0]]) {
            gone[candidates[c][0]] = true;
            ++result.Changed;
        } else {
            ++result.Unchanged;
        }
    }
    // Compacts the kept rows in place, keeping their order.
    size_t kept = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!gone[i])
            rows[kept++] = std::move(rows[i]);
    rows.resize(kept);
}

QString FormatName(bool utf8, bool offices)
{
    if (offices)
        return utf8 ? QStringLiteral("JIGYOSYO.CSV (UTF-8)") : QStringLiteral("JIGYOSYO.CSV (Shift_JIS)");
    return utf8 ? QStringLiteral("UTF-8") : QStringLiteral("KEN_ALL.CSV (Shift_JIS)");
}

void FinishSkips(PostcodeImportResult& result, const PostcodeSkips& skips)
{
    result.Skipped = skips.Listed;
    result.SkippedCount = skips.Count;
}

QString NoRowsError(int rows, bool offices)
{
    // A zero count gives the "no data" message; a nonzero count means rows were there but none
    // could be read as postcode data.
    if (rows == 0)
        return QStringLiteral("郵便番号のデータがありません");
    return offices ? QStringLiteral("事業所の郵便番号のデータとして読める行がありません")
                   : QStringLiteral("郵便番号のデータとして読める行がありません");
}

} // namespace

QString PostcodeImportOutcome(const PostcodeImportResult& r)
{
    switch (r.Kind) {
    case PostcodeFileKind::Addresses:
        return QStringLiteral("郵便番号データを読み込みました（%1地域、郵便番号%2件）").arg(r.Areas).arg(r.Codes);
    case PostcodeFileKind::Offices:
        return QStringLiteral("事業所の個別郵便番号を読み込みました（%1件）").arg(r.Offices);
    case PostcodeFileKind::AddressAdditions:
    case PostcodeFileKind::OfficeAdditions:
        // Unchanged additions were already in the list; their clause is added only when there are
        // some.
        return QStringLiteral("%1の追加を反映しました（%2件%3）")
            .arg(PostcodeMonthText(r.Month))
            .arg(r.Changed)
            .arg(r.Unchanged > 0 ? QStringLiteral("、追加済み%1件").arg(r.Unchanged) : QString());
    case PostcodeFileKind::AddressDeletions:
    case PostcodeFileKind::OfficeDeletions:
        return QStringLiteral("%1の削除を反映しました（%2件%3）")
            .arg(PostcodeMonthText(r.Month))
            .arg(r.Changed)
            .arg(r.Unchanged > 0 ? QStringLiteral("、見つからなかった行%1件").arg(r.Unchanged) : QString());
    }
    return {};
}

QString PostcodeMonthText(int yyyymm)
{
    if (yyyymm <= 0)
        return QStringLiteral("不明");
    // For example, 202401 gives "2024年1月".
    return QStringLiteral("%1年%2月").arg(yyyymm / 100).arg(yyyymm % 100);
}

int ParsePostcodeMonth(const QString& text)
{
    // Accepts "2401", "24-01", "202401" and "2024-01"; for "202401", the two-digit branch fails at
    // the end and the four-digit one matches.
    static const QRegularExpression form(QStringLiteral("^(\\d{2}|\\d{4})-?(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return 0;
    int year = m.captured(1).toInt();
    if (year < 100)
        year += 2000;
    const int month = m.captured(2).toInt();
    // For example, "2024-13" and "9901" (1999 passes, "99" → 2099 passes too) are checked by
    // range: month 13 gives 0, and years outside 1998 to 2200 give 0.
    if (month < 1 || month > 12 || year < 1998 || year > 2200)
        return 0;
    return year * 100 + month;
}

QByteArray BuildPostcodeIndex(const QByteArray& published, PostcodeImportResult& result)
{
    // Reset first, so nothing from an earlier call survives in result.
    result = PostcodeImportResult();
    Source s = Unpack(published, QString());
    if (!s.Ok) {
        result.Error = s.Error;
        return {};
    }
    result.Member = s.Member;
    const bool utf8 = IsUtf8Source(s.Bytes);
    result.Format = FormatName(utf8, false);
    // An office list is refused here; this path builds address lists only.
    if (PostcodeShapeOf(WithoutBom(s.Bytes)) == PostcodeRowShape::Offices) {
        result.Error = QStringLiteral("事業所の個別郵便番号のデータ（JIGYOSYO.CSV）です。"
                                      "住所の郵便番号のデータ（KEN_ALL.CSV または utf_ken_all.csv）を読み込んでください");
        return {};
    }
    PostcodeSkips skips;
    std::vector<PostcodeAddressRow> rows;
    ReadPostcodeAddressRows(WithoutBom(s.Bytes), utf8, rows, skips, &result.Rows);
    // The source text is freed once its rows are parsed, before the index is built.
    s.Bytes.clear();
    FinishSkips(result, skips);
    if (rows.empty()) {
        result.Error = NoRowsError(result.Rows, false);
        return {};
    }
    PostcodeListState state;
    state.Edition = utf8 ? Utf8 : ShiftJis;
    // The index gets an empty office list with a default state.
    const QByteArray index = WritePostcodeIndex(std::move(rows), state, {}, PostcodeListState(), &result.Codes, &result.Areas);
    result.Ok = true;
    return index;
}

PostcodeImportResult ImportPostcodeFile(const QString& source, const QString& indexPath, int month)
{
    PostcodeImportResult result;
    // Checked before opening, so a missing file, folder or FIFO is reported with its own reason.
    if (const QString why = UnreadableReason(source); !why.isEmpty()) {
        result.Error = why;
        return result;
    }
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = QStringLiteral("%1 を開けません: %2").arg(source, file.errorString());
        return result;
    }
    if (file.size() > kSourceLimit) {
        result.Error = QStringLiteral("%1 は郵便番号データにしては大きすぎます（%2 MB まで）").arg(source).arg(kSourceLimit >> 20);
        return result;
    }
    // Reading stops one byte past the limit, even if the file has grown since its size was taken.
    Source s = Unpack(file.read(kSourceLimit + 1), QFileInfo(source).fileName());
    if (!s.Ok) {
        result.Error = s.Error;
        return result;
    }
    if (s.Member.isEmpty()) {
        const QDate date = QFileInfo(source).lastModified().date();
        s.Year = date.year();
        s.Month = date.month();
    }
    result.Member = s.Member;
    // A zip's member may have been renamed; the archive's own name then tells.
    NameKind kind = KindOfName(s.Name);
    if (!kind.Change && !s.Member.isEmpty())
        kind = KindOfName(QFileInfo(source).fileName());

    const bool utf8 = IsUtf8Source(s.Bytes);
    const QByteArrayView text = WithoutBom(s.Bytes);
    const PostcodeRowShape shape = PostcodeShapeOf(text);
    // A change file's kind comes from its name; otherwise the rows' shape decides, and an unknown
    // shape counts as addresses.
    const bool offices = kind.Change ? kind.Offices : shape == PostcodeRowShape::Offices;
    result.Format = FormatName(utf8, offices);
    if (kind.Change) {
        if (kind.Month == 0) {
            result.Error = QStringLiteral("%1: ファイル名の年月が読めません").arg(s.Name);
            return result;
        }
        result.Month = kind.Month;
        result.Kind = offices ? (kind.Deletions ? PostcodeFileKind::OfficeDeletions : PostcodeFileKind::OfficeAdditions)
                              : (kind.Deletions ? PostcodeFileKind::AddressDeletions : PostcodeFileKind::AddressAdditions);
        // A name and contents of different kinds are refused; an unknown shape is let through on
        // the name alone.
        if (shape != PostcodeRowShape::Unknown && (shape == PostcodeRowShape::Offices) != offices) {
            result.Error = offices ? QStringLiteral("%1 は事業所の更新の名前ですが、中身は住所の郵便番号のデータです").arg(s.Name)
                                   : QStringLiteral("%1 は住所の更新の名前ですが、中身は事業所の郵便番号のデータです").arg(s.Name);
            return result;
        }
    } else {
        result.Kind = offices ? PostcodeFileKind::Offices : PostcodeFileKind::Addresses;
        // A whole file's month is the one given, else the source's date (the zip member's date or
        // the file's modification time), else 0.
        result.Month = month > 0 ? month : (s.Year > 0 ? s.Year * 100 + s.Month : 0);
    }

    PostcodeSkips skips;
    std::vector<PostcodeAddressRow> areaRows;
    std::vector<PostcodeOfficeRow> officeRows;
    if (offices)
        ReadPostcodeOfficeRows(text, utf8, officeRows, skips, &result.Rows);
    else
        ReadPostcodeAddressRows(text, utf8, areaRows, skips, &result.Rows);
    s.Bytes.clear();
    FinishSkips(result, skips);

    // What the index holds now: a whole file replaces one list and keeps the other.
    PostcodeDictionary existing;
    QString loadError;
    const bool hadIndex = QFileInfo::exists(indexPath);
    // A missing index is not an error here; an index that fails to load leaves loaded false with
    // loadError set.
    const bool loaded = hadIndex && existing.Load(indexPath, &loadError);
    const PostcodeIndexStatus status = existing.Status();
    PostcodeListState areaState = StateOf(status.Addresses);
    PostcodeListState officeState = StateOf(status.Offices);
    std::vector<PostcodeAddressRow> areas;
    std::vector<PostcodeOfficeRow> officeList;

    if (!kind.Change) {
        const int read = offices ? static_cast<int>(officeRows.size()) : static_cast<int>(areaRows.size());
        if (read == 0) {
            result.Error = NoRowsError(result.Rows, offices);
            return result;
        }
        PostcodeListState fresh;
        fresh.Edition = utf8 ? Utf8 : ShiftJis;
        fresh.AddMonth = fresh.DeleteMonth = static_cast<quint32>(result.Month);
        // A month given by the caller is exact for both kinds; one from the file's date sets
        // neither exact flag, so MonthOrderError also accepts a change file of that same month.
        fresh.Flags = month > 0 ? quint32(AddExact | DeleteExact) : (result.Month > 0 ? quint32(FromFileDate) : 0u);
        if (offices) {
            officeList = std::move(officeRows);
            officeState = fresh;
            // The other list is kept only from a loaded index; otherwise the index is written with
            // the new list alone.
            if (loaded)
                areas = existing.AddressRows();
        } else {
            areas = std::move(areaRows);
            areaState = fresh;
            if (loaded)
                officeList = existing.OfficeRows();
        }
    } else {
        const PostcodeDataStatus& list = offices ? status.Offices : status.Addresses;
        if (!loaded || !list.Present) {
            // A loaded index without this list, or no index file at all, asks for the whole file
            // first; an index file that failed to load reports its load error instead.
            result.Error = loaded || !hadIndex
                ? (offices ? QStringLiteral("事業所の郵便番号のデータがまだありません。先に JIGYOSYO.CSV（jigyosyo.zip）を読み込んでください")
                           : QStringLiteral("住所の郵便番号のデータがまだありません。先に全国一括のデータ（KEN_ALL.CSV または utf_ken_all.csv）を読み込んでください"))
                : loadError;
            return result;
        }
        PostcodeListState& state = offices ? officeState : areaState;
        // The monthly files of one edition update the list of that edition: their rows are
        // written as that edition writes them.
        const bool fileUtf8 = kind.Utf8Name || (utf8 && std::any_of(text.begin(), text.end(), [](char c) { return c & 0x80; }));
        // The edition is checked only for address lists; office change files apply to either
        // edition.
        if (!offices && ((state.Edition == Utf8) != fileUtf8)) {
            result.Error = QStringLiteral("%1 は%2の更新ですが、索引は%3から作られています。同じ版の更新を読み込んでください")
                               .arg(s.Name, EditionText(fileUtf8 ? Utf8 : ShiftJis), EditionText(state.Edition));
            return result;
        }
        if (const QString order = MonthOrderError(state, kind.Deletions, kind.Month); !order.isEmpty()) {
            result.Error = order;
            return result;
        }
        areas = existing.AddressRows();
        officeList = existing.OfficeRows();
        // The old dictionary is dropped once its rows are copied out.
        existing = PostcodeDictionary();
        if (offices)
            ApplyChanges(officeList, officeRows, kind.Deletions, result);
        else
            ApplyChanges(areas, areaRows, kind.Deletions, result);
        // Only the month of the kind applied moves, and from now on it is exact.
        if (kind.Deletions) {
            state.DeleteMonth = static_cast<quint32>(kind.Month);
            state.Flags |= DeleteExact;
        } else {
            state.AddMonth = static_cast<quint32>(kind.Month);
            state.Flags |= AddExact;
        }
    }
    existing = PostcodeDictionary();   // the old index is read no more: it may be replaced

    result.Offices = static_cast<int>(officeList.size());
    // Both lists are moved into the writer, which also fills the code and area counts.
    const QByteArray index
        = WritePostcodeIndex(std::move(areas), areaState, std::move(officeList), officeState, &result.Codes, &result.Areas);
    // The app-data folder is ours: made with its parents, as at start-up.
    const QString folder = QFileInfo(indexPath).absolutePath();
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    QString error;
    // Nothing is written before this point, so every earlier error leaves the old index as it was.
    if (!WriteOutputFile(indexPath, index, &error)) {
        result.Error = QStringLiteral("%1 に書き込めません: %2").arg(OutputName(indexPath), error);
        return result;
    }
    result.Ok = true;
    return result;
}

} // namespace kavrel
