#pragma once

#include "document/mergetexts.h"

#include <QString>

// What the address book adds to the merge fields of a record.
namespace kavrel {

// An honorific line of the address book applied to a name: "" gives "様", "-" gives none; an empty
// name stays empty, otherwise the name, one blank and the honorific.
QString WithHonorific(const QString& name, const QString& honorificLine);

} // namespace kavrel
