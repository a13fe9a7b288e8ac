#include "shell/commandline.h"

#include "print/mergecommand.h"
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
    {"fields", RunFieldsCommand},
};

// Batch commands report their own failures in one line; Qt's chatter (a missing runtime
// folder on a headless machine, say) would only bury it.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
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

int RunKavrel(int argc, char** argv, DesignerEntry designer, BatchEntry print, MergePrinterEntry mergePrinter)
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
    if (name == u"merge")
        return RunBatch({"merge", [mergePrinter](const QStringList& args) { return RunMergeCommand(args, mergePrinter); }},
            argc, argv);
    if (print && name == u"print")
        return RunBatch({"print", print}, argc, argv);
    return BatchUsage();
}

} // namespace kavrel
