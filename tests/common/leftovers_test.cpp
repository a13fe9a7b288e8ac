/*
 * Checks that each writing command of the built program deletes, before it writes, hidden
 * temporaries named ".target.pid.suffix" whose process has ended. Temporaries of live processes
 * and other hidden files must stay. KilledProcessId gives a pid known to be dead, Leftover builds
 * names in the writers' form, and Hidden lists hidden files without the lock file. The fixture
 * supplies a postcard template, a one-row CSV and an output folder. One test kills a real export
 * mid-write. The last test calls the sweep directly on names that each miss the form in one way.
 */
#include "common/outputfile.h"
#include "common/wholefile.h"
#include "document/templatefile.h"

#include "support/programrun.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace kavrel {
namespace {

using test::Fixture;

// The id of a process that was killed and is gone.
pid_t KilledProcessId()
{
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    // Returns 0 when sleep cannot start; callers assert a positive pid.
    if (!sleeper.waitForStarted())
        return 0;
    const pid_t pid = pid_t(sleeper.processId());
    ::kill(pid, SIGKILL);
    // Waiting reaps the killed child, so its pid no longer names a running process.
    sleeper.waitForFinished();
    return pid;
}

// What a writer killed while it wrote leaves beside its target.
QString Leftover(const QString& folder, const QString& target, pid_t pid)
{
    // Example: folder "out", target "page.png" and pid 4321 give "out/.page.png.4321.Ab3dE9".
    return folder + QStringLiteral("/.%1.%2.Ab3dE9").arg(target).arg(pid);
}

QStringList Hidden(const QString& folder)
{
    QStringList names = QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    // A .lock file is not counted, so it never fails the checks that no hidden file is left.
    names.removeAll(QStringLiteral(".lock"));
    return names;
}

Document Postcard()
{
    Document doc;
    NewDocument(doc, QStringLiteral("ＭＳ Ｐゴシック"));
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    // A text frame with position, size and InUse set gives the export and merge something to draw.
    FrameRecord& name = doc.Frames[35];
    name.Text = QStringLiteral("(氏名１)");
    name.LeftMm = 10;
    name.TopMm = 80;
    name.WidthMm = 60;
    name.HeightMm = 10;
    name.InUse = true;
    return doc;
}

class Leftovers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteTemplateFile(Path("はがき"), Postcard()).Ok);
        ASSERT_TRUE(test::WriteAll(Path("宛先.csv"), QStringLiteral("氏名,印刷\r\n山田太郎,○\r\n").toUtf8()));
        ASSERT_TRUE(QDir().mkpath(Path("out")));
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

