#include "common/subcommand.h"

#include <cstdio>

namespace kavrel {

int CommandFailed(const QString& message)
{
    const QByteArray bytes = message.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    return kExitFailed;
}

} // namespace kavrel
