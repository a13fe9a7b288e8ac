#include "print/mergecommand.h"

#include "address/addressreader.h"
#include "address/csvaddress.h"
#include "address/pagebarcodes.h"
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

int Fail(const QString& message)
{
    return CommandFailed(QStringLiteral("kavrel: ") + message);
}

// The dispatcher prints the usage lines.
int MergeUsage()
{
    return kExitUsage;
}

struct MergeOptions {
    QString Template;
    QString DataRoot;
    std::optional<int> Group;
    QString Csv;
    bool All = false;
    QStringList Records;
    std::vector<int> Rows;
    bool Honorific = true;
    int Copies = 1;
    QString Pdf;
    QString Printer;
    QString Sheet;                  // a layout's name or "custom,..."
    std::optional<QString> Start;   // checked against the sheet once it is known
    bool Outline = false;
};

bool ParseWhole(const QString& text, int* value)
{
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
        QStringLiteral("--start")};
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        words << a;
        if (valued.contains(a) && i + 1 < args.size()) {
            words << args[++i];
        } else if (a == u"--record" || a == u"--row") {
            int taken = 0;
            while (i + 1 < args.size() && !args[i + 1].startsWith(u"--")) {
                if (taken++ > 0)
                    words << a;
                words << args[++i];
            }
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
    parser.addOptions({data, group, csvFile, pdf, printer, copies, all, noHonorific, record, row, sheet, start, outline});
    if (!ParseSubCommandWords(parser, words))
        return false;

    // An option given more than once: the last counts, each must be valid.
    if (parser.isSet(data))
        o.DataRoot = parser.value(data);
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

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1 || o.Pdf.isEmpty() == o.Printer.isEmpty())
        return false;
    if (o.Sheet.isEmpty() && (o.Start || o.Outline))
        return false;
    o.Template = positional[0];
    const bool book = o.Group.has_value();
    const bool csv = !o.Csv.isEmpty();
    if (book == csv || (csv && (!o.DataRoot.isEmpty() || !o.Records.isEmpty())) || (book && !o.Rows.empty()))
        return false;
    const bool picked = !o.Records.isEmpty() || !o.Rows.empty();
    return o.All != picked;
}

QString WithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool ShowProgress()
{
    return isatty(STDERR_FILENO) == 1;
}

