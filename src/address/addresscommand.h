#pragma once

#include <QStringList>

namespace kavrel {

// `kavrel address list|import|export ...`: the address book without its window.
int RunAddressCommand(const QStringList& args);

} // namespace kavrel
