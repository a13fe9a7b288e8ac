#include "shell/subcommand.h"

#include <cstdio>

namespace kavrel {

namespace {

const SubCommand kSubCommands[] = {
    {"dump", "dump TEMPLATE", RunDumpCommand},
    {"build", "build JSON TEMPLATE   (JSON may be - for standard input)", RunBuildCommand},
    {"export", "export TEMPLATE OUT [--dpi N]   (OUT ending in .bmp, .png or .pdf)", RunExportCommand},
};

void WriteError(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

} // namespace

int CommandFailed(const QString& message)
{
    WriteError(message.toUtf8() + '\n');
    return kExitFailed;
}

std::span<const SubCommand> SubCommands()
{
    return kSubCommands;
}

const SubCommand* FindSubCommand(const QString& name)
{
    for (const SubCommand& command : kSubCommands)
        if (name == QLatin1String(command.Name))
            return &command;
    return nullptr;
}

int PrintUsage(const SubCommand* only)
{
    QByteArray text;
    for (const SubCommand& command : kSubCommands) {
        if (only && only != &command)
            continue;
        text += (text.isEmpty() ? "usage: kavrel " : "       kavrel ") + QByteArray(command.Usage) + '\n';
    }
    WriteError(text);
    return kExitUsage;
}

} // namespace kavrel
