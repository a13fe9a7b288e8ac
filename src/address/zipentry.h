#pragma once

#include <QByteArray>
#include <QString>

// Reading one member of a zip archive, as published data sets come packed. Only what such
// archives use: stored or deflated members, no encryption, no spanning.
namespace kavrel {

struct ZipMember {
    bool Ok = false;
    QString Error;      // one line for the user
    QString Name;       // the member's name inside the archive
    QByteArray Bytes;   // its contents, checked against the archive's CRC
    int Year = 0;       // the date the archive gives the member (0 when it gives none)
    int Month = 0;
};

// True when bytes start like a zip archive.
bool LooksLikeZip(const QByteArray& bytes);

// The first member whose name ends in suffix (letter case ignored), or the first member at all
// when suffix is empty. Members larger than limit bytes are refused.
ZipMember ReadZipMember(const QByteArray& archive, const QString& suffix, qint64 limit);

} // namespace kavrel
