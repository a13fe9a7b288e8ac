/*
 * Checks address-book records against a postcode dictionary, finds records that look like the same
 * person, and carries out the two ways the user acts on the results. CheckRecordAddress tries its
 * cases in a fixed order and fills an AddressProblem, keeping the postcode and address it saw.
 * ApplyAddressSuggestion later compares the record with those and refuses if either has changed.
 * CheckAddressGroup loads every record of a folder, runs the record check when the dictionary has
 * data, and links records that share a name with an address or a postcode through a union-find.
 * MergeAddressRecords folds several records into one, keeping every differing value in the memo.
 */
#include "address/addresscheck.h"

#include "address/addresskey.h"
#include "address/addressreader.h"
#include "address/addressstore.h"
#include "address/customerbarcode.h"
#include "address/postcodedictionary.h"
#include "document/frametable.h"

#include <QHash>

#include <numeric>

namespace kavrel {

namespace {

// Seven digits become the written form with the postal mark and a hyphen after the third, e.g.
// "1234567" gives "〒123-4567"; any other length comes back unchanged, so a malformed code still
// shows as given.
QString Hyphenated(const QString& digits)
{
    return digits.size() == 7 ? QStringLiteral("〒%1-%2").arg(digits.left(3), digits.mid(3)) : digits;
}

// The area as its address begins: a building's code names the town the address names.
AreaName NameOf(const PostcodeArea& area)
{
    return {area.Prefecture, area.City, area.Building.isEmpty() ? area.Town : area.BaseTown};
}

// Makes the same choice of town as NameOf, with the parts joined without separators, for the
// user's message.
QString AreaText(const PostcodeArea& area)
{
    return area.Prefecture + area.City + (area.Building.isEmpty() ? area.Town : area.BaseTown);
}

// A renamed or merged municipality: line 1 still names the code's town after an old city name.
// The line with everything before the town replaced by the area as it is named today.
QString RenamedAddress(const std::vector<PostcodeArea>& areas, const QString& line1)
{
    // Matching is done on the folded key; SourceLength maps a key position back to a length in
    // line1, so the rest of the line is cut from the text as written.
    const FoldedAddress folded = FoldAddress(line1);
    for (const PostcodeArea& area : areas) {
        const QString town = area.Building.isEmpty() ? area.Town : area.BaseTown;
        const QString key = AddressKey(town);
        // A town whose key is empty or a single character never yields a suggestion.
        if (key.size() < 2)
            continue;
        // The loop runs only while a match lies past the start, so the town must have something
        // before it to replace; a match at 0 ends the search for this area. Each later occurrence
        // is tried until one sits on boundaries at both ends.
        for (qsizetype at = folded.Key.indexOf(key); at > 0; at = folded.Key.indexOf(key, at + 1)) {
            if (!folded.BoundaryAt(at) || !folded.BoundaryAt(at + key.size()))
                continue;
            return area.Prefecture + area.City + town + line1.mid(folded.SourceLength(at + key.size()));
        }
    }
    // Empty when no area's town is found, so the caller adds no suggestion.
    return {};
}

// Rows of a group that look like one person: a union of their indexes.
class Sets {
public:
    explicit Sets(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), size_t{0}); }
    // Path halving: each step points the node at its grandparent, which shortens later searches.
    size_t Find(size_t i)
    {
        while (parent_[i] != i)
            i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    void Join(size_t a, size_t b)
    {
        a = Find(a);
        b = Find(b);
        if (a != b)
            parent_[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<size_t> parent_;
};

// A field's caption with one enclosing pair of parentheses removed, e.g. "(X)" gives "X"; a
// caption without both is kept whole.
QString Label(int field)
{
    QString caption = MergeFieldCaptions().value(field);
    if (caption.startsWith(u'(') && caption.endsWith(u')'))
        caption = caption.mid(1, caption.size() - 2);
    return caption;
}

// The text of a record the form does not show: its second memo and the lines after the names'
// honorifics.
QStringList UnshownLines(const AddressRecord& r)
{
    QStringList lines;
    // A record in the older layout adds nothing from here.
    if (r.OlderLayout)
        return lines;
    const int n = static_cast<int>(r.Source.size());
    // Lines after SecondMemo run up to TextEnd, not including it, or to the end when TextEnd is
    // negative.
    if (r.SecondMemo >= 0)
        for (int i = r.SecondMemo + 1; i < (r.TextEnd >= 0 ? r.TextEnd : n); ++i)
            lines << r.Source[static_cast<size_t>(i)].Text;
    if (r.TextEnd >= 0)
        for (int i = r.TextEnd + 1 + r.HonorificLines; i < n; ++i)
            lines << r.Source[static_cast<size_t>(i)].Text;
    // Trailing blank lines are dropped so an empty tail adds nothing to the merged memo.
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// The cases are tried in order and the first that applies decides: no code, a code that is not
// seven digits, a code not in the data, an address not beginning with the code's area, and an
// address whose best match is another code. When false is returned, Kind and Reason are left as
// they were.
bool CheckRecordAddress(const PostcodeDictionary& dictionary, const QString& postcode, const QString& address1,
    const QString& address2, AddressProblem* problem)
{
    const QString address = (address1 + u' ' + address2).trimmed();
    // The postcode and address are kept as checked, so ApplyAddressSuggestion can refuse a record
    // edited since.
    problem->Postcode = postcode;
    problem->Address = address;
    problem->SuggestedCode.clear();
    problem->SuggestedAddress.clear();
    const bool hasAddress = !address.isEmpty();
    qsizetype matched = 0;
    // The first match is taken as the best, and its code as the address's own code.
    const std::vector<PostcodeMatch> matches = hasAddress ? dictionary.MatchAddress(address, &matched)
                                                          : std::vector<PostcodeMatch>();
    const QString fromAddress = matches.empty() ? QString() : matches.front().Area.Code;
    const QString digits = NormalizePostcode(postcode);

    if (postcode.trimmed().isEmpty()) {
        // With no postcode and an address that yields no code there is nothing to suggest, so
        // nothing is reported.
        if (fromAddress.isEmpty())
            return false;
        problem->Kind = AddressProblemKind::NoCode;
        problem->Reason = QStringLiteral("郵便番号がありません。住所からは %1 です").arg(Hyphenated(fromAddress));
        problem->SuggestedCode = fromAddress;
        return true;
    }
    // NormalizePostcode gave nothing for a non-blank code; the address's code, if any, is still
    // suggested.
    if (digits.isEmpty()) {
        problem->Kind = AddressProblemKind::UnknownCode;
        problem->Reason = QStringLiteral("郵便番号「%1」が7桁の数字ではありません").arg(postcode);
        problem->SuggestedCode = fromAddress;
        return true;
    }
    const std::vector<PostcodeArea> areas = dictionary.Lookup(digits);
    if (areas.empty()) {
        // A code with no area but listed as an office counts as valid.
        if (!dictionary.Offices(digits).empty())
            return false;   // a large office's own code
        problem->Kind = AddressProblemKind::UnknownCode;
        problem->Reason = QStringLiteral("郵便番号 %1 は郵便番号データにありません").arg(Hyphenated(digits));
        problem->SuggestedCode = fromAddress;
        return true;
    }
    // A known code with no address cannot mismatch.
    if (!hasAddress)
        return false;

    bool begins = false;
    // The address passes if it begins with the name of any of the code's areas, since one code can
    // list several.
    for (const PostcodeArea& area : areas)
        begins = begins || AreaNameLength(address, NameOf(area)) >= 0;
    if (!begins) {
        problem->Kind = AddressProblemKind::AreaMismatch;
        problem->Reason = QStringLiteral("住所が %1 の地域（%2）で始まっていません").arg(Hyphenated(digits), AreaText(areas.front()));
        if (!fromAddress.isEmpty() && fromAddress != digits) {
            problem->SuggestedCode = fromAddress;
        } else if (matches.empty()) {
            problem->SuggestedAddress = RenamedAddress(areas, address1);
            if (!problem->SuggestedAddress.isEmpty())
                problem->Reason += QStringLiteral("。市町村の合併などで地名が変わったのかもしれません");
        }
        return true;
    }
    // The address begins correctly; its own code is set against the written one only when a match
    // exists and the best score is not negative.
    if (matches.empty() || matches.front().Score < 0)
        return false;
    const double top = matches.front().Score;
    // Any match for the written code that reaches the best score keeps the record as it is: with
    // scores of 5 for the written code and 5 for another, nothing is reported.
    for (const PostcodeMatch& m : matches)
        if (m.Area.Code == digits && m.Score >= top)
            return false;
    problem->Kind = AddressProblemKind::OtherCode;
    problem->SuggestedCode = fromAddress;
    // The reason names the suggested code and its area, with the area's note in brackets when
    // there is one.
    problem->Reason = QStringLiteral("住所の郵便番号は %1 です（%2）")
                          .arg(Hyphenated(fromAddress), AreaText(matches.front().Area)
                                  + (matches.front().Area.Note.isEmpty() ? QString() : u'（' + matches.front().Area.Note + u'）'));
    return true;
}

AddressCheck CheckAddressGroup(const QString& folder, const PostcodeDictionary& dictionary)
{
    // Records that fail to load go into Unreadable and take no part in the duplicate search; files
    // and keys stay parallel, one entry per loaded record.
    AddressCheck check;
    const QStringList names = ListAddressRecords(folder);
    struct Keys {
        QString Name, Address, Code;
    };
    std::vector<Keys> keys;
    std::vector<QString> files;
    keys.reserve(static_cast<size_t>(names.size()));
    for (const QString& file : names) {
        const RecordLoad load = LoadRecord(folder, file);
        if (!load.Ok) {
            check.Unreadable << load.Error;
            continue;
        }
        ++check.Checked;
        const MergeTexts& f = load.Record.Fields;
        // An empty dictionary skips the postcode check, leaving only the duplicate search.
        if (!dictionary.IsEmpty()) {
            AddressProblem problem;
            if (CheckRecordAddress(dictionary, f[FieldPostalCode], f[FieldAddress1], f[FieldAddress2], &problem)) {
                problem.FileName = file;
                problem.Name = f[FieldName1].isEmpty() ? f[FieldCompany] : f[FieldName1];
                check.Problems.push_back(std::move(problem));
            }
        }
        files.push_back(file);
        // Keys compare folded text; the address key joins both lines with nothing between them,
        // and the code is the one NormalizePostcode gives.
        keys.push_back({AddressKey(f[FieldName1]), AddressKey(f[FieldAddress1] + f[FieldAddress2]),
            NormalizePostcode(f[FieldPostalCode])});
    }

    // Same name and address, or same name and postcode.
    Sets sets(keys.size());
    std::vector<bool> byAddress(keys.size(), false);
    QHash<QString, size_t> seenAddress, seenCode;
    for (size_t i = 0; i < keys.size(); ++i) {
        const Keys& k = keys[i];
        // A record with an empty name key is never joined to another.
        if (k.Name.isEmpty())
            continue;
        if (!k.Address.isEmpty()) {
            const QString key = k.Name + u'\n' + k.Address;
            if (const auto it = seenAddress.constFind(key); it != seenAddress.constEnd()) {
                // Each record joins the first earlier record with the same key, which is enough to
                // connect every record sharing it.
                sets.Join(*it, i);
                // Both ends of an address join are flagged; a record joined only by code keeps
                // false.
                byAddress[i] = byAddress[*it] = true;
            } else {
                seenAddress.insert(key, i);
            }
        }
        if (!k.Code.isEmpty()) {
            const QString key = k.Name + u'\n' + k.Code;
            if (const auto it = seenCode.constFind(key); it != seenCode.constEnd())
                sets.Join(*it, i);
            else
                seenCode.insert(key, i);
        }
    }
    QHash<size_t, size_t> setOf;   // root -> position in Duplicates
    std::vector<bool> allByAddress;
    // A set gets its slot at its first member, so sets come in file order and each set's files are
    // listed in file order.
    for (size_t i = 0; i < keys.size(); ++i) {
        const size_t root = sets.Find(i);
        auto it = setOf.find(root);
        if (it == setOf.end()) {
            it = setOf.insert(root, check.Duplicates.size());
            check.Duplicates.push_back({});
            allByAddress.push_back(true);
        }
        check.Duplicates[*it].FileNames << files[i];
        // A set is reported as same name and address only when every member took part in an
        // address join: A and B share name and address, C shares only name and code with B, so all
        // three are reported under the postcode reason.
        allByAddress[*it] = allByAddress[*it] && byAddress[i];
    }
    std::vector<DuplicateSet> kept;
    for (size_t d = 0; d < check.Duplicates.size(); ++d) {
        // A record in a set of its own is no duplicate.
        if (check.Duplicates[d].FileNames.size() < 2)
            continue;
        check.Duplicates[d].Reason = allByAddress[d] ? QStringLiteral("氏名と住所が同じ") : QStringLiteral("氏名と郵便番号が同じ");
        kept.push_back(std::move(check.Duplicates[d]));
    }
    check.Duplicates = std::move(kept);
    return check;
}

AddressRecord MergeAddressRecords(const AddressRecord& first, const std::vector<AddressRecord>& others)
{
    // The first record is copied whole; only the others are read for additions.
    AddressRecord merged = first;
    QStringList memo;
    if (!merged.Fields[FieldMemo].isEmpty())
        memo << merged.Fields[FieldMemo];
    // A line is left out when the memo so far, joined as it will be written, already contains it
    // anywhere as text, so a repeated memo or value is added once.
    const auto memoHolds = [&](const QString& text) {
        return memo.join(QStringLiteral("\r\n")).contains(text);
    };
    const auto note = [&](const QString& line) {
        if (!memoHolds(line))
            memo << line;
    };
    for (const AddressRecord& other : others) {
        for (int f = 0; f < kMergeFieldCount; ++f) {
            if (f == FieldMemo)
                continue;
            const QString value = other.Fields[f];
            // Blank values and values equal to the merged one add nothing.
            if (value.trimmed().isEmpty() || value == merged.Fields[f])
                continue;
            // An empty field takes the other's value; a differing value is kept in the memo as
            // "label: value", so nothing is lost.
            if (merged.Fields[f].trimmed().isEmpty())
                merged.Fields[f] = value;
            else
                note(Label(f) + QStringLiteral(": ") + value);
        }
        // A differing honorific is noted in its shown form, or as なし when it shows as nothing.
        if (other.Honorific1 != merged.Honorific1)
            note(QStringLiteral("敬称１: ") + (HonorificShown(other.Honorific1).isEmpty() ? QStringLiteral("なし") : HonorificShown(other.Honorific1)));
        if (other.Honorific2 != merged.Honorific2)
            note(QStringLiteral("敬称２: ") + (HonorificShown(other.Honorific2).isEmpty() ? QStringLiteral("なし") : HonorificShown(other.Honorific2)));
        if (!other.Fields[FieldMemo].trimmed().isEmpty())
            note(other.Fields[FieldMemo]);
        // The other's second memo and trailing lines go in as a single block.
        const QStringList unshown = UnshownLines(other);
        if (!unshown.isEmpty())
            note(unshown.join(QStringLiteral("\r\n")));
    }
    merged.Fields[FieldMemo] = memo.join(QStringLiteral("\r\n"));
    return merged;
}

bool ApplyAddressSuggestion(const AddressProblem& problem, AddressRecord* record, QString* error)
{
    MergeTexts& f = record->Fields;
    // The address is rebuilt exactly as CheckRecordAddress built it, so an unchanged record
    // compares equal.
    const QString address = (f[FieldAddress1] + u' ' + f[FieldAddress2]).trimmed();
    if (f[FieldPostalCode] != problem.Postcode || address != problem.Address) {
        *error = QStringLiteral("%1 は点検のあとで変更されています。点検し直してください").arg(problem.FileName);
        return false;
    }
    // A suggested code comes before a suggested address; CheckRecordAddress sets at most one of
    // them.
    if (!problem.SuggestedCode.isEmpty()) {
        // The seven digits are written with a hyphen, e.g. "1234567" becomes "123-4567".
        f[FieldPostalCode] = problem.SuggestedCode.left(3) + u'-' + problem.SuggestedCode.mid(3);
        return true;
    }
    if (!problem.SuggestedAddress.isEmpty()) {
        f[FieldAddress1] = problem.SuggestedAddress;
        return true;
    }
    *error = QStringLiteral("%1 には直し方の提案がありません").arg(problem.FileName);
    return false;
}

} // namespace kavrel
