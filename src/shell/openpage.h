#pragma once

#include "common/message.h"

#include <QUrl>

namespace kavrel {

// Shown when the system cannot open the manual or the web page: the path of a local file,
// the address of anything else.
Message PageNotOpenedMessage(const QUrl& url);

} // namespace kavrel
