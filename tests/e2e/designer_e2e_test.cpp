// The real kavrel on a virtual X server, driven with the pointer as a user drives it.

#include "support/testsupport.h"
#include "endtoend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace kavrel {
namespace {

using test::FrameLine;
using test::ReadDump;
using test::SendCloseRequest;
using test::StateDump;
using test::VirtualDisplay;
using test::XDriver;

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

    bool Drive(const QStringList& args, QString* output = nullptr) const
    {
        return XDriver(xdotool, Environment()).Drive(args, output);
    }

    quint32 WaitForWindow(const QString& pattern, int timeoutMs = 15000) const
    {
        return XDriver(xdotool, Environment()).WaitForWindow(pattern, timeoutMs);
    }

    bool WaitUntilGone(const QString& pattern, int timeoutMs = 15000) const
    {
        return XDriver(xdotool, Environment()).WaitUntilGone(pattern, timeoutMs);
    }

    // Top-left corner of a window on the screen.
    QPoint WindowOrigin(quint32 window) const
    {
        QString shell;
        Drive({"getwindowgeometry", "--shell", QString::number(window)}, &shell);
        QPoint origin;
        for (const QString& line : shell.split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith("X="))
                origin.setX(line.mid(2).toInt());
            else if (line.startsWith("Y="))
                origin.setY(line.mid(2).toInt());
        }
        return origin;
    }

    bool ClickAt(QPoint at, const QStringList& repeat = {}) const
    {
        return Drive(QStringList{"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.2", "click"}
            + repeat + QStringList{"1", "sleep", "0.3"});
    }

    // Starts kavrel with the words given, in folder `workingFolder` (when given), with its state
    // dump in dumpPath; the first dump, written once the window is up, or nothing.
    std::optional<StateDump> StartDesigner(QProcess& kavrel, const QString& dumpPath, const QStringList& words = {},
        const QString& workingFolder = {}) const
    {
        QProcessEnvironment env = Environment();
        env.insert("KAVREL_STATE_DUMP", dumpPath);
        kavrel.setProcessEnvironment(env);
        kavrel.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!workingFolder.isEmpty())
            kavrel.setWorkingDirectory(workingFolder);
        kavrel.start(test::BuiltProgram("kavrel"), words);
        if (!kavrel.waitForStarted(10000))
            return std::nullopt;
        std::optional<StateDump> dump;
        QElapsedTimer clock;
        clock.start();
        while (!(dump = ReadDump(dumpPath)) && clock.elapsed() < 30000 && kavrel.state() == QProcess::Running)
            QThread::msleep(100);
        return dump;
    }

    // A window named like the pattern other than `except`, once one is there; 0 when none came.
    quint32 WaitForOtherWindow(const QString& pattern, quint32 except, int timeoutMs = 15000) const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            QString ids;
            Drive({"search", "--onlyvisible", "--name", pattern}, &ids);
            for (const QString& id : ids.split('\n', Qt::SkipEmptyParts))
                if (id.toUInt() != except)
                    return id.toUInt();
            QThread::msleep(100);
        } while (clock.elapsed() < timeoutMs);
        return 0;
    }

    // The title the window shows, as the window manager reads it.
    QString WindowName(quint32 window) const
    {
        QString name;
        Drive({"getwindowname", QString::number(window)}, &name);
        return name.trimmed();
    }

    // Closes the designer as the window manager does, when nothing is left unsaved.
    void CloseUnchanged(QProcess& kavrel, quint32 window) const
    {
#ifdef KAVREL_HAVE_XCB
        ASSERT_TRUE(SendCloseRequest(display.Name(), window));
#endif
        if (!kavrel.waitForFinished(30000)) {
            QString names;
            Drive({"search", "--onlyvisible", "--name", ".", "getwindowname", "%@"}, &names);
            FAIL() << "the program did not close; windows: " << qPrintable(names);
        }
        EXPECT_EQ(kavrel.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(kavrel.exitCode(), 0);
    }

    VirtualDisplay display;
    QString xdotool;
    QTemporaryDir home;
};

