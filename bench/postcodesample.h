#pragma once

// A postcode file of the published shape and size for benchmarks, generated: never Japan Post's
// own data.

#include "common/textfile.h"

#include <QFile>
#include <QString>

#include <random>

namespace kavrel {

// About as many rows as the published file of the areas has.
constexpr int kPublishedRows = 124000;

inline const char16_t kTownKanji[] = u"山川田中本村上下東西南北大小新古町里原野沢谷島崎浜松竹梅桜花宮寺神前後内外高岡平石井橋口坂栄港緑青白黒金銀木林森";
inline const char16_t kKana[] = u"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ";

inline QString Pick(std::mt19937& rng, const char16_t* from, size_t count, int length)
{
    QString s;
    for (int i = 0; i < length; ++i)
        s.append(QChar(from[rng() % count]));
    return s;
}

inline QString Widened(const QString& halfKana)
{
    // The UTF-8 edition writes readings in full width; the half-width forms here map one to one.
    static const QString half = QString::fromUtf16(kKana) + QStringLiteral("()､-");
    static const QString full = QStringLiteral("アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン（）、－");
    QString out = halfKana;
    for (QChar& c : out)
        if (const qsizetype at = half.indexOf(c); at >= 0)
            c = full[at];
    return out;
}

// Rows of the published shape: 47 prefectures, cities of 64 towns and a representative row each,
// towns of 2 to 4 characters, some with notes, one in 200 split over two rows as KEN_ALL.CSV does
// with long names (joined in the UTF-8 edition, whose readings are full width and wave dash
// U+301C). Written a piece at a time.
inline void WriteKenAll(const QString& path, int rows, bool utf8)
{
    std::mt19937 rng(7);
    const size_t kanji = std::size(kTownKanji) - 1, kana = std::size(kKana) - 1;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    int row = 0;
    int code = 100000;
    QString text;
    const auto flush = [&] {
        file.write(utf8 ? text.toUtf8() : EncodeCp932(text));
        text.clear();
    };
    for (int city = 0; row < rows; ++city) {
        const int pref = city % 47;
        const QString prefName = Pick(rng, kTownKanji, kanji, 2) + QStringLiteral("県");
        const QString cityName = Pick(rng, kTownKanji, kanji, 2) + QStringLiteral("市");
        const QString head = QStringLiteral("%1,\"%2\",").arg(pref * 1000 + city % 1000, 5, 10, QChar(u'0')).arg(code / 10000, 3, 10, QChar(u'0'));
        const auto line = [&](int c, const QString& kanaTown, const QString& town) {
            text += head + QStringLiteral("\"%1\",\"%2\",\"%3\",\"%4\",\"%5\",\"%6\",\"%7\",0,0,0,0,0,0\r\n")
                               .arg(c, 7, 10, QChar(u'0'))
                               .arg(utf8 ? QStringLiteral("ケン") : QStringLiteral("ｹﾝ"), utf8 ? QStringLiteral("シ") : QStringLiteral("ｼ"),
                                   utf8 ? Widened(kanaTown) : kanaTown, prefName, cityName, town);
            ++row;
        };
        line(code++, QStringLiteral("ｲｶﾆｹｲｻｲｶﾞﾅｲﾊﾞｱｲ"), QStringLiteral("以下に掲載がない場合"));
        for (int t = 0; t < 64 && row < rows; ++t) {
            QString town = Pick(rng, kTownKanji, kanji, 2 + static_cast<int>(rng() % 3));
            const QString kanaTown = Pick(rng, kKana, kana, 4 + static_cast<int>(rng() % 6));
            if (rng() % 200 == 0 && row + 2 <= rows) {
                const QString wave = utf8 ? QStringLiteral("\u301C") : QStringLiteral("～");
                if (utf8) {
                    line(code++, kanaTown + QStringLiteral("(1-19ﾁｮｳﾒ､ﾂｷﾞﾉﾋﾞﾙｦﾉｿﾞｸ)"),
                        town + QStringLiteral("（１") + wave + QStringLiteral("１９丁目、次のビルを除く）"));
                    ++row;   // the two rows of the other edition
                } else {
                    line(code, kanaTown + QStringLiteral("(1-19ﾁｮｳﾒ､"), town + QStringLiteral("（１") + wave + QStringLiteral("１９丁目、"));
                    line(code++, QStringLiteral("ﾂｷﾞﾉﾋﾞﾙｦﾉｿﾞｸ)"), QStringLiteral("次のビルを除く）"));
                }
                continue;
            }
            if (rng() % 10 == 0)
                town += QStringLiteral("（%1丁目）").arg(rng() % 20 + 1);
            line(code++, kanaTown, town);
        }
        if (text.size() > 1 << 20)
            flush();
    }
    flush();
}

} // namespace kavrel
