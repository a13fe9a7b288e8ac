#include "address/addressstore.h"

#include "address/addressreader.h"
#include "address/postcodedictionary.h"
#include "common/folders.h"
#include "common/regularfile.h"
#include "common/outputfile.h"
#include "common/textfile.h"
#include "common/widthkana.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace kavrel {

namespace {

// A file name may have 255 bytes; room is left for the mark, a number that makes it unique and
// the extension.
constexpr qsizetype kNameBytes = 255;
const QString kExtension = QStringLiteral(".txt");

QString AddDataFolder(const QString& root)
{
    return root + QStringLiteral("Add_Data");
}

QString JoinFile(const QString& folder, const QString& name)
{
    return folder + u'/' + name;
}

// The first part of the file, read without Qt's file objects: a large group is read record by
// record, and each costs one open, one read and one close.
QByteArray ReadHead(const QString& path, qsizetype limit)
{
    const QByteArray local = QFile::encodeName(path);
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes(4096, Qt::Uninitialized);
    qsizetype used = 0;
    while (used < limit) {
        if (used == bytes.size())
            bytes.resize(std::min(limit, bytes.size() * 2));
        const ssize_t got = ::read(fd, bytes.data() + used, static_cast<size_t>(bytes.size() - used));
        if (got <= 0)
            break;
        used += got;
    }
    ::close(fd);
    bytes.truncate(used);
    return bytes;
}

QByteArray ReadRecordBytes(const QString& path, bool* ok)
{
    *ok = IsRegularFile(path);
    return *ok ? ReadHead(path, kRecordReadLimit) : QByteArray();
}

QString Fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return {};
}

bool FailBool(QString* error, const QString& message)
{
    Fail(error, message);
    return false;
}

QString BaseNameFor(const QString& name1, const QString& company)
{
    QString base;
    for (const QString& source : {name1, company}) {
        base.clear();
        for (const QChar c : source) {
            if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
                continue;
            base.append(c);
        }
        base = base.trimmed();
        while (base.startsWith(u'.') || base.startsWith(u'■'))
            base.remove(0, 1);
        if (!base.isEmpty())
            break;
    }
    if (base.isEmpty())
        base = QStringLiteral("無題");
    // Within the byte limit, cut between characters.
    const qsizetype room = kNameBytes - QStringLiteral("■").toUtf8().size() - QByteArray(" (99999)").size()
        - kExtension.toUtf8().size();
    while (base.toUtf8().size() > room) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base;
}

QString Unmarked(const QString& fileName)
{
    return IsMarkedRecord(fileName) ? fileName.mid(1) : fileName;
}

// A name not taken in folder: neither as it is nor with the mark toggled, so that marking never
// meets another record.
bool NameFree(const QString& folder, const QString& unmarked, const QString& except)
{
    for (const QString& candidate : {unmarked, QStringLiteral("■") + unmarked}) {
        if (candidate == except)
            continue;
        if (QFileInfo::exists(JoinFile(folder, candidate)))
            return false;
    }
    return true;
}

QString FreeName(const QString& folder, const QString& base, bool marked, const QString& except)
{
    QString unmarked = base + kExtension;
    for (int n = 2; !NameFree(folder, unmarked, except) && n < 100000; ++n)
        unmarked = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(kExtension);
    return marked ? QStringLiteral("■") + unmarked : unmarked;
}

bool WriteWhole(const QString& folder, const QString& name, const QByteArray& bytes, QString* error)
{
    QString why;
    if (WriteOutputFile(JoinFile(folder, name), bytes, &why))
        return true;
    return FailBool(error, QStringLiteral("%1 に書き込めません（%2）").arg(folder, why));
}

QString FoldForSearch(const QString& text)
{
    QString key = AddressKey(text, AddressFolding::Search);
    for (QChar& c : key) {
        const char16_t u = c.unicode();
        if (u >= 0x30A1 && u <= 0x30F6)
            c = QChar(u - 0x60);   // katakana as hiragana
    }
    return key;
}

} // namespace

