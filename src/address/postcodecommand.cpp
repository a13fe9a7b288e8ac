/*
 * Runs the postcode subcommand in one of three modes. import reads a published file into the index
 * through ImportPostcodeFile, sends skipped rows to standard error and prints a summary. --status
 * loads the index and prints each list's counts and the month it is current to. Otherwise the
 * words form one query: it is a postcode when it normalizes to seven digits, and an address or
 * office name when it does not. Texts from files, the index or the command line pass through
 * VisibleControls before they are printed.
 */
#include "address/postcodecommand.h"

#include "address/postcodebuilder.h"
#include "address/postcodedictionary.h"
#include "common/regularfile.h"
#include "common/subcommand.h"
#include "common/visibletext.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>

namespace kavrel {

namespace {

// Sends the text to the given C stream as its UTF-8 bytes, with no conversion to the locale's
// encoding.
void Print(std::FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

// Builds one output line per area: the code, the full address, then the note in fullwidth brackets
// when it has one. Controls are made visible after joining, so no field can add a line break of
// its own.
QString AreaLine(const PostcodeArea& area)
{
    QString line = area.Code + u' ' + area.Address();
    if (!area.Note.isEmpty())
        line += u'（' + area.Note + u'）';
    return VisibleControls(line) + u'\n';
}

// Builds one line per office: the code, the address and the name, then in brackets whether it is a
// post office box or an office, and its handling branch when one is recorded.
QString OfficeLine(const PostcodeOffice& office)
{
    const QString kind = office.PostOfficeBox ? QStringLiteral("私書箱") : QStringLiteral("事業所");
    QString line = office.Code + u' ' + office.Address() + u' ' + office.Name + u'（' + kind;
    if (!office.Branch.isEmpty())
        line += QStringLiteral("、取扱局 ") + office.Branch;
    return VisibleControls(line + u'）') + u'\n';
}

// Groups digits the Japanese way, e.g. 123456 gives "123,456".
QString Count(int n)
{
    return QLocale(QLocale::Japanese).toString(n);
}

// When AddMonth and DeleteMonth differ, only one half of a month's changes is in, and the later
// month is named. For example, AddMonth 202402 with DeleteMonth 202401 notes that February's
// additions are applied. The file-date remark appears only when the month came from a file's date
// and the two halves were not both recorded exactly.
QString MonthLine(const PostcodeDataStatus& s)
{
    QString line;
    const int month = s.Month();
    if (month <= 0)
        return QStringLiteral("いつの更新までかは不明");
    line = QStringLiteral("%1の更新まで").arg(PostcodeMonthText(month));
    // One half of the next month's changes already in.
    if (s.AddMonth > s.DeleteMonth)
        line += QStringLiteral("（%1の追加も反映）").arg(PostcodeMonthText(s.AddMonth));
    else if (s.DeleteMonth > s.AddMonth)
        line += QStringLiteral("（%1の削除も反映）").arg(PostcodeMonthText(s.DeleteMonth));
    if (s.FromFileDate && !(s.AddExact && s.DeleteExact))
        line += QStringLiteral("（ファイルの日付による）");
    return line;
}

// After the index path there is one line for addresses and one for offices. Each gives its counts
// and month, or says that list was never loaded.
QString StatusText(const QString& path, const PostcodeDictionary& d)
{
    const PostcodeIndexStatus s = d.Status();
    QString out = QStringLiteral("索引: %1\n").arg(VisibleControls(path));
    if (s.Addresses.Present)
        out += QStringLiteral("住所の郵便番号: %1地域、郵便番号%2件（%3版）、%4\n")
                   .arg(Count(s.Addresses.Entries), Count(s.Addresses.Codes), s.Addresses.Edition, MonthLine(s.Addresses));
    else
        out += QStringLiteral("住所の郵便番号: 読み込まれていません\n");
    if (s.Offices.Present)
        out += QStringLiteral("事業所の個別郵便番号: %1件、郵便番号%2件、%3\n")
                   .arg(Count(s.Offices.Entries), Count(s.Offices.Codes), MonthLine(s.Offices));
    else
        out += QStringLiteral("事業所の個別郵便番号: 読み込まれていません\n");
    return out;
}

// Names the zip member when the file came from an archive, and the path given otherwise. Change
// files report Changed, and they mention Unchanged only when it is above zero.
QString ImportSummary(const QString& file, const PostcodeImportResult& r, const QString& dict)
{
    const QString source = VisibleControls(r.Member.isEmpty() ? file : r.Member);
    const QString target = VisibleControls(dict);
    switch (r.Kind) {
    case PostcodeFileKind::Addresses:
        return QStringLiteral("%1 %2: %3行、%4地域、郵便番号%5件 → %6\n")
            .arg(source, r.Format)
            .arg(r.Rows)
            .arg(r.Areas)
            .arg(r.Codes)
            .arg(target);
    case PostcodeFileKind::Offices:
        return QStringLiteral("%1 %2: %3行、事業所%4件 → %5\n").arg(source, r.Format).arg(r.Rows).arg(r.Offices).arg(target);
    case PostcodeFileKind::AddressAdditions:
    case PostcodeFileKind::OfficeAdditions:
        return QStringLiteral("%1 %2の追加: %3件を追加しました%4 → %5\n")
            .arg(source, PostcodeMonthText(r.Month))
            .arg(r.Changed)
            .arg(r.Unchanged > 0 ? QStringLiteral("（%1件は追加済みでした）").arg(r.Unchanged) : QString())
            .arg(target);
    case PostcodeFileKind::AddressDeletions:
    case PostcodeFileKind::OfficeDeletions:
        return QStringLiteral("%1 %2の削除: %3件を削除しました%4 → %5\n")
            .arg(source, PostcodeMonthText(r.Month))
            .arg(r.Changed)
            .arg(r.Unchanged > 0 ? QStringLiteral("（%1件は見つかりませんでした）").arg(r.Unchanged) : QString())
            .arg(target);
    }
    return {};
}

} // namespace

int RunPostcodeCommand(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption dictOption(QStringLiteral("dict"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption monthOption(QStringLiteral("month"), QString(), QStringLiteral("YYYY-MM"));
    const QCommandLineOption statusOption(QStringLiteral("status"));
    parser.addOption(dictOption);
    parser.addOption(monthOption);
    parser.addOption(statusOption);
    if (!ParseSubCommandWords(parser, args))
        return kExitUsage;
    const QStringList words = parser.positionalArguments();
    const bool status = parser.isSet(statusOption);
    // Exactly one of --status or positional words is needed: both, or neither, is a usage error.
    if (words.isEmpty() != status)
        return kExitUsage;
    const QString given = parser.value(dictOption);
    const QString dict = given.isEmpty() ? DefaultPostcodeIndexPath() : given;

    // words is non-empty here whenever status is false, by the check above. Because of this, a
    // query whose first word is import is always taken as this command.
    if (!status && words[0] == u"import") {
        if (words.size() != 2)
            return kExitUsage;
        // month stays 0 without --month, and ImportPostcodeFile then takes the month from the
        // file's date.
        int month = 0;
        if (parser.isSet(monthOption)) {
            month = ParsePostcodeMonth(parser.value(monthOption));
            if (month == 0)
                return CommandFailed(QStringLiteral("%1: 年月は 2024-01 のように書いてください").arg(parser.value(monthOption)));
        }
        // The index is a file the program reads back: not standard output, nor a device or a pipe.
        if (dict == u"-")
            return CommandFailed(QStringLiteral("索引は標準出力には書けません。--dict には索引のファイルを指定してください"));
        // An existing path that is not a regular file is refused before the import is attempted.
        if (QFileInfo(dict).exists() && !IsRegularFile(dict))
            return CommandFailed(QStringLiteral("%1 は通常のファイルではないので索引にできません").arg(dict));
        const PostcodeImportResult r = ImportPostcodeFile(words[1], dict, month);
        const QString shown = VisibleControls(words[1]);
        // Skipped rows are reported even when the import failed. Only the listed ones are shown by
        // row, and the rest appear as a single count.
        for (const QString& row : r.Skipped)
            Print(stderr, shown + QStringLiteral(": ") + VisibleControls(row) + u'\n');
        if (r.SkippedCount > r.Skipped.size())
            Print(stderr, shown + QStringLiteral(": ほか%1行も読めませんでした\n").arg(r.SkippedCount - r.Skipped.size()));
        if (!r.Ok)
            return CommandFailed(r.Error);
        Print(stdout, ImportSummary(words[1], r, dict));
        if (r.SkippedCount > 0)
            Print(stdout, QStringLiteral("読めなかった%1行は飛ばしました\n").arg(r.SkippedCount));
        return kExitDone;
    }
    // --month belongs only to import, so with --status or a query it is a usage error.
    if (parser.isSet(monthOption))
        return kExitUsage;

    QString error;
    PostcodeDictionary dictionary;
    // A missing or damaged index fails with a hint on where to get the data.
    if (!dictionary.Load(dict, &error))
        return CommandFailed(error + QStringLiteral("。") + PostcodeSourceHint());
    if (status) {
        Print(stdout, StatusText(dict, dictionary));
        return kExitDone;
    }
    const QString query = words.join(u' ');
    std::vector<PostcodeArea> areas;
    std::vector<PostcodeOffice> offices;
    int officeTotal = 0;
    // Caps the offices listed for an address or name query. A postcode query lists all of its
    // offices.
    constexpr int kListedOffices = 20;
    // Seven digits after normalization make the query a postcode; e.g. "〒100-0001" becomes
    // "1000001".
    if (!NormalizePostcode(query).isEmpty()) {
        areas = dictionary.Lookup(query);
        offices = dictionary.Offices(query);
        officeTotal = static_cast<int>(offices.size());
    } else {
        areas = dictionary.LookupAddress(query);
        // Offices by name, or at the address; all of an area's offices only when no area is named.
        offices = dictionary.FindOffices(query, kListedOffices, &officeTotal, areas.empty());
    }
    if (areas.empty() && offices.empty())
        return CommandFailed(QStringLiteral("%1: 該当する郵便番号がありません").arg(query));
    QString out;
    for (const PostcodeArea& area : areas)
        out += AreaLine(area);
    for (const PostcodeOffice& office : offices)
        out += OfficeLine(office);
    // officeTotal counts every office FindOffices matched. Any beyond the listed ones are reported
    // in one line; for a postcode query the total equals the list, so no line is added.
    if (officeTotal > static_cast<int>(offices.size()))
        out += QStringLiteral("ほか事業所%1件\n").arg(officeTotal - static_cast<int>(offices.size()));
    Print(stdout, out);
    return kExitDone;
}

} // namespace kavrel
