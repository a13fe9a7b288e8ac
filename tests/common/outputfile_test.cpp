#include "common/outputfile.h"

#include "common/textfile.h"
#include "print/printerfile.h"
#include "shell/startup.h"
#include "support/specialfiles.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace kavrel {
namespace {

using test::ReadAll;
using test::SmallDisk;
using test::WriteAll;

mode_t KindOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

QStringList Listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Every writer of the program on a disk that fills up: the write fails with its reason, nothing
// is left under the name, no temporary beside it, and an older file stays as it was.
TEST(OutputFile, AFullDiskLeavesNothingAndKeepsTheOlderFile)
{
    const QByteArray big(64 * 1024, 'k');
    const struct {
        const char* what;
        qint64 room;
        std::function<bool(const QString& path, QString* error)> write;
    } writers[] = {
        {"whole bytes", 8 * 1024, [&](const QString& path, QString* error) { return WriteOutputFile(path, big, error); }},
        {"through the device", 8 * 1024,
            [&](const QString& path, QString* error) {
                OutputFile file(path);
                bool ok = file.Open();
                for (int i = 0; ok && i < 64; ++i)
                    ok = file.Device().write(big.constData(), 1024) == 1024;
                ok = ok && file.Commit();
                *error = file.Reason();
                return ok;
            }},
        {"text file", 0, [](const QString& path, QString* error) { return WriteTextFile(path, {"一", "二"}, error); }},
        {"settings file", 0, [](const QString& path, QString* error) { return WriteSettingsFile(path, {3, -4}, error); }},
        {"printer choice file", 0,
            [](const QString& path, QString* error) { return WritePrinterFile(path, "PDF", error); }},
    };
    for (const auto& w : writers) {
        for (bool older : {false, true}) {
            SCOPED_TRACE(testing::Message() << w.what << (older ? ", over an older file" : ", new"));
            SmallDisk disk(w.room);
            ASSERT_TRUE(disk.Ok());
            const QString path = disk.FilePath("出力");
            if (older) {
                ASSERT_TRUE(WriteAll(path, "older"));
            }
            ASSERT_TRUE(disk.Fill());
            const QStringList before = disk.Listing();
            bool written = true;
            QString error;
            disk.Run([&] { written = w.write(path, &error); });
            EXPECT_FALSE(written);
            EXPECT_EQ(error, disk.Reason());
            EXPECT_EQ(disk.Listing(), before);
            EXPECT_EQ(ReadAll(path), older ? QByteArray("older") : QByteArray());
        }
    }

    // With room enough the same writers put the file in place whole.
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(WriteAll(dir.filePath("f"), "older"));
    ASSERT_TRUE(WriteOutputFile(dir.filePath("f"), big, &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(dir.filePath("f")), big);
    EXPECT_EQ(Listing(dir.path()), QStringList{"f"});
}

TEST(OutputFile, AFileNotCommittedIsGone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteAll(dir.filePath("f"), "older"));
    {
        OutputFile file(dir.filePath("f"));
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("half"));
        EXPECT_EQ(Listing(dir.path()).size(), 2);   // the temporary beside it
    }
    EXPECT_EQ(Listing(dir.path()), QStringList{"f"});
    EXPECT_EQ(ReadAll(dir.filePath("f")), "older");
}

// Paths that exist and are no regular file: devices and FIFOs are written into and stay what
// they are, a folder is refused, a link leads to the file that is replaced.
TEST(OutputFile, DevicesFifosFoldersAndLinks)
{
    QTemporaryDir dir;
    const QByteArray bytes = "%PDF-1.4 and so on";

    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    test::FifoReader reader(fifo);
    QString error;
    EXPECT_TRUE(WriteOutputFile(fifo, bytes, &error)) << error.toStdString();
    EXPECT_EQ(reader.Bytes(), bytes);
    EXPECT_EQ(KindOf(fifo), S_IFIFO);

    QDir().mkpath(dir.filePath("folder/inside"));
    EXPECT_FALSE(WriteOutputFile(dir.filePath("folder"), bytes, &error));
    EXPECT_EQ(error, "フォルダには書き込めません");
    EXPECT_EQ(Listing(dir.filePath("folder")), QStringList{"inside"});

    // A link (through a second link) to a file: the file gets the bytes, the links stay.
    ASSERT_TRUE(WriteAll(dir.filePath("real"), "older"));
    ASSERT_TRUE(QFile::link("real", dir.filePath("link1")));
    ASSERT_TRUE(QFile::link(dir.filePath("link1"), dir.filePath("link2")));
    EXPECT_TRUE(WriteOutputFile(dir.filePath("link2"), bytes, &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(dir.filePath("real")), bytes);
    EXPECT_EQ(KindOf(dir.filePath("link1")), S_IFLNK);
    EXPECT_EQ(KindOf(dir.filePath("link2")), S_IFLNK);
    // A link to a name not yet taken: the file is made where it points.
    ASSERT_TRUE(QFile::link(dir.filePath("sub/new"), dir.filePath("dangling")));
    QDir().mkpath(dir.filePath("sub"));
    EXPECT_TRUE(WriteOutputFile(dir.filePath("dangling"), bytes, &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(dir.filePath("sub/new")), bytes);
    EXPECT_EQ(KindOf(dir.filePath("dangling")), S_IFLNK);
    EXPECT_EQ(Listing(dir.path()), QStringList({"dangling", "folder", "link1", "link2", "pipe", "real", "sub"}));

    // Device nodes of the test's own with the numbers of /dev/null and /dev/full.
    const QString null = test::MakeCharacterDevice(dir.path(), "null", 1, 3);
    const QString full = test::MakeCharacterDevice(dir.path(), "full", 1, 7);
    if (null.isEmpty() || full.isEmpty())
        GTEST_SKIP() << "no device nodes of our own here (not root, or a nodev file system)";
    EXPECT_TRUE(WriteOutputFile(null, bytes, &error)) << error.toStdString();
    EXPECT_FALSE(WriteOutputFile(full, bytes, &error));
    EXPECT_EQ(error, "空き容量が足りません");
    EXPECT_EQ(KindOf(null), S_IFCHR);
    EXPECT_EQ(KindOf(full), S_IFCHR);
    EXPECT_EQ(Listing(dir.path()).size(), 9);
}

} // namespace
} // namespace kavrel
