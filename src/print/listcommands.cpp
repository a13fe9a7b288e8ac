/*
 * Implements the label sheet and CSV field subcommands. RunSheetsCommand lists the built-in and
 * user label sheets that match the words given. With --import it hands the rest to
 * ImportLabelSheets, which reads a label template file, appends the chosen sheets to the user's
 * sheets and writes that file back. RunFieldsCommand reads one CSV address file and prints, for
 * each column, which merge field or record part it feeds. Results go to standard output, and
 * problems go to standard error with the "kavrel: " prefix that Fail adds.
 */
#include "print/mergecommand.h"

#include "address/csvaddress.h"
#include "common/subcommand.h"
#include "common/visibletext.h"
#include "print/labelsheet.h"
#include "print/labeltemplates.h"

#include <algorithm>
#include <cstdio>

namespace kavrel {

namespace {

// Every failure message gets the program prefix before it reaches CommandFailed; callers return
// its result as the exit code.
int Fail(const QString& message)
{
    return CommandFailed(QStringLiteral("kavrel: ") + message);
}

// The sheets of a label template file (the parts named, or all) added to the user's layouts; one
// that cannot join (a name in use, a bad layout) is named and the rest still join. Nothing is
// written when the file cannot be read.
int ImportLabelSheets(const QStringList& args)
{
    // The template file must come first; no arguments, or an option in its place, is a usage
    // error.
    if (args.isEmpty() || args.front().startsWith(u'-'))
        return kExitUsage;
    const LabelTemplates read = ReadLabelTemplateFile(args.front());
    if (!read.Ok)
        return Fail(read.Error);
    // Each remaining word picks one sheet, by part number or by full name; with no words every
    // sheet in the file is taken.
    const QStringList parts = args.mid(1);
    const QString path = DefaultUserLabelSheetsPath();
    // The user's sheets are read before any check, so that new sheets are judged against them and
    // the file is rewritten with old and new together; a read error stops the run before anything
    // is written.
    UserLabelSheets users = ReadUserLabelSheets(path);
    if (!users.Error.isEmpty())
        return Fail(users.Error);
    QStringList added;
    QStringList refused;
    // This is a working copy: a request is removed once a sheet matches it, so each word picks at
    // most one sheet and the words left over were not found. For example, asking for "A1 B2" from
    // a file whose only match is A1 leaves "B2", which is then refused as missing.
    QStringList wanted = parts;
    for (const LabelSheet& sheet : read.Sheets) {
        if (!parts.isEmpty()) {
            const auto it = std::find_if(wanted.begin(), wanted.end(), [&](const QString& p) {
                return sheet.Parts.contains(p, Qt::CaseInsensitive) || sheet.Name.compare(p, Qt::CaseInsensitive) == 0;
            });
            if (it == wanted.end())
                continue;
            wanted.erase(it);
        }
        // users.Sheets grows inside this loop, so a later sheet of the same file is also checked
        // against the ones just added.
        if (const auto problem = UserLabelSheetProblem(sheet, users.Sheets)) {
            refused << VisibleControls(sheet.Name) + QStringLiteral(": ") + *problem;
            continue;
        }
        users.Sheets.push_back(sheet);
        added << VisibleControls(sheet.Name);
    }
    for (const QString& missing : wanted)
        refused << QStringLiteral("%1: このファイルにありません").arg(VisibleControls(missing));
    // The file is written only when something was added, so a run that adds nothing leaves it
    // untouched.
    if (!added.isEmpty()) {
        QString error;
        if (!WriteUserLabelSheets(path, users, &error))
            return Fail(path + QStringLiteral(": ") + error);
    }
    // Added names and the count line go to standard output, and the count line appears even when
    // it is zero.
    QString out;
    for (const QString& name : added)
        out += name + u'\n';
    out += QStringLiteral("%1件のラベル用紙を登録しました\n").arg(added.size());
    std::fputs(out.toUtf8().constData(), stdout);
    // Refusals come first, then the templates the reader skipped, one line each on standard error.
    for (const QString& why : refused + read.Skipped)
        std::fprintf(stderr, "kavrel: %s\n", VisibleControls(why).toUtf8().constData());
    // A run that adds nothing fails, even after the reasons above have been printed.
    if (added.isEmpty())
        return Fail(QStringLiteral("登録できるラベル用紙がありません"));
    return kExitDone;
}

} // namespace

int RunSheetsCommand(const QStringList& args)
{
    // `--import FILE [PART...]`: sheets from a label template file join the user's layouts.
    if (!args.isEmpty() && args.front() == QLatin1String("--import"))
        return ImportLabelSheets(args.mid(1));
    // Apart from --import every word is part of the search, so any other option is a usage error.
    for (const QString& word : args)
        if (word.startsWith(u'-'))
            return kExitUsage;
    // A broken user file does not stop the listing; its error is reported after the list.
    const UserLabelSheets users = ReadUserLabelSheets(DefaultUserLabelSheetsPath());
    QString out;
    // Builds one tab-separated line per sheet; the corner and part fields appear only when they
    // are set, and mark tags the user's sheets.
    const auto line = [&](const LabelSheet& s, const QString& mark) {
        out += QStringLiteral("%1\t用紙 %2×%3mm\t%4列×%5行\tラベル %6×%7mm\t左 %8mm 上 %9mm")
                   .arg(VisibleControls(s.Name), Mm(s.PaperWidthMm), Mm(s.PaperHeightMm))
                   .arg(s.Columns)
                   .arg(s.Rows)
                   .arg(Mm(s.LabelWidthMm), Mm(s.LabelHeightMm), Mm(s.LeftMm), Mm(s.TopMm))
            + QStringLiteral("\tピッチ %1×%2mm").arg(Mm(s.PitchXMm), Mm(s.PitchYMm))
            + (s.CornerMm > 0 ? QStringLiteral("\t角 %1mm").arg(Mm(s.CornerMm)) : QString())
            + (s.Parts.isEmpty() ? QString() : QStringLiteral("\t品番 ") + VisibleControls(s.Parts.join(QStringLiteral("、"))))
            + mark + u'\n';
    };
    // The words are joined with spaces into one query, and built-in sheets are listed before the
    // user's.
    const QString query = args.join(u' ');
    for (const LabelSheet& s : SearchLabelSheets(query, BuiltInLabelSheets()))
        line(s, QString());
    for (const LabelSheet& s : SearchLabelSheets(query, users.Sheets))
        line(s, QStringLiteral("\t（ユーザー）"));
    // Only a query that matches nothing is an error; with no query an empty list still succeeds.
    if (out.isEmpty() && !query.isEmpty())
        return Fail(QStringLiteral("「%1」に合うラベル用紙はありません").arg(VisibleControls(query)));
    std::fputs(out.toUtf8().constData(), stdout);
    // A file error is reported instead of the count of unreadable lines, never together with it.
    if (!users.Error.isEmpty())
        std::fprintf(stderr, "kavrel: %s\n", VisibleControls(users.Error).toUtf8().constData());
    else if (!users.Unreadable.isEmpty())
        std::fprintf(stderr, "kavrel: %s: 読み込めない行が %d 行あります\n",
            VisibleControls(DefaultUserLabelSheetsPath()).toUtf8().constData(), static_cast<int>(users.Unreadable.size()));
    return kExitDone;
}

int RunFieldsCommand(const QStringList& args)
{
    // Exactly one argument is allowed; only words starting with "--" are refused, so a single "-"
    // passes as a file name.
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
    // The heading gives the file, its encoding, the separator (any separator other than tab is
    // shown as comma), the row count and how many rows carry the print mark.
    QString out = QStringLiteral("%1: %2、%3区切り、%4件（印刷の印 %5件）\n")
                      .arg(VisibleControls(args[0]), book.Encoding,
                          book.Separator == u'\t' ? QStringLiteral("タブ") : QStringLiteral("カンマ"))
                      .arg(book.Rows.size())
                      .arg(marked);
    int number = 0;
    for (const CsvColumn& column : book.Columns) {
        ++number;
        QString target;
        // An unused column either has no known role or repeats the item of an earlier column.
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
        else if (column.Role == CsvColumnRole::MoreName)
            target = QStringLiteral("連名 氏名%1").arg(column.Field + 3)
                + (column.Field < 2 ? QString() : QStringLiteral("（印刷しません。住所録に読み込むとメモに残します）"));
        else if (column.Role == CsvColumnRole::MoreHonorific)
            target = QStringLiteral("連名 氏名%1 の敬称").arg(column.Field + 3);
        else if (column.Role == CsvColumnRole::CardMark)
            target = QStringLiteral("年賀状の記録（住所録に読み込むとき）");
        else
            target = QStringLiteral("印刷の印（■全部の対象）");
        // Columns are numbered from 1 in file order, each shown with its header and where it goes.
        out += QStringLiteral("%1\t%2\t→ %3\n").arg(number).arg(VisibleControls(column.Header), target);
    }
    std::fputs(out.toUtf8().constData(), stdout);
    return 0;
}

} // namespace kavrel
