#include "shell/startup.h"

#include "common/textfile.h"
#include "support/testsupport.h"
#include "support/unprivileged.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>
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

// A bundled samples folder: two templates, one with its picture folder, a hidden file that is no
// template, and a template folder beside it.
class SampleTemplatesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        samples_ = tmp_.path() + "/share/samples/templates";
        templates_ = tmp_.path() + "/home/テンプレ_Data";
        ASSERT_TRUE(QDir().mkpath(samples_ + "/年賀状.files"));
        ASSERT_TRUE(QDir().mkpath(templates_ + "/_Setting"));
        ASSERT_TRUE(WriteAll(samples_ + "/年賀状", "card text"));
        ASSERT_TRUE(WriteAll(samples_ + "/年賀状.files/kavrWPic001.bmp", "BM picture"));
        ASSERT_TRUE(WriteAll(samples_ + "/はがき宛名", "address text"));
        ASSERT_TRUE(WriteAll(samples_ + "/.hidden", "not a template"));
    }

    QStringList TemplateFolderEntries() const
    {
        return QDir(templates_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir tmp_;
    QString samples_;
    QString templates_;
};

TEST_F(SampleTemplatesTest, AFirstStartGetsEverySampleWithItsPictures)
{
    // Read-only as installed files are; the copies are the user's to change.
    QFile::setPermissions(samples_ + "/年賀状", QFileDevice::ReadOwner | QFileDevice::ReadOther);
    const SampleTemplatesOutcome outcome = InstallSampleTemplates(samples_, templates_);
    EXPECT_FALSE(outcome.Notice);
    EXPECT_EQ(outcome.Copied, (QStringList{"はがき宛名", "年賀状"}));
    EXPECT_EQ(ReadAll(templates_ + "/年賀状"), "card text");
    EXPECT_EQ(ReadAll(templates_ + "/はがき宛名"), "address text");
    EXPECT_EQ(ReadAll(templates_ + "/年賀状.files/kavrWPic001.bmp"), "BM picture");
    EXPECT_TRUE(QFileInfo(templates_ + "/年賀状").isWritable());
    // Nothing else: no staging folder left behind, no hidden file, no picture folder for the
    // template without pictures.
    EXPECT_EQ(TemplateFolderEntries(), (QStringList{"_Setting", "はがき宛名", "年賀状", "年賀状.files"}));

    // The next start finds templates and copies nothing, even once the user deleted a sample.
    ASSERT_TRUE(QFile::remove(templates_ + "/はがき宛名"));
    EXPECT_EQ(InstallSampleTemplates(samples_, templates_).Copied, QStringList());
    EXPECT_FALSE(QFileInfo::exists(templates_ + "/はがき宛名"));
}

TEST_F(SampleTemplatesTest, TheUsersFilesAreNeverReplaced)
{
    // No template in the folder, but names the samples would take: a picture folder of the
    // user's (with a picture of its own) and a folder named like a template.
    ASSERT_TRUE(QDir().mkpath(templates_ + "/年賀状.files"));
    ASSERT_TRUE(WriteAll(templates_ + "/年賀状.files/mine.bmp", "mine"));
    ASSERT_TRUE(QDir().mkpath(templates_ + "/はがき宛名"));
    const SampleTemplatesOutcome outcome = InstallSampleTemplates(samples_, templates_);
    EXPECT_FALSE(outcome.Notice);
    EXPECT_EQ(outcome.Copied, QStringList());
    EXPECT_FALSE(QFileInfo::exists(templates_ + "/年賀状"));
    EXPECT_EQ(QDir(templates_ + "/年賀状.files").entryList(QDir::Files), QStringList{"mine.bmp"});
    EXPECT_TRUE(QFileInfo(templates_ + "/はがき宛名").isDir());
}

TEST_F(SampleTemplatesTest, MissingSamplesAreReportedAndChangeNothing)
{
    const QStringList before = TemplateFolderEntries();
    for (const QString& missing : {tmp_.path() + "/nowhere/templates", tmp_.path() + "/share/samples"}) {
        SCOPED_TRACE(missing.toStdString());
        const SampleTemplatesOutcome outcome = InstallSampleTemplates(missing, templates_);
        ASSERT_TRUE(outcome.Notice);
        EXPECT_EQ(outcome.Notice->Title, QStringLiteral("Mirandol５"));
        EXPECT_EQ(outcome.Notice->Icon, MessageIcon::Warning);
        EXPECT_TRUE(outcome.Notice->Text.endsWith("\r\n" + missing)) << outcome.Notice->Text.toStdString();
        EXPECT_EQ(outcome.Copied, QStringList());
        EXPECT_EQ(TemplateFolderEntries(), before);
    }
    // A template folder that could not be made (its parent is gone) is left to the rest of the
    // program, which reports it when a template is saved.
    const SampleTemplatesOutcome none = InstallSampleTemplates(samples_, tmp_.path() + "/gone/テンプレ_Data");
    EXPECT_FALSE(none.Notice);
    EXPECT_FALSE(QFileInfo::exists(tmp_.path() + "/gone"));
}

TEST_F(SampleTemplatesTest, AFailedCopyLeavesNoHalfTemplate)
{
    KAVREL_RUN_UNPRIVILEGED();
    QFile::setPermissions(samples_ + "/年賀状.files/kavrWPic001.bmp", QFileDevice::WriteOwner);
    const SampleTemplatesOutcome outcome = InstallSampleTemplates(samples_, templates_);
    ASSERT_TRUE(outcome.Notice);
    EXPECT_TRUE(outcome.Notice->Text.startsWith(QStringLiteral("サンプルのテンプレートをコピーできませんでした\r\n")));
    // The sample before it in the list is whole; the broken one is not there at all.
    EXPECT_EQ(outcome.Copied, QStringList{"はがき宛名"});
    EXPECT_EQ(TemplateFolderEntries(), (QStringList{"_Setting", "はがき宛名"}));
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
