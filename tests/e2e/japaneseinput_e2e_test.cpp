// Japanese typed as users type it: romaji through ibus and Mozc into the real windows on a virtual
// X server, shown as a composition where the caret is, converted to kanji and committed.

#include "common/textfile.h"
#include "endtoend.h"
#include "support/testsupport.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace kavrel {
namespace {

using test::ReadDump;
using test::StateDump;
using test::VirtualDisplay;
using test::XDriver;

// What the program's input probe (KAVREL_INPUT_DUMP) says.
struct InputState {
    std::map<QString, QRect> Fields;   // on the screen, by the name a screen reader gives them
    QRect Focus;                       // the field with the focus, on the screen
    QString Text;                      // its text, without the composition
    QRect Caret;                       // the caret as the input method is told it, in the field
    QRect Origin;                      // the same when the composition began
    QString Preedit;                   // the composition shown
    QString Commit;                    // the text last committed
};

QString Unescaped(const QString& word)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(word.mid(1).toLatin1()));
}

std::optional<InputState> ReadInputState(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    InputState state;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(line).split(' ', Qt::SkipEmptyParts);
        const auto rect = [&f] { return QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt()); };
        if (f.size() == 6 && f[0] == "field")
            state.Fields.emplace(Unescaped(f[5]), rect());
        else if (f.size() == 6 && f[0] == "focus")
            state.Focus = rect();
        else if (f.size() == 5 && f[0] == "caret")
            state.Caret = rect();
        else if (f.size() == 5 && f[0] == "origin")
            state.Origin = rect();
        else if (f.size() == 2 && f[0] == "text")
            state.Text = Unescaped(f[1]);
        else if (f.size() == 2 && f[0] == "preedit")
            state.Preedit = Unescaped(f[1]);
        else if (f.size() == 2 && f[0] == "commit")
            state.Commit = Unescaped(f[1]);
    }
    return state;
}

std::string Describe(const std::optional<InputState>& state)
{
    if (!state)
        return "no input state";
    return QStringLiteral("text \"%1\", composition \"%2\", committed \"%3\"")
        .arg(state->Text, state->Preedit, state->Commit)
        .toStdString();
}

// ibus on a bus of its own with Mozc as the engine, for one home; stopped with the object, with
// the Mozc servers it started.
class JapaneseInputMethod {
public:
    // Empty once Mozc is the engine; otherwise why it is not, and in `missing` whether that is
    // because a part is not installed.
    QString Start(QProcessEnvironment environment, const QString& home, bool* missing)
    {
        *missing = true;
        ibus_ = QStandardPaths::findExecutable(QStringLiteral("ibus"));
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("ibus-daemon"));
        if (ibus_.isEmpty() || daemon.isEmpty())
            return QStringLiteral("ibus is not installed");
        // Mozc starts in direct input unless told otherwise; users turn it on, here it starts on.
        QDir().mkpath(home + "/.config/mozc");
        QFile config(home + "/.config/mozc/ibus_config.textproto");
        if (!config.open(QIODevice::WriteOnly)
            || config.write("engines {\n  name : \"mozc-jp\"\n  longname : \"Mozc\"\n  layout : \"default\"\n"
                            "  layout_variant : \"\"\n  layout_option : \"\"\n  rank : 80\n}\n"
                            "active_on_launch: True\n")
                < 0)
            return QStringLiteral("cannot write Mozc's settings");
        config.close();

        addressFile_ = home + "/ibus-address";
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.insert("XDG_CACHE_HOME", home + "/.cache");
        environment.insert("IBUS_ADDRESS_FILE", addressFile_);
        // Never the ibus of the desktop this may run on.
        environment.remove("IBUS_ADDRESS");
        environment.remove("IBUS_USE_PORTAL");
        // Its settings from their defaults, with no session bus or dconf needed.
        environment.insert("GSETTINGS_BACKEND", "memory");
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        environment_ = environment;

        daemon_.setProcessEnvironment(environment);
        daemon_.setProcessChannelMode(QProcess::MergedChannels);
        // A process group of its own, so that the engine and the Mozc servers it starts go with it.
        daemon_.setChildProcessModifier([] { ::setpgid(0, 0); });
        daemon_.start(daemon, {"--panel=disable", "--emoji-extension=disable", "--config=disable", "--verbose"});
        if (!daemon_.waitForStarted(10000))
            return QStringLiteral("ibus-daemon did not start");
        group_ = static_cast<pid_t>(daemon_.processId());
        *missing = false;

