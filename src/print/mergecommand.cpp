#include "print/mergecommand.h"

#include "document/templatefile.h"
#include "address/addressreader.h"
#include "address/csvaddress.h"
#include "print/labelrun.h"
#include "print/labelsheet.h"
#include "print/mergerun.h"
#include "print/mergesource.h"
#include "render/fonts.h"
#include "render/textmeasure.h"
#include "common/folders.h"
#include "common/subcommand.h"
#include "common/visibletext.h"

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

int CountMergeFramesInUse(const Document& doc)
{
    int count = 0;
    for (int slot = kFirstMergeSlot; slot <= kLastSlot; ++slot)
        if (doc.Frames[slot].InUse)
            ++count;
    return count;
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

namespace {
MergePrinterEntry mergePrinter = nullptr;
} // namespace

QString FailedShare(const MergePrinterResult& result, int total, bool labels)
{
    if (labels && result.Jobs > 0)
        return QStringLiteral("（%1枚中%2枚）").arg(result.Jobs).arg(result.Failed);
    return QStringLiteral("（%1件中%2件）").arg(total).arg(result.Failed > 0 ? result.Failed : total);
}

void SetMergePrinter(MergePrinterEntry printer)
{
    mergePrinter = printer;
}

int RunMergeCommand(const QStringList& args)
{
    const MergePrinterEntry printer = mergePrinter;
    MergeOptions o;
    if (!ParseMergeOptions(args, o))
        return MergeUsage();
    if (!o.Printer.isEmpty() && !printer)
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
    if (CountMergeFramesInUse(doc) == 0)
        return Fail(QStringLiteral("現在のテンプレートにPelno(Vandrelアプリシリーズ)枠がありません"));
    if (entries.empty())
        return Fail(QStringLiteral("印刷する（■の付いた）データがありません"));
    std::optional<LabelRun> labels;
    if (!o.Sheet.isEmpty()) {
        QString error;
        labels = ResolveLabelRun(o, doc, &error);
        if (!labels)
            return Fail(error);
        if (const auto note = TemplateSizeNote(labels->Sheet, doc.PaperWidthMm, doc.PaperHeightMm))
            std::fprintf(stderr, "kavrel: %s\n", VisibleControls(*note).toUtf8().constData());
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
    if (!o.Printer.isEmpty()) {
        MergePrinterJob job;
        job.Doc = &doc;
        job.Source = source.get();
        job.Entries = entries;
        job.Honorific = o.Honorific;
        job.Printer = o.Printer;
        job.Title = QFileInfo(o.Template).completeBaseName();
        // The template's own offsets, as the print command uses them.
        job.Settings = {QString::number(o.Copies), doc.PrintOffsetLeft, doc.PrintOffsetTop};
        job.Progress = progress;
        job.Labels = labels;
        const MergePrinterResult printed = printer(job);
        if (printed.Records == 0 || printed.Failed > 0)
            return Fail(QStringLiteral("印刷できませんでした") + FailedShare(printed, static_cast<int>(entries.size()),
                            labels.has_value()) + QStringLiteral(": ") + printed.Error);
        if (labels)
            std::printf("%s: %d件 %d枚\n", VisibleControls(o.Printer).toUtf8().constData(), printed.Records, printed.Jobs);
        else
            std::printf("%s: %d件\n", VisibleControls(o.Printer).toUtf8().constData(), printed.Records);
        return 0;
    }

    // The PDF writer compresses every page with freshly allocated buffers; without this the heap
    // top is given back to the system and asked for again on each page, which costs more than the
    // drawing. Untouched heap costs no memory.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);

    const MergePdfResult result = labels
        ? LabelSheetsToPdfFile(doc, *source, entries, o.Honorific, *labels, o.Pdf, SharedTextMeasurer(), progress)
        : MergeToPdfFile(doc, *source, entries, o.Honorific, o.Copies, o.Pdf, SharedTextMeasurer(), progress);
    if (!result.Ok)
        return Fail(result.Error);
    // Standard output that carries the PDF gets nothing else.
    if (!result.ToStandardOutput)
        std::printf("%s: %d件 %dページ\n", VisibleControls(o.Pdf).toUtf8().constData(), result.Records, result.Pages);
    return 0;
}

int RunSheetsCommand(const QStringList& args)
{
    if (!args.isEmpty())
        return kExitUsage;
    const UserLabelSheets users = ReadUserLabelSheets(DefaultUserLabelSheetsPath());
    QString out;
    const auto line = [&](const LabelSheet& s, const QString& mark) {
        out += QStringLiteral("%1\t用紙 %2×%3mm\t%4列×%5行\tラベル %6×%7mm\t左 %8mm 上 %9mm")
                   .arg(s.Name, Mm(s.PaperWidthMm), Mm(s.PaperHeightMm))
                   .arg(s.Columns)
                   .arg(s.Rows)
                   .arg(Mm(s.LabelWidthMm), Mm(s.LabelHeightMm), Mm(s.LeftMm), Mm(s.TopMm))
            + QStringLiteral("\tピッチ %1×%2mm").arg(Mm(s.PitchXMm), Mm(s.PitchYMm)) + mark + u'\n';
    };
    for (const LabelSheet& s : BuiltInLabelSheets())
        line(s, QString());
    for (const LabelSheet& s : users.Sheets)
        line(s, QStringLiteral("\t（ユーザー）"));
    std::fputs(out.toUtf8().constData(), stdout);
    if (!users.Error.isEmpty())
        std::fprintf(stderr, "kavrel: %s\n", VisibleControls(users.Error).toUtf8().constData());
    else if (!users.Unreadable.isEmpty())
        std::fprintf(stderr, "kavrel: %s: 読み込めない行が %d 行あります\n",
            VisibleControls(DefaultUserLabelSheetsPath()).toUtf8().constData(), static_cast<int>(users.Unreadable.size()));
    return kExitDone;
}

int RunFieldsCommand(const QStringList& args)
{
    if (args.size() != 1 || args[0].startsWith(u"--")) {
        return kExitUsage;
    }
    const CsvAddressBook book = ReadCsvAddresses(args[0], kMergeTextLimit);
    if (!book.Ok)
        return Fail(book.Error);
    const QStringList& captions = MergeFieldCaptions();
    int marked = 0;
    for (const CsvAddress& row : book.Rows)
        marked += row.Marked ? 1 : 0;
    QString out = QStringLiteral("%1: %2、%3区切り、%4件（印刷の印 %5件）\n")
                      .arg(VisibleControls(args[0]), book.Encoding,
                          book.Separator == u'\t' ? QStringLiteral("タブ") : QStringLiteral("カンマ"))
                      .arg(book.Rows.size())
                      .arg(marked);
    int number = 0;
    for (const CsvColumn& column : book.Columns) {
        ++number;
        QString target;
        if (!column.Used)
            target = column.Role == CsvColumnRole::Unknown ? QStringLiteral("使いません")
                                                            : QStringLiteral("使いません（同じ項目の列が前にあります）");
        else if (column.Role == CsvColumnRole::Field)
            target = captions[column.Field] + QStringLiteral(" 枠%1").arg(kFirstMergeSlot + column.Field);
        else if (column.Role == CsvColumnRole::FamilyName)
            target = captions[FieldName1] + QStringLiteral(" の姓");
        else if (column.Role == CsvColumnRole::GivenName)
            target = captions[FieldName1] + QStringLiteral(" の名");
        else if (column.Role == CsvColumnRole::Honorific1)
            target = captions[FieldName1] + QStringLiteral(" の敬称");
        else if (column.Role == CsvColumnRole::Honorific2)
            target = captions[FieldName2] + QStringLiteral(" の敬称");
        else
            target = QStringLiteral("印刷の印（■全部の対象）");
        out += QStringLiteral("%1\t%2\t→ %3\n").arg(number).arg(VisibleControls(column.Header), target);
    }
    std::fputs(out.toUtf8().constData(), stdout);
    return 0;
}

} // namespace kavrel
