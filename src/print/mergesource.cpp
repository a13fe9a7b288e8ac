#include "print/mergesource.h"

#include "address/addressreader.h"

#include <utility>

namespace kavrel {

AddressGroupSource::AddressGroupSource(QString folder)
    : folder_(std::move(folder))
    , names_(ListAddressRecords(folder_, &unreadable_))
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
    if (name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QString AddressGroupSource::DisplayName(int index) const
{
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
    return book_.Rows[static_cast<size_t>(index)].Marked;
}

void CsvSource::Read(int index, bool honorific, MergeTexts& texts) const
{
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

CardSelection SelectForCardYear(const MergeSource& source, const CardHistory& history, int year, CardChoice choice,
    bool includeMourning, const std::vector<int>& named)
{
    CardSelection selection;
    const auto consider = [&](int entry) {
        const int marks = history.Marks(HistoryName(source.DisplayName(entry)), year);
        const bool mourning = (marks & MarkMourning) != 0;
        bool taken = false;
        switch (choice) {
        case CardChoice::Marked:
            taken = source.IsMarked(entry);
            break;
        case CardChoice::Unsent:
            taken = (marks & MarkSent) == 0;
            break;
        case CardChoice::Reply:
            taken = (marks & MarkReceived) != 0 && (marks & MarkSent) == 0;
            break;
        case CardChoice::MourningOnly:
            taken = mourning;
            break;
        case CardChoice::Named:
            taken = true;
            break;
        }
        if (!taken)
            return;
        if (mourning && choice != CardChoice::MourningOnly && !includeMourning)
            ++selection.LeftOutMourning;
        else
            selection.Entries.push_back(entry);
    };
    if (choice == CardChoice::Named) {
        for (const int entry : named)
            consider(entry);
    } else {
        for (int i = 0; i < source.Count(); ++i)
            consider(i);
    }
    return selection;
}

QString LeftOutText(const CardSelection& selection)
{
    if (selection.LeftOutMourning == 0)
        return QString();
    return QStringLiteral("喪中のため%1件を除きました").arg(selection.LeftOutMourning);
}

} // namespace kavrel