        QString engines;
        if (!Poll([&] { return Ibus({"list-engine"}, &engines); }))
            return QStringLiteral("ibus-daemon did not come up: ") + Output();
        if (!engines.contains(QStringLiteral("mozc-jp"))) {
            *missing = true;
            return QStringLiteral("ibus-mozc is not installed");
        }
        // Its exit status says nothing; the engine it set does.
        const bool set = Poll([&] {
            QString engine;
            Ibus({"engine", "mozc-jp"});
            Ibus({"engine"}, &engine);
            return engine.trimmed() == QStringLiteral("mozc-jp");
        });
        if (!set)
            return QStringLiteral("Mozc did not become the engine: ") + Output();
        return {};
    }

    // What a program needs to type through it.
    void AddTo(QProcessEnvironment& environment) const
    {
        environment.insert("QT_IM_MODULE", "ibus");
        environment.insert("IBUS_ADDRESS_FILE", addressFile_);
        environment.remove("IBUS_USE_PORTAL");
    }

    QString Output() { return QString::fromLocal8Bit(daemon_.readAll()).right(2000); }

    ~JapaneseInputMethod()
    {
        if (group_ <= 0)
            return;
        ::kill(-group_, SIGTERM);
        daemon_.waitForFinished(5000);
        // The Mozc servers outlive the daemon unless told.
        ::kill(-group_, SIGKILL);
        daemon_.waitForFinished(2000);
    }

private:
    bool Ibus(const QStringList& args, QString* output = nullptr) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment_);
        tool.start(ibus_, args);
        if (!tool.waitForFinished(20000))
            return false;
        if (output)
            *output = QString::fromLocal8Bit(tool.readAllStandardOutput());
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    bool Poll(const std::function<bool()>& ready)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            if (daemon_.state() != QProcess::Running)
                return false;
            if (ready())
                return true;
            QThread::msleep(200);
        } while (clock.elapsed() < 30000);
        return false;
    }

    QProcess daemon_;
    QString ibus_;
    QString addressFile_;
    QProcessEnvironment environment_;
    pid_t group_ = 0;
};

