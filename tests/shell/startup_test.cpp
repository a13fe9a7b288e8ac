#include "shell/startup.h"

#include "common/textfile.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace kavrel {

inline void PrintTo(const UnderlayAdjustments& a, std::ostream* os)
{
    *os << '{' << a.ExtraWidthMm << ", " << a.ExtraHeightMm << '}';
}

namespace {

using test::ReadAll;
using test::WriteAll;

bool IsDir(const QString& path)
{
    return QFileInfo(path).isDir();
}

// A made-up machine: home, program folder and data home all inside one temporary folder.
// The data home does not exist yet, as on a fresh account.
class StartupTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        root_ = tmp_.path();
        env_.HomeFolder = root_ + "/home";
        env_.ProgramFolder = root_ + "/opt/Tool";
        env_.DataHome = root_ + "/home/.local/share";
        ASSERT_TRUE(QDir().mkpath(env_.HomeFolder));
        ASSERT_TRUE(QDir().mkpath(env_.ProgramFolder));
    }

    QString AppData() const { return env_.DataHome + "/kavrel"; }
    void MakeDir(const QString& path) { ASSERT_TRUE(QDir().mkpath(path)) << qPrintable(path); }
    void WriteLines(const QString& path, const QStringList& lines)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(WriteTextFile(path, lines)) << qPrintable(path);
    }

    QTemporaryDir tmp_;
    QString root_;
    StartupEnvironment env_;
};

TEST_F(StartupTest, DefaultFoldersAreCreatedUnderHome)
{
    const StartupState s = RunStartup(env_);
    EXPECT_EQ(s.Paths.AppDataFolder, AppData());
    EXPECT_TRUE(IsDir(AppData()));
    EXPECT_EQ(s.Paths.TemplateFolder, env_.HomeFolder + "/テンプレ_Data");
    EXPECT_TRUE(IsDir(s.Paths.TemplateFolder));
    EXPECT_EQ(s.Paths.SettingsFolder, env_.HomeFolder + "/テンプレ_Data/_Setting");
    EXPECT_TRUE(IsDir(s.Paths.SettingsFolder));
    EXPECT_EQ(s.Paths.SettingsFile, env_.HomeFolder + "/テンプレ_Data/_Setting/kavrel.ini");
    EXPECT_FALSE(QFileInfo::exists(s.Paths.SettingsFile)) << "written at exit only";
    EXPECT_EQ(s.Paths.AddressDataRoot, QString());
    EXPECT_EQ(s.Adjustments, UnderlayAdjustments{});
}

TEST_F(StartupTest, TemplateFolderBesideTheProgramWins)
{
    MakeDir(env_.ProgramFolder + "/D_han_Data");
    const StartupState s = RunStartup(env_);
    EXPECT_EQ(s.Paths.TemplateFolder, env_.ProgramFolder + "/D_han_Data");
    EXPECT_TRUE(IsDir(s.Paths.TemplateFolder + "/_Setting"));
    EXPECT_FALSE(QFileInfo::exists(env_.HomeFolder + "/テンプレ_Data"));

    // A plain file of that name is not a template folder.
    QDir(env_.ProgramFolder + "/D_han_Data").removeRecursively();
    ASSERT_TRUE(WriteAll(env_.ProgramFolder + "/D_han_Data", "x"));
    EXPECT_EQ(ResolveFolders(env_).TemplateFolder, env_.HomeFolder + "/テンプレ_Data");
}