// The texts of the frames in use of a bundled sample, by slot, from its source.
std::map<int, QString> SampleTexts(const QString& name)
{
    const QJsonObject sample =
        QJsonDocument::fromJson(test::ReadAll(QStringLiteral(KAVREL_SOURCE_DIR "/samples/json/") + name + ".json"))
            .object();
    std::map<int, QString> texts;
    for (const QJsonValue frame : sample["frames"].toArray())
        if (frame["inUse"].toBool())
            texts[frame["slot"].toInt()] = frame["text"].toString();
    return texts;
}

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
    // Where it was, the page shows again: white paper or one of its grid lines.
    const QColor uncovered = shot.pixelColor(inOld);
    EXPECT_TRUE(uncovered == QColor(255, 255, 255) || uncovered == QColor(224, 224, 224)
        || uncovered == QColor(192, 192, 192))
        << qPrintable(uncovered.name());
}

TEST_F(DesignerEndToEnd, TextTypedInTheEditorIsSavedAndOpenedAgain)
{
    const QString dumpPath = home.path() + "/state.txt";
    QProcessEnvironment env = Environment();
    env.insert("KAVREL_STATE_DUMP", dumpPath);
    QProcess kavrel;   // killed with the object should a step fail
    kavrel.setProcessEnvironment(env);
    kavrel.setProcessChannelMode(QProcess::ForwardedChannels);
    kavrel.start(test::BuiltProgram("kavrel"), {});
    ASSERT_TRUE(kavrel.waitForStarted(10000));
    std::optional<StateDump> start;
    QElapsedTimer clock;
    clock.start();
    while (!(start = ReadDump(dumpPath)) && clock.elapsed() < 30000 && kavrel.state() == QProcess::Running)
        QThread::msleep(100);
    ASSERT_TRUE(start) << "the window did not come up";
    ASSERT_EQ(start->Texts[1], QStringLiteral("テキスト01"));
    for (int index : {4, 5})
        ASSERT_EQ(start->Buttons.count(index), 1u) << index;

    // Double-click frame 1, replace its text in the editor (the focus is in the text box) and
    // close the editor with its close box.
    const QRect frame = start->Frames[1].Screen;
    auto editText = [&](const QString& text) {
        ASSERT_TRUE(ClickAt(frame.topLeft() + QPoint(20, 6), {"--repeat", "2", "--delay", "80"}));
        const quint32 editor = WaitForWindow(QStringLiteral("^文字枠-編集$"));
        ASSERT_NE(editor, 0u) << "no text editor";
        ASSERT_TRUE(Drive({"windowfocus", "--sync", QString::number(editor), "sleep", "0.3", "key",
            "--clearmodifiers", "ctrl+a", "type", "--delay", "40", text}));
#ifdef KAVREL_HAVE_XCB
        ASSERT_TRUE(SendCloseRequest(display.Name(), editor));
#endif
        ASSERT_TRUE(WaitUntilGone(QStringLiteral("^文字枠-編集$")));
    };
    const QString typed = QStringLiteral("Kavrel e2e 2025");
    editText(typed);
    if (HasFatalFailure())
        return;

    // Save through the template dialog: a name typed in the name box, then the save button,
    // which lies at 368, 272 in the dialog, 81 x 33.
    const QPoint actionButton(368 + 40, 272 + 16);
    ASSERT_TRUE(ClickAt(start->Buttons[5].center()));
    const quint32 saveDialog = WaitForWindow(QStringLiteral("^保存$"));
    ASSERT_NE(saveDialog, 0u) << "no save dialog";
    ASSERT_TRUE(Drive({"windowfocus", "--sync", QString::number(saveDialog), "sleep", "0.3", "type", "--delay", "40",
        "card"}));
    ASSERT_TRUE(ClickAt(WindowOrigin(saveDialog) + actionButton));
    ASSERT_TRUE(WaitUntilGone(QStringLiteral("^保存$")));

    // The file, under the full-width name, holds the text in frame 1's first line (line 15).
    const QString saved = home.path() + QStringLiteral("/テンプレ_Data/ｃａｒｄ");
    clock.restart();
    while (!QFileInfo::exists(saved) && clock.elapsed() < 10000)
        QThread::msleep(100);
    const QList<QByteArray> lines = test::ReadAll(saved).split('\n');
    ASSERT_EQ(lines.size(), 1321) << qPrintable(saved);
    EXPECT_EQ(lines[14], typed.toLatin1() + "\r");

    // Change the text again, then open the template: the change is to be discarded (Yes), and
    // the template is chosen from the list.
    editText(QStringLiteral("changed"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ClickAt(start->Buttons[4].center()));
    quint32 question = 0;
    clock.restart();
    while (question == 0 && clock.elapsed() < 15000) {
        QString windows;
        Drive({"search", "--onlyvisible", "--name", "Mirandol"}, &windows);
        for (const QString& id : windows.split('\n', Qt::SkipEmptyParts))
            if (id.toUInt() != start->Window)
                question = id.toUInt();
        if (question == 0)
            QThread::msleep(100);
    }
    ASSERT_NE(question, 0u) << "no discard question";
    ASSERT_TRUE(Drive({"windowfocus", "--sync", QString::number(question), "sleep", "0.2", "key", "--clearmodifiers", "y"}));
    const quint32 openDialog = WaitForWindow(QStringLiteral("^開く$"));
    ASSERT_NE(openDialog, 0u) << "no open dialog";
    // The name box still holds the name saved under (the list starts with the samples).
    const QPoint origin = WindowOrigin(openDialog);
    ASSERT_TRUE(ClickAt(origin + actionButton));
    ASSERT_TRUE(WaitUntilGone(QStringLiteral("^開く$")));

    // Nothing changed since the open: closing asks nothing, and the state at exit is the template's.
#ifdef KAVREL_HAVE_XCB
    ASSERT_TRUE(SendCloseRequest(display.Name(), start->Window));
#endif
    if (!kavrel.waitForFinished(30000)) {
        QString names;
        Drive({"search", "--onlyvisible", "--name", ".", "getwindowname", "%@"}, &names);
        FAIL() << "the program did not close; windows: " << qPrintable(names);
    }
    EXPECT_EQ(kavrel.exitCode(), 0);
    std::optional<StateDump> after = ReadDump(dumpPath);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Texts[1], typed);
    EXPECT_EQ(after->Texts[2], QStringLiteral("テキスト02"));
    EXPECT_EQ(after->Values["dirty"], 0);
}