// The layout named by --sheet (the list, the user's, or custom with the template's page as the
// label), the start label and the labels per record, checked. Nothing, with the reason, when bad.
std::optional<LabelRun> ResolveLabelRun(const MergeOptions& o, const Document& doc, QString* error)
{
    LabelRun run;
    if (IsCustomLabelSheet(o.Sheet)) {
        const auto custom = ParseCustomLabelSheet(o.Sheet, doc.PaperWidthMm, doc.PaperHeightMm, error);
        if (!custom)
            return std::nullopt;
        run.Sheet = *custom;
    } else {
        const UserLabelSheets users = ReadUserLabelSheets(DefaultUserLabelSheetsPath());
        const auto found = FindLabelSheet(o.Sheet, AllLabelSheets(users), error);
        if (!found) {
            if (!users.Error.isEmpty())
                *error += QStringLiteral("（") + users.Error + QStringLiteral("）");
            return std::nullopt;
        }
        run.Sheet = *found;
    }
    if (o.Start) {
        bool ok = false;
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

} // namespace

int RunMergeCommand(const QStringList& args, const MergePrinters* printers)
{
    MergeOptions o;
    if (!ParseMergeOptions(args, o))
        return MergeUsage();
    if (!o.Printer.isEmpty() && !printers)
        return Fail(QStringLiteral("このkavrelはプリンタに印刷できません"));
    // A custom sheet's paper is checked before anything is read: no page beyond the sizes a
    // template may have is made.
    if (IsCustomLabelSheet(o.Sheet)) {
        const auto custom = ParseCustomLabelSheet(o.Sheet, kPaperMinMm, kPaperMinMm);
        if (custom)
            if (const auto problem = LabelPaperProblem(*custom))
            return UsageFailed(QStringLiteral("kavrel: ") + o.Sheet + QStringLiteral(": ") + *problem);
    }

    std::unique_ptr<MergeSource> source;
    std::vector<int> entries;
    if (o.Group) {
        QString root;
        if (o.DataRoot.isEmpty()) {
            root = AddressDataRootFor(CurrentEnvironment());
            if (root.isEmpty())
                return Fail(QStringLiteral("Pelnoのデータがありません（~/qvpath.txt か --data で指定して下さい）"));
        } else {
            root = WithSlash(QDir::cleanPath(o.DataRoot));
            if (!QFileInfo(root + QStringLiteral("Add_Data")).isDir())
                return Fail(o.DataRoot + QStringLiteral(": Pelnoのデータ（Add_Data フォルダ）がありません"));
        }
        const QString folder = GroupFolder(root, *o.Group);
        if (!QFileInfo(folder).isDir())
            return Fail(folder + QStringLiteral(": グループ %1 のフォルダがありません").arg(*o.Group));
        auto group = std::make_unique<AddressGroupSource>(folder);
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
        if (!book.UnknownColumns.isEmpty())
            std::fputs((VisibleControls(QStringLiteral("kavrel: %1: 使わない列: %2")
                                            .arg(o.Csv, book.UnknownColumns.join(QStringLiteral("、"))))
                           + u'\n')
                           .toUtf8()
                           .constData(),
                stderr);
        auto csv = std::make_unique<CsvSource>(std::move(book));
        for (int row : o.Rows) {
            if (row > csv->Count())
                return Fail(o.Csv + QStringLiteral(": %1件目はありません（%2件）").arg(row).arg(csv->Count()));
            entries.push_back(row - 1);
        }
        source = std::move(csv);
    }
    if (o.All)
        entries = MarkedEntries(*source);

    InstallFontSubstitutions();
    Document doc;
    const TemplateReadResult read = ReadTemplateFile(o.Template, doc);
    if (!read.Ok)
        return Fail(read.Error.isEmpty() ? o.Template + QStringLiteral(" は読み込めません") : read.Error);
    // The run goes on without them, once told.
    for (const QString& line : UnreadPictureLines(doc))
        std::fputs((VisibleControls(QStringLiteral("kavrel: ") + line) + u'\n').toUtf8().constData(), stderr);
    if (CountMergeFramesInUse(doc.Frames) == 0)
        return Fail(QStringLiteral("現在のテンプレートにPelno(Vandrelアプリシリーズ)枠がありません"));
    if (entries.empty())
        return Fail(QStringLiteral("印刷する（■の付いた）データがありません"));
    MergeRequest request;
    request.Doc = &doc;
    request.Source = source.get();
    request.Entries = entries;
    request.Honorific = o.Honorific;
    request.Copies = o.Copies;
    request.Title = QFileInfo(o.Template).completeBaseName();
    if (!o.Sheet.isEmpty()) {
        QString error;
        request.Labels = ResolveLabelRun(o, doc, &error);
        if (!request.Labels)
            return Fail(error);
        if (const auto note = TemplateSizeNote(request.Labels->Sheet, doc.PaperWidthMm, doc.PaperHeightMm))
            std::fprintf(stderr, "kavrel: %s\n", VisibleControls(*note).toUtf8().constData());
    }

    std::unique_ptr<MergeTarget> target;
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
        mallopt(M_TOP_PAD, 16 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    }

    const bool showProgress = ShowProgress();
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
    MergeJob job(std::move(request), {&SharedTextMeasurer(), &barcodes});
    const MergeOutcome outcome = job.Run(*target, progress);
    const bool labels = job.OnLabels();
    // Said whatever the outcome, so that a user knows which records did not come out as asked.
    for (const QString& line : outcome.Warnings())
        CommandWarning(QStringLiteral("kavrel: ") + line);
    if (job.PrintedEntries().empty())
        return Fail(outcome.Error);
    if (!o.Printer.isEmpty()) {
        if (outcome.Records == 0 || outcome.FailedParts > 0)
            return Fail(QStringLiteral("印刷できませんでした") + outcome.FailedShare(labels) + QStringLiteral(": ")
                + outcome.Error);
        if (labels)
            std::printf("%s: %d件 %d枚\n", VisibleControls(o.Printer).toUtf8().constData(), outcome.Records, outcome.Parts);
        else
            std::printf("%s: %d件\n", VisibleControls(o.Printer).toUtf8().constData(), outcome.Records);
        return kExitDone;
    }
    if (!outcome.Ok)
        return Fail(outcome.Error);
    // Standard output that carries the PDF gets nothing else.
    if (!static_cast<PdfMergeTarget&>(*target).ToStandardOutput())
        std::printf("%s: %d件 %dページ\n", VisibleControls(o.Pdf).toUtf8().constData(), outcome.Records, outcome.Pages);
    return kExitDone;
}

} // namespace kavrel
