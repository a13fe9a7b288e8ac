#include "common/subcommand.h"

#include <QCommandLineParser>

#include <cstdio>

namespace kavrel {

int CommandFailed(const QString& message)
{
    const QByteArray bytes = message.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    return kExitFailed;
}

bool ParseSubCommandWords(QCommandLineParser& parser, const QStringList& args)
{
    // The parser takes the first word for the program's name.
    return parser.parse(QStringList{QStringLiteral("kavrel")} + args);
}

} // namespace kavrel
