#include "shell/commandline.h"

#include "render/exportcommand.h"
#include "shell/batchcommands.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace kavrel {

namespace {

struct BatchCommand {
    const char* Name;
    std::function<int(const QStringList&)> Run;
};

const BatchCommand kBatchCommands[] = {
    {"dump", RunDumpCommand},
    {"build", RunBuildCommand},
    {"export", RunExportCommand},
};

// Batch commands report their own failures in one line, and nothing at all on success: what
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

// Batch commands draw and measure like the window does, but on no screen.
int RunBatch(const BatchCommand& command, int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    QGuiApplication app(argc, argv);
    QStringList args = QGuiApplication::arguments();
    args = args.mid(2);
    return command.Run(args);
}

} // namespace

int RunKavrel(int argc, char** argv, DesignerEntry designer)
{
    if (argc < 2) {
        if (!designer) {
            std::fputs("kavrel: this build has no designer window\n", stderr);
            return 1;
        }
        return designer(argc, argv);
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    for (const BatchCommand& command : kBatchCommands)
        if (name == QLatin1String(command.Name))
            return RunBatch(command, argc, argv);
    return BatchUsage();
}

} // namespace kavrel
