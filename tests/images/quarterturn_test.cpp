// The quarter-turn runner with the real tool and with stand-ins that misbehave.

#include "images/quarterturn.h"

#include "support/specialfiles.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavrel {
namespace {

// Tests RunQuarterTurn, which hands a picture to an external turn program through a file in a
// folder, waits for the program and reads back the turned picture as a TurnResult carrying Ok,
// Image and Failure. FakeTool stands in for the program with a shell script that
// SetTurnProgramPath installs, and TearDown clears it again. The folder's name holds a blank, a
// quote and Japanese, to show that its path survives being passed as an argument. Tests plant a
// stale output or hold the lock to check that the runner ignores old results, reports a
// TurnFailure for each way the program can fail, waits on the shared lock and leaves no file but
// turn.lock behind. Expected gives the reference pixels for either direction.
QImage RandomPicture(int width, int height, bool alpha)
{
    QImage picture(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, alpha ? random->generate() : random->generate() | 0xFF000000u);
    return picture;
}

// Keeps the source's format, so alpha pictures are compared with their alpha; counter-clockwise
// sends (x, y) to (y, width−1−x), so in a 13 by 7 source the top-right pixel (12, 0) lands at (0,
// 0).
QImage Expected(const QImage& source, bool clockwise)
{
    QImage turned(source.height(), source.width(), source.format());
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            turned.setPixel(clockwise ? QPoint(source.height() - 1 - y, x) : QPoint(y, source.width() - 1 - x),
                source.pixel(x, y));
    return turned;
}

class QuarterTurn : public ::testing::Test {
protected:
    void TearDown() override { SetTurnProgramPath({}); }

