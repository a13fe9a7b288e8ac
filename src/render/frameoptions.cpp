/*
 * Reads and writes the three frame options as words in a ';'-separated flag text. FrameOptionsOf
 * sets a flag when any trimmed word equals its option word. WithFrameOptions removes every
 * occurrence of the option words, then appends the words for the options that are set, in a fixed
 * order.
 */
#include "render/frameoptions.h"

#include <QStringList>

namespace kavrel {

namespace {

const char16_t* const kAll[] = {kOptionNumbersAsValues, kOptionChomeBanGo, kOptionNoSqueeze};

} // namespace

FrameOptions FrameOptionsOf(const QString& flagText)
{
    FrameOptions o;
    for (const QString& word : flagText.split(u';')) {
        const QString w = word.trimmed();
        o.NumbersAsValues |= w == QStringView(kOptionNumbersAsValues);
        o.ChomeBanGo |= w == QStringView(kOptionChomeBanGo);
        o.NoSqueeze |= w == QStringView(kOptionNoSqueeze);
    }
    return o;
}

QString WithFrameOptions(const QString& flagText, const FrameOptions& options)
{
    QStringList words;
    // Splitting an empty text yields one empty word, which would add a stray ";" at the front of
    // the result; skipping the split avoids that.
    if (!flagText.isEmpty())
        for (const QString& word : flagText.split(u';')) {
            bool ours = false;
            for (const char16_t* option : kAll)
                ours |= word.trimmed() == QStringView(option);
            // Other words are kept untrimmed and in their order. Duplicates of an option word are
            // dropped, and the word is re-added once at most.
            if (!ours)
                words << word;
        }
    if (options.NumbersAsValues)
        words << QString::fromUtf16(kOptionNumbersAsValues);
    if (options.ChomeBanGo)
        words << QString::fromUtf16(kOptionChomeBanGo);
    if (options.NoSqueeze)
        words << QString::fromUtf16(kOptionNoSqueeze);
    return words.join(u';');
}

} // namespace kavrel
