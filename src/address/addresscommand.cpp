/*
 * Runs the address-book subcommands from the command line: listing groups and records, importing,
 * exporting CSV, checking postcodes and duplicates, merging records, and reading or setting card
 * marks. ParseOptions reads every option into one Options value. RunAddressCommand then takes the
 * first positional word as the verb, checks which options and how many further words that verb
 * allows, and returns kExitUsage otherwise. Each verb that works on one group gets its folder
 * through GroupFolderOf before touching data. Reports go to standard output and warnings to
 * standard error, with record text passed through VisibleControls first.
 */
#include "address/addresscommand.h"

#include "address/addresscheck.h"
#include "address/addressexchange.h"
#include "address/addressreader.h"
#include "address/addressstore.h"
#include "address/cardhistory.h"
#include "address/historyfile.h"
#include "address/postcodedictionary.h"
#include "common/subcommand.h"
#include "common/outputfile.h"
#include "common/visibletext.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace kavrel {

namespace {

// Writes the text as UTF-8 bytes with no newline added; callers end each line themselves.
void Print(std::FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

// Files whose names are no known encoding are named, never left out in silence.
void WarnUnreadable(const QString& folder, const QStringList& names)
{
    // One line on standard error per name, naming the folder as well.
    for (const QString& name : names)
        Print(stderr, VisibleControls(QStringLiteral("kavrel: %1: ファイル名の文字コードを読めません: %2").arg(folder, name)) + u'\n');
}

struct Options {
    QString Root;
    // -1 until --group is given; verbs that need a group refuse a negative one.
    int Group = -1;
    int Year = 0;            // 0: not given
    // Set when --year is not a number or IsCardYear rejects it; only the verbs that use the year
    // report it.
    bool YearBad = false;
    // The CardMark of the last mark option found in the order --sent, --received, --mourning;
    // meaningful only when Marks is 1.
    int Mark = 0;
    int Marks = 0;           // how many of --sent, --received, --mourning
    bool Clear = false;
    // Path of the postcode index; empty means the default one.
    QString Dict;
    // Positional words: the first is the verb, which RunAddressCommand takes off.
    QStringList Words;
};

bool ParseOptions(const QStringList& args, Options* o)
{
    QCommandLineParser parser;
    const QCommandLineOption dataOption(QStringLiteral("data"), QString(), QStringLiteral("ROOT"));
    const QCommandLineOption groupOption(QStringLiteral("group"), QString(), QStringLiteral("N"));
    const QCommandLineOption yearOption(QStringLiteral("year"), QString(), QStringLiteral("YYYY"));
    const QCommandLineOption sentOption(QStringLiteral("sent"));
    const QCommandLineOption receivedOption(QStringLiteral("received"));
    const QCommandLineOption mourningOption(QStringLiteral("mourning"));
    const QCommandLineOption clearOption(QStringLiteral("clear"));
    const QCommandLineOption dictOption(QStringLiteral("dict"), QString(), QStringLiteral("INDEX"));
    parser.addOption(dataOption);
    parser.addOption(groupOption);
    parser.addOption(yearOption);
    parser.addOption(sentOption);
    parser.addOption(receivedOption);
    parser.addOption(mourningOption);
    parser.addOption(clearOption);
    parser.addOption(dictOption);
    // A false result from ParseSubCommandWords makes the whole parse fail, which callers treat as
    // a usage error.
    if (!ParseSubCommandWords(parser, args))
        return false;
    // A bad year is only recorded here, so it stops history and mark but no other verb.
    if (parser.isSet(yearOption)) {
        bool ok = false;
        o->Year = parser.value(yearOption).toInt(&ok);
        o->YearBad = !ok || !IsCardYear(o->Year);
    }
    // Marks counts the mark options given, so mark can demand exactly one; with several, Mark
    // holds the last in this list, not the last typed.
    for (const auto& [option, mark] : {std::pair{&sentOption, MarkSent}, std::pair{&receivedOption, MarkReceived},
             std::pair{&mourningOption, MarkMourning}}) {
        if (parser.isSet(*option)) {
            o->Mark = mark;
            ++o->Marks;
        }
    }
    o->Clear = parser.isSet(clearOption);
    // Given more than once, the last counts; each must be a group number.
    for (const QString& value : parser.values(groupOption)) {
        bool ok = false;
        o->Group = value.toInt(&ok);
        // A negative value is refused, so -1 means "not given" only when --group is absent.
        if (!ok || o->Group < 0)
            return false;
    }
    o->Root = parser.value(dataOption);
    o->Dict = parser.value(dictOption);
    o->Words = parser.positionalArguments();
    // A given root always ends in "/", since paths and messages append to it directly, as in
    // "%2Add_Data".
    if (o->Root.isEmpty())
        o->Root = AddressBookRoot();
    else if (!o->Root.endsWith(u'/'))
        o->Root += u'/';
    return true;
}

// The group's folder, or a failure naming what is missing.
bool GroupFolderOf(const Options& o, QString* folder, QString* error)
{
    const GroupList groups = ReadGroupList(o.Root);
    // Only an index past the list is refused; a negative Group passes, so every caller checks
    // Group first.
    if (o.Group >= groups.Names.size()) {
        *error = QStringLiteral("グループ %1 がありません（%2Add_Data）").arg(o.Group).arg(o.Root);
        return false;
    }
    *folder = GroupFolder(o.Root, o.Group);
    return true;
}

QString Hyphenated(const QString& digits)
{
    // Seven digits become "〒123-4567"; anything else is printed as given.
    return digits.size() == 7 ? QStringLiteral("〒%1-%2").arg(digits.left(3), digits.mid(3)) : digits;
}

// One line a problem: file, name, postcode, reason, what the data suggests.
QString ProblemLine(const AddressProblem& p)
{
    QString suggestion;
    // A suggested code is shown rather than an address; with neither, the last column is empty, so
    // each line has five tab-separated columns.
    if (!p.SuggestedCode.isEmpty())
        suggestion = QStringLiteral("→ ") + Hyphenated(p.SuggestedCode);
    else if (!p.SuggestedAddress.isEmpty())
        suggestion = QStringLiteral("→ 住所 ") + p.SuggestedAddress;
    return VisibleControls(QStringLiteral("%1\t%2\t%3\t%4\t%5").arg(p.FileName, p.Name, p.Postcode, p.Reason, suggestion)) + u'\n';
}

int RunCheck(const Options& o)
{
    const QString dictPath = o.Dict.isEmpty() ? DefaultPostcodeIndexPath() : o.Dict;
    QString error;
    PostcodeDictionary dictionary;
    // The dictionary must load before any group is read; a failure ends the command with the hint
    // about the postcode data appended.
    if (!dictionary.Load(dictPath, &error))
        return CommandFailed(error + QStringLiteral("。") + PostcodeSourceHint());
    const GroupList groups = ReadGroupList(o.Root);
    // An empty group list fails even without --group; the message then names group 0.
    if (o.Group >= groups.Names.size() || groups.Names.isEmpty())
        return CommandFailed(QStringLiteral("グループ %1 がありません（%2Add_Data）").arg(std::max(o.Group, 0)).arg(o.Root));
    // Without --group every group is checked, from 0 to the last.
    const int first = o.Group < 0 ? 0 : o.Group;
    const int last = o.Group < 0 ? static_cast<int>(groups.Names.size()) - 1 : o.Group;
    int checked = 0, problems = 0, duplicates = 0;
    QString out;
    for (int g = first; g <= last; ++g) {
        const AddressCheck check = CheckAddressGroup(GroupFolder(o.Root, g), dictionary);
        checked += check.Checked;
        problems += static_cast<int>(check.Problems.size());
        duplicates += static_cast<int>(check.Duplicates.size());
        // Each group's heading gives its index, its name and how many records were read.
        out += VisibleControls(QStringLiteral("グループ%1（%2）: %3件").arg(g).arg(groups.Names[g]).arg(check.Checked)) + u'\n';
        for (const AddressProblem& p : check.Problems)
            out += ProblemLine(p);
        for (const DuplicateSet& d : check.Duplicates)
            out += VisibleControls(QStringLiteral("重複\t%1\t%2").arg(d.FileNames.join(QStringLiteral("、")), d.Reason)) + u'\n';
        // Unreadable records go to standard error as each group is finished, while the report is
        // gathered and printed at the end, so these warnings come before it.
        for (const QString& u : check.Unreadable)
            Print(stderr, VisibleControls(u) + u'\n');
    }
    // The totals line ends the report; problems found do not change the exit status.
    out += QStringLiteral("%1件のうち、郵便番号か住所に問題のあるもの%2件、重複%3組\n").arg(checked).arg(problems).arg(duplicates);
    Print(stdout, out);
    return kExitDone;
}

// The later records merged into the first: the first is written, then the others removed.
int RunMerge(const Options& o)
{
    QString folder, error;
    if (!GroupFolderOf(o, &folder, &error))
        return CommandFailed(error);
    QStringList files = o.Words;
    // Repeated names are dropped first, so one file named twice counts once and may leave too few
    // for a merge.
    files.removeDuplicates();
    if (files.size() < 2)
        return kExitUsage;
    std::vector<AddressRecord> others;
    // Every record is loaded before anything is written, so a file that fails to load leaves the
    // group as it was.
    RecordLoad first = LoadRecord(folder, files[0]);
    if (!first.Ok)
        return CommandFailed(first.Error);
    // The merged record is marked when any of its sources is.
    bool marked = IsMarkedRecord(files[0]);
    for (qsizetype i = 1; i < files.size(); ++i) {
        const RecordLoad load = LoadRecord(folder, files[i]);
        if (!load.Ok)
            return CommandFailed(load.Error);
        marked = marked || IsMarkedRecord(files[i]);
        others.push_back(load.Record);
    }
    AddressRecord merged = MergeAddressRecords(first.Record, others);
    // The first file is saved before any other is deleted; if a delete then fails, the merge is
    // already saved and the message names the saved file.
    const RecordSave save = SaveRecord(folder, files[0], merged, marked);
    if (save.Outcome != SaveOutcome::Saved)
        return CommandFailed(save.Error);
    for (qsizetype i = 1; i < files.size(); ++i)
        if (!DeleteRecord(folder, files[i], nullptr, &error))
            return CommandFailed(QStringLiteral("%1（%2 には統合済みです）").arg(error, save.FileName));
    // The count is the number of records merged in, not counting the first.
    Print(stdout, VisibleControls(QStringLiteral("%1: %2件を統合しました").arg(save.FileName).arg(files.size() - 1)) + u'\n');
    return kExitDone;
}

} // namespace

int RunAddressCommand(const QStringList& args)
{
    Options o;
    // A failed parse or a missing verb is a usage error.
    if (!ParseOptions(args, &o) || o.Words.isEmpty())
        return kExitUsage;
    const QString verb = o.Words.takeFirst();
    QString folder, error;

    if (verb == u"list") {
        if (!o.Words.isEmpty())
            return kExitUsage;
        // Without --group, list prints each group's index, name and record count.
        if (o.Group < 0) {
            const GroupList groups = ReadGroupList(o.Root);
            QString out;
            for (int g = 0; g < groups.Names.size(); ++g)
                out += QStringLiteral("%1\t%2\t%3件\n").arg(g).arg(VisibleControls(groups.Names[g]))
                           .arg(ListAddressRecords(GroupFolder(o.Root, g)).size());
            Print(stdout, out);
            return kExitDone;
        }
        if (!GroupFolderOf(o, &folder, &error))
            return CommandFailed(error);
        QStringList unreadable;
        const std::vector<RecordSummary> records = ListGroupRecords(folder, &unreadable);
        WarnUnreadable(folder, unreadable);
        QString out;
        // ■ for a marked record, □ otherwise, then file name, name 1 and postcode, separated by
        // tabs.
        for (const RecordSummary& r : records)
            out += QStringLiteral("%1\t%2\t%3\t%4\n")
                       .arg(r.Marked ? QStringLiteral("■") : QStringLiteral("□"), VisibleControls(r.FileName),
                           VisibleControls(r.Name1), VisibleControls(r.PostalCode));
        Print(stdout, out);
        return kExitDone;
    }

    if (verb == u"import") {
        // import takes exactly one file and needs a group.
        if (o.Words.size() != 1 || o.Group < 0)
            return kExitUsage;
        if (!GroupFolderOf(o, &folder, &error))
            return CommandFailed(error);
        const GroupImport result = ImportIntoGroup(folder, o.Words[0]);
        // Problems found while reading are printed even when the import then fails.
        for (const QString& problem : result.Problems)
            Print(stderr, VisibleControls(o.Words[0] + QStringLiteral(": ") + problem) + u'\n');
        if (!result.Ok)
            return CommandFailed(result.Error.isEmpty() ? QStringLiteral("%1 を読み込めません").arg(o.Words[0])
                                                        : result.Error);
        Print(stdout, QStringLiteral("%1 (%2): %3件を追加しました\n").arg(VisibleControls(o.Words[0]), result.Kind).arg(result.Added));
        return kExitDone;
    }

    if (verb == u"check") {
        if (!o.Words.isEmpty())
            return kExitUsage;
        return RunCheck(o);
    }

    if (verb == u"merge") {
        // merge needs a group and at least two names; RunMerge counts again after dropping
        // repeated ones.
        if (o.Group < 0 || o.Words.size() < 2)
            return kExitUsage;
        return RunMerge(o);
    }

    if (verb == u"export") {
        if (o.Words.size() != 1 || o.Group < 0)
            return kExitUsage;
        if (!GroupFolderOf(o, &folder, &error))
            return CommandFailed(error);
        int count = 0;
        QStringList unreadable;
        const QByteArray csv = ExportGroupCsv(folder, &count, &unreadable);
        WarnUnreadable(folder, unreadable);
        OutputFile out(o.Words[0]);
        // Open, Write and Commit must all succeed before the count is printed; the first failure
        // ends the command with OutputFile's reason.
        if (!out.Open() || !out.Write(csv) || !out.Commit())
            return CommandFailed(QStringLiteral("%1 に書き込めません: %2").arg(OutputName(o.Words[0]), out.Reason()));
        // The count goes beside the CSV text, not into it, when that is on standard output.
        Print(out.IsStandardOutput() ? stderr : stdout,
            QStringLiteral("%1: %2件\n").arg(VisibleControls(OutputName(o.Words[0]))).arg(count));
        return kExitDone;
    }
    if (verb == u"history") {
        // history only reads: a mark option, --clear or extra words make it a usage error.
        if (!o.Words.isEmpty() || o.Group < 0 || o.Marks > 0 || o.Clear)
            return kExitUsage;
        if (o.YearBad)
            return CommandFailed(QStringLiteral("年は%1年から%2年までです").arg(kFirstCardYear).arg(kLastCardYear));
        if (!GroupFolderOf(o, &folder, &error))
            return CommandFailed(error);
        // Without --year, the current card year is shown.
        const int year = o.Year ? o.Year : CurrentCardYear();
        bool ok = false;
        QStringList problems;
        const CardHistory history = ReadCardHistory(folder, &ok, &problems);
        // An unreadable history file fails the command; problems within a readable one are only
        // warned about.
        if (!ok)
            return CommandFailed(QStringLiteral("%1/%2 を読めません").arg(folder, kCardHistoryFile));
        for (const QString& problem : problems)
            Print(stderr, QStringLiteral("kavrel: %1: %2\n").arg(folder, problem));
        QStringList unreadable;
        const QStringList names = ListAddressRecords(folder, &unreadable);
        WarnUnreadable(folder, unreadable);
        QString out;
        for (const QString& name : names) {
            const int marks = history.Marks(HistoryName(name), year);
            out += VisibleControls(name) + u'\t';
            // One column per mark in the order sent, received, mourning: its letter when set, "-"
            // when not.
            for (const CardMark m : {MarkSent, MarkReceived, MarkMourning})
                out += (marks & m) ? CardMarkLetter(m) : QStringLiteral("-");
            out += u'\n';
        }
        Print(stdout, out);
        return kExitDone;
    }

    if (verb == u"mark") {
        // mark needs at least one record name, a group, exactly one mark option and an explicit
        // year.
        if (o.Words.isEmpty() || o.Group < 0 || o.Marks != 1 || o.Year == 0)
            return kExitUsage;
        if (o.YearBad)
            return CommandFailed(QStringLiteral("年は%1年から%2年までです").arg(kFirstCardYear).arg(kLastCardYear));
        if (!GroupFolderOf(o, &folder, &error))
            return CommandFailed(error);
        // Every record named must be there before anything is changed.
        DataWrite write(o.Root, {folder});
        // If the DataWrite cannot be prepared, the command ends before any name is checked.
        if (!write.Ready())
            return CommandFailed(write.Error());
        const QStringList names = ListAddressRecords(folder);
        QStringList missing;
        for (const QString& name : o.Words)
            if (!names.contains(name))
                missing << VisibleControls(name);
        if (!missing.isEmpty())
            return CommandFailed(QStringLiteral("%1: このデータはありません: %2").arg(folder, missing.join(QStringLiteral("、"))));
        // One SetMarks edit per named record, all for the same year and mark; On is false with
        // --clear.
        std::vector<HistoryEdit> edits;
        for (const QString& name : o.Words) {
            HistoryEdit e;
            e.Type = HistoryEdit::Kind::SetMarks;
            e.Folder = folder;
            e.Record = HistoryName(name);
            e.Year = o.Year;
            e.Marks = o.Mark;
            e.On = !o.Clear;
            edits.push_back(e);
        }
        ChangeSet changes;
        // PlanHistoryEdits turns the edits into file changes, and Apply writes that change set;
        // either failing ends the command with its error.
        if (!PlanHistoryEdits(edits, changes, nullptr, &error))
            return CommandFailed(error);
        const ChangeResult r = write.Apply(changes);
        if (!r.Ok)
            return CommandFailed(r.Error);
        // The message gives the year, the mark's letter, how many records were named, and whether
        // the mark was set or cleared.
        Print(stdout, QStringLiteral("%1年の%2を%3件%4ました\n")
                          .arg(o.Year)
                          .arg(CardMarkLetter(static_cast<CardMark>(o.Mark)))
                          .arg(o.Words.size())
                          .arg(o.Clear ? QStringLiteral("消し") : QStringLiteral("付け")));
        return kExitDone;
    }
    // Any other verb is a usage error.
    return kExitUsage;
}

} // namespace kavrel
