#pragma once

#include <QStringList>

namespace kavrel {

// `kavrel postcode import FILE [--dict INDEX]` and `kavrel postcode [--dict INDEX] QUERY`.
int RunPostcodeCommand(const QStringList& args);

} // namespace kavrel
