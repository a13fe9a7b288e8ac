#include "shell/commandline.h"

#include "shell/subcommand.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <vector>

namespace kavrel {

namespace {

// Sub-commands report their own failures in one line, and nothing at all on success: what
// Qt and the image libraries say (a missing runtime folder on a headless machine, a damaged
// picture, which then counts as missing) is theirs to say, not the command's result. Only a
// fatal message, just before the program aborts, is let through.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        const QByteArray line = message.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    }
}

// Sub-commands draw and measure like the window does, but on no screen. The application object
// gets the program's name alone: Qt would take "-platform x" or "-reverse" out of the words (or
// abort on them), and they belong to the sub-command.
int RunSubCommand(const SubCommand& command, char* program, const QStringList& words)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    int argc = 1;
    char* argv[] = {program, nullptr};
    // A command that does not draw starts without the graphics side of Qt.
    std::unique_ptr<QCoreApplication> app;
    if (command.Draws)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    if (words == QStringList{QStringLiteral("--help")})
        return PrintCommandHelp(command);
    const int exit = command.Run(words);
    if (exit == kExitUsageSaid)
        return kExitUsage;
    return exit == kExitUsage ? PrintUsage(&command) : exit;
}

// Qt's options for the window, and whether each takes the next word as its value.
struct QtOption {
    QLatin1StringView Name;
    bool TakesValue;
};
constexpr QtOption kQtOptions[] = {
    {QLatin1StringView("platform"), true}, {QLatin1StringView("platformpluginpath"), true},
    {QLatin1StringView("platformtheme"), true}, {QLatin1StringView("plugin"), true},
    {QLatin1StringView("qwindowgeometry"), true}, {QLatin1StringView("qwindowicon"), true},
    {QLatin1StringView("qwindowtitle"), true}, {QLatin1StringView("session"), true},
    {QLatin1StringView("display"), true}, {QLatin1StringView("geometry"), true},
    {QLatin1StringView("style"), true}, {QLatin1StringView("stylesheet"), true},
    {QLatin1StringView("reverse"), false}, {QLatin1StringView("widgetcount"), false},
    {QLatin1StringView("nograb"), false}, {QLatin1StringView("dograb"), false},
};

// The Qt option a word starts, written "-name" or "--name", its value after "=" or as the next word.
const QtOption* QtOptionOf(const QString& word, bool* valueAttached)
{
    QStringView name(word);
    if (!name.startsWith(u'-'))
        return nullptr;
    name = name.mid(name.startsWith(u"--") ? 2 : 1);
    const qsizetype equals = name.indexOf(u'=');
    *valueAttached = equals >= 0;
    if (equals >= 0)
        name = name.left(equals);
    for (const QtOption& option : kQtOptions)
        if (name == option.Name && (option.TakesValue || equals < 0))
            return &option;
    return nullptr;
}

} // namespace

CommandLine ParseCommandLine(const QStringList& given)
{
    CommandLine line;
    if (given.isEmpty())
        return line;
    if (const SubCommand* command = FindSubCommand(given.first())) {
        line.What = CommandLine::Run;
        line.Command = command;
        return line;
    }
    // The window's words: Qt's options go to Qt, up to a "--" after which every word is a name.
    QStringList words;
    for (qsizetype i = 0; i < given.size(); ++i) {
        if (given[i] == u"--") {
            words += given.mid(i);
            break;
        }
        bool attached = false;
        const QtOption* option = QtOptionOf(given[i], &attached);
        if (!option) {
            words << given[i];
            continue;
        }
        line.WindowOptions << given[i];
        if (option->TakesValue && !attached) {
            if (i + 1 == given.size()) {
                line.What = CommandLine::BadUsage;
                return line;
            }
            line.WindowOptions << given[++i];
        }
    }
    if (words.isEmpty())
        return line;
    const QString& first = words.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        line.What = words.size() == 1 ? CommandLine::Help : CommandLine::BadUsage;
    } else if (first == QLatin1String("--version")) {
        line.What = words.size() == 1 ? CommandLine::Version : CommandLine::BadUsage;
    } else if (first == QLatin1String("--") && words.size() == 2) {
        line.What = CommandLine::Template;
        line.File = words[1];
    } else if (!first.startsWith(u'-') && words.size() == 1) {
        line.What = CommandLine::Template;
        line.File = first;
    } else {
        line.What = CommandLine::BadUsage;
    }
    return line;
}

int RunKavrel(int argc, char** argv, DesignerEntry designer, std::span<const SubCommand> more)
{
    AddSubCommands(more);
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(words);
    // The window's application object gets the program's name and Qt's options, never the
    // template's name (a template named "-reverse" is opened, not obeyed). It keeps argv for its
    // whole life, which ends before this frame does.
    std::vector<QByteArray> windowWords{QByteArray(argv[0])};
    for (const QString& option : line.WindowOptions)
        windowWords.push_back(option.toLocal8Bit());
    std::vector<char*> windowArgv;
    for (QByteArray& word : windowWords)
        windowArgv.push_back(word.data());
    windowArgv.push_back(nullptr);
    int windowArgc = static_cast<int>(windowWords.size());
    switch (line.What) {
    case CommandLine::Designer:
    case CommandLine::Template:
        if (!designer)
            return CommandFailed(QStringLiteral("kavrel: this build has no designer window"));
        return designer(windowArgc, windowArgv.data(), line.File);
    case CommandLine::Help:
        return PrintHelp();
    case CommandLine::Version:
        return PrintVersion();
    case CommandLine::Run:
        return RunSubCommand(*line.Command, argv[0], words.mid(1));
    case CommandLine::BadUsage:
        break;
    }
    return PrintUsage();
}

} // namespace kavrel
