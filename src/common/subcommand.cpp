#include "common/subcommand.h"

#include "common/visibletext.h"

#include <QCommandLineParser>

#include <cstdio>

namespace kavrel {

int CommandFailed(const QString& message)
{
    CommandWarning(message);
    return kExitFailed;
}

void CommandWarning(const QString& message)
{
    // Messages quote names and lines from files: whatever control characters those hold are
    // shown, not obeyed, and the message stays on its line.
    const QByteArray bytes = VisibleControls(message).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

int UsageFailed(const QString& message)
{
    CommandFailed(message);
    return kExitUsageSaid;
}

bool ParseSubCommandWords(QCommandLineParser& parser, const QStringList& args)
{
    // The parser takes the first word for the program's name.
    return parser.parse(QStringList{QStringLiteral("kavrel")} + args);
}

} // namespace kavrel
