#pragma once

#include <QStringList>

namespace kavrel {

// kavrel barcode [--dict FILE] POSTCODE ADDRESS: the customer barcode's data and symbols.
int RunBarcodeCommand(const QStringList& args);

} // namespace kavrel
