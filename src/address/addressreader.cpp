#include "address/addressreader.h"

#include "common/numbers.h"
#include "common/regularfile.h"
#include "common/textfile.h"
#include "common/widthkana.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavrel {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

QString AddDataPath(const QString& root, const QString& name)
{
    return root + QStringLiteral("Add_Data/") + name;
}

bool FileExists(const QString& path)
{
    return IsRegularFile(path);
}

// The address book writes commas inside fields this way.
QString FieldValue(const QString& line)
{
    if (!line.contains(u'#'))
        return line;
    QString value = line;
    value.replace(QStringLiteral("#$%&"), QStringLiteral(","));
    return value;
}

QString LineAt(const QStringList& lines, qsizetype index)
{
    return index < lines.size() ? lines[index] : QString();
}

int PositionFrom(const QString& line)
{
    const double value = RoundHalfEven(LeadingNumber(line));
    return static_cast<int>(std::clamp(value, -1e9, 1e9));
}

} // namespace

QStringList DecodeAddressLines(const QByteArray& bytes)
{
    QString whole = bytes.startsWith(kUtf8Bom) ? QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3)
                                               : DecodeCp932Lenient(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = whole.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (whole[i] != u'\n')
            continue;
        qsizetype end = i;
        if (end > start && whole[end - 1] == u'\r')
            --end;
        lines.append(whole.mid(start, end - start));
        start = i + 1;
    }
    if (start < n)
        lines.append(whole.mid(start));
    return lines;
}

QStringList ReadAddressLines(const QString& path)
{
    // A FIFO would wait for a writer for ever.
    const QByteArray local = RecordLocalPath(path);
    struct stat st;
    if (::stat(local.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes(std::min<qint64>(st.st_size, kRecordReadLimit), Qt::Uninitialized);
    qsizetype used = 0;
    while (used < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + used, static_cast<size_t>(bytes.size() - used));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        used += got;
    }
    ::close(fd);
    bytes.truncate(used);
    return DecodeAddressLines(bytes);
}

AddressGroups LoadAddressGroups(const QString& root)
{
    AddressGroups groups;
    const QString addex = AddDataPath(root, QStringLiteral("addex.ini"));
    if (FileExists(addex)) {
        const QStringList lines = ReadAddressLines(addex);
        const int position = std::max(0, PositionFrom(LineAt(lines, 0)));
        groups.Names = lines.mid(1);
        groups.Selected = position < groups.Names.size() ? position : -1;
        return groups;
    }

    const QString add = AddDataPath(root, QStringLiteral("add.ini"));
    bool failed = !FileExists(add);
    if (!failed) {
        const QStringList lines = ReadAddressLines(add);
        groups.Names = lines.mid(0, 30);
        if (lines.size() < 31) {
            failed = true;
        } else {
            const int position = PositionFrom(lines[30]);
            failed = position < 0 || position >= groups.Names.size();
            groups.Selected = position;
        }
    }
    if (failed) {
        groups.Names = groups.Names.mid(0, 10);
        for (int n = 10; n <= 29; ++n)
            groups.Names.append(QStringLiteral("ｸﾞﾙｰﾌﾟ ") + QString::number(n));
        groups.Selected = 0;
    }
    return groups;
}

QString GroupFolder(const QString& root, int position)
{
    return AddDataPath(root, QStringLiteral("Gro") + QString::number(position));
}

namespace {

bool IsInside(const QByteArray& path, const QByteArray& folder)
{
    return !folder.isEmpty() && path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == '/';
}

QByteArray RealPath(const QByteArray& path)
{
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return {};
    QByteArray out(real);
    ::free(real);
    return out;
}

// A name for messages when its bytes are no known encoding: ASCII as it is, every other byte
// as an escape.
QString EscapedName(const QByteArray& name)
{
    QString shown;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\')
            shown += QLatin1Char(c);
        else
            shown += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return shown;
}

} // namespace

std::vector<RecordEntry> ListRecordEntries(const QString& folder, QStringList* unreadable)
{
    const QByteArray local = QFile::encodeName(folder);
    // Records are files inside the address data (the folder above the group's): a link that
    // leads out of it, to /etc/passwd say, is no record, nor is a group folder that does.
    const QByteArray data = RealPath(QFile::encodeName(QFileInfo(folder).absolutePath()));
    const QByteArray real = RealPath(local);
    if (real.isEmpty() || !IsInside(real, data))
        return {};
    DIR* dir = ::opendir(local.constData());
    if (!dir)
        return {};
    // Names only: a listing of file information would cost far more for a large group.
    std::vector<RecordEntry> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.'))
            continue;
        const QByteArray path = local + '/' + name;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::lstat(path.constData(), &st) != 0)
                continue;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_DIR;
        }
        if (type == DT_LNK) {
            // A link to a FIFO or a device is no record, nor one that leads outside.
            struct stat st;
            if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || !IsInside(RealPath(path), data))
                continue;
        } else if (type != DT_REG) {
            continue;
        }
        if (QByteArrayView(name).isValidUtf8()) {
            names.push_back({QString::fromUtf8(name), name});
        } else if (IsCp932(name) && EncodeCp932(DecodeCp932Lenient(name)) == name) {
            // Read as CP932; a name whose characters have two CP932 codes (rows that NEC and IBM
            // both filled) is only found again by the code Windows writes, so others are reported.
            names.push_back({DecodeCp932Lenient(name), name});
        } else if (unreadable) {
            *unreadable << EscapedName(name);
        }
    }
    ::closedir(dir);
    // Plain code-unit order, the same on every system and locale.
    std::sort(names.begin(), names.end(), [](const RecordEntry& a, const RecordEntry& b) { return a.Name < b.Name; });
    return names;
}

