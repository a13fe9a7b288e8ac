#include "print/mergecommand.h"

#include "address/csvaddress.h"
#include "common/subcommand.h"
#include "common/visibletext.h"
#include "print/labelsheet.h"

#include <cstdio>

namespace kavrel {

namespace {

int Fail(const QString& message)
{
    return CommandFailed(QStringLiteral("kavrel: ") + message);
}

} // namespace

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