TEST_F(DesignerEndToEnd, AFirstStartOffersTheSamplesInTheOpenList)
{
    const QString dumpPath = home.path() + "/state.txt";
    QProcess kavrel;
    std::optional<StateDump> start = StartDesigner(kavrel, dumpPath);
    ASSERT_TRUE(start) << "the window did not come up";

    // The template folder of an empty home now holds the samples with their pictures.
    const QString templates = home.path() + QStringLiteral("/テンプレ_Data");
    const QStringList bundled = QDir(QStringLiteral(KAVREL_BIN_DIR "/samples/templates")).entryList(QDir::Files, QDir::Name);
    ASSERT_TRUE(bundled.contains(QStringLiteral("はがき宛名"))) << qPrintable(bundled.join(' '));
    EXPECT_EQ(QDir(templates).entryList(QDir::Files, QDir::Name), bundled);
    EXPECT_FALSE(QDir(templates + QStringLiteral("/年賀状.files")).isEmpty());
    EXPECT_EQ(WindowName(start->Window), QStringLiteral("(無題) - Mirandol５"));

    // 開く lists them: the first entry, はがき宛名, opens.
    ASSERT_TRUE(ClickAt(start->Buttons[4].center()));
    const quint32 openDialog = WaitForWindow(QStringLiteral("^開く$"));
    ASSERT_NE(openDialog, 0u) << "no open dialog";
    const QPoint origin = WindowOrigin(openDialog);
    ASSERT_TRUE(ClickAt(origin + QPoint(8 + 40, 24 + 10)));
    ASSERT_TRUE(ClickAt(origin + QPoint(368 + 40, 272 + 16)));
    ASSERT_TRUE(WaitUntilGone(QStringLiteral("^開く$")));
    EXPECT_EQ(WindowName(start->Window), QStringLiteral("はがき宛名 - Mirandol５"));

    CloseUnchanged(kavrel, start->Window);
    std::optional<StateDump> after = ReadDump(dumpPath);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Texts, SampleTexts(QStringLiteral("はがき宛名")));
}