    // A folder like AppDataFolder, with a blank, a quote and Japanese in its name: the tool gets
    // its path as an argument, never through a shell.
    QString Folder() const { return dir.filePath("データ \"kavrel\""); }
    // The hand-over and output names are fixed constants inside the folder, so the tests look
    // where the runner writes.
    QString HandOver() const { return Folder() + "/" + kPictureHandOverName; }
    QString Output() const { return Folder() + "/" + kTurnOutputName; }
    QStringList Leftovers() const
    {
        QStringList names = QDir(Folder()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll("turn.lock");
        return names;
    }

    // A stand-in for the tool: a shell script with the given body.
    QString FakeTool(const QByteArray& body)
    {
        // Made executable by its owner, so the runner can start it.
        const QString path = dir.filePath("fake-turn");
        EXPECT_TRUE(test::WriteAll(path, "#!/bin/sh\n" + body + "\n"));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(QuarterTurn, TurnsWithTheRealToolBothWays)
{
    // The tool is found beside the running program.
    ASSERT_EQ(TurnProgramPath(), test::BuiltProgram("turn"));
    // The folder must exist here; the runner is handed a path inside it.
    ASSERT_TRUE(QDir().mkpath(Folder()));
    for (bool alpha : {false, true})
        for (bool clockwise : {true, false}) {
            SCOPED_TRACE(testing::Message() << "alpha " << alpha << " clockwise " << clockwise);
            const QImage source = RandomPicture(13, 7, alpha);
            // A result left over from before is not taken for the new one.
            ASSERT_TRUE(RandomPicture(7, 13, false).save(Output(), "BMP"));
            const TurnResult result = RunQuarterTurn(source, HandOver(), clockwise);
            ASSERT_TRUE(result.Ok()) << int(result.Failure);
            // Converted back to the source's format before comparing with the reference.
            EXPECT_EQ(result.Image.convertToFormat(source.format()), Expected(source, clockwise));
            EXPECT_EQ(Leftovers(), QStringList());
        }
}

TEST_F(QuarterTurn, FourTurnsGiveTheFirstPictureBack)
{
    const QImage source = RandomPicture(41, 29, false);
    QImage picture = source;
    // Here the full path goes to the tool as its argument.
    const QString handOver = dir.filePath("app data/" + kUnderlayHandOverName);
    for (int i = 0; i < 4; ++i) {
        const TurnResult result = RunQuarterTurn(picture, handOver, true);
        ASSERT_TRUE(result.Ok());
        picture = result.Image;
    }
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), source);
    EXPECT_EQ(QDir(dir.filePath("app data")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(QuarterTurn, FailuresLeaveNothingBehind)
{
    struct Case {
        const char* What;
        QByteArray Script; // empty: no tool at all
        TurnFailure Expected;
    };
    // The scripts write into the folder of the path they receive as their first argument; kill
    // -SEGV $$ kills the shell itself, and exec makes sleep the very process the runner waits on.
    const Case cases[] = {
        {"no tool", {}, TurnFailure::ToolMissing},
        {"never writes", "exit 0", TurnFailure::NoOutput},
        {"fails", "exit 3", TurnFailure::ToolFailed},
        {"crashes", "kill -SEGV $$", TurnFailure::ToolFailed},
        {"never ends", "exec sleep 60", TurnFailure::TimedOut},
        {"writes rubbish", "printf rubbish > \"$(dirname \"$1\")/turnpic.bmp\"", TurnFailure::OutputUnreadable},
        {"leaves a half-written file while it hangs",
            "printf BM > \"$(dirname \"$1\")/.turnpic.bmp.abc123\"; exec sleep 60", TurnFailure::TimedOut},
    };
    const QImage source = RandomPicture(6, 4, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetTurnProgramPath(c.Script.isEmpty() ? dir.filePath("no-such-turn") : FakeTool(c.Script));
        ASSERT_TRUE(QDir().mkpath(Folder()));
        // A good-looking result from an earlier, interrupted turn.
        ASSERT_TRUE(RandomPicture(4, 6, false).save(Output(), "BMP"));
        QElapsedTimer clock;
        clock.start();
        // A 500 ms timeout and a 100 ms lock wait keep the hanging cases short; the 10 s bound
        // below catches a runner that waits for the sleep to end.
        const TurnResult result = RunQuarterTurn(source, HandOver(), true, {.TimeoutMs = 500, .LockWaitMs = 100});
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(result.Failure, c.Expected);
        EXPECT_TRUE(result.Image.isNull());
        EXPECT_EQ(Leftovers(), QStringList());
    }
    EXPECT_EQ(TurnFailedMessage().Text, "画像を回転できませんでした");
    EXPECT_EQ(TurnFailedMessage().Icon, MessageIcon::Warning);
}

TEST_F(QuarterTurn, AHandOverThatDoesNotFitLeavesNothing)
{
    // A small filesystem, filled up, so writing the hand-over fails.
    test::SmallDisk disk;
    ASSERT_TRUE(disk.Ok());
    ASSERT_TRUE(disk.Fill());
    TurnResult result;
    disk.Run([&] { result = RunQuarterTurn(RandomPicture(300, 200, false), disk.FilePath(kPictureHandOverName), true); });
    EXPECT_EQ(result.Failure, TurnFailure::HandOverNotWritten);
    QStringList left = disk.Listing();
    left.removeAll("turn.lock");
    EXPECT_EQ(left, QStringList());
}

TEST_F(QuarterTurn, OneTurnAtATime)
{
    ASSERT_TRUE(QDir().mkpath(Folder()));
    // Holds the lock the way another window would.
    QLockFile other(Folder() + "/turn.lock");
    ASSERT_TRUE(other.lock());
    ASSERT_TRUE(test::WriteAll(HandOver(), "the other window's picture"));
    // Waits 200 ms for the lock, then gives up with Busy.
    const TurnResult result = RunQuarterTurn(RandomPicture(3, 2, false), HandOver(), true, {.LockWaitMs = 200});
    EXPECT_EQ(result.Failure, TurnFailure::Busy);
    // The other window's hand-over file is not touched.
    EXPECT_EQ(test::ReadAll(HandOver()), "the other window's picture");
    other.unlock();
    // With the lock released and the other window's file gone, the same turn succeeds.
    QFile::remove(HandOver());
    EXPECT_TRUE(RunQuarterTurn(RandomPicture(3, 2, false), HandOver(), true).Ok());
}

} // namespace
} // namespace kavrel
