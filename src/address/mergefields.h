#pragma once

#include "document/mergetexts.h"

#include <QString>

// What the address book adds to the merge fields of a record.
namespace kavrel {

// A postcode as the address book, labels and text frames show it: "123-4567" when it is seven
// digits (with or without a hyphen, "〒", blanks, in either width), otherwise as it was typed.
// The postal-code boxes take its seven digits (the hyphen is no box).
QString ShownPostcode(const QString& typed);

// An honorific line of the address book applied to a name: "" gives "様", "-" gives none; an empty
// name stays empty, otherwise the name, one blank and the honorific.
QString WithHonorific(const QString& name, const QString& honorificLine);

} // namespace kavrel
