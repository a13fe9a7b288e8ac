/*
 * Runs the merge subcommand. ParseMergeOptions turns the words into MergeOptions and rejects any
 * combination that does not fit. RunMergeCommand then loads the sender and picks records from
 * either an address group folder or a CSV file, narrowed by the card year's history when a year is
 * given. It reads the template and resolves an optional label sheet layout. A MergeJob then writes
 * the records to a printer from MergePrinters or to a PDF. Only after a run that counts as done
 * does RecordSent write 出 marks for the printed records into the group's card history.
 */
#include "print/mergecommand.h"

#include "address/addressreader.h"
#include "address/cardhistory.h"
#include "address/historyfile.h"
#include "address/csvaddress.h"
#include "address/pagebarcodes.h"
#include "address/sender.h"
#include "common/folders.h"
#include "common/subcommand.h"
#include "common/visibletext.h"
#include "document/templatefile.h"
#include "print/labelsheet.h"
#include "print/mergejob.h"
#include "print/mergesource.h"
#include "print/printsettings.h"
#include "render/fonts.h"
#include "render/textmeasure.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <optional>

#include <malloc.h>
#include <unistd.h>

namespace kavrel {

namespace {

// Adds the program prefix to the message before it reaches CommandFailed, whose result becomes the
// exit code.
int Fail(const QString& message)
{
    return CommandFailed(QStringLiteral("kavrel: ") + message);
}

// The dispatcher prints the usage lines.
int MergeUsage()
{
    return kExitUsage;
}

// Filled by ParseMergeOptions, which has already checked how the options combine before
// RunMergeCommand reads any field.
struct MergeOptions {
    QString Template;
    QString DataRoot;
    // The group number when records come from an address group; exactly one of Group and Csv is
    // set, and a card year needs Group.
    std::optional<int> Group;
    QString Csv;
    bool All = false;
    QStringList Records;
    // One-based CSV row numbers, each at least 1.
    std::vector<int> Rows;
    bool Honorific = true;
    // Kept between 1 and 999 by the parser.
    int Copies = 1;
    QString Pdf;
    QString Printer;
    QString Sheet;                  // a layout's name or "custom,..."
    std::optional<QString> Start;   // checked against the sheet once it is known
    bool Outline = false;
    SenderOptions Sender;
    // 年賀状の一年: with a card year, which records the run takes and whether it records 出.
    int Year = 0;
    // Set for a year that parses as a number but fails IsCardYear, so that the run can fail with
    // the allowed range instead of the usage text.
    bool YearBad = false;
    // Stays Marked unless --unsent, --reply or --mourning-only is given, or named records are
    // combined with a year.
    CardChoice Choice = CardChoice::Marked;
    bool IncludeMourning = false;
    bool RecordSent = false;
};

bool ParseWhole(const QString& text, int* value)
{
    // The whole text must be an integer, so "12a" fails; the value is written even when it fails.
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

// "--record A B C" names several records (rows) up to the next option; the parser takes one value
// per option, so the run is spelled out as "--record A --record B --record C". The values of the
// other options are passed over as they are, whatever they look like. False when a run is empty.
bool SpellOutRuns(const QStringList& args, QStringList& words)
{
    static const QStringList valued = {QStringLiteral("--data"), QStringLiteral("--group"), QStringLiteral("--csv"),
        QStringLiteral("--pdf"), QStringLiteral("--printer"), QStringLiteral("--copies"), QStringLiteral("--sheet"),
        QStringLiteral("--start"), QStringLiteral("--year"), QStringLiteral("--sender-group"), QStringLiteral("--sender")};
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        words << a;
        // A valued option takes the next word whatever it is, so "--pdf --all" makes "--all" the
        // PDF name.
        if (valued.contains(a) && i + 1 < args.size()) {
            words << args[++i];
        } else if (a == u"--record" || a == u"--row") {
            int taken = 0;
            // The run ends at the next word starting with "--"; a word with one dash counts as a
            // value. For example "--row 2 5 --all" becomes "--row 2 --row 5 --all".
            while (i + 1 < args.size() && !args[i + 1].startsWith(u"--")) {
                if (taken++ > 0)
                    words << a;
                words << args[++i];
            }
            // "--record" or "--row" followed at once by another option, or by nothing, is refused.
            if (taken == 0)
                return false;
        }
    }
    return true;
}

// False on bad usage.
bool ParseMergeOptions(const QStringList& args, MergeOptions& o)
{
    QStringList words;
    if (!SpellOutRuns(args, words))
        return false;
    QCommandLineParser parser;
    const QCommandLineOption data(QStringLiteral("data"), QString(), QStringLiteral("ROOT"));
    const QCommandLineOption group(QStringLiteral("group"), QString(), QStringLiteral("N"));
    const QCommandLineOption csvFile(QStringLiteral("csv"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QString(), QStringLiteral("OUT"));
    const QCommandLineOption printer(QStringLiteral("printer"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption copies(QStringLiteral("copies"), QString(), QStringLiteral("N"));
    const QCommandLineOption all(QStringLiteral("all"));
    const QCommandLineOption noHonorific(QStringLiteral("no-honorific"));
    const QCommandLineOption record(QStringLiteral("record"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption row(QStringLiteral("row"), QString(), QStringLiteral("N"));
    const QCommandLineOption sheet(QStringLiteral("sheet"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption start(QStringLiteral("start"), QString(), QStringLiteral("N"));
    const QCommandLineOption outline(QStringLiteral("outline"));
    const QCommandLineOption year(QStringLiteral("year"), QString(), QStringLiteral("YYYY"));
    const QCommandLineOption unsent(QStringLiteral("unsent"));
    const QCommandLineOption reply(QStringLiteral("reply"));
    const QCommandLineOption mourningOnly(QStringLiteral("mourning-only"));
    const QCommandLineOption includeMourning(QStringLiteral("include-mourning"));
    const QCommandLineOption recordSent(QStringLiteral("record-sent"));
    parser.addOptions({data, group, csvFile, pdf, printer, copies, all, noHonorific, record, row, sheet, start, outline, year,
        unsent, reply, mourningOnly, includeMourning, recordSent});
    // The sender options join the same parser, so their words are parsed together with these and
    // read back from it.
    o.Sender.AddTo(parser);
    if (!ParseSubCommandWords(parser, words) || !o.Sender.Read(parser))
        return false;

    // An option given more than once: the last counts, each must be valid.
    if (parser.isSet(data))
        o.DataRoot = parser.value(data);
    // Group 0 is allowed; a negative value or a non-number is a usage error.
    for (const QString& v : parser.values(group)) {
        int n = 0;
        if (!ParseWhole(v, &n) || n < 0)
            return false;
        o.Group = n;
    }
    if (parser.isSet(csvFile))
        o.Csv = parser.value(csvFile);
    if (parser.isSet(pdf))
        o.Pdf = parser.value(pdf);
    for (const QString& v : parser.values(printer)) {
        if (v.isEmpty())
            return false;
        o.Printer = v;
    }
    // A bad value returns at once, so the partly written o.Copies is never used.
    for (const QString& v : parser.values(copies))
        if (!ParseWhole(v, &o.Copies) || o.Copies < 1 || o.Copies > 999)
            return false;
    o.All = parser.isSet(all);
    o.Honorific = !parser.isSet(noHonorific);
    o.Records = parser.values(record);
    for (const QString& v : parser.values(row)) {
        int n = 0;
        if (!ParseWhole(v, &n) || n < 1)
            return false;
        o.Rows.push_back(n);
    }
    for (const QString& v : parser.values(sheet)) {
        if (v.isEmpty())
            return false;
        o.Sheet = v;
    }
    if (parser.isSet(start))
        o.Start = parser.value(start);
    o.Outline = parser.isSet(outline);

    // A year that is not a number is a usage error; one that is out of range is flagged and
    // reported later with the range.
    for (const QString& v : parser.values(year)) {
        if (!ParseWhole(v, &o.Year))
            return false;
        o.YearBad = !IsCardYear(o.Year);
    }
    o.IncludeMourning = parser.isSet(includeMourning);
    o.RecordSent = parser.isSet(recordSent);
    const bool byYear = parser.isSet(year);
    int choices = 0;
    // If several choices are given, the last of this list is stored, but a year run refuses more
    // than one below.
    for (const auto& [option, choice] : {std::pair{&unsent, CardChoice::Unsent}, std::pair{&reply, CardChoice::Reply},
             std::pair{&mourningOnly, CardChoice::MourningOnly}}) {
        if (parser.isSet(*option)) {
            o.Choice = choice;
            ++choices;
        }
    }
    // The history belongs to a group: the choices by year need one, and a year.
    if (!byYear && (choices > 0 || o.IncludeMourning || o.RecordSent))
        return false;
    // A year needs a group, at most one choice, and no choice together with --all or --record.
    if (byYear && (!o.Group || choices > 1 || (choices == 1 && (parser.isSet(all) || parser.isSet(record)))))
        return false;
    // With a year and neither a choice nor names, Choice stays Marked, so --all then takes the
    // marked records of that year.
    if (byYear && choices == 1)
        o.All = true;   // the choice stands for --all
    else if (byYear && parser.isSet(record))
        o.Choice = CardChoice::Named;

    const QStringList positional = parser.positionalArguments();
    // Exactly one template and exactly one of --pdf and --printer are needed.
    if (positional.size() != 1 || o.Pdf.isEmpty() == o.Printer.isEmpty())
        return false;
    // --start and --outline only make sense with a label sheet.
    if (o.Sheet.isEmpty() && (o.Start || o.Outline))
        return false;
    o.Template = positional[0];
    const bool book = o.Group.has_value();
    const bool csv = !o.Csv.isEmpty();
    // With a CSV file, --data names only where the sender is.
    if (book == csv || (csv && ((!o.DataRoot.isEmpty() && !o.Sender.Given()) || !o.Records.isEmpty()))
        || (book && !o.Rows.empty()))
        return false;
    // Exactly one of --all and records picked by name or row is needed.
    const bool picked = !o.Records.isEmpty() || !o.Rows.empty();
    return o.All != picked;
}

QString WithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool ShowProgress()
{
    // Progress lines are shown only when standard error is a terminal.
    return isatty(STDERR_FILENO) == 1;
}

// The layout named by --sheet (the list, the user's, or custom with the template's page as the
// label), the start label and the labels per record, checked. Nothing, with the reason, when bad.
std::optional<LabelRun> ResolveLabelRun(const MergeOptions& o, const Document& doc, QString* error)
{
    LabelRun run;
    // A custom sheet takes its sizes from the template's page, which is why this runs after the
    // template is read.
    if (IsCustomLabelSheet(o.Sheet)) {
        const auto custom = ParseCustomLabelSheet(o.Sheet, doc.PaperWidthMm, doc.PaperHeightMm, error);
        if (!custom)
            return std::nullopt;
        run.Sheet = *custom;
    } else {
        // The user's file is read here and searched together with the built-in sheets.
        const UserLabelSheets users = ReadUserLabelSheets(DefaultUserLabelSheetsPath());
        const auto found = FindLabelSheet(o.Sheet, AllLabelSheets(users), error);
        if (!found) {
            // The name might have been in the unreadable user file, so its error is added to the
            // reason.
            if (!users.Error.isEmpty())
                *error += QStringLiteral("（") + users.Error + QStringLiteral("）");
            return std::nullopt;
        }
        run.Sheet = *found;
    }
    if (o.Start) {
        bool ok = false;
        // Leading and trailing spaces are allowed; LabelRunProblem checks the number against the
        // sheet.
        run.Start = o.Start->trimmed().toInt(&ok);
        if (!ok) {
            *error = QStringLiteral("開始位置「%1」が整数ではありません").arg(*o.Start);
            return std::nullopt;
        }
    }
    run.Copies = o.Copies;
    run.Outline = o.Outline;
    if (const auto problem = LabelRunProblem(run)) {
        *error = run.Sheet.Name + QStringLiteral(": ") + *problem;
        return std::nullopt;
    }
    return run;
}

// --record-sent: 出 of the year for every record printed, once the run is done. When the marks
// cannot be written the printed records are named, so that none is marked twice or forgotten.
int RecordSent(const MergeOptions& o, const QString& root, const QString& folder, const MergeSource& source,
    const MergeOutcome& outcome)
{
    // Nothing is written when --record-sent was not given or nothing was printed.
    if (!o.RecordSent || outcome.Printed.empty())
        return kExitDone;
    QStringList names;
    names.reserve(static_cast<qsizetype>(outcome.Printed.size()));
    // Printed entries are turned into the source's display names, which are passed to
    // SetCardMarks.
    for (const int entry : outcome.Printed)
        names << source.DisplayName(entry);
    QString error;
    // On failure the run still fails after the warning, and the printed names are listed so the
    // marks can be made by hand.
    if (!SetCardMarks(root, folder, names, o.Year, MarkSent, true, &error)) {
        CommandWarning(QStringLiteral("kavrel: %1年の出を記録できませんでした: %2").arg(o.Year).arg(error));
        return Fail(QStringLiteral("出を記録していない、印刷した%1件: %2").arg(names.size()).arg(names.join(QStringLiteral("、"))));
    }
    // When the PDF goes to standard output ("-"), this message goes to standard error so the PDF
    // stream stays clean.
    std::fputs(QStringLiteral("%1年の出を%2件記録しました\n").arg(o.Year).arg(names.size()).toUtf8().constData(),
        o.Pdf == u"-" ? stderr : stdout);
    return kExitDone;
}

} // namespace

int RunMergeCommand(const QStringList& args, const MergePrinters* printers)
{
    MergeOptions o;
    if (!ParseMergeOptions(args, o))
        return MergeUsage();
    if (o.YearBad)
        return Fail(QStringLiteral("年は%1年から%2年までです").arg(kFirstCardYear).arg(kLastCardYear));
    // A null printers argument means this build cannot print to a printer, so --printer fails
    // here.
    if (!o.Printer.isEmpty() && !printers)
        return Fail(QStringLiteral("このkavrelはプリンタに印刷できません"));
    // A custom sheet's paper is checked before anything is read: no page beyond the sizes a
    // template may have is made.
    if (IsCustomLabelSheet(o.Sheet)) {
        // A spec that does not parse is not reported here; ResolveLabelRun reports it once the
        // template is read. Failures here return UsageFailed rather than Fail.
        const auto custom = ParseCustomLabelSheet(o.Sheet, kPaperMinMm, kPaperMinMm);
        if (custom)
            if (const auto problem = LabelPaperProblem(*custom))
            return UsageFailed(QStringLiteral("kavrel: ") + o.Sheet + QStringLiteral(": ") + *problem);
    }

    MergeTexts sender;
    // The sender is loaded from DataRoot, which is the only thing --data names in a CSV run.
    if (QString error; !o.Sender.Load(o.DataRoot, sender, &error))
        return Fail(error);

    std::unique_ptr<MergeSource> source;
    std::vector<int> entries;
    QString root;
    QString folder;
    // The data root comes from the environment unless --data gives it; a given root must hold an
    // Add_Data folder, and the group's folder must exist.
    if (o.Group) {
        if (o.DataRoot.isEmpty()) {
            root = AddressDataRootFor(CurrentEnvironment());
            if (root.isEmpty())
                return Fail(QStringLiteral("Pelnoのデータがありません（~/qvpath.txt か --data で指定して下さい）"));
        } else {
            root = WithSlash(QDir::cleanPath(o.DataRoot));
            if (!QFileInfo(root + QStringLiteral("Add_Data")).isDir())
                return Fail(o.DataRoot + QStringLiteral(": Pelnoのデータ（Add_Data フォルダ）がありません"));
        }
        folder = GroupFolder(root, *o.Group);
        if (!QFileInfo(folder).isDir())
            return Fail(folder + QStringLiteral(": グループ %1 のフォルダがありません").arg(*o.Group));
        auto group = std::make_unique<AddressGroupSource>(folder);
        // Files whose names cannot be decoded are left out, and each one is named on standard
        // error.
        for (const QString& name : group->Unreadable())
            std::fputs((VisibleControls(QStringLiteral("kavrel: %1: ファイル名の文字コードを読めないため差し込みません: %2")
                                            .arg(folder, name))
                           + u'\n')
                           .toUtf8()
                           .constData(),
                stderr);
        // Names are resolved in the order given, and any unknown name fails the whole run before
        // anything is printed.
        for (const QString& name : o.Records) {
            const int index = group->IndexOf(name);
            if (index < 0)
                return Fail(folder + u'/' + name + QStringLiteral(": このデータはありません"));
            entries.push_back(index);
        }
        source = std::move(group);
    } else {
        CsvAddressBook book = ReadCsvAddresses(o.Csv, kMergeTextLimit);
        if (!book.Ok)
            return Fail(book.Error);
        // Columns the reader did not recognise are named, and the run goes on without them.
        if (!book.UnknownColumns.isEmpty())
            std::fputs((VisibleControls(QStringLiteral("kavrel: %1: 使わない列: %2")
                                            .arg(o.Csv, book.UnknownColumns.join(QStringLiteral("、"))))
                           + u'\n')
                           .toUtf8()
                           .constData(),
                stderr);
        auto csv = std::make_unique<CsvSource>(std::move(book));
        // Rows are one-based on the command line and zero-based in the source, so --row 3 becomes
        // entry 2; a row beyond Count() fails.
        for (int row : o.Rows) {
            if (row > csv->Count())
                return Fail(o.Csv + QStringLiteral(": %1件目はありません（%2件）").arg(row).arg(csv->Count()));
            entries.push_back(row - 1);
        }
        source = std::move(csv);
    }
    std::optional<CardSelection> byYear;
    // A year only gets past parsing together with a group, so folder is set here. Without --all
    // the records named on the command line are filtered as Named, and the selection replaces
    // entries.
    if (o.Year != 0) {
        bool ok = false;
        const CardHistory history = ReadCardHistory(folder, &ok);
        if (!ok)
            return Fail(QStringLiteral("%1/%2 を読めません").arg(folder, kCardHistoryFile));
        byYear = SelectForCardYear(*source, history, o.Year, o.All ? o.Choice : CardChoice::Named, o.IncludeMourning, entries);
        entries = byYear->Entries;
        if (const QString left = LeftOutText(*byYear); !left.isEmpty())
            CommandWarning(QStringLiteral("kavrel: %1年: ").arg(o.Year) + left);
    } else if (o.All) {
        entries = MarkedEntries(*source);
    }

    // Font substitutions are installed before the template is read and measured.
    InstallFontSubstitutions();
    Document doc;
    const TemplateReadResult read = ReadTemplateFile(o.Template, doc);
    if (!read.Ok)
        return Fail(read.Error.isEmpty() ? o.Template + QStringLiteral(" は読み込めません") : read.Error);
    // The run goes on without them, once told.
    for (const QString& line : UnreadPictureLines(doc))
        std::fputs((VisibleControls(QStringLiteral("kavrel: ") + line) + u'\n').toUtf8().constData(), stderr);
    // A template with no merge frame in use has nothing to fill, so the run stops here.
    if (CountMergeFramesInUse(doc.Frames) == 0)
        return Fail(QStringLiteral("現在のテンプレートにPelno(Vandrelアプリシリーズ)枠がありません"));
    // The wording mentions the ■ mark unless a year run chose by something other than the mark.
    if (entries.empty())
        return Fail(byYear && o.Choice != CardChoice::Marked ? QStringLiteral("印刷するデータがありません")
                                                           : QStringLiteral("印刷する（■の付いた）データがありません"));
    MergeRequest request;
    request.Doc = &doc;
    request.Source = source.get();
    request.Entries = entries;
    request.Honorific = o.Honorific;
    request.Copies = o.Copies;
    // The job's title is the template's file name without its extensions.
    request.Title = QFileInfo(o.Template).completeBaseName();
    if (o.Sender.Given())
        request.Sender = sender;
    // The sheet is resolved only now because a custom sheet needs the template's page size; a note
    // about the template's size against the labels is printed but does not stop the run.
    if (!o.Sheet.isEmpty()) {
        QString error;
        request.Labels = ResolveLabelRun(o, doc, &error);
        if (!request.Labels)
            return Fail(error);
        if (const auto note = TemplateSizeNote(request.Labels->Sheet, doc.PaperWidthMm, doc.PaperHeightMm))
            std::fprintf(stderr, "kavrel: %s\n", VisibleControls(*note).toUtf8().constData());
    }

    std::unique_ptr<MergeTarget> target;
    // The template's print offsets are applied only when printing to a printer.
    if (!o.Printer.isEmpty()) {
        QString error;
        target = printers->Printer(o.Printer, &error);
        if (!target)
            return Fail(QStringLiteral("印刷できませんでした: ") + error);
        // The template's own offsets, as the print command uses them.
        request.OffsetXMm = PrintOffsetMm(doc.PrintOffsetLeft);
        request.OffsetYMm = PrintOffsetMm(doc.PrintOffsetTop);
    } else {
        target = std::make_unique<PdfMergeTarget>(o.Pdf, SharedTextMeasurer());
        // The PDF writer compresses every page with freshly allocated buffers; without this the
        // heap top is given back to the system and asked for again on each page, which costs more
        // than the drawing. Untouched heap costs no memory.
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        // These are glibc settings: 64 MiB trim threshold, 16 MiB top pad, and 32 MiB mmap
        // threshold, so buffers below 32 MiB come from the heap and stay there between pages.
        mallopt(M_TOP_PAD, 16 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    }

    const bool showProgress = ShowProgress();
    // The final call with an empty name prints the total and ends the line. Other calls show the
    // next record's number, done + 1, and its name, and \x1b[K clears the rest of the line. It
    // always returns true, so progress never stops the job.
    const MergeProgress progress = [showProgress](int done, int total, const QString& name) {
        if (showProgress) {
            const QString line = name.isEmpty() ? QStringLiteral("\r%1 / %2\n").arg(done).arg(total)
                                                : QStringLiteral("\r%1 / %2 %3\x1b[K")
                                                      .arg(done + 1)
                                                      .arg(total)
                                                      .arg(VisibleControls(name));
            std::fputs(line.toUtf8().constData(), stderr);
        }
        return true;
    };
    // Barcode frames draw what the postcode dictionary makes of each record's address.
    const DictionaryBarcodes barcodes(DefaultPostcodeIndexPath());
    // The job draws text with the shared measurer and barcodes from the postcode dictionary read
    // above.
    MergeJob job(std::move(request), {&SharedTextMeasurer(), &barcodes});
    const MergeOutcome outcome = job.Run(*target, progress);
    const bool labels = job.OnLabels();
    // Said whatever the outcome, so that a user knows which records did not come out as asked.
    for (const QString& line : outcome.Warnings())
        CommandWarning(QStringLiteral("kavrel: ") + line);
    // Fails only when no record was printed at all, and this comes after the warnings.
    if (job.PrintedEntries().empty())
        return Fail(outcome.Error);
    if (!o.Printer.isEmpty()) {
        // Printing counts as failed if no record came out or any part failed; then no 出 is
        // recorded, even for records that did print.
        if (outcome.Records == 0 || outcome.FailedParts > 0)
            return Fail(QStringLiteral("印刷できませんでした") + outcome.FailedShare(labels) + QStringLiteral(": ")
                + outcome.Error);
        // Label runs also report how many sheets were printed.
        if (labels)
            std::printf("%s: %d件 %d枚\n", VisibleControls(o.Printer).toUtf8().constData(), outcome.Records, outcome.Parts);
        else
            std::printf("%s: %d件\n", VisibleControls(o.Printer).toUtf8().constData(), outcome.Records);
        return RecordSent(o, root, folder, *source, outcome);
    }
    if (!outcome.Ok)
        return Fail(outcome.Error);
    // Standard output that carries the PDF gets nothing else.
    if (!static_cast<PdfMergeTarget&>(*target).ToStandardOutput())
        std::printf("%s: %d件 %dページ\n", VisibleControls(o.Pdf).toUtf8().constData(), outcome.Records, outcome.Pages);
    return RecordSent(o, root, folder, *source, outcome);
}

} // namespace kavrel
