#include "shell/commandline.h"

#include "address/customerbarcode.h"
#include "render/barcodelayout.h"
#include "shell/subcommand.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <memory>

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

// Sub-commands draw and measure like the window does, but on no screen.
int RunSubCommand(const SubCommand& command, int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    std::unique_ptr<QCoreApplication> app;
    if (command.Draws)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    const QStringList words = QCoreApplication::arguments().mid(2);
    if (words == QStringList{QStringLiteral("--help")})
        return PrintCommandHelp(command);
    const int exit = command.Run(words);
    return exit == kExitUsage ? PrintUsage(&command) : exit;
}

} // namespace

CommandLine ParseCommandLine(const QStringList& words)
{
    CommandLine line;
    if (words.isEmpty())
        return line;
    const QString& first = words.first();
    if (const SubCommand* command = FindSubCommand(first)) {
        line.What = CommandLine::Run;
        line.Command = command;
    } else if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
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
    // Barcode frames draw what the postcode dictionary makes of the page's address.
    SetCustomerBarcodeSource(&DefaultPageBarcode);
    AddSubCommands(more);
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(words);
    switch (line.What) {
    case CommandLine::Designer:
    case CommandLine::Template:
        if (!designer)
            return CommandFailed(QStringLiteral("kavrel: this build has no designer window"));
        return designer(argc, argv, line.File);
    case CommandLine::Help:
        return PrintHelp();
    case CommandLine::Version:
        return PrintVersion();
    case CommandLine::Run:
        return RunSubCommand(*line.Command, argc, argv);
    case CommandLine::BadUsage:
        break;
    }
    return PrintUsage();
}

} // namespace kavrel
