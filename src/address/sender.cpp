/*
 * Reads, remembers and loads the sender record that fills a merge's sender frames. ReadSender is
 * the one path that reads a record, and it first checks the name against the group's own listing.
 * Both the remembered choice (RememberedSender, LoadRememberedSender) and the command-line choice
 * (SenderOptions::Read, then Load) end in it. The remembered choice is a two-line text file: the
 * group number, then the record's name. RememberSender writes an empty file for an unset choice,
 * which reads back as no sender.
 */
#include "address/sender.h"

#include "address/addressreader.h"
#include "common/folders.h"
#include "common/textfile.h"

#include <QDir>
#include <QFileInfo>

namespace kavrel {

bool ReadSender(const SenderChoice& choice, MergeTexts& texts, QString* error)
{
    const QString folder = GroupFolder(choice.Root, choice.Group);
    // Only a name of the group's own list: no path reaches outside the book.
    if (!ListAddressRecords(folder).contains(choice.Record)) {
        if (error)
            *error = QStringLiteral("差出人のデータ「%1」（グループ %2）が見つかりません。削除されたか名前が変わっています")
                         .arg(choice.Record)
                         .arg(choice.Group);
        return false;
    }
    // Reset before reading, so the result holds only what this record gives and nothing of what
    // texts held before.
    texts = MergeTexts();
    ReadAddressRecord(folder + u'/' + choice.Record, false, texts);
    return true;
}

QString DefaultSenderMemoryPath()
{
    return CurrentEnvironment().DataHome + QStringLiteral("/kavrel/sender.txt");
}

SenderChoice RememberedSender(const QString& memoryPath, const QString& root)
{
    SenderChoice choice;
    choice.Root = root;
    const TextFileResult read = ReadTextFile(memoryPath);
    // No file, an empty one, or a group line with no record line all leave the choice unset, with
    // Group still -1; Root is set either way.
    if (!read.Ok || read.Lines.size() < 2)
        return choice;
    bool ok = false;
    const int group = read.Lines[0].trimmed().toInt(&ok);
    // A group that is not a number or is negative, or an empty record line, also leaves it unset.
    // For example, "3" then "Taro" gives Group 3 and Record "Taro".
    if (ok && group >= 0 && !read.Lines[1].isEmpty()) {
        choice.Group = group;
        choice.Record = read.Lines[1];
    }
    return choice;
}

bool RememberSender(const QString& memoryPath, const SenderChoice& choice, QString* error)
{
    // The folder may not exist on first use. The result of mkpath is not checked; the write's
    // result is what is returned.
    QDir().mkpath(QFileInfo(memoryPath).absolutePath());
    // An unset choice writes no lines, which RememberedSender reads back as no sender.
    const QStringList lines = choice.IsSet() ? QStringList{QString::number(choice.Group), choice.Record} : QStringList();
    return WriteTextFile(memoryPath, lines, error);
}

bool LoadRememberedSender(const QString& memoryPath, const QString& root, std::optional<MergeTexts>& texts,
    QString* error)
{
    texts.reset();
    const SenderChoice choice = RememberedSender(memoryPath, root);
    if (!choice.IsSet())
        return true;
    // A remembered record cannot be looked for without a data root, so this is reported rather
    // than passed over.
    if (root.isEmpty()) {
        if (error)
            *error = QStringLiteral("差出人のデータ「%1」が見つかりません。住所録のデータがありません").arg(choice.Record);
        return false;
    }
    MergeTexts sender;
    if (!ReadSender(choice, sender, error))
        return false;
    texts = sender;
    return true;
}

void SenderOptions::AddTo(QCommandLineParser& parser) const
{
    parser.addOption(group_option_);
    parser.addOption(record_option_);
}

bool SenderOptions::Read(const QCommandLineParser& parser)
{
    const bool group = parser.isSet(group_option_);
    // Exactly one of the pair given is bad usage. Neither given is fine and leaves group_ empty,
    // so Given is false.
    if (group != parser.isSet(record_option_))
        return false;
    if (!group)
        return true;
    bool ok = false;
    const int n = parser.value(group_option_).toInt(&ok);
    record_ = parser.value(record_option_);
    // group_ is assigned only when every check passes, so Given stays false after bad usage.
    if (!ok || n < 0 || record_.isEmpty())
        return false;
    group_ = n;
    return true;
}

bool SenderOptions::Load(const QString& dataRoot, MergeTexts& texts, QString* error) const
{
    if (!group_)
        return true;
    SenderChoice choice;
    if (dataRoot.isEmpty()) {
        choice.Root = AddressDataRootFor(CurrentEnvironment());
        if (choice.Root.isEmpty()) {
            *error = QStringLiteral("Pelnoのデータがありません（~/qvpath.txt か --data で指定して下さい）");
            return false;
        }
    } else {
        // cleanPath drops a trailing slash, and one is added back because SenderChoice::Root ends
        // in "/"; "/home/x/data/" becomes "/home/x/data" and then "/home/x/data/".
        const QString root = QDir::cleanPath(dataRoot);
        choice.Root = root.endsWith(u'/') ? root : root + u'/';
    }
    choice.Group = *group_;
    choice.Record = record_;
    return ReadSender(choice, texts, error);
}

} // namespace kavrel
