#include "address/addresscommand.h"

#include "address/addressexchange.h"
#include "address/addressreader.h"
#include "address/addressstore.h"
#include "common/subcommand.h"
#include "common/outputfile.h"
#include "common/visibletext.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace kavrel {

namespace {

void Print(std::FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

struct Options {
    QString Root;
    int Group = -1;
    QStringList Words;
};

bool ParseOptions(const QStringList& args, Options* o)
{
    QCommandLineParser parser;
    const QCommandLineOption dataOption(QStringLiteral("data"), QString(), QStringLiteral("ROOT"));
    const QCommandLineOption groupOption(QStringLiteral("group"), QString(), QStringLiteral("N"));
    parser.addOption(dataOption);
    parser.addOption(groupOption);
    if (!ParseSubCommandWords(parser, args))
        return false;
    // Given more than once, the last counts; each must be a group number.
    for (const QString& value : parser.values(groupOption)) {
        bool ok = false;
        o->Group = value.toInt(&ok);
        if (!ok || o->Group < 0)
            return false;
    }
    o->Root = parser.value(dataOption);
    o->Words = parser.positionalArguments();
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
    if (o.Group >= groups.Names.size()) {
        *error = QStringLiteral("グループ %1 がありません（%2Add_Data）").arg(o.Group).arg(o.Root);
        return false;
    }
    *folder = GroupFolder(o.Root, o.Group);
    return true;
}

} // namespace

int RunAddressCommand(const QStringList& args)
{
    Options o;
    if (!ParseOptions(args, &o) || o.Words.isEmpty())
        return kExitUsage;
    const QString verb = o.Words.takeFirst();
    QString folder, error;

    if (verb == u"list") {
        if (!o.Words.isEmpty())
            return kExitUsage;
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
        QString out;
        for (const RecordSummary& r : ListGroupRecords(folder))
            out += QStringLiteral("%1\t%2\t%3\t%4\n")
                       .arg(r.Marked ? QStringLiteral("■") : QStringLiteral("□"), VisibleControls(r.FileName),
                           VisibleControls(r.Name1), VisibleControls(r.PostalCode));
        Print(stdout, out);
        return kExitDone;
    }

    if (verb == u"import") {
        if (o.Words.size() != 1 || o.Group < 0)
            return kExitUsage;
        if (!GroupFolderOf(o, &folder, &error))
            return CommandFailed(error);
        const GroupImport result = ImportIntoGroup(folder, o.Words[0]);
        for (const QString& problem : result.Problems)
            Print(stderr, VisibleControls(o.Words[0] + QStringLiteral(": ") + problem) + u'\n');
        if (!result.Ok)
            return CommandFailed(result.Error.isEmpty() ? QStringLiteral("%1 を読み込めません").arg(o.Words[0])
                                                        : result.Error);
        Print(stdout, QStringLiteral("%1 (%2): %3件を追加しました\n").arg(VisibleControls(o.Words[0]), result.Kind).arg(result.Added));
        return kExitDone;
    }

    if (verb == u"export") {
        if (o.Words.size() != 1 || o.Group < 0)
            return kExitUsage;
        if (!GroupFolderOf(o, &folder, &error))
            return CommandFailed(error);
        int count = 0;
        const QByteArray csv = ExportGroupCsv(folder, &count);
        OutputFile out(o.Words[0]);
        if (!out.Open() || !out.Write(csv) || !out.Commit())
            return CommandFailed(QStringLiteral("%1 に書き込めません: %2").arg(OutputName(o.Words[0]), out.Reason()));
        // The count goes beside the CSV text, not into it, when that is on standard output.
        Print(out.IsStandardOutput() ? stderr : stdout,
            QStringLiteral("%1: %2件\n").arg(VisibleControls(OutputName(o.Words[0]))).arg(count));
        return kExitDone;
    }
    return kExitUsage;
}

} // namespace kavrel
