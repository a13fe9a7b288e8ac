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
#include <QDir>

#include <gtest/gtest.h>

#include <map>

namespace kavrel {
namespace {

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
        if (program_.state() != QProcess::NotRunning) {
            program_.terminate();
            if (!program_.waitForFinished(5000))
                program_.kill();
        }
    }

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

    bool Drive(const QStringList& args) const { return test::XDriver(xdotool_, Environment()).Drive(args); }

    // Where the window's named controls are, from its state dump: widgets by name, record rows
    // as "row:FILE", group rows as "group:N".
    std::map<QString, QRect> Widgets(const QString& dump, QString* record)
    {
        std::map<QString, QRect> widgets;
        QFile file(dump);
        if (!file.open(QIODevice::ReadOnly))
            return widgets;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            const auto rect = [&](int at) { return QRect(f[at].toInt(), f[at + 1].toInt(), f[at + 2].toInt(), f[at + 3].toInt()); };
            if (f.size() == 6 && f[0] == "widget")
                widgets[QString::fromUtf8(f[1])] = rect(2);
            else if (f.size() == 6 && f[0] == "row")
                widgets["row:" + QString::fromUtf8(QByteArray::fromPercentEncoding(f[1].mid(1)))] = rect(2);
            else if (f.size() == 6 && f[0] == "groupitem")
                widgets["group:" + QString::fromUtf8(f[1])] = rect(2);
            else if (f.size() == 2 && f[0] == "record")
                *record = QString::fromUtf8(QByteArray::fromPercentEncoding(f[1].mid(1)));
        }
        return widgets;
    }

    // Waits until the dump says the form shows record.
    std::map<QString, QRect> WaitForRecord(const QString& dump, const QString& record)
    {
        QElapsedTimer clock;
        clock.start();
        std::map<QString, QRect> widgets;
        QString shown;
        do {
            QThread::msleep(100);
            widgets = Widgets(dump, &shown);
        } while (shown != record && clock.elapsed() < 15000 && program_.state() == QProcess::Running);
        return shown == record ? widgets : std::map<QString, QRect>();
    }

    bool Click(const QRect& at, const QStringList& then = {})
    {
        return Drive(QStringList{"mousemove", QString::number(at.center().x()), QString::number(at.center().y()), "sleep",
                         "0.2", "click", "1", "sleep", "0.3"}
            + then);
    }

    static std::map<QString, QByteArray> Snapshot(const QString& data)
    {
        std::map<QString, QByteArray> tree;
        for (const QString& group : QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& name : QDir(data + u'/' + group).entryList(QDir::Files | QDir::Hidden))
                tree[group + u'/' + name] = test::ReadAll(data + u'/' + group + u'/' + name);
        for (const QString& name : QDir(data).entryList(QDir::Files | QDir::Hidden))
            tree[name] = test::ReadAll(data + u'/' + name);
        return tree;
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
    while (!QFile::exists(dump) && clock.elapsed() < 30000 && program_.state() == QProcess::Running)
        QThread::msleep(100);
    QString record;
    std::map<QString, QRect> widgets = Widgets(dump, &record);
    ASSERT_EQ(record, "■山田太郎.txt");
    ASSERT_TRUE(widgets.count("Field2") && widgets.count("SaveRecord"));

    // Address line 2: select what it holds, type the new text, press 保存.
    const QPoint field = widgets["Field2"].center();
    const QPoint save = widgets["SaveRecord"].center();
    ASSERT_TRUE(Drive({"mousemove", QString::number(field.x()), QString::number(field.y()), "sleep", "0.2", "click",
        "--repeat", "3", "--delay", "80", "1", "sleep", "0.3", "key", "ctrl+a", "type", "--delay", "30", "Room 202"}));
    ASSERT_TRUE(Drive({"mousemove", QString::number(save.x()), QString::number(save.y()), "sleep", "0.2", "click", "1",
        "sleep", "0.5"}));

    const QString file = home_.path() + "/Add_Data/Gro0/■山田太郎.txt";
    clock.restart();
    while (!test::ReadAll(file).contains("Room 202") && clock.elapsed() < 10000)
        QThread::msleep(100);
    ASSERT_TRUE(test::ReadAll(file).contains("\r\nRoom 202\r\n"));
    // Only that line changed: the hidden second memo is still there.
    EXPECT_TRUE(DecodeCp932Lenient(test::ReadAll(file)).contains(QStringLiteral("<ﾒﾓ2>\r\nここから先は印刷しない")));
    program_.terminate();
    program_.waitForFinished(5000);

    // The merge prints the edited record.
    const QString pdf = home_.path() + "/out.pdf";
    QProcess merge;
    merge.setProcessEnvironment(Environment());
    merge.start(test::BuiltProgram("kavrel"), {"merge", samples + "templates/はがき宛名", "--data", home_.path(),
        "--group", "0", "--record", "■山田太郎.txt", "--pdf", pdf});
    ASSERT_TRUE(merge.waitForFinished(60000));
    ASSERT_EQ(merge.exitCode(), 0) << merge.readAllStandardError().toStdString();
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Room 202")) << printed.toStdString();
}

