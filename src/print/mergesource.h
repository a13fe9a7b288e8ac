#pragma once

#include "address/cardhistory.h"
#include "address/csvaddress.h"
#include "address/mergefields.h"

#include <QString>
#include <QStringList>

#include <memory>

// Where the addresses of a merge run come from: a group of the address book or a CSV file.
// Both give, per entry, a name for the list, a mark for the all-records run and the 22 texts.
namespace kavrel {

class MergeSource {
public:
    virtual ~MergeSource() = default;
    virtual int Count() const = 0;
    // As the record list shows it (the address book: the file name, "■" included).
    virtual QString DisplayName(int index) const = 0;
    virtual bool IsMarked(int index) const = 0;
    // Reads entry index into texts, each cut to kMergeTextLimit. The address book's older layout
    // leaves some fields as they were, so texts carries the previous record's values on into the next.
    virtual void Read(int index, bool honorific, MergeTexts& texts) const = 0;
};

// The record files of one group folder, by ascending name.
class AddressGroupSource : public MergeSource {
public:
    explicit AddressGroupSource(QString folder);
    const QString& Folder() const { return folder_; }
    int IndexOf(const QString& fileName) const;   // -1 when the group has no such record
    // Files whose names are no known encoding, as escapes: they cannot be merged, and are said.
    const QStringList& Unreadable() const { return unreadable_; }

    int Count() const override;
    QString DisplayName(int index) const override;
    bool IsMarked(int index) const override;
    void Read(int index, bool honorific, MergeTexts& texts) const override;

private:
    QString folder_;
    QStringList unreadable_;
    QStringList names_;
};

// The rows of a CSV address file.
class CsvSource : public MergeSource {
public:
    explicit CsvSource(CsvAddressBook book);
    const CsvAddressBook& Book() const { return book_; }

    int Count() const override;
    QString DisplayName(int index) const override;
    bool IsMarked(int index) const override;
    void Read(int index, bool honorific, MergeTexts& texts) const override;

private:
    CsvAddressBook book_;
};

// An entry as the user knows it in messages: its name in the list, without the file's extension.
QString RecordName(const MergeSource& source, int entry);

// The entries an all-records run prints: the marked ones, in list order.
std::vector<int> MarkedEntries(const MergeSource& source);

// 年賀状の一年: which records of a group a run for a card year takes.
enum class CardChoice {
    Marked,         // the ■ records
    Unsent,         // まだ出していない: not 出 this year
    Reply,          // 返礼: 受 but not 出 this year
    MourningOnly,   // 喪中のみ: only the 喪 records (a 寒中見舞い run)
    Named,          // the entries given
};

struct CardSelection {
    std::vector<int> Entries;   // in list order (Named: in the order given)
    int LeftOutMourning = 0;    // records the choice would take but 喪 leaves out
};

// The entries of source (read against history in year) that choice takes; 喪 records of the year
// are left out unless includeMourning (MourningOnly takes only them).
CardSelection SelectForCardYear(const MergeSource& source, const CardHistory& history, int year, CardChoice choice,
    bool includeMourning, const std::vector<int>& named = {});

// What a user is told of the records left out: "喪中のため3件を除きました"; empty when none.
QString LeftOutText(const CardSelection& selection);

} // namespace kavrel
