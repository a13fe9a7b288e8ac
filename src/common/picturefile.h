#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace kavrel {

// The largest picture the program takes: an A3 scan at 600 dpi is some 70 million pixels.
constexpr int kMaxPictureSide = 32000;
constexpr qint64 kMaxPicturePixels = 120'000'000;
constexpr int kPictureAllocationLimitMb = 512;

// A new RGB32 picture (uninitialised) whose memory the kernel may back with huge pages when it
// is large: faulting in a scan's 140 MB a page at a time costs more than reading it.
QImage NewLargePicture(int width, int height);

// True when a picture of that size may be decoded.
bool PictureSizeAcceptable(QSize size);

// Loads whatever picture format the file holds, whatever its name says. Only a regular file is
// opened (a FIFO would block for ever). What the image libraries print about a damaged file
// goes to the program's message handler, not to standard error. JPEG photos come upright by
// their orientation tag; a header claiming more than kMaxPicturePixels is refused before
// decoding. Null on failure, with the reason in error.
QImage ReadPictureFile(const QString& path, QString* error = nullptr);

} // namespace kavrel