QString SearchKeyOf(const QString& text)
{
    return FoldForSearch(text);
}

QStringList SearchWords(const QString& query)
{
    QStringList words;
    QString q = query;
    q.replace(QChar(0x3000), u' ');
    for (const QString& w : q.split(u' ', Qt::SkipEmptyParts))
        words << FoldForSearch(w);
    words.removeAll(QString());
    return words;
}

bool MatchesSearch(const RecordSummary& record, const QStringList& words)
{
    for (const QString& w : words)
        if (!record.SearchKey.contains(w))
            return false;
    return true;
}

RecordSummary SummaryOf(const QString& fileName, const MergeTexts& f)
{
    RecordSummary s;
    s.FileName = fileName;
    s.Marked = IsMarkedRecord(fileName);
    s.Name1 = f[FieldName1];
    s.Company = f[FieldCompany];
    s.PostalCode = f[FieldPostalCode];
    s.Address1 = f[FieldAddress1];
    s.Address2 = f[FieldAddress2];
    s.Index = f[FieldIndex];
    const QString digits = NormalizePostcode(s.PostalCode);
    s.SearchKey = FoldForSearch(Unmarked(fileName) + u'\n' + s.Name1 + u'\n' + f[FieldName2] + u'\n' + s.Company
        + u'\n' + s.Index + u'\n' + s.Address1 + u'\n' + s.Address2 + u'\n' + s.PostalCode + u'\n' + digits);
    return s;
}

std::vector<RecordSummary> ListGroupRecords(const QString& folder)
{
    std::vector<RecordSummary> list;
    const QStringList names = ListAddressRecords(folder);
    list.reserve(static_cast<size_t>(names.size()));
    MergeTexts fields;
    for (const QString& name : names) {
        fields = MergeTexts();
        // Only the first lines matter here: the fields, not a long memo.
        ReadAddressRecordLines(DecodeAddressLines(ReadHead(JoinFile(folder, name), 4096)), false, fields);
        list.push_back(SummaryOf(name, fields));
    }
    return list;
}

QString RecordFileName(const QString& folder, const QString& name1, const QString& company, bool marked,
    const QString& except)
{
    return FreeName(folder, BaseNameFor(name1, company), marked, except);
}

RecordLoad LoadRecord(const QString& folder, const QString& fileName)
{
    RecordLoad load;
    bool ok = false;
    const QByteArray bytes = ReadRecordBytes(JoinFile(folder, fileName), &ok);
    if (!ok) {
        load.Error = QStringLiteral("%1 を読めません").arg(fileName);
        return load;
    }
    load.Record = ParseAddressRecord(bytes);
    load.Ok = true;
    return load;
}

RecordSave SaveRecord(const QString& folder, const QString& fileName, AddressRecord& record, bool marked,
    bool overwrite)
{
    RecordSave save;
    const bool isNew = fileName.isEmpty();
    if (!isNew && !overwrite) {
        bool ok = false;
        const QByteArray onDisk = ReadRecordBytes(JoinFile(folder, fileName), &ok);
        if (!ok || onDisk != record.SourceBytes) {
            save.Outcome = SaveOutcome::ChangedOnDisk;
            save.Error = ok ? QStringLiteral("%1 はほかで書き換えられています").arg(fileName)
                            : QStringLiteral("%1 はほかで削除されています").arg(fileName);
            return save;
        }
    }
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        save.Error = QStringLiteral("%1 を作れません").arg(folder);
        return save;
    }
    // The name follows name 1 (the company when it is empty); a record whose name did not
    // change keeps its file name, with or without the mark.
    const QString base = BaseNameFor(record.Fields[FieldName1], record.Fields[FieldCompany]);
    QString name;
    const bool nameChanged = record.Fields[FieldName1] != record.SourceFields[FieldName1]
        || (record.Fields[FieldName1].isEmpty() && record.Fields[FieldCompany] != record.SourceFields[FieldCompany]);
    if (isNew || nameChanged) {
        name = FreeName(folder, base, marked, fileName);
    } else {
        name = (marked ? QStringLiteral("■") : QString()) + Unmarked(fileName);
        if (name != fileName && QFileInfo::exists(JoinFile(folder, name)))
            name = FreeName(folder, base, marked, fileName);
    }
    const QByteArray bytes = EncodeAddressRecord(record);
    if (!WriteWhole(folder, name, bytes, &save.Error))
        return save;
    if (!isNew && name != fileName)
        QFile::remove(JoinFile(folder, fileName));
    record = ParseAddressRecord(bytes);
    save.Outcome = SaveOutcome::Saved;
    save.FileName = name;
    return save;
}

