// The real kavrel on a virtual X server, driven with the pointer as a user drives it.

#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#ifdef KAVREL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace kavrel {
namespace {

// A virtual X server on the first free display number, stopped with the object.
class VirtualDisplay {
public:
    bool Start(const QString& program)
    {
        for (int n = 71; n < 140; ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            server_.start(program, {QStringLiteral(":%1").arg(n), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
            if (!server_.waitForStarted(5000))
                return false;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            QElapsedTimer clock;
            clock.start();
            while (server_.state() == QProcess::Running && !QFileInfo::exists(socket) && clock.elapsed() < 10000)
                QThread::msleep(50);
            if (server_.state() == QProcess::Running && QFileInfo::exists(socket)) {
                name_ = QStringLiteral(":%1").arg(n);
                return true;
            }
            server_.kill();
            server_.waitForFinished(2000);
        }
        return false;
    }

    ~VirtualDisplay()
    {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(3000))
                server_.kill();
            server_.waitForFinished(2000);
        }
    }

    QString Name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

// What the program's state dump says.
struct FrameLine {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    QRect Screen;
};
struct StateDump {
    quint32 Window = 0;
    QRect WindowRect;
    std::map<QString, int> Values;
    std::map<int, FrameLine> Frames;
};

std::optional<StateDump> ReadDump(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    StateDump dump;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(' ', Qt::SkipEmptyParts);
        if (f.size() == 6 && f[0] == "window") {
            dump.Window = f[1].toUInt();
            dump.WindowRect = QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
        } else if (f.size() == 10 && f[0] == "frame") {
            dump.Frames[f[1].toInt()] = {f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt(),
                QRect(f[6].toInt(), f[7].toInt(), f[8].toInt(), f[9].toInt())};
        } else if (f.size() == 2) {
            dump.Values[f[0]] = f[1].toInt();
        }
    }
    if (dump.Window == 0)
        return std::nullopt;
    return dump;
}

#ifdef KAVREL_HAVE_XCB
// What a window manager sends when the user clicks a window's close button.
bool SendCloseRequest(const QString& display, quint32 window)
{
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    xcb_disconnect(c);
    return true;
}
#endif

class DesignerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef KAVREL_HAVE_XCB
        GTEST_SKIP() << "built without xcb";
#else
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        xdotool = QStandardPaths::findExecutable("xdotool");
        if (xvfb.isEmpty() || xdotool.isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        ASSERT_TRUE(display.Start(xvfb)) << "no virtual X server";
        ASSERT_TRUE(home.isValid());
#endif
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display.Name());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
        env.remove("XAUTHORITY");
        return env;
    }

    // One xdotool command line (commands may be chained); true when it ran cleanly.
    bool Drive(const QStringList& args, QString* output = nullptr) const
    {
        QProcess tool;
        tool.setProcessEnvironment(Environment());
        tool.start(xdotool, args);
        if (!tool.waitForFinished(20000))
            return false;
        if (output)
            *output = QString::fromLocal8Bit(tool.readAllStandardOutput());
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    VirtualDisplay display;
    QString xdotool;
    QTemporaryDir home;
};

TEST_F(DesignerEndToEnd, DraggingAFrameMovesItAndClosingKeepsTheSettings)
{
    const QString dumpPath = home.path() + "/state.txt";
    const QString shotPath = QStringLiteral(KAVREL_BIN_DIR) + "/../e2e/designer.png";
    QDir().mkpath(QFileInfo(shotPath).absolutePath());
    QFile::remove(shotPath);

    QProcessEnvironment env = Environment();
    env.insert("KAVREL_STATE_DUMP", dumpPath);
    env.insert("KAVREL_SCREENSHOT", shotPath);
    QProcess kavrel;
    kavrel.setProcessEnvironment(env);
    kavrel.setProcessChannelMode(QProcess::ForwardedChannels);
    kavrel.start(test::BuiltProgram("kavrel"), {});
    ASSERT_TRUE(kavrel.waitForStarted(10000));

    // The program writes its state once the window is up.
    std::optional<StateDump> before;
    QElapsedTimer clock;
    clock.start();
    while (!(before = ReadDump(dumpPath)) && clock.elapsed() < 30000 && kavrel.state() == QProcess::Running)
        QThread::msleep(100);
    ASSERT_TRUE(before) << "the window did not come up";
    ASSERT_EQ(before->Frames.count(1), 1u);
    const FrameLine start = before->Frames[1];
    EXPECT_EQ(start.Left, 10);
    EXPECT_EQ(start.Top, 10);
    EXPECT_EQ(before->Values["zoom"], 1);

    // Grab frame 1 a little inside its corner and drag it 60 pixels right and 30 down (zoom 1:
    // 20 and 10 millimetres), through a few intermediate positions.
    const int x = start.Screen.x() + 5;
    const int y = start.Screen.y() + 5;
    auto at = [](int v) { return QString::number(v); };
    ASSERT_TRUE(Drive({"mousemove", at(x), at(y), "sleep", "0.3", "mousedown", "1", "sleep", "0.2",
        "mousemove", at(x + 20), at(y + 10), "sleep", "0.1", "mousemove", at(x + 40), at(y + 20), "sleep", "0.1",
        "mousemove", at(x + 60), at(y + 30), "sleep", "0.3", "mouseup", "1", "sleep", "0.5"}));

#ifdef KAVREL_HAVE_XCB
    ASSERT_TRUE(SendCloseRequest(display.Name(), before->Window));
#endif
    // The document changed, so closing asks whether to discard it: answer Yes with its key.
    clock.restart();
    while (kavrel.state() == QProcess::Running && clock.elapsed() < 30000) {
        QString windows;
        Drive({"search", "--onlyvisible", "--name", "Mirandol"}, &windows);
        for (const QString& id : windows.split('\n', Qt::SkipEmptyParts)) {
            if (id.toUInt() != before->Window)
                Drive({"windowfocus", id, "sleep", "0.2", "key", "--clearmodifiers", "y"});
        }
        kavrel.waitForFinished(500);
    }
    if (kavrel.state() != QProcess::NotRunning) {
        kavrel.kill();
        kavrel.waitForFinished(5000);
        FAIL() << "the program did not close";
    }
    EXPECT_EQ(kavrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kavrel.exitCode(), 0);

    std::optional<StateDump> after = ReadDump(dumpPath);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->Frames.count(1), 1u);
    const FrameLine moved = after->Frames[1];
    EXPECT_EQ(moved.Left, 30);
    EXPECT_EQ(moved.Top, 20);
    EXPECT_EQ(moved.Screen, start.Screen.translated(60, 30));
    EXPECT_EQ(after->Values["dirty"], 1);
    EXPECT_EQ(after->Values["selected"], 1);
    EXPECT_EQ(after->Frames[2].Left, 70) << "the other frames stay";

    // Closing wrote the settings file.
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/テンプレ_Data/_Setting/kavrel.ini"));

    // The screen at the close request: frame 1's light yellow at its new place, the page where it was.
    const QImage shot(shotPath);
    ASSERT_FALSE(shot.isNull()) << qPrintable(shotPath);
    const QPoint origin = after->WindowRect.topLeft();
    const QPoint inNew = moved.Screen.topLeft() - origin + QPoint(moved.Screen.width() - 4, moved.Screen.height() - 3);
    const QPoint inOld = start.Screen.topLeft() - origin + QPoint(start.Screen.width() - 30, 4);
    EXPECT_EQ(shot.pixelColor(inNew), QColor(255, 255, 192));
    EXPECT_NE(shot.pixelColor(inOld), QColor(255, 255, 192));
}

} // namespace
} // namespace kavrel
