#pragma once

#include "address/postcodedictionary.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// Reading the rows of Japan Post's published files (the areas' file in either edition, the
// offices' file, and the monthly files of either) into the rows the index is built from, and
// what the forms of a town's name mean.
namespace kavrel {

// The rows that could not be read: the first few with their reasons, and how many.
struct PostcodeSkips {
    QStringList Listed;
    int Count = 0;

    void Add(int line, const QString& why);
};

// The rows of an areas' file: a town continued on the following rows (KEN_ALL.CSV splits long
// ones) joined; kanji in one form whichever edition, readings in full width. rowsRead counts
// every row, continuations included.
void ReadPostcodeAddressRows(QByteArrayView text, bool utf8, std::vector<PostcodeAddressRow>& out,
    PostcodeSkips& skips, int* rowsRead);

// The rows of the offices' file (JIGYOSYO.CSV and its monthly files).
void ReadPostcodeOfficeRows(QByteArrayView text, bool utf8, std::vector<PostcodeOfficeRow>& out,
    PostcodeSkips& skips, int* rowsRead);

enum class PostcodeRowShape { Unknown, Addresses, Offices };

// Which list a file's rows belong to, by its first rows.
PostcodeRowShape PostcodeShapeOf(QByteArrayView text);

// The town without its parenthesised parts, and those parts joined by "、".
void SplitTownNotes(QStringView town, QString* name, QString* note);

// "青ヶ島村一円": the code covers the whole city.
bool IsWholeCity(QStringView town, QStringView city);

// "小菅村の次に１～６６３番地がくる場合": the number follows the city; numbers receives what lies
// between ("１～６６３番地").
bool IsNumberAfterCity(QStringView town, QStringView* numbers);

} // namespace kavrel