TEST_F(DesignerEndToEnd, ATemplateNamedOnTheCommandLineOpens)
{
    // A relative path from the folder kavrel is started in, outside the template folder.
    const QString dumpPath = home.path() + "/state.txt";
    QProcess kavrel;
    std::optional<StateDump> start =
        StartDesigner(kavrel, dumpPath, {QStringLiteral("templates/年賀状")}, QStringLiteral(KAVREL_SOURCE_DIR "/samples"));
    ASSERT_TRUE(start) << "the window did not come up";
    EXPECT_EQ(start->Texts, SampleTexts(QStringLiteral("年賀状")));
    EXPECT_EQ(start->Values["dirty"], 0);
    EXPECT_EQ(WindowName(start->Window), QStringLiteral("年賀状 - Mirandol５"));
    CloseUnchanged(kavrel, start->Window);
}

TEST_F(DesignerEndToEnd, ATemplateThatCannotBeReadLeavesTheEmptyPage)
{
    const QString dumpPath = home.path() + "/state.txt";
    QProcess kavrel;
    std::optional<StateDump> start = StartDesigner(kavrel, dumpPath, {QStringLiteral("NOSUCHFILE")});
    ASSERT_TRUE(start) << "the window did not come up";
    EXPECT_EQ(start->Texts[1], QStringLiteral("テキスト01"));

    // The message stands over the window, titled with its caption; OK takes it away (while it is
    // up, the window cannot be closed).
    const quint32 message = WaitForOtherWindow(QStringLiteral("^Mirandol５$"), start->Window);
    ASSERT_NE(message, 0u) << "no message";
    ASSERT_TRUE(Drive({"windowfocus", "--sync", QString::number(message), "sleep", "0.2", "key", "Return"}));
    CloseUnchanged(kavrel, start->Window);
    std::optional<StateDump> after = ReadDump(dumpPath);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Values["dirty"], 0);
    EXPECT_EQ(after->Texts[1], QStringLiteral("テキスト01"));
}

