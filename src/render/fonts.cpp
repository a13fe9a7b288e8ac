#include "render/fonts.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace kavrel {

FontSpec FrameFont(const FrameRecord& record, double pointSize)
{
    return {record.FontName, pointSize, record.Bold, record.Italic, record.Underline};
}

QString DefaultFontFace()
{
    return QStringLiteral("IPAPGothic");
}

void InstallFontSubstitutions()
{
    // Full-width, half-width and mixed spellings all occur in templates made on Windows,
    // with an ordinary or an ideographic blank after "ＭＳ".
    const QString pGothic = QStringLiteral("IPAPGothic");
    const QString gothic = QStringLiteral("IPAGothic");
    const QString pMincho = QStringLiteral("IPAPMincho");
    const QString mincho = QStringLiteral("IPAMincho");
    const std::pair<const char16_t*, const QString*> table[] = {
        {u"ＭＳ Ｐゴシック", &pGothic}, {u"ＭＳ　Ｐゴシック", &pGothic}, {u"MS Pゴシック", &pGothic},
        {u"MS Ｐゴシック", &pGothic}, {u"ＭＳ Pゴシック", &pGothic}, {u"MS PGothic", &pGothic},
        {u"ＭＳ ゴシック", &gothic}, {u"ＭＳ　ゴシック", &gothic}, {u"MS ゴシック", &gothic},
        {u"MS Gothic", &gothic},
        {u"ＭＳ Ｐ明朝", &pMincho}, {u"ＭＳ　Ｐ明朝", &pMincho}, {u"MS P明朝", &pMincho},
        {u"MS Ｐ明朝", &pMincho}, {u"ＭＳ P明朝", &pMincho}, {u"MS PMincho", &pMincho},
        {u"ＭＳ 明朝", &mincho}, {u"ＭＳ　明朝", &mincho}, {u"MS 明朝", &mincho},
        {u"MS Mincho", &mincho},
        {u"MS UI Gothic", &pGothic}, {u"ＭＳ UI Gothic", &pGothic}, {u"ＭＳ　UI Gothic", &pGothic},
        {u"ＭＳ ＵＩ Ｇｏｔｈｉｃ", &pGothic},
        {u"メイリオ", &pGothic}, {u"Meiryo", &pGothic}, {u"Meiryo UI", &pGothic},
        {u"游ゴシック", &pGothic}, {u"Yu Gothic", &pGothic}, {u"Yu Gothic UI", &pGothic},
        {u"游明朝", &pMincho}, {u"Yu Mincho", &pMincho},
    };
    for (const auto& [name, target] : table)
        QFont::insertSubstitution(QString::fromUtf16(name), *target);
}

namespace {

struct FontKey {
    QString Face;
    int PixelSize;
    unsigned Flags;
    bool operator==(const FontKey&) const = default;
};

struct FontKeyHash {
    std::size_t operator()(const FontKey& k) const noexcept { return qHashMulti(0, k.Face, k.PixelSize, k.Flags); }
};

struct ReferenceFont {
    QFont Font;
    QFontMetricsF Metrics;
};

QFont MakeFont(const FontSpec& spec, int pixelSize)
{
    QFont font(spec.Face);
    font.setPixelSize(pixelSize);
    font.setBold(spec.Bold);
    font.setItalic(spec.Italic);
    font.setUnderline(spec.Underline);
    // Unhinted outlines keep widths proportional to the size.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

// Small references would round their advances coarsely; huge ones gain nothing.
constexpr double kMinimumReferencePixels = 16;
constexpr double kMaximumReferencePixels = 4096;

constexpr qsizetype kLongestFaceName = 255;

} // namespace

DeviceFont FontForDevice(const FontSpec& spec, double dpi)
{
    static std::unordered_map<FontKey, ReferenceFont, FontKeyHash> cache;
    const double pixels = spec.PointSize * dpi / 72.0;
    const int reference = static_cast<int>(
        std::lround(std::clamp(pixels, kMinimumReferencePixels, kMaximumReferencePixels)));
    // No family has a longer name; a longer one finds nothing either way, only more slowly.
    const FontKey key{spec.Face.left(kLongestFaceName), reference,
        (spec.Bold ? 1u : 0u) | (spec.Italic ? 2u : 0u) | (spec.Underline ? 4u : 0u)};
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 2048)
            cache.clear();
        FontSpec capped = spec;
        capped.Face = key.Face;
        const QFont font = MakeFont(capped, reference);
        it = cache.try_emplace(key, ReferenceFont{font, QFontMetricsF(font)}).first;
    }
    return {it->second.Font, it->second.Metrics, pixels / reference};
}

} // namespace kavrel
