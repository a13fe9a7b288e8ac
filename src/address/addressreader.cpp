#include "address/addressreader.h"

#include "common/numbers.h"
#include "common/regularfile.h"
#include "common/textfile.h"
#include "common/widthkana.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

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
    QFile file(path);
    if (!IsRegularFile(path) || !file.open(QIODevice::ReadOnly))
        return {};
    return DecodeAddressLines(file.read(kRecordReadLimit));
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

bool IsInside(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == u'/';
}

} // namespace

QStringList ListAddressRecords(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return {};
    // Records are files inside the address data (the folder above the group's): a link that
    // leads out of it, to /etc/passwd say, is no record, nor is a group folder that does.
    const QString data = QFileInfo(QFileInfo(folder).absolutePath()).canonicalFilePath();
    if (!IsInside(QFileInfo(folder).canonicalFilePath(), data))
        return {};
    // Names only: a listing of file information would cost far more for a large group.
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        // The listing already knows the kind: a link to a FIFO or a device is no record.
        const QFileInfo info = it.fileInfo();
        if (!info.isFile())
            continue;
        if (info.isSymLink() && !IsInside(info.canonicalFilePath(), data))
            continue;
        names << it.fileName();
    }
    // Plain code-unit order, the same on every system and locale.
    std::sort(names.begin(), names.end());
    return names;
}

bool IsMarkedRecord(const QString& fileName)
{
    return fileName.startsWith(u'■');
}

void ReadAddressRecordLines(const QStringList& lines, bool honorific, MergeTexts& texts)
{
    for (int line = 0; line < 12; ++line)
        texts[line] = FieldValue(LineAt(lines, line));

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
