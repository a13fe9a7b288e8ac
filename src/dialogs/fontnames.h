#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace kavrel {

// The family without the foundry that Qt appends when several foundries share one family
// name: "Nimbus Sans [UKWN]" -> "Nimbus Sans".
QString WithoutFoundry(const QString& family);

// Entries of the font list: each family once, without foundry, under its Japanese name where
// japaneseNames has one (keyed by any other name of the family), sorted by name.
QStringList FontListEntries(const QStringList& families, const QHash<QString, QString>& japaneseNames);

// The font list's entry for a name the list lacks, saying which font draws it:
// "ＭＳ Ｐゴシック（IPAPゴシック で表示）". A very long name is cut short with "…".
QString ForeignFontEntry(const QString& name, const QString& drawnFamily);

// From fontconfig: every other name of a family that also has a Japanese name, mapped to
// that Japanese name ("IPAGothic" -> "IPAゴシック").
QHash<QString, QString> FontconfigJapaneseNames();

} // namespace kavrel
