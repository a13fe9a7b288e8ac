#pragma once

#include <QStringList>

namespace kavrel {

// `kavrel postcode import FILE [--dict INDEX] [--month YYYY-MM]`, `kavrel postcode [--dict INDEX] QUERY`
// and `kavrel postcode --status [--dict INDEX]`.
int RunPostcodeCommand(const QStringList& args);

} // namespace kavrel
