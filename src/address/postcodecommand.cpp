#include "address/postcodecommand.h"

#include "address/postcodedictionary.h"
#include "common/subcommand.h"

#include <QCommandLineParser>
#include "common/visibletext.h"

#include <cstdio>

namespace kavrel {

namespace {

void Print(std::FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

QString AreaLine(const PostcodeArea& area)
{
    QString line = area.Code + u' ' + area.Address();
    if (!area.Note.isEmpty())
        line += u'（' + area.Note + u'）';
    return VisibleControls(line) + u'\n';
}

} // namespace

int RunPostcodeCommand(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption dictOption(QStringLiteral("dict"), QString(), QStringLiteral("FILE"));
    parser.addOption(dictOption);
    if (!ParseSubCommandWords(parser, args))
        return kExitUsage;
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        return kExitUsage;
    const QString given = parser.value(dictOption);
    const QString dict = given.isEmpty() ? DefaultPostcodeIndexPath() : given;

    if (words[0] == u"import") {
        if (words.size() != 2)
            return kExitUsage;
        const PostcodeImportResult r = ImportPostcodeFile(words[1], dict);
        // The first rows that could not be read, and how many more: a wrong file would list
        // every one of its hundred thousand rows.
        constexpr qsizetype kListedRows = 20;
        for (const QString& row : r.Skipped.mid(0, kListedRows))
            Print(stderr, VisibleControls(words[1] + QStringLiteral(": ") + row) + u'\n');
        if (r.Skipped.size() > kListedRows)
            Print(stderr, VisibleControls(words[1]) + QStringLiteral(": ほか%1行も読めませんでした\n").arg(r.Skipped.size() - kListedRows));
        if (!r.Ok)
            return CommandFailed(r.Error);
        Print(stdout, QStringLiteral("%1%2: %3行、%4地域、郵便番号%5件 → %6\n")
                          .arg(r.Member.isEmpty() ? QString() : r.Member + QStringLiteral(" "), r.Format)
                          .arg(r.Rows)
                          .arg(r.Areas)
                          .arg(r.Codes)
                          .arg(VisibleControls(dict)));
        if (!r.Skipped.isEmpty())
            Print(stdout, QStringLiteral("読めなかった%1行は飛ばしました\n").arg(r.Skipped.size()));
        return kExitDone;
    }

    QString error;
    PostcodeDictionary dictionary;
    if (!dictionary.Load(dict, &error))
        return CommandFailed(error + QStringLiteral("。") + PostcodeSourceHint());
    const QString query = words.join(u' ');
    const std::vector<PostcodeArea> areas = NormalizePostcode(query).isEmpty() ? dictionary.LookupAddress(query)
                                                                             : dictionary.Lookup(query);
    if (areas.empty())
        return CommandFailed(QStringLiteral("%1: 該当する郵便番号がありません").arg(query));
    QString out;
    for (const PostcodeArea& area : areas)
        out += AreaLine(area);
    Print(stdout, out);
    return kExitDone;
}

} // namespace kavrel