// The tour under a real display: select, edit, select another, edit, Ctrl+S, undo and redo with
// the keys, switch group, close. Every edit lands in its own record file and nowhere else; then
// 新規 with only a postcode and closing writes nothing.
TEST_F(AddressBookEndToEnd, TheTourWritesEachEditIntoItsOwnFile)
{
    const QString data = home_.path() + "/Add_Data";
    test::CopyTree(QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/address/Add_Data", data);
    const auto before = Snapshot(data);
    const QString dump = home_.path() + "/state.txt";
    QProcessEnvironment env = Environment();
    env.insert("KAVREL_STATE_DUMP", dump);
    const auto start = [&] {
        QFile::remove(dump);
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::ForwardedChannels);
        program_.start(test::BuiltProgram("kavrel"), {"address"});
        return program_.waitForStarted(10000);
    };
    ASSERT_TRUE(start());
    std::map<QString, QRect> w = WaitForRecord(dump, "■山田太郎.txt");
    ASSERT_TRUE(w.count("Field7") && w.count("row:佐藤次郎.txt") && w.count("group:1")) << "no layout in the dump";

    // TEL２ of the first record, then another record: the form follows at once.
    ASSERT_TRUE(Click(w["Field7"], {"key", "End", "type", "--delay", "30", "111"}));
    ASSERT_TRUE(Click(w["row:佐藤次郎.txt"]));
    w = WaitForRecord(dump, "佐藤次郎.txt");
    ASSERT_FALSE(w.empty()) << "the form did not follow the list";
    const QString sato = data + "/Gro0/佐藤次郎.txt";
    const QString yamada = data + "/Gro0/■山田太郎.txt";
    EXPECT_TRUE(test::ReadAll(yamada).contains("111\r\n"));
    // (xdotool's type takes every word after it as text: keys go in a run of their own.)
    ASSERT_TRUE(Click(w["Field2"], {"key", "End", "type", "--delay", "30", " 202"}));
    ASSERT_TRUE(Drive({"key", "ctrl+s", "sleep", "0.5"}));
    QElapsedTimer clock;
    clock.start();
    while (!test::ReadAll(sato).contains(" 202\r\n") && clock.elapsed() < 10000)
        QThread::msleep(100);
    const QByteArray saved = test::ReadAll(sato);
    ASSERT_TRUE(saved.contains(" 202\r\n")) << DecodeCp932Lenient(saved).toStdString() << test::ReadAll(dump).toStdString();
    // Undo and redo with the keys, the list focused.
    ASSERT_TRUE(Click(w["row:佐藤次郎.txt"], {"key", "ctrl+z", "sleep", "0.5"}));
    EXPECT_EQ(test::ReadAll(sato), before.at("Gro0/佐藤次郎.txt"));
    ASSERT_TRUE(Drive({"key", "ctrl+y", "sleep", "0.5"}));
    EXPECT_EQ(test::ReadAll(sato), saved);

    ASSERT_TRUE(Click(w["group:1"]));
    w = WaitForRecord(dump, "■山﨑四郎.txt");
    ASSERT_FALSE(w.empty()) << "the group did not open";
    ASSERT_TRUE(Click(w["Field8"], {"key", "End", "type", "--delay", "30", "x@example.jp"}));
    ASSERT_TRUE(Drive({"key", "ctrl+w"}));
    ASSERT_TRUE(program_.waitForFinished(15000));

    const auto after = Snapshot(data);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [path, bytes] : before) {
        const bool edited = path == "Gro0/■山田太郎.txt" || path == "Gro0/佐藤次郎.txt" || path == "Gro1/■山﨑四郎.txt";
        EXPECT_EQ(after.at(path) == bytes, !edited) << path.toStdString();
    }
    EXPECT_TRUE(test::ReadAll(data + "/Gro1/■山﨑四郎.txt").contains("x@example.jp\r\n"));

    // 新規, a postcode, close: asked, answered yes (throw it away), nothing written.
    ASSERT_TRUE(start());
    w = WaitForRecord(dump, "■山田太郎.txt");
    ASSERT_TRUE(w.count("NewRecord"));
    ASSERT_TRUE(Click(w["NewRecord"]));
    w = WaitForRecord(dump, "");
    ASSERT_TRUE(Click(w["Field0"], {"type", "--delay", "30", "1500001"}));
    ASSERT_TRUE(Drive({"key", "ctrl+w", "sleep", "1", "key", "alt+y"}));
    ASSERT_TRUE(program_.waitForFinished(15000));
    EXPECT_EQ(Snapshot(data), after);
}

} // namespace
} // namespace kavrel