// The box around the pixels that differ between two pictures of the same size.
QRect ChangedArea(const QImage& a, const QImage& b)
{
    QRect changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

class JapaneseInput : public ::testing::Test {
protected:
    // The display and the input method, both this test's own; skips where they cannot be had.
    void StartSession()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        xdotool_ = QStandardPaths::findExecutable("xdotool");
        if (xvfb.isEmpty() || xdotool_.isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        // Mozc's server refuses to run as root; when this runs as root, it could not be rerun as
        // another user (or that skipped already).
        if (::geteuid() == 0)
            GTEST_SKIP() << "Mozc does not run as root, and no other user could run this test";
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(display_.Start(xvfb)) << "no virtual X server";
        bool missing = false;
        const QString why = ime_.Start(Environment(), home_.path(), &missing);
        if (missing)
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }

    void TearDown() override
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.terminate();
            if (!program_.waitForFinished(5000))
                program_.kill();
            program_.waitForFinished(2000);
        }
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_.Name());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", home_.path());
        env.insert("XDG_DATA_HOME", home_.path() + "/.local/share");
        env.insert("XDG_CONFIG_HOME", home_.path() + "/.config");
        env.remove("XAUTHORITY");
        return env;
    }

    XDriver X() const { return XDriver(xdotool_, Environment()); }

    // Starts kavrel with the words given, typing through the input method.
    void StartProgram(const QStringList& words, QProcessEnvironment env)
    {
        ime_.AddTo(env);
        env.insert("KAVREL_INPUT_DUMP", inputPath_);
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::ForwardedChannels);
        program_.start(test::BuiltProgram("kavrel"), words);
        ASSERT_TRUE(program_.waitForStarted(10000));
    }

    // The input state once `holds` says it is there; nothing when it did not come (the last
    // state seen is in input_).
    std::optional<InputState> WaitForInput(const std::function<bool(const InputState&)>& holds)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            input_ = ReadInputState(inputPath_);
            if (input_ && holds(*input_))
                return input_;
            QThread::msleep(100);
        } while (clock.elapsed() < 20000 && program_.state() == QProcess::Running);
        return std::nullopt;
    }

    bool Keys(const QStringList& keys) const
    {
        QStringList args{"key", "--clearmodifiers", "--delay", "60"};
        return X().Drive(args + keys);
    }

    bool Type(const QString& text) const { return X().Drive({"type", "--delay", "80", text}); }

    // Types "nihon" into the focused field with the caret where it is, checks that the composition
    // is drawn there, converts it with Space and commits it with Return; the state then.
    std::optional<InputState> TypeNihon()
    {
        EXPECT_TRUE(Type("nihon"));
        // Mozc keeps the last n open until the next key.
        const std::optional<InputState> composing =
            WaitForInput([](const InputState& s) { return s.Preedit == QStringLiteral("にほｎ"); });
        EXPECT_TRUE(composing) << Describe(input_);
        if (!composing)
            return std::nullopt;
        ExpectDrawnAtTheCaret(*composing);

        EXPECT_TRUE(Keys({"space"}));
        const std::optional<InputState> converted =
            WaitForInput([](const InputState& s) { return s.Preedit == QStringLiteral("日本"); });
        EXPECT_TRUE(converted) << Describe(input_);
        if (converted) {
            EXPECT_EQ(converted->Text, composing->Text) << "nothing is in the text before it is committed";
        }

        EXPECT_TRUE(Keys({"Return"}));
        const std::optional<InputState> committed = WaitForInput(
            [](const InputState& s) { return s.Preedit.isEmpty() && s.Commit == QStringLiteral("日本"); });
        EXPECT_TRUE(committed) << Describe(input_);
        return committed;
    }

    // The composition stands in the field where the caret was, underlined, with the rest of the
    // line moved on; the input method is told where it is, for its list of candidates.
    void ExpectDrawnAtTheCaret(const InputState& composing) const
    {
        const QImage before(inputPath_ + ".before.png");
        const QImage drawn(inputPath_ + ".preedit.png");
        ASSERT_FALSE(before.isNull());
        ASSERT_FALSE(drawn.isNull());
        ASSERT_EQ(before.size(), drawn.size());
        // A line edit tells a caret ten pixels wide around it, a text box one pixel wide.
        const QRect origin = composing.Origin;
        ASSERT_GT(origin.height(), 0);
        const int start = origin.center().x();
        const int end = composing.Caret.center().x();
        const QRect changed = ChangedArea(before, drawn);
        EXPECT_NEAR(changed.left(), start, 3) << "the composition starts at the caret";
        EXPECT_GE(changed.top(), origin.top() - 2);
        EXPECT_LE(changed.bottom(), origin.bottom() + 3) << "in the caret's line alone";
        EXPECT_GE(changed.width(), 2 * origin.height()) << "three characters wide or more";

        // The caret stands at the composition's end, on the same line.
        EXPECT_EQ(composing.Caret.top(), origin.top());
        EXPECT_GT(end, start + origin.height());
        // Under the composition a line: the mark of text not yet committed.
        bool underlined = false;
        for (int y = origin.top(); y <= std::min(origin.bottom() + 3, drawn.height() - 1) && !underlined; ++y) {
            underlined = true;
            for (int x = start + 2; x < end - 2 && underlined; ++x)
                underlined = qGray(drawn.pixel(x, y)) < 128;
        }
        EXPECT_TRUE(underlined) << "no line under the composition";
    }

    VirtualDisplay display_;
    QTemporaryDir home_;
    JapaneseInputMethod ime_;
    QString xdotool_;
    const QString inputPath_ = home_.path() + "/input.txt";
    std::optional<InputState> input_;
    QProcess program_;   // stopped first, before the input method and the display
};

