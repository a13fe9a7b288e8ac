/*
 * Implements the two merge sources: the record files of one address-book folder, listed once when
 * the source is made, and the rows of a loaded CSV address book. Each reads an entry into the
 * merge texts and cuts them to their limit. Free functions give an entry's name for messages and
 * the marked entries of any source.
 */
#include "print/mergesource.h"

#include "address/addressreader.h"

#include <utility>

namespace kavrel {

// folder_ is declared before names_, so the listing sees the moved-in folder; the list is not
// refreshed afterwards.
AddressGroupSource::AddressGroupSource(QString folder)
    : folder_(std::move(folder))
    , names_(ListAddressRecords(folder_))
{
}

int AddressGroupSource::IndexOf(const QString& fileName) const
{
    return static_cast<int>(names_.indexOf(fileName));
}

int AddressGroupSource::Count() const
{
    return static_cast<int>(names_.size());
}

QString RecordName(const MergeSource& source, int entry)
{
    QString name = source.DisplayName(entry);
    // Case-insensitive: "a.TXT" becomes "a"; any other name, a CSV row's with its "■" too, is kept
    // as it is.
    if (name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QString AddressGroupSource::DisplayName(int index) const
{
    // An index outside the list gives an empty name, as QStringList::value does.
    return names_.value(index);
}

bool AddressGroupSource::IsMarked(int index) const
{
    return IsMarkedRecord(names_.value(index));
}

void AddressGroupSource::Read(int index, bool honorific, MergeTexts& texts) const
{
    ReadAddressRecord(folder_ + u'/' + names_.value(index), honorific, texts);
    LimitMergeTexts(texts);
}

CsvSource::CsvSource(CsvAddressBook book)
    : book_(std::move(book))
{
}

int CsvSource::Count() const
{
    return static_cast<int>(book_.Rows.size());
}

QString CsvSource::DisplayName(int index) const
{
    const QString name = CsvDisplayName(book_, static_cast<size_t>(index));
    return IsMarked(index) ? QStringLiteral("■") + name : name;
}

bool CsvSource::IsMarked(int index) const
{
    // Unlike the folder source, the index is not range-checked: it must be below Count().
    return book_.Rows[static_cast<size_t>(index)].Marked;
}

void CsvSource::Read(int index, bool honorific, MergeTexts& texts) const
{
    // texts is replaced whole, so nothing carries over from the previous row as it can with the
    // address book.
    texts = CsvMergeTexts(book_, static_cast<size_t>(index), honorific);
    LimitMergeTexts(texts);
}

std::vector<int> MarkedEntries(const MergeSource& source)
{
    std::vector<int> entries;
    for (int i = 0; i < source.Count(); ++i)
        if (source.IsMarked(i))
            entries.push_back(i);
    return entries;
}

} // namespace kavrel