// Every kind of change is one step: undone with Ctrl+Z, redone with Ctrl+Y or Ctrl+Shift+Z. Undone
// back to the state it started in, the document is unchanged and the window closes at once.
TEST_F(DesignerEndToEnd, UndoTakesBackEachChangeAndTheUnchangedWindowClosesWithoutAQuestion)
{
    const QString dumpPath = home.path() + "/state.txt";
    QProcess kavrel;
    std::optional<StateDump> start = StartDesigner(kavrel, dumpPath);
    ASSERT_TRUE(start) << "the window did not come up";
    QElapsedTimer clock;
    const QString main = QString::number(start->Window);
    ASSERT_EQ(start->Frames[1].Left, 10);
    ASSERT_EQ(start->Frames[3].Left, 130);
    ASSERT_EQ(start->Values["paperwidth"], 210);
    ASSERT_EQ(start->Values["underlay"], 0);

    // Waits until the dump says what `holds` looks for.
    std::optional<StateDump> now;
    const auto until = [&](const std::function<bool(const StateDump&)>& holds) {
        QElapsedTimer waited;
        waited.start();
        do {
            now = ReadDump(dumpPath);
            if (now && holds(*now))
                return true;
            QThread::msleep(100);
        } while (waited.elapsed() < 15000);
        return false;
    };
    const auto keys = [&](const QStringList& names) {
        QStringList args{"windowfocus", "--sync", main, "sleep", "0.2"};
        for (const QString& name : names)
            args << "key" << "--clearmodifiers" << name << "sleep" << "0.2";
        return Drive(args);
    };
    const auto left1 = [](int left) { return [left](const StateDump& d) { return d.Frames.count(1) && d.Frames.at(1).Left == left; }; };

    // Three presses of the right arrow on the clicked frame, one step; undone, redone both ways.
    const QRect frame1 = start->Frames[1].Screen;
    ASSERT_TRUE(ClickAt(frame1.topLeft() + QPoint(20, 6)));
    ASSERT_TRUE(keys({"Right", "Right", "Right"}));
    ASSERT_TRUE(until(left1(13)));
    EXPECT_EQ(now->Values["dirty"], 1);
    ASSERT_TRUE(keys({"ctrl+z"}));
    ASSERT_TRUE(until(left1(10)));
    EXPECT_EQ(now->Values["dirty"], 0) << "back at the state it started in";
    ASSERT_TRUE(keys({"ctrl+y"}));
    ASSERT_TRUE(until(left1(13)));
    ASSERT_TRUE(keys({"ctrl+z"}));
    ASSERT_TRUE(until(left1(10)));
    ASSERT_TRUE(keys({"ctrl+shift+z"}));
    ASSERT_TRUE(until(left1(13)));
    ASSERT_TRUE(keys({"ctrl+z"}));
    ASSERT_TRUE(until(left1(10)));

    // Delete, and the frame comes back.
    ASSERT_TRUE(ClickAt(frame1.topLeft() + QPoint(20, 6)));
    ASSERT_TRUE(keys({"Delete"}));
    ASSERT_TRUE(until([](const StateDump& d) { return d.Frames.count(1) == 0; }));
    ASSERT_TRUE(keys({"ctrl+z"}));
    ASSERT_TRUE(until(left1(10)));

    // A text edited in the editor, and undone.
    ASSERT_TRUE(ClickAt(frame1.topLeft() + QPoint(20, 6), {"--repeat", "2", "--delay", "80"}));
    const quint32 editor = WaitForWindow(QStringLiteral("^文字枠-編集$"));
    ASSERT_NE(editor, 0u) << "no text editor";
    ASSERT_TRUE(Drive({"windowfocus", "--sync", QString::number(editor), "sleep", "0.3", "key", "--clearmodifiers",
        "ctrl+a", "type", "--delay", "40", "undo me"}));
#ifdef KAVREL_HAVE_XCB
    ASSERT_TRUE(SendCloseRequest(display.Name(), editor));
#endif
    ASSERT_TRUE(WaitUntilGone(QStringLiteral("^文字枠-編集$")));
    ASSERT_TRUE(until([](const StateDump& d) { return d.Texts.count(1) && d.Texts.at(1) == "undo me"; }));
    ASSERT_TRUE(keys({"ctrl+z"}));
    ASSERT_TRUE(until([](const StateDump& d) { return d.Texts.count(1) && d.Texts.at(1) == QStringLiteral("テキスト01"); }));

    // A postcard: frame 3 at 130 mm is moved back onto the page (with a notice); undone, the page
    // is A4 again and the frame where it was.
    ASSERT_TRUE(ClickAt(start->Buttons[0].center()));
    const quint32 paper = WaitForWindow(QStringLiteral("^用紙サイズ変更$"));
    ASSERT_NE(paper, 0u) << "no paper size dialog";
    const QPoint origin = WindowOrigin(paper);
    ASSERT_TRUE(ClickAt(origin + QPoint(28 + 30, 48 + 12)));
    ASSERT_TRUE(Drive({"key", "--clearmodifiers", "ctrl+a", "type", "--delay", "40", "100"}));
    ASSERT_TRUE(ClickAt(origin + QPoint(28 + 30, 80 + 12)));
    ASSERT_TRUE(Drive({"key", "--clearmodifiers", "ctrl+a", "type", "--delay", "40", "148"}));
#ifdef KAVREL_HAVE_XCB
    ASSERT_TRUE(SendCloseRequest(display.Name(), paper));
#endif
    ASSERT_TRUE(WaitUntilGone(QStringLiteral("^用紙サイズ変更$")));
    clock.restart();
    while (clock.elapsed() < 15000) {
        QString windows;
        Drive({"search", "--onlyvisible", "--name", "Mirandol"}, &windows);
        bool answered = false;
        for (const QString& id : windows.split('\n', Qt::SkipEmptyParts))
            if (id != main) {
                Drive({"windowfocus", "--sync", id, "sleep", "0.2", "key", "--clearmodifiers", "Return"});
                answered = true;
            }
        if (answered)
            break;
        QThread::msleep(100);
    }
    ASSERT_TRUE(until([](const StateDump& d) { return d.Values.at("paperwidth") == 100; }));
    EXPECT_EQ(now->Frames[3].Left, 50);
    ASSERT_TRUE(keys({"ctrl+z"}));
    ASSERT_TRUE(until([](const StateDump& d) { return d.Values.at("paperwidth") == 210; }));
    EXPECT_EQ(now->Values["paperheight"], 297);
    EXPECT_EQ(now->Frames[3].Left, 130);

    // The underlay loaded through its menu (button 2) and the file dialog, the path typed into its
    // name box; then undone: no underlay, and the page unchanged again.
    const QString card = home.path() + "/card.png";
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_SOURCE_DIR "/samples/json/") + QStringLiteral("年賀状-日の出.png"), card));
    ASSERT_TRUE(ClickAt(start->Buttons[2].center()));
    ASSERT_TRUE(Drive({"key", "--clearmodifiers", "Down", "sleep", "0.2", "key", "--clearmodifiers", "Return"}));
    const quint32 chooser = WaitForOtherWindow(QStringLiteral("."), start->Window);
    ASSERT_NE(chooser, 0u) << "no file dialog";
    // xdotool takes every word after "type" as text, so the key comes in a call of its own.
    ASSERT_TRUE(Drive({"windowfocus", "--sync", QString::number(chooser), "sleep", "0.3", "key", "--clearmodifiers",
        "ctrl+a", "type", "--delay", "30", card}));
    ASSERT_TRUE(Drive({"key", "--clearmodifiers", "Return"}));
    ASSERT_TRUE(until([](const StateDump& d) { return d.Values.at("underlay") == 1; }));
    EXPECT_EQ(now->Values["dirty"], 1);
    ASSERT_TRUE(keys({"ctrl+z"}));
    ASSERT_TRUE(until([](const StateDump& d) { return d.Values.at("underlay") == 0; }));

    // Everything undone: unchanged, so the close request closes the window without a question.
    EXPECT_EQ(now->Values["dirty"], 0);
#ifdef KAVREL_HAVE_XCB
    ASSERT_TRUE(SendCloseRequest(display.Name(), start->Window));
#endif
    if (!kavrel.waitForFinished(20000)) {
        QString names;
        Drive({"search", "--onlyvisible", "--name", ".", "getwindowname", "%@"}, &names);
        FAIL() << "the program did not close; windows: " << qPrintable(names);
    }
    EXPECT_EQ(kavrel.exitCode(), 0);
    const std::optional<StateDump> after = ReadDump(dumpPath);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Values.at("dirty"), 0);
    EXPECT_EQ(after->Frames.at(1).Left, 10);
    EXPECT_EQ(after->Texts.at(1), QStringLiteral("テキスト01"));
}

} // namespace
} // namespace kavrel
