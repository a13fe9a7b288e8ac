// The real address book window on a virtual X server: a record edited with the keyboard and
// the pointer, saved, and merge-printed by the program.

#include "common/textfile.h"
#include "endtoend.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <map>

namespace kavrel {
namespace {

// Each test starts its own virtual X server and drives the built program with xdotool. The test is
// skipped, not failed, when either tool is not installed.
class AddressBookEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        xdotool_ = QStandardPaths::findExecutable("xdotool");
        if (xvfb.isEmpty() || xdotool_.isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        ASSERT_TRUE(display_.Start(xvfb)) << "no virtual X server";
    }

    void TearDown() override
    {
        // A program still running is asked to terminate, and it is killed if it has not exited
        // within 5 seconds, so no client outlives the test.
        if (program_.state() != QProcess::NotRunning) {
            program_.terminate();
            if (!program_.waitForFinished(5000))
                program_.kill();
        }
    }

    // The program is pointed at the virtual display through the xcb platform. HOME and
    // XDG_DATA_HOME are moved into the temporary folder, so everything it reads and writes stays
    // inside that folder.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_.Name());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", home_.path());
        env.insert("XDG_DATA_HOME", home_.path() + "/.local/share");
        env.remove("XAUTHORITY");
        return env;
    }

    // A new driver is built on every call with the same environment as the program, so xdotool
    // talks to the same display.
    bool Drive(const QStringList& args) const { return test::XDriver(xdotool_, Environment()).Drive(args); }

    // Where the window's named controls are, from its state dump.
    std::map<QString, QRect> Widgets(const QString& dump, QString* record)
    {
        // The dump holds "widget NAME x y w h" lines, so "widget Field2 10 20 100 24" becomes
        // QRect(10, 20, 100, 24). A "record" line sets *record after dropping the value's first
        // byte and percent-decoding the rest. An unopenable dump yields an empty map and leaves
        // *record as it was.
        std::map<QString, QRect> widgets;
        QFile file(dump);
        if (!file.open(QIODevice::ReadOnly))
            return widgets;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 6 && f[0] == "widget")
                widgets[QString::fromUtf8(f[1])] = QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
            else if (f.size() == 2 && f[0] == "record")
                *record = QString::fromUtf8(QByteArray::fromPercentEncoding(f[1].mid(1)));
        }
        return widgets;
    }

    QTemporaryDir home_;
    test::VirtualDisplay display_;
    QProcess program_;   // stopped before the display
    QString xdotool_;
};

TEST_F(AddressBookEndToEnd, ARecordEditedInTheWindowIsMergePrinted)
{
    const QString samples = QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/";
    test::CopyTree(samples + "address/Add_Data", home_.path() + "/Add_Data");
    const QString dump = home_.path() + "/state.txt";
    QProcessEnvironment env = Environment();
    env.insert("KAVREL_STATE_DUMP", dump);
    program_.setProcessEnvironment(env);
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
    program_.start(test::BuiltProgram("kavrel"), {"address"});
    ASSERT_TRUE(program_.waitForStarted(10000));

    QElapsedTimer clock;
    clock.start();
    // The dump appearing is the signal that the window is ready. The wait gives up after 30
    // seconds or as soon as the program stops running.
    while (!QFile::exists(dump) && clock.elapsed() < 30000 && program_.state() == QProcess::Running)
        QThread::msleep(100);
    QString record;
    std::map<QString, QRect> widgets = Widgets(dump, &record);
    // The window must open on the sample record, or the clicks below would edit the wrong file.
    ASSERT_EQ(record, "■山田太郎.txt");
    ASSERT_TRUE(widgets.count("Field2") && widgets.count("SaveRecord"));

    // Address line 2: select what it holds, type the new text, press 保存.
    const QPoint field = widgets["Field2"].center();
    const QPoint save = widgets["SaveRecord"].center();
    // A triple click focuses the field and ctrl+a then selects all its text, so the typed text
    // replaces the whole line.
    ASSERT_TRUE(Drive({"mousemove", QString::number(field.x()), QString::number(field.y()), "sleep", "0.2", "click",
        "--repeat", "3", "--delay", "80", "1", "sleep", "0.3", "key", "ctrl+a", "type", "--delay", "30", "Room 202"}));
    ASSERT_TRUE(Drive({"mousemove", QString::number(save.x()), QString::number(save.y()), "sleep", "0.2", "click", "1",
        "sleep", "0.5"}));

    const QString file = home_.path() + "/Add_Data/Gro0/■山田太郎.txt";
    clock.restart();
    // The save is polled for up to 10 seconds because the program writes the file on its own
    // schedule.
    while (!test::ReadAll(file).contains("Room 202") && clock.elapsed() < 10000)
        QThread::msleep(100);
    // The CRLF on both sides proves the new text fills a whole line of the record file.
    ASSERT_TRUE(test::ReadAll(file).contains("\r\nRoom 202\r\n"));
    // Only that line changed: the hidden second memo is still there.
    EXPECT_TRUE(DecodeCp932Lenient(test::ReadAll(file)).contains(QStringLiteral("<ﾒﾓ2>\r\nここから先は印刷しない")));
    // The interactive program is stopped before the merge run so the two never run together.
    program_.terminate();
    program_.waitForFinished(5000);

    // The merge prints the edited record.
    const QString pdf = home_.path() + "/out.pdf";
    QProcess merge;
    merge.setProcessEnvironment(Environment());
    // The merge reads the data from the temporary home, which holds Add_Data, and prints only the
    // edited record of group 0 to a PDF.
    merge.start(test::BuiltProgram("kavrel"), {"merge", samples + "templates/はがき宛名", "--data", home_.path(),
        "--group", "0", "--record", "■山田太郎.txt", "--pdf", pdf});
    ASSERT_TRUE(merge.waitForFinished(60000));
    ASSERT_EQ(merge.exitCode(), 0) << merge.readAllStandardError().toStdString();
    QProcess text;
    // pdftotext with "-" as its output writes the extracted text to standard output, which is read
    // below.
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Room 202")) << printed.toStdString();
}

} // namespace
} // namespace kavrel