TEST_F(StartupTest, RedirectFileOverridesEveryOtherChoice)
{
    MakeDir(env_.ProgramFolder + "/D_han_Data");
    MakeDir(root_ + "/shared folder");
    const struct { QString line; const char* why; } cases[] = {
        {root_ + "/shared folder/", "trailing separator"},
        {root_ + "/shared folder", "no trailing separator"},
    };
    for (const auto& c : cases) {
        WriteLines(AppData() + "/f500.txt", {c.line, "ignored second line"});
        const StartupState s = RunStartup(env_);
        EXPECT_EQ(s.Paths.TemplateFolder, root_ + "/shared folder/D_han_Data") << c.why;
        EXPECT_TRUE(IsDir(s.Paths.SettingsFolder)) << c.why;
    }

    // A Japanese parent in the program's code page.
    MakeDir(root_ + "/共有");
    ASSERT_TRUE(WriteAll(AppData() + "/f500.txt", EncodeCp932(root_ + "/共有/") + "\r\n"));
    EXPECT_EQ(ResolveFolders(env_).TemplateFolder, root_ + "/共有/D_han_Data");

    // An empty first line names nothing; the earlier choice stands.
    WriteLines(AppData() + "/f500.txt", {""});
    EXPECT_EQ(ResolveFolders(env_).TemplateFolder, env_.ProgramFolder + "/D_han_Data");
}

TEST_F(StartupTest, FoldersThatCannotBeCreatedDoNotStopStartup)
{
    ASSERT_TRUE(WriteAll(root_ + "/plainfile", "not a folder"));
    WriteLines(AppData() + "/f500.txt", {root_ + "/plainfile/"});
    StartupState s = RunStartup(env_);
    EXPECT_EQ(s.Paths.TemplateFolder, root_ + "/plainfile/D_han_Data");
    EXPECT_FALSE(IsDir(s.Paths.TemplateFolder));
    EXPECT_FALSE(IsDir(s.Paths.SettingsFolder));
    EXPECT_EQ(s.Adjustments, UnderlayAdjustments{});
    QString error;
    EXPECT_FALSE(WriteSettingsFile(s.Paths.SettingsFile, {5, 5}, &error));
    EXPECT_FALSE(error.isEmpty());

    // A missing parent is not created behind the user's back (an unmounted share, say).
    WriteLines(AppData() + "/f500.txt", {root_ + "/not/mounted/"});
    s = RunStartup(env_);
    EXPECT_FALSE(QFileInfo::exists(root_ + "/not"));

    // The data home itself under a file: no application-data folder, start-up still completes.
    env_.DataHome = root_ + "/plainfile/share";
    s = RunStartup(env_);
    EXPECT_FALSE(IsDir(s.Paths.AppDataFolder));
    EXPECT_EQ(s.Paths.TemplateFolder, env_.HomeFolder + "/テンプレ_Data");
    EXPECT_TRUE(IsDir(s.Paths.SettingsFolder));
}

TEST_F(StartupTest, AddressDataRootFromRedirectFile)
{
    const QString home = env_.HomeFolder + "/";
    const QString spaced = root_ + "/my data";
    const QString comma = root_ + "/a,b";
    const QString bare = root_ + "/bare";
    MakeDir(spaced + "/Add_Data");
    MakeDir(comma + "/Add_Data");
    MakeDir(bare);   // exists, but holds no address data

    const struct {
        const char* why;
        bool homeHasData;
        std::optional<QString> line;   // no value: no qvpath.txt at all
        QString expected;
    } cases[] = {
        {"no file, data at home", true, std::nullopt, home},
        {"no file, no data anywhere", false, std::nullopt, QString()},
        {"quoted, blanks, then another item", false, "  \"" + spaced + "\" , C:\\old,x", spaced + "/"},
        {"unquoted with trailing separator and blanks", false, spaced + "/   ,more", spaced + "/"},
        {"quoted path holding a comma", false, "\"" + comma + "/\",x", comma + "/"},
        {"folder that does not exist falls back to home", true, "\"" + root_ + "/gone\"", home},
        {"existing folder without Add_Data", true, bare, QString()},
        {"empty line", true, QString(), home},
    };
    for (const auto& c : cases) {
        QDir(env_.HomeFolder + "/Add_Data").removeRecursively();
        QFile::remove(env_.HomeFolder + "/qvpath.txt");
        if (c.homeHasData)
            MakeDir(env_.HomeFolder + "/Add_Data");
        if (c.line)
            WriteLines(env_.HomeFolder + "/qvpath.txt", {*c.line, "second line"});
        EXPECT_EQ(ResolveFolders(env_).AddressDataRoot, c.expected) << c.why;
    }

    // Japanese folder name, CP932 file.
    MakeDir(root_ + "/住所/Add_Data");
    ASSERT_TRUE(WriteAll(env_.HomeFolder + "/qvpath.txt", EncodeCp932(root_ + "/住所/") + "\r\n"));
    EXPECT_EQ(ResolveFolders(env_).AddressDataRoot, root_ + "/住所/");
}

