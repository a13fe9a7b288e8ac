#include "shell/commandline.h"
#include "support/programrun.h"
#include "support/testsupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace kavrel {
namespace {

TEST(CommandLineWords, WhatTheWordsAskFor)
{
    using K = CommandLine::Kind;
    const struct {
        QStringList words;
        K kind;
        const char* file;
    } cases[] = {
        {{}, K::Designer, ""},
        {{"年賀状"}, K::Template, "年賀状"},
        {{"./dump"}, K::Template, "./dump"},
        {{"--", "-odd name"}, K::Template, "-odd name"},
        {{"--help"}, K::Help, ""},
        {{"-h"}, K::Help, ""},
        {{"--version"}, K::Version, ""},
        {{"dump"}, K::Run, ""},   // the sub-command checks its own words
        {{"dump", "a", "b"}, K::Run, ""},
        {{"a", "b"}, K::BadUsage, ""},
        {{"--", "a", "b"}, K::BadUsage, ""},
        {{"--"}, K::BadUsage, ""},
        {{"--frobnicate"}, K::BadUsage, ""},
        {{"-x", "a"}, K::BadUsage, ""},
        {{"--help", "dump"}, K::BadUsage, ""},
        {{"--version", "x"}, K::BadUsage, ""},
        // Qt's options are the window's; a template's name after "--" is a name.
        {{"-platform", "xcb", "年賀状"}, K::Template, "年賀状"},
        {{"年賀状", "-reverse"}, K::Template, "年賀状"},
        {{"--style=Fusion"}, K::Designer, ""},
        {{"-reverse", "--", "-reverse"}, K::Template, "-reverse"},
        {{"-platform"}, K::BadUsage, ""},
        {{"-reverse=1"}, K::BadUsage, ""},
        {{"dump", "-platform", "x"}, K::Run, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        const CommandLine line = ParseCommandLine(c.words);
        EXPECT_EQ(line.What, c.kind);
        EXPECT_EQ(line.File, QString::fromUtf8(c.file));
        if (c.kind == K::Run) {
            // A sub-command's words are its own, never Qt's.
            EXPECT_EQ(line.WindowOptions, QStringList());
            ASSERT_NE(line.Command, nullptr);
            EXPECT_STREQ(line.Command->Name, "dump");
        }
    }
}

using test::ProgramRun;

// Each run in a home of its own.
ProgramRun Kavrel(const QStringList& args)
{
    QTemporaryDir home;
    return test::Kavrel(args, {.Home = home.path()});
}

// The usage table's rows by command name ("" for the bare program), each with all its lines:
// its forms, then what it does.
std::map<QString, QString> TableRows(const QString& text)
{
    std::map<QString, QString> rows;
    QString current;
    for (const QString& line : text.split('\n')) {
        if (line.isEmpty())
            break;   // the table ends at the first empty line
        const QString trimmed = line.trimmed();
        const QString form = trimmed.startsWith("usage: ") ? trimmed.mid(7) : trimmed;
        if (form.startsWith("kavrel")) {
            const QStringList words = form.split(' ', Qt::SkipEmptyParts);
            current = words.size() > 1 && words[1].front().unicode() < 0x80 ? words[1] : QString();
        }
        rows[current] += line + '\n';
    }
    return rows;
}

bool HasJapanese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x3000)
            return true;
    return false;
}

TEST(CommandLineProgram, HelpAndVersionGoToStandardOutput)
{
    const ProgramRun help = Kavrel({"--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_EQ(help.Err, QString());
    EXPECT_TRUE(help.Out.startsWith("usage: kavrel")) << help.Out.toStdString();
    // One row per command of the table, the program's own forms and the printer's command
    // included, each saying in Japanese and English what it does.
    const std::map<QString, QString> rows = TableRows(help.Out);
    QStringList expected = {"", "--help", "--version", "print"};
    for (const SubCommand& command : SubCommands())
        expected << QString::fromLatin1(command.Name);
    for (const QString& name : expected) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(rows.count(name), 1u);
        EXPECT_TRUE(HasJapanese(rows.at(name)) && rows.at(name).contains(" / ")) << rows.at(name).toStdString();
    }
    for (const auto& [name, row] : rows)
        EXPECT_TRUE(HasJapanese(row)) << "a row without what it does: " << row.toStdString();
    // Where this program's files are: beside it in the build tree.
    for (const char* file : {"turn", "kavrel.htm", "samples"})
        EXPECT_TRUE(help.Out.contains(": " + test::BuiltProgram(file) + '\n')) << file << help.Out.toStdString();
    EXPECT_FALSE(help.Out.contains("missing"));

    const ProgramRun version = Kavrel({"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Err, QString());
    EXPECT_EQ(version.Out,
        QStringLiteral("kavrel %1.%2.%3\n").arg(KAVREL_VERSION_MAJOR).arg(KAVREL_VERSION_MINOR).arg(KAVREL_VERSION_PATCH));

    const ProgramRun dump = Kavrel({"dump", "--help"});
    EXPECT_EQ(dump.Exit, 0);
    EXPECT_TRUE(dump.Out.startsWith("usage: kavrel dump TEMPLATE")) << dump.Out.toStdString();
    EXPECT_TRUE(HasJapanese(dump.Out));
}

// Qt's options reach no sub-command's application object: they are the sub-command's words.
TEST(CommandLineProgram, QtOptionsAreWordsOfTheSubCommand)
{
    const ProgramRun platform = Kavrel({"postcode", "-platform", "x", "1000001"});
    EXPECT_EQ(platform.Exit, 2) << platform.Err.toStdString();
    EXPECT_TRUE(platform.Err.startsWith("usage: kavrel postcode")) << platform.Err.toStdString();

    // After "--" the words are names, "-reverse" included.
    const ProgramRun named = Kavrel({"export", "--", "-reverse", "/nonexistent/page.png"});
    EXPECT_EQ(named.Exit, 1);
    EXPECT_EQ(named.Err, QStringLiteral("kavrel: -reverse は存在しません\n"));
    const ProgramRun reversed = Kavrel({"postcode", "--dict", "/nonexistent/pc.idx", "--", "東京都", "-reverse"});
    EXPECT_EQ(reversed.Exit, 1);
    EXPECT_EQ(reversed.Out, QString());
}

TEST(CommandLineProgram, BadUsageShowsTheTableOnStandardError)
{
    const ProgramRun help = Kavrel({"--help"});
    const QString table = help.Out.left(help.Out.indexOf("\n\n") + 1);
    ASSERT_FALSE(table.isEmpty());
    for (const QStringList& args : {QStringList{"a.tpl", "b.tpl"}, QStringList{"--frobnicate"},
             QStringList{"--help", "dump"}, QStringList{"--version", "--help"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ProgramRun r = Kavrel(args);
        EXPECT_EQ(r.Exit, 2);
        EXPECT_EQ(r.Out, QString());
        EXPECT_EQ(r.Err, table);
    }
}

} // namespace
} // namespace kavrel
