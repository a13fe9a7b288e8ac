#pragma once

#include <QByteArray>
#include <QString>

// The order of the record list: Japanese reading order.
namespace kavrel {

// The key a record sorts by: its reading where it has one (the index field, where a vCard's
// phonetic name or a CSV's フリガナ is kept), else its name, compared as ICU's Japanese
// collation compares them (kana by their sound, hiragana and katakana and both widths alike,
// kanji after kana). Keys compare as plain bytes.
QByteArray ReadingSortKey(const QString& reading, const QString& name);

} // namespace kavrel