TEST_F(StartupTest, SettingsAreClampedAndWrittenBack)
{
    const QString file = env_.HomeFolder + "/テンプレ_Data/_Setting/kavrel.ini";
    ASSERT_TRUE(WriteAll(file, "kavrel Ver. 5.01   \r\n45\r\n-99\r\n"));
    const StartupState s = RunStartup(env_);
    EXPECT_EQ(s.Paths.SettingsFile, file);
    EXPECT_EQ(s.Adjustments, (UnderlayAdjustments{30, -30}));

    ASSERT_TRUE(WriteSettingsFile(s.Paths.SettingsFile, s.Adjustments));
    EXPECT_EQ(ReadAll(file), QByteArray("kavrel Ver. 5.03   \r\n30\r\n-30\r\n"));
    EXPECT_EQ(ReadSettingsFile(file), s.Adjustments);

    ASSERT_TRUE(WriteSettingsFile(file, {0, -5}));
    EXPECT_EQ(ReadAll(file), QByteArray("kavrel Ver. 5.03   \r\n0\r\n-5\r\n"));
    EXPECT_EQ(VersionLabel(), QStringLiteral("Ver. 5.03   "));
}

TEST_F(StartupTest, SettingsLinesReadAsLeadingNumbers)
{
    const QString file = root_ + "/kavrel.ini";
    const struct { QByteArray bytes; UnderlayAdjustments expected; } cases[] = {
        {"", {0, 0}},
        {"kavrel Ver. 5.03   \r\n", {0, 0}},
        {"kavrel Ver. 5.03   \r\n7", {7, 0}},
        {"kavrel Ver. 5.03   \r\nabc\r\nx5\r\n", {0, 0}},
        {"header\r\n 2.5 \r\n3.5mm\r\n", {2, 4}},
        {"header\n-12 mm\n-0.5\n", {-12, 0}},
        {"header\r\n99999999999999999999999\r\n-1e5\r\n", {30, -1}},
        {"\xEF\xBB\xBF\xE7\x89\x88\r\n+9\r\n-30.4\r\nextra\r\n", {9, -30}},
        // Bytes that are not CP932: nothing trustworthy, so the defaults.
        {"header\r\n\x81\r\n5\r\n", {0, 0}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteAll(file, c.bytes));
        EXPECT_EQ(ReadSettingsFile(file), c.expected) << c.bytes.toStdString();
    }
    EXPECT_EQ(ReadSettingsFile(root_ + "/missing.ini"), UnderlayAdjustments{});
}

TEST(StartupEnvironment, ThisProcess)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const StartupEnvironment env = CurrentEnvironment();
    EXPECT_EQ(env.ProgramFolder, QCoreApplication::applicationDirPath());
    EXPECT_EQ(env.HomeFolder, QDir::homePath());
    EXPECT_EQ(env.DataHome, QDir::cleanPath(QString::fromLocal8Bit(saved)));

    qputenv("XDG_DATA_HOME", "relative/share");
    EXPECT_EQ(CurrentEnvironment().DataHome, QDir::homePath() + "/.local/share");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(CurrentEnvironment().DataHome, QDir::homePath() + "/.local/share");
    qputenv("XDG_DATA_HOME", saved);
}

} // namespace
} // namespace kavrel