QString SetRecordMark(const QString& folder, const QString& fileName, bool marked, QString* error)
{
    if (IsMarkedRecord(fileName) == marked)
        return fileName;
    const QString target = marked ? QStringLiteral("■") + fileName : fileName.mid(1);
    if (QFileInfo::exists(JoinFile(folder, target)))
        return Fail(error, QStringLiteral("%1 がすでにあります").arg(target));
    if (!QFile::rename(JoinFile(folder, fileName), JoinFile(folder, target)))
        return Fail(error, QStringLiteral("%1 の名前を変えられません").arg(fileName));
    return target;
}

bool DeleteRecord(const QString& folder, const QString& fileName, QByteArray* bytes, QString* error)
{
    bool ok = false;
    const QByteArray contents = ReadRecordBytes(JoinFile(folder, fileName), &ok);
    if (!ok || !QFile::remove(JoinFile(folder, fileName)))
        return FailBool(error, QStringLiteral("%1 を削除できません").arg(fileName));
    if (bytes)
        *bytes = contents;
    return true;
}

QString RestoreRecord(const QString& folder, const QString& fileName, const QByteArray& bytes, QString* error)
{
    QString name = fileName;
    if (QFileInfo::exists(JoinFile(folder, name))) {
        QString base = Unmarked(fileName);
        if (base.endsWith(kExtension))
            base.chop(kExtension.size());
        name = FreeName(folder, base, IsMarkedRecord(fileName), QString());
    }
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    return WriteWhole(folder, name, bytes, error) ? name : QString();
}

GroupList ReadGroupList(const QString& root)
{
    GroupList list;
    const QString folder = AddDataFolder(root);
    if (!IsRegularFile(folder + QStringLiteral("/addex.ini")) && !IsRegularFile(folder + QStringLiteral("/add.ini")))
        return list;
    const AddressGroups groups = LoadAddressGroups(root);
    list.Names = groups.Names;
    list.Selected = std::max(0, groups.Selected);
    return list;
}

bool WriteGroupList(const QString& root, const GroupList& groups, QString* error)
{
    const QString folder = AddDataFolder(root);
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return FailBool(error, QStringLiteral("%1 を作れません").arg(folder));
    QStringList lines;
    lines << QString::number(std::max(0, groups.Selected));
    for (const QString& name : groups.Names)
        lines << ReplaceLineBreaks(name, QStringLiteral(" "));
    return WriteWhole(folder, QStringLiteral("addex.ini"), EncodeTextLines(lines), error);
}

bool AddGroup(const QString& root, const QString& name, QString* error)
{
    GroupList list = ReadGroupList(root);
    const QString folder = GroupFolder(root, static_cast<int>(list.Names.size()));
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return FailBool(error, QStringLiteral("%1 を作れません").arg(folder));
    list.Names << name;
    return WriteGroupList(root, list, error);
}

bool RenameGroup(const QString& root, int position, const QString& name, QString* error)
{
    GroupList list = ReadGroupList(root);
    if (position < 0 || position >= list.Names.size())
        return FailBool(error, QStringLiteral("グループがありません"));
    list.Names[position] = name;
    return WriteGroupList(root, list, error);
}