QStringList ListAddressRecords(const QString& folder, QStringList* unreadable)
{
    QStringList names;
    const std::vector<RecordEntry> entries = ListRecordEntries(folder, unreadable);
    names.reserve(static_cast<qsizetype>(entries.size()));
    for (const RecordEntry& e : entries)
        names << e.Name;
    return names;
}

QByteArray RecordLocalPath(const QString& folder, const QString& fileName)
{
    const QByteArray local = QFile::encodeName(folder) + '/';
    const QByteArray utf8 = local + fileName.toUtf8();
    struct stat st;
    if (::lstat(utf8.constData(), &st) == 0)
        return utf8;
    bool ok = false;
    const QByteArray cp932 = EncodeCp932(fileName, &ok);
    if (!ok || cp932.isEmpty())
        return utf8;
    if (::lstat((local + cp932).constData(), &st) == 0)
        return local + cp932;
    return utf8;
}

QByteArray RecordLocalPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return RecordLocalPath(QStringLiteral("."), path);
    return RecordLocalPath(path.left(slash), path.mid(slash + 1));
}

bool IsMarkedRecord(const QString& fileName)
{
    return fileName.startsWith(u'■');
}

void ReadAddressRecordLines(const QStringList& lines, bool honorific, MergeTexts& texts)
{
    for (int line = 0; line < 12; ++line)
        texts[line] = FieldValue(LineAt(lines, line));
    // Stored as typed, shown and printed in one form.
    texts[FieldPostalCode] = ShownPostcode(texts[FieldPostalCode]);

    if (LineAt(lines, 12) != QStringView(kRecordHeader)) {
        // The older layout carries the memo in data 1 and data 2, lines split at ";".
        QString second = texts[FieldData2];
        second.replace(u';', QStringLiteral("\r\n"));
        texts[FieldMemo] = texts[FieldData1] + QStringLiteral("\r\n") + second;
        texts.Joint = MakeJointNames(texts[FieldName1], QStringLiteral("-"), texts[FieldName2], QStringLiteral("-"),
            ExtraNames(), false);
        return;
    }
    for (int line = 13; line < 23; ++line)
        texts[line - 1] = FieldValue(LineAt(lines, line));

    qsizetype next = 23;
    bool secondMemo = false;
    while (next < lines.size()) {
        const QString& line = lines[next++];
        if (line == u"[TextEnd]")
            break;
        if (secondMemo)
            continue;
        if (ToHalfWidth(line) == u"<ﾒﾓ2>") {
            secondMemo = true;
            continue;
        }
        texts[FieldMemo] += QStringLiteral("\r\n") + FieldValue(line);
    }
    if (next >= lines.size()) {
        texts.Joint = MakeJointNames(texts[FieldName1], QStringLiteral("-"), texts[FieldName2], QStringLiteral("-"),
            ExtraNames(), false);
        return;
    }
    // A file that ends after the first honorific line gives name 2 the default, as an empty line does.
    const ExtraNames extra = ReadExtraNames(lines.mid(next + 2));
    texts.Joint = MakeJointNames(texts[FieldName1], LineAt(lines, next), texts[FieldName2], LineAt(lines, next + 1),
        extra, honorific);
    if (!honorific)
        return;
    // As printed: where the company takes 御中, its people take no 様.
    const auto line = [&](int person) {
        const QString& h = texts.Joint.People[static_cast<size_t>(person)].Honorific;
        return h.isEmpty() ? QStringLiteral("-") : h;
    };
    texts[FieldName1] = WithHonorific(texts[FieldName1], line(0));
    texts[FieldName2] = WithHonorific(texts[FieldName2], line(1));
    if (!extra.CompanyHonorific.isEmpty() && !texts[FieldCompany].trimmed().isEmpty())
        texts[FieldCompany] += u' ' + extra.CompanyHonorific;
}

void ReadAddressRecord(const QString& path, bool honorific, MergeTexts& texts)
{
    ReadAddressRecordLines(ReadAddressLines(path), honorific, texts);
}

} // namespace kavrel
