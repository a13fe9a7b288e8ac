#pragma once

#include <QString>

namespace kavrel {

// True when path names a regular file (a link to one counts). Anything else (a FIFO, a device,
// a socket, a folder) would block a reader or hand it endless bytes, so readers of outside
// files treat it as unreadable and never open it.
bool IsRegularFile(const QString& path);

} // namespace kavrel
