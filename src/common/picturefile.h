#pragma once

#include <QImage>
#include <QString>

namespace kavrel {

// Loads whatever picture format the file holds, whatever its name says. Only a regular file is
// opened (a FIFO would block for ever). What the image libraries print about a damaged file
// goes to the program's message handler, not to standard error. Null on failure, with the
// reason in error.
QImage ReadPictureFile(const QString& path, QString* error = nullptr);

} // namespace kavrel