// Every writer, before it writes, removes what killed runs left in its folder: the temporaries of
// processes that are gone. A temporary of a process that is alive stays, and so does any other file.
TEST_F(Leftovers, EveryWriterClearsWhatKilledRunsLeftBesideIt)
{
    const pid_t gone = KilledProcessId();
    ASSERT_GT(gone, 0);
    const QString root = Path("book");
    // Together with Gro0 this makes a data root with one group, which the address import reaches
    // with "--group 0".
    ASSERT_TRUE(test::WriteAll(root + "/Add_Data/addex.ini", "0\r\n友人\r\n"));
    ASSERT_TRUE(QDir().mkpath(root + "/Add_Data/Gro0"));
    const struct {
        const char* what;
        QString folder;
        QString target;
        QStringList args;
    } cases[] = {
        {"export", Path("out"), "page.png", {"export", Path("はがき"), Path("out/page.png")}},
        {"merge", Path("out"), "merged.pdf", {"merge", Path("はがき"), "--csv", Path("宛先.csv"), "--all", "--pdf",
                                                 Path("out/merged.pdf")}},
        {"address import", root + "/Add_Data/Gro0", QStringLiteral("■山田太郎.txt"),
            {"address", "import", Fixture("address/vcard30.vcf"), "--group", "0", "--data", root}},
        {"postcode import", Path("dict"), "pc.idx",
            {"postcode", "import", Fixture("postcode/KEN_ALL.CSV"), "--dict", Path("dict/pc.idx")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The dict folder of the postcode case is made here, since SetUp does not make it.
        ASSERT_TRUE(QDir().mkpath(c.folder));
        const QString killed = Leftover(c.folder, c.target, gone);
        // The test's own pid is alive for the whole run, so this temporary must survive.
        const QString living = Leftover(c.folder, c.target, ::getpid());
        // Hidden, but not in the writers' form, so it must stay.
        const QString mine = c.folder + QStringLiteral("/.notes.1.txt");
        for (const QString& file : {killed, living, mine})
            ASSERT_TRUE(test::WriteAll(file, "half"));
        const test::ProgramRun r = test::Kavrel(c.args);
        EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(killed));
        EXPECT_TRUE(QFileInfo::exists(living));
        EXPECT_TRUE(QFileInfo::exists(mine));
        QFile::remove(living);
        QFile::remove(mine);
        // With the two expected survivors removed, nothing hidden may remain, so the successful
        // writer also left no temporary of its own.
        EXPECT_EQ(Hidden(c.folder), QStringList());
    }
}

// A real run killed while it writes a large bitmap, then a normal run into the same folder.
TEST_F(Leftovers, AKilledExportLeavesNothingForTheNextRun)
{
    const QString out = Path("out");
    bool caught = false;
    // Timing decides whether the kill lands mid-write, so up to five runs are tried; each polls
    // every 200 µs until a hidden file appears or the process ends.
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        QProcess kavrel;
        kavrel.start(test::BuiltProgram("kavrel"), {"export", Path("はがき"), out + "/big.bmp", "--dpi", "1200"});
        ASSERT_TRUE(kavrel.waitForStarted());
        while (kavrel.state() == QProcess::Running && Hidden(out).isEmpty())
            QThread::usleep(200);
        ::kill(pid_t(kavrel.processId()), SIGKILL);
        kavrel.waitForFinished();
        // Counts only when a temporary was left and big.bmp was never put in place, meaning the
        // kill came during the write.
        caught = !Hidden(out).isEmpty() && !QFileInfo::exists(out + "/big.bmp");
        // A big.bmp that was finished is removed, so later attempts and the final listing start
        // without it.
        QFile::remove(out + "/big.bmp");
    }
    ASSERT_TRUE(caught) << "the export was never caught writing";

    const test::ProgramRun next = test::Kavrel({"export", Path("はがき"), out + "/small.png"});
    EXPECT_EQ(next.Exit, 0) << next.Err.toStdString();
    // The next export into the same folder must have swept the killed run's temporary.
    EXPECT_EQ(Hidden(out), QStringList());
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"small.png"});
}

// The sweep itself: only names of the writers' form, only regular files of this user, only when
// their process is gone.
TEST(WholeFile, StaleTemporariesAreOnlyThoseOfGoneWriters)
{
    QTemporaryDir dir;
    const pid_t gone = KilledProcessId();
    ASSERT_GT(gone, 0);
    const QString g = QString::number(gone);
    // Each name has a dead pid and a six-character letter-or-digit suffix; the last name also
    // checks a non-ASCII target.
    const QStringList removed = {".a.bmp." + g + ".abc123", ".turnpic.bmp." + g + ".XyZ789", ".■名前.txt." + g + ".Q1w2E3"};
    const QStringList kept = {
        ".a.bmp." + QString::number(::getpid()) + ".abc123",   // alive
        "a.bmp." + g + ".abc123",                                // not hidden
        ".a.bmp." + g + ".abc12",                                // five letters
        ".a.bmp." + g + ".abc-23",                               // not letters
        "." + g + ".abc123",                                     // no name
        ".a.bmp.x" + g + ".abc123",                              // no number
        ".a.bmp." + g + ".abc123.more",
    };
    for (const QString& name : removed + kept)
        ASSERT_TRUE(test::WriteAll(dir.filePath(name), "x"));
    // A folder and a symbolic link that match the form are kept, because only regular files are
    // removed.
    ASSERT_TRUE(QDir().mkdir(dir.filePath(".d.bmp." + g + ".abc123")));   // a folder
    ASSERT_TRUE(QFile::link(dir.filePath("a.bmp." + g + ".abc123"), dir.filePath(".l.bmp." + g + ".abc123")));

    // The folder goes in as its path in the local 8-bit file name encoding.
    wholefile::RemoveStaleTemporaries(QFile::encodeName(dir.path()).toStdString());
    // Hidden and system entries are listed too, so any entry left behind shows up in the
    // comparison.
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList expected = kept + QStringList{".d.bmp." + g + ".abc123", ".l.bmp." + g + ".abc123"};
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
}

} // namespace
} // namespace kavrel
