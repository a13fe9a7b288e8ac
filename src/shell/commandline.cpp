#include "shell/commandline.h"

#include "address/customerbarcode.h"
#include "render/barcodelayout.h"
#include "shell/subcommand.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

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
    QGuiApplication app(argc, argv);
    const int exit = command.Run(QGuiApplication::arguments().mid(2));
    return exit == kExitUsage ? PrintUsage(&command) : exit;
}

} // namespace

int RunKavrel(int argc, char** argv, DesignerEntry designer, std::span<const SubCommand> more)
{
    // Barcode frames draw what the postcode dictionary makes of the page's address.
    SetCustomerBarcodeSource(&DefaultPageBarcode);
    if (argc < 2) {
        if (!designer)
            return CommandFailed(QStringLiteral("kavrel: this build has no designer window"));
        return designer(argc, argv);
    }
    AddSubCommands(more);
    if (const SubCommand* command = FindSubCommand(QString::fromLocal8Bit(argv[1])))
        return RunSubCommand(*command, argc, argv);
    return PrintUsage();
}

} // namespace kavrel
