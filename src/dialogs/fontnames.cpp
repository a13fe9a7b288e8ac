/*
 * Builds the font list's entries. FontconfigJapaneseNames maps every other name of a fontconfig
 * family to its Japanese name, FontListEntries strips Qt's foundry suffix and swaps names through
 * that map, and ForeignFontEntry labels a name the list lacks.
 */
#include "dialogs/fontnames.h"

#include <QRegularExpression>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace kavrel {

QString WithoutFoundry(const QString& family)
{
    // Only a bracketed part at the very end is removed, with any blanks before it; "A [x] B" stays
    // as it is. The expression is compiled once.
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
    QString plain = family;
    plain.remove(foundry);
    return plain;
}

QStringList FontListEntries(const QStringList& families, const QHash<QString, QString>& japaneseNames)
{
    QStringList entries;
    entries.reserve(families.size());
    for (const QString& family : families) {
        const QString plain = WithoutFoundry(family);
        // A name that is not in the map stays as it is. Two foundries of one family, or two names
        // of one Japanese family, collapse in removeDuplicates.
        entries << japaneseNames.value(plain, plain);
    }
    entries.removeDuplicates();
    entries.sort(Qt::CaseInsensitive);
    return entries;
}

QString ForeignFontEntry(const QString& name, const QString& drawnFamily)
{
    constexpr qsizetype longest = 40;
    // A name longer than 40 characters keeps 39 and gets "…", for 40 in all.
    const QString shown = name.size() > longest ? name.left(longest - 1) + QStringLiteral("…") : name;
    if (drawnFamily.isEmpty() || drawnFamily == name)
        return shown;
    return QStringLiteral("%1（%2 で表示）").arg(shown, drawnFamily);
}

QHash<QString, QString> FontconfigJapaneseNames()
{
    QHash<QString, QString> names;
    struct PatternDeleter {
        void operator()(FcPattern* p) const { FcPatternDestroy(p); }
    };
    struct ObjectSetDeleter {
        void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
    };
    struct FontSetDeleter {
        void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
    };
    const std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    const std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, static_cast<char*>(nullptr)));
    if (!pattern || !objects)
        return names;
    const std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts)
        return names;
    for (int i = 0; i < fonts->nfont; ++i) {
        QStringList family;
        QString japanese;
        FcChar8* value = nullptr;
        // FC_FAMILY and FC_FAMILYLANG are read at the same index k, pairing each name with its
        // language.
        for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &value) == FcResultMatch; ++k) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(value));
            FcChar8* lang = nullptr;
            // Only the first name whose language starts with "ja" counts. Any later Japanese names
            // go into family and so map to the first.
            if (japanese.isEmpty() && FcPatternGetString(fonts->fonts[i], FC_FAMILYLANG, k, &lang) == FcResultMatch
                && QByteArray(reinterpret_cast<const char*>(lang)).startsWith("ja"))
                japanese = name;
            else
                family << name;
        }
        // A family with no Japanese name adds nothing. When several fonts share a name, the last
        // one inserted wins.
        if (japanese.isEmpty())
            continue;
        for (const QString& other : family)
            names.insert(other, japanese);
    }
    return names;
}

} // namespace kavrel