TEST_F(JapaneseInput, RomajiInTheTextEditorBecomesKanjiAtTheCaretAndReachesTheFrame)
{
    KAVREL_RUN_AS_ANOTHER_USER();
    StartSession();
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString statePath = home_.path() + "/state.txt";
    QProcessEnvironment env = Environment();
    env.insert("KAVREL_STATE_DUMP", statePath);
    ASSERT_NO_FATAL_FAILURE(StartProgram({}, env));
    std::optional<StateDump> start;
    QElapsedTimer clock;
    clock.start();
    while (!(start = ReadDump(statePath)) && clock.elapsed() < 30000 && program_.state() == QProcess::Running)
        QThread::msleep(100);
    ASSERT_TRUE(start) << "the window did not come up";
    ASSERT_EQ(start->Texts[1], QStringLiteral("テキスト01"));

    // The editor of frame 1, its text box with the focus and the caret at the end.
    const QPoint frame = start->Frames[1].Screen.topLeft() + QPoint(20, 6);
    ASSERT_TRUE(X().Drive({"mousemove", QString::number(frame.x()), QString::number(frame.y()), "sleep", "0.2",
        "click", "--repeat", "2", "--delay", "80", "1"}));
    const quint32 editor = X().WaitForWindow(QStringLiteral("^文字枠-編集$"));
    ASSERT_NE(editor, 0u) << "no text editor";
    const std::optional<InputState> opened =
        WaitForInput([](const InputState& s) { return s.Text == QStringLiteral("テキスト01"); });
    ASSERT_TRUE(opened) << Describe(input_);

    // The caret after テキス, away from both ends of the line.
    ASSERT_TRUE(X().Drive({"windowfocus", "--sync", QString::number(editor), "sleep", "0.3"}));
    ASSERT_TRUE(Keys({"Home", "Right", "Right", "Right"}));
    const std::optional<InputState> committed = TypeNihon();
    ASSERT_TRUE(committed);
    EXPECT_LT(committed->Origin.left(), opened->Caret.left()) << "the composition began where the caret was put";
    EXPECT_EQ(committed->Text, QStringLiteral("テキス日本ト01"));

    // Escape takes back a composition and nothing else: the editor stays, and what comes next lands.
    ASSERT_TRUE(Type("ka"));
    ASSERT_TRUE(WaitForInput([](const InputState& s) { return s.Preedit == QStringLiteral("か"); }))
        << Describe(input_);
    ASSERT_TRUE(Keys({"Escape"}));
    ASSERT_TRUE(WaitForInput([](const InputState& s) { return s.Preedit.isEmpty(); })) << Describe(input_);
    ASSERT_TRUE(Type("sa"));
    ASSERT_TRUE(WaitForInput([](const InputState& s) { return s.Preedit == QStringLiteral("さ"); }))
        << Describe(input_) << " (the editor closed?)";
    ASSERT_TRUE(Keys({"Return"}));
    const std::optional<InputState> last = WaitForInput(
        [](const InputState& s) { return s.Preedit.isEmpty() && s.Commit == QStringLiteral("さ"); });
    ASSERT_TRUE(last) << Describe(input_);
    EXPECT_EQ(last->Text, QStringLiteral("テキス日本さト01"));

    // With no composition, Escape closes the editor, which hands its text to the frame.
    ASSERT_TRUE(Keys({"Escape"}));
    ASSERT_TRUE(X().WaitUntilGone(QStringLiteral("^文字枠-編集$")));
    std::optional<StateDump> after;
    clock.restart();
    do {
        after = ReadDump(statePath);
        if (after && after->Texts[1] == QStringLiteral("テキス日本さト01"))
            break;
        QThread::msleep(100);
    } while (clock.elapsed() < 15000);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Texts[1], QStringLiteral("テキス日本さト01"));
    EXPECT_EQ(after->Values["dirty"], 1);
}

TEST_F(JapaneseInput, RomajiInAnAddressFieldBecomesKanjiAndIsSaved)
{
    KAVREL_RUN_AS_ANOTHER_USER();
    StartSession();
    if (IsSkipped() || HasFatalFailure())
        return;
    test::CopyTree(QStringLiteral(KAVREL_SOURCE_DIR "/samples/address/Add_Data"), home_.path() + "/Add_Data");
    ASSERT_NO_FATAL_FAILURE(StartProgram({"address"}, Environment()));

    // The field is found by the name a screen reader gives it; the form shows 山田 太郎.
    const QString name1 = QStringLiteral("氏名１");
    const std::optional<InputState> shown = WaitForInput([&](const InputState& s) { return s.Fields.count(name1) > 0; });
    ASSERT_TRUE(shown) << "no field named " << name1.toStdString();
    const QPoint field = shown->Fields.at(name1).center();
    ASSERT_TRUE(X().Drive({"mousemove", QString::number(field.x()), QString::number(field.y()), "sleep", "0.2",
        "click", "1", "sleep", "0.3"}));
    ASSERT_TRUE(WaitForInput([&](const InputState& s) {
        return s.Focus == shown->Fields.at(name1) && s.Text == QStringLiteral("山田 太郎");
    })) << Describe(input_);

    // After 山田, where the field need not scroll to show the composition.
    ASSERT_TRUE(Keys({"Home", "Right", "Right"}));
    const std::optional<InputState> committed = TypeNihon();
    ASSERT_TRUE(committed);
    EXPECT_EQ(committed->Text, QStringLiteral("山田日本 太郎"));

    // Saved with Ctrl+S: the record holds the name as typed.
    ASSERT_TRUE(Keys({"ctrl+s"}));
    const QString group = home_.path() + "/Add_Data/Gro0";
    const QString line = QStringLiteral("\r\n山田日本 太郎\r\n");
    const auto saved = [&] {
        for (const QFileInfo& record : QDir(group).entryInfoList(QDir::Files))
            if (DecodeCp932Lenient(test::ReadAll(record.filePath())).contains(line))
                return true;
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    while (!saved() && clock.elapsed() < 15000)
        QThread::msleep(100);
    EXPECT_TRUE(saved()) << "no record of " << group.toStdString() << " holds the name";
}

} // namespace
} // namespace kavrel