namespace {

// Renames group folders as a whole: moves[i] = {from, to}. Existing folders go through temporary
// names first, so that a folder never lands on one still in use; on failure what was done is undone.
bool MoveFolders(const QString& root, const std::vector<std::pair<int, int>>& moves, QString* error)
{
    const QString data = AddDataFolder(root);
    std::vector<std::pair<QString, QString>> done;
    const auto undo = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            QDir().rename(it->second, it->first);
    };
    std::vector<std::pair<QString, int>> parked;
    for (const auto& [from, to] : moves) {
        const QString source = GroupFolder(root, from);
        if (!QFileInfo(source).isDir())
            continue;
        const QString temp = data + QStringLiteral("/.Gro%1-moving").arg(from);
        if (!QDir().rename(source, temp)) {
            undo();
            return FailBool(error, QStringLiteral("%1 の名前を変えられません").arg(source));
        }
        done.push_back({source, temp});
        parked.push_back({temp, to});
    }
    for (const auto& [temp, to] : parked) {
        const QString target = GroupFolder(root, to);
        if (QFileInfo::exists(target) || !QDir().rename(temp, target)) {
            undo();
            return FailBool(error, QStringLiteral("%1 を作れません").arg(target));
        }
        done.push_back({temp, target});
    }
    return true;
}

} // namespace

bool DeleteGroup(const QString& root, int position, QString* error)
{
    GroupList list = ReadGroupList(root);
    const int n = static_cast<int>(list.Names.size());
    if (position < 0 || position >= n)
        return FailBool(error, QStringLiteral("グループがありません"));
    const QString folder = GroupFolder(root, position);
    const QString trash = AddDataFolder(root) + QStringLiteral("/.Gro%1-deleted").arg(position);
    const bool existed = QFileInfo(folder).isDir();
    if (existed && !QDir().rename(folder, trash))
        return FailBool(error, QStringLiteral("%1 を削除できません").arg(folder));
    std::vector<std::pair<int, int>> moves;
    for (int i = position + 1; i < n; ++i)
        moves.push_back({i, i - 1});
    list.Names.removeAt(position);
    if (list.Selected >= list.Names.size())
        list.Selected = 0;
    if (!MoveFolders(root, moves, error) || !WriteGroupList(root, list, error)) {
        if (existed)
            QDir().rename(trash, folder);
        return false;
    }
    if (existed)
        QDir(trash).removeRecursively();
    return true;
}

bool MoveGroup(const QString& root, int from, int to, QString* error)
{
    GroupList list = ReadGroupList(root);
    const int n = static_cast<int>(list.Names.size());
    if (from < 0 || from >= n || to < 0 || to >= n)
        return FailBool(error, QStringLiteral("グループがありません"));
    if (from == to)
        return true;
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, from);
    std::vector<std::pair<int, int>> moves;
    for (int i = 0; i < n; ++i)
        if (order[static_cast<size_t>(i)] != i)
            moves.push_back({order[static_cast<size_t>(i)], i});
    const QStringList before = list.Names;
    for (int i = 0; i < n; ++i)
        list.Names[i] = before[order[static_cast<size_t>(i)]];
    if (list.Selected == from)
        list.Selected = to;
    if (!MoveFolders(root, moves, error))
        return false;
    if (!WriteGroupList(root, list, error)) {
        std::vector<std::pair<int, int>> back;
        for (const auto& [a, b] : moves)
            back.push_back({b, a});
        MoveFolders(root, back, nullptr);
        return false;
    }
    return true;
}

QString AddressBookRoot()
{
    const StartupEnvironment env = CurrentEnvironment();
    const QString root = AddressDataRootFor(env);
    return root.isEmpty() ? env.HomeFolder + u'/' : root;
}

} // namespace kavrel
