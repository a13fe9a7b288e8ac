#include "common/widthkana.h"

#include <unicode/parseerr.h>
#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace kavrel {

namespace {

// Each conversion is a chain of steps run one after the other over the whole text. A step is
// a stock transliterator, optionally limited to a set of characters, or a few rules of our own.
// (One compound rule set would be shorter, but ICU then runs the steps incrementally and a
// composition at the end no longer sees the mark a step before it left behind.)
struct Step {
    bool ownRules;
    const char16_t* text;     // transliterator id, or rules
    const char16_t* filter;   // characters the step may touch; nullptr for all
};

// Kana are composed first (kana only, so that compatibility ideographs and the like pass through
// untouched), which lets decomposed input ("カ" + U+3099) convert like its composed form.
constexpr Step kComposeKana = {false, u"NFC", u"[\\u3040-\\u30FF]"};

enum Conversion { FullWidth, HalfWidth, Katakana, Hiragana, ConversionCount };

const std::vector<Step>& StepsOf(Conversion which)
{
    static const std::vector<Step> steps[ConversionCount] = {
        // FullWidth. The code page has neither "ヷ" nor "ヺ", and only the spacing voiced marks,
        // so a mark with no composed kana to join ("ｱﾞ", "ｶﾟ", "ﾜﾞ") becomes "゛" / "゜".
        {
            {true, u"\\uFF9C\\uFF9E > \\u30EF\\u309B; \\uFF66\\uFF9E > \\u30F2\\u309B;", nullptr},
            {false, u"Halfwidth-Fullwidth", nullptr},
            kComposeKana,
            {true, u"\\u3099 > \\u309B; \\u309A > \\u309C;", nullptr},
        },
        // HalfWidth. Hiragana is kept out of the stock step, which would split it into a plain
        // hiragana and a half-width voiced mark ("が" -> "か" + "ﾞ"); so are the full-width signs
        // whose half-width forms the code page lacks.
        {
            kComposeKana,
            {true, u"\\u301C > \\uFF5E; \\u2212 > \\uFF0D; \\u309B > \\uFF9E; \\u309C > \\uFF9F;", nullptr},
            {false, u"Fullwidth-Halfwidth", u"[^\\u3041-\\u3096\\u309D-\\u309F\\uFFE0-\\uFFEE]"},
        },
        // Katakana. The last composition joins a kana and a mark left apart ("わ" + U+3099 -> "ヷ").
        {
            kComposeKana,
            {true, u"\\u3095 > \\u30F5; \\u3096 > \\u30F6;", nullptr},
            {false, u"Hiragana-Katakana", u"[\\u3041-\\u3094\\u309D\\u309E]"},
            kComposeKana,
        },
        // Hiragana. The stock step makes "ヵ" and "ヶ" full size; keep them small.
        {
            kComposeKana,
            {true, u"\\u30F5 > \\u3095; \\u30F6 > \\u3096;", nullptr},
            {false, u"Katakana-Hiragana", u"[\\u30A1-\\u30F4\\u30FD\\u30FE]"},
        },
    };
    return steps[which];
}

std::unique_ptr<icu::Transliterator> Build(const Step& step)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t;
    if (step.ownRules) {
        UParseError parseError{};
        t.reset(icu::Transliterator::createFromRules(icu::UnicodeString(u"kavrel-width-kana"),
            icu::UnicodeString(step.text), UTRANS_FORWARD, parseError, status));
    } else {
        t.reset(icu::Transliterator::createInstance(icu::UnicodeString(step.text), UTRANS_FORWARD, status));
    }
    if (U_FAILURE(status) || !t)
        return nullptr;
    if (step.filter) {
        auto filter = std::make_unique<icu::UnicodeSet>(icu::UnicodeString(step.filter), status);
        if (U_FAILURE(status))
            return nullptr;
        t->adoptFilter(filter.release());
    }
    return t;
}

using Chain = std::vector<std::unique_ptr<icu::Transliterator>>;

// Building a transliterator parses its rules: far too slow to do per call. One set per thread,
// as transliterators are not meant to be shared between threads. An empty chain means ICU
// could not build one of the steps.
const Chain& ChainOf(Conversion which)
{
    thread_local std::array<std::optional<Chain>, ConversionCount> cache;
    std::optional<Chain>& slot = cache[which];
    if (!slot) {
        Chain chain;
        for (const Step& step : StepsOf(which)) {
            std::unique_ptr<icu::Transliterator> t = Build(step);
            if (!t) {
                chain.clear();
                break;
            }
            chain.push_back(std::move(t));
        }
        slot = std::move(chain);
    }
    return *slot;
}

QString Convert(const QString& text, Conversion which)
{
    if (text.isEmpty())
        return text;
    const Chain& chain = ChainOf(which);
    if (chain.empty())
        return text;   // without the ICU data nothing can be converted; the text stays usable
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    for (const auto& t : chain)
        t->transliterate(u);
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

bool IsWordSeparator(char16_t c)
{
    switch (c) {
    case u'\0': case u'\t': case u'\n': case u'\v': case u'\f': case u'\r': case u' ': case u'\u3000':
        return true;
    default:
        return false;
    }
}

} // namespace

QString ToFullWidth(const QString& text)
{
    return Convert(text, FullWidth);
}

QString ToHalfWidth(const QString& text)
{
    return Convert(text, HalfWidth);
}

QString ToKatakana(const QString& text)
{
    return Convert(text, Katakana);
}

QString ToHiragana(const QString& text)
{
    return Convert(text, Hiragana);
}

QString ToProperCase(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (IsWordSeparator(text[i].unicode())) {
            out += text[i++];
            continue;
        }
        // First character of a word: title case (one code point, possibly a surrogate pair).
        char32_t first = text[i].unicode();
        qsizetype len = 1;
        if (QChar::isHighSurrogate(first) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            first = QChar::surrogateToUcs4(text[i], text[i + 1]);
            len = 2;
        }
        const char32_t titled = QChar::toTitleCase(first);
        out += QString::fromUcs4(&titled, 1);
        i += len;
        // The rest of the word lower case, with the full mappings ("İ" becomes two code units).
        qsizetype end = i;
        while (end < n && !IsWordSeparator(text[end].unicode()))
            ++end;
        out += text.mid(i, end - i).toLower();
        i = end;
    }
    return out;
}

} // namespace kavrel
