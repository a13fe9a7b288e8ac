#pragma once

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

    int Count() const override;
    QString DisplayName(int index) const override;
    bool IsMarked(int index) const override;
    void Read(int index, bool honorific, MergeTexts& texts) const override;

private:
    QString folder_;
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

} // namespace kavrel
