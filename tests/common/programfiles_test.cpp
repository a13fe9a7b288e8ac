#include "common/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

// The program's files are found from its folder alone: beside it in a build tree, around PREFIX/bin
// once installed under any prefix.
TEST(ProgramFiles, BesideTheProgramOrInTheInstalledTree)
{
    const struct {
        const char* name;
        QStringList made;        // folders and (ending in "*") files under the root
        const char* program;     // the program's folder
        const char* turn;
        const char* manual;
        const char* samples;
    } cases[] = {
        {"build tree", {"build/bin/turn*", "build/bin/kavrel.htm*"}, "build/bin",
            "build/bin/turn", "build/bin/kavrel.htm", "build/bin/samples"},
        {"installed", {"usr/lib/kavrel/turn*", "usr/share/kavrel/samples", "usr/share/doc/kavrel/kavrel.htm*"},
            "usr/bin", "usr/lib/kavrel/turn", "usr/share/doc/kavrel/kavrel.htm", "usr/share/kavrel/samples"},
        {"other prefix, written untidily", {"opt/k/lib/kavrel/turn*"}, "opt/k/./bin/",
            "opt/k/lib/kavrel/turn", "opt/k/share/doc/kavrel/kavrel.htm", "opt/k/share/kavrel/samples"},
        // A broken installation: another package's "turn" in bin is never taken for ours.
        {"installed, tool gone", {"usr/bin/turn*", "usr/lib/kavrel/turnloader.so*"}, "usr/bin",
            "usr/lib/kavrel/turn", "usr/share/doc/kavrel/kavrel.htm", "usr/share/kavrel/samples"},
        {"installed, only the data left", {"usr/share/kavrel"}, "usr/bin",
            "usr/lib/kavrel/turn", "usr/share/doc/kavrel/kavrel.htm", "usr/share/kavrel/samples"},
        // A copied build folder called bin, with nothing of an installation around it.
        {"bin without an installed tree", {"x/bin/turn*", "x/lib/other"}, "x/bin",
            "x/bin/turn", "x/bin/kavrel.htm", "x/bin/samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QDir dir(root.path());
        for (const QString& item : c.made) {
            if (item.endsWith('*')) {
                const QString file = dir.filePath(item.chopped(1));
                ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            } else {
                ASSERT_TRUE(QDir().mkpath(dir.filePath(item)));
            }
        }
        const ProgramFiles files = ProgramFilesFor(root.path() + '/' + c.program);
        EXPECT_EQ(files.Turn, dir.filePath(c.turn));
        EXPECT_EQ(files.Manual, dir.filePath(c.manual));
        EXPECT_EQ(files.Samples, dir.filePath(c.samples));
    }
}

} // namespace
} // namespace kavrel
