/*
 * Extracts one member from a zip archive held in memory by way of its central directory.
 * ReadZipMember scans backwards for the end record, walks the central entries from the offset it
 * gives, and for the first name that matches checks the local header, then copies a stored member
 * or inflates a deflated one and compares its CRC. Every inconsistency in sizes, offsets or
 * signatures ends in Failed with the same one-line message, so a caller only tests Ok.
 */
#include "address/zipentry.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace kavrel {

namespace {

// The zip format's signatures for a local file header, a central directory entry and the end of
// central directory record.
constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndOfDirectory = 0x06054b50;

// Reads a little-endian value at at; callers check that the bytes lie inside b first.
quint32 U32(const QByteArray& b, qsizetype at)
{
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return qFromLittleEndian(v);
}

quint16 U16(const QByteArray& b, qsizetype at)
{
    quint16 v;
    std::memcpy(&v, b.constData() + at, 2);
    return qFromLittleEndian(v);
}

ZipMember Failed(const QString& error)
{
    ZipMember m;
    m.Error = error;
    return m;
}

// Raw deflate (negative window bits), since zip data carries no zlib header. One Z_FINISH call
// into a buffer of exactly the expected size; ok is set only when the stream ends and fills it
// completely.
QByteArray Inflate(const char* data, qsizetype size, qint64 expected, bool* ok)
{
    *ok = false;
    QByteArray out(static_cast<qsizetype>(expected), Qt::Uninitialized);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    const bool whole = status == Z_STREAM_END && z.total_out == static_cast<uLong>(expected);
    inflateEnd(&z);
    if (!whole)
        return {};
    *ok = true;
    return out;
}

} // namespace

bool LooksLikeZip(const QByteArray& bytes)
{
    return bytes.size() >= 4 && U32(bytes, 0) == kLocalHeader;
}

ZipMember ReadZipMember(const QByteArray& archive, const QString& suffix, qint64 limit)
{
    const QString broken = QStringLiteral("zip ファイルが壊れています");
    // The end record sits in the last 22 bytes plus a comment of at most 65535.
    const qsizetype n = archive.size();
    qsizetype end = -1;
    // The last place a 22-byte end record can start is n - 22; an archive shorter than 22 bytes
    // never enters the loop and fails.
    for (qsizetype at = n - 22; at >= 0 && at >= n - 22 - 65535; --at) {
        if (U32(archive, at) == kEndOfDirectory) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return Failed(broken);
    // The entry count sits at offset 10 of the end record and the directory's start at offset 16.
    const quint16 count = U16(archive, end + 10);
    qsizetype at = U32(archive, end + 16);
    for (int i = 0; i < count; ++i) {
        if (at + 46 > n || U32(archive, at) != kCentralHeader)
            return Failed(broken);
        const quint16 flags = U16(archive, at + 8);
        const quint16 method = U16(archive, at + 10);
        const quint16 date = U16(archive, at + 14);   // MS-DOS: day, month, year since 1980
        const quint32 crc = U32(archive, at + 16);
        const quint32 packed = U32(archive, at + 20);
        const quint32 size = U32(archive, at + 24);
        const quint16 nameLength = U16(archive, at + 28);
        const quint16 extraLength = U16(archive, at + 30);
        const quint16 commentLength = U16(archive, at + 32);
        const qsizetype local = U32(archive, at + 42);
        if (at + 46 + nameLength > n)
            return Failed(broken);
        const QByteArray rawName = archive.mid(at + 46, nameLength);
        // Bit 11: the name is UTF-8; older archivers wrote the system's code page, but the
        // published names are ASCII either way.
        const QString name = (flags & 0x800) ? QString::fromUtf8(rawName) : QString::fromLatin1(rawName);
        // Advances past the name, extra field and comment before the name test, so skipped entries
        // still move the walk on.
        at += 46 + nameLength + extraLength + commentLength;
        if (!suffix.isEmpty() && !name.endsWith(suffix, Qt::CaseInsensitive))
            continue;

        if (flags & 1)
            return Failed(QStringLiteral("暗号化された zip ファイルは読めません"));
        if (size > limit)
            return Failed(QStringLiteral("zip の中の %1 が大きすぎます").arg(name));
        if (local + 30 > n || U32(archive, local) != kLocalHeader)
            return Failed(broken);
        // The data starts after the local header's own name and extra lengths, which need not
        // match those in the central entry.
        const qsizetype data = local + 30 + U16(archive, local + 26) + U16(archive, local + 28);
        if (data + static_cast<qsizetype>(packed) > n)
            return Failed(broken);

        ZipMember m;
        m.Name = name;
        // The date packs year-1980, month and day; (45 << 9) | (3 << 5) | 1 yields year 1980 + 45
        // and month 3, while a month outside 1-12 leaves both fields 0.
        if (const int month = (date >> 5) & 0x0F; month >= 1 && month <= 12) {
            m.Year = 1980 + (date >> 9);
            m.Month = month;
        }
        if (method == 0) {
            // A stored member must have equal packed and unpacked sizes.
            if (packed != size)
                return Failed(broken);
            m.Bytes = archive.mid(data, size);
        } else if (method == 8) {
            bool ok = false;
            m.Bytes = Inflate(archive.constData() + data, packed, size, &ok);
            if (!ok)
                return Failed(broken);
        } else {
            return Failed(QStringLiteral("zip の圧縮方式 %1 には対応していません").arg(method));
        }
        // The CRC is computed over the extracted bytes and must equal the one in the central
        // entry.
        const uLong actual = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(m.Bytes.constData()),
            static_cast<uInt>(m.Bytes.size()));
        if (actual != crc)
            return Failed(broken);
        m.Ok = true;
        return m;
    }
    // Reached when no entry matches.
    return Failed(suffix.isEmpty() ? QStringLiteral("zip ファイルが空です")
                                   : QStringLiteral("zip ファイルに %1 のファイルがありません").arg(suffix));
}

} // namespace kavrel
