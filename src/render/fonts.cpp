#include "render/fonts.h"

#include "common/widthkana.h"

#include <QFontInfo>
#include <QHash>
#include <QRawFont>
#include <QStringList>
#include <QtEndian>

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

namespace {

// No family has a longer name; a longer one finds nothing either way, only more slowly.
constexpr qsizetype kLongestFaceName = 255;

constexpr FontStandIn kWindowsFonts[] = {
    {u"ＭＳ ゴシック", u"IPAGothic"},
    {u"MS Gothic", u"IPAGothic"},
    {u"ＭＳ Ｐゴシック", u"IPAPGothic"},
    {u"MS PGothic", u"IPAPGothic"},
    {u"ＭＳ 明朝", u"IPAMincho"},
    {u"MS Mincho", u"IPAMincho"},
    {u"ＭＳ Ｐ明朝", u"IPAPMincho"},
    {u"MS PMincho", u"IPAPMincho"},
    {u"MS UI Gothic", u"IPAPGothic"},
    {u"メイリオ", u"IPAexGothic"},
    {u"Meiryo", u"IPAexGothic"},
    {u"Meiryo UI", u"IPAexGothic"},
    {u"游ゴシック", u"IPAexGothic"},
    {u"游ゴシック体", u"IPAexGothic"},
    {u"游ゴシック Medium", u"IPAexGothic"},
    {u"Yu Gothic", u"IPAexGothic"},
    {u"Yu Gothic Medium", u"IPAexGothic"},
    {u"Yu Gothic UI", u"IPAexGothic"},
    {u"游明朝", u"IPAexMincho"},
    {u"游明朝体", u"IPAexMincho"},
    {u"游明朝 Demibold", u"IPAexMincho"},
    {u"Yu Mincho", u"IPAexMincho"},
    {u"HG正楷書体", u"IPAMincho"},
    {u"HG正楷書体-PRO", u"IPAPMincho"},
    {u"HG教科書体", u"IPAMincho"},
    {u"HGP教科書体", u"IPAPMincho"},
    {u"HG行書体", u"IPAMincho"},
    {u"HGP行書体", u"IPAPMincho"},
    {u"HG明朝B", u"IPAMincho"},
    {u"HG明朝E", u"IPAMincho"},
    {u"HGP明朝B", u"IPAPMincho"},
    {u"HGP明朝E", u"IPAPMincho"},
    {u"HGS明朝B", u"IPAPMincho"},
    {u"HGS明朝E", u"IPAPMincho"},
    {u"HGｺﾞｼｯｸE", u"IPAGothic"},
    {u"HGｺﾞｼｯｸM", u"IPAGothic"},
    {u"HGPｺﾞｼｯｸE", u"IPAPGothic"},
    {u"HGPｺﾞｼｯｸM", u"IPAPGothic"},
    {u"HGSｺﾞｼｯｸE", u"IPAPGothic"},
    {u"HGSｺﾞｼｯｸM", u"IPAPGothic"},
    {u"HG丸ｺﾞｼｯｸM-PRO", u"IPAPGothic"},
    {u"HG創英角ｺﾞｼｯｸUB", u"IPAGothic"},
    {u"HGP創英角ｺﾞｼｯｸUB", u"IPAPGothic"},
    {u"HG創英角ﾎﾟｯﾌﾟ体", u"IPAGothic"},
    {u"HGP創英角ﾎﾟｯﾌﾟ体", u"IPAPGothic"},
};

// Width, blanks (also U+3000) and letter case do not tell names apart.
QString NameKey(const QString& name)
{
    QString key = ToFullWidth(name.left(kLongestFaceName));
    key.remove(QChar(0x3000));
    return key.toLower();
}

const QHash<QString, QString>& StandIns()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const FontStandIn& f : kWindowsFonts)
            t.insert(NameKey(QString::fromUtf16(f.WindowsName)), QString::fromUtf16(f.Installed));
        return t;
    }();
    return table;
}

} // namespace

std::span<const FontStandIn> WindowsFontTable()
{
    return kWindowsFonts;
}

QString StandInFor(const QString& face)
{
    if (face.size() > kLongestFaceName)
        return {};
    return StandIns().value(NameKey(face));
}

QString FamilyToRequest(const QString& face)
{
    const QString standIn = StandInFor(face);
    return standIn.isEmpty() ? face.left(kLongestFaceName) : standIn;
}

QString DrawnFamily(const QString& face)
{
    return QFontInfo(QFont(FamilyToRequest(face))).family();
}

// Full-width Latin letters and digits to ASCII, or the other way; kana stay as they are.
QString LatinWidth(const QString& text, bool full)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (full && u > 0x20 && u < 0x7F)
            c = QChar(u - 0x21 + 0xFF01);
        else if (!full && u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(u - 0xFF01 + 0x21);
    }
    return out;
}

void InstallFontSubstitutions()
{
    // Widgets name Windows faces too ("ＭＳ Ｐゴシック" in the editors' boxes). Templates spell
    // them with full- or half-width letters, the maker's prefix and the rest apart, and either
    // blank after the prefix.
    for (const FontStandIn& f : kWindowsFonts) {
        const QString name = QString::fromUtf16(f.WindowsName);
        const QString installed = QString::fromUtf16(f.Installed);
        const qsizetype blank = name.indexOf(u' ');
        const QString prefix = blank < 0 ? QString() : name.left(blank);
        const QString rest = blank < 0 ? name : name.mid(blank + 1);
        QStringList spellings;
        for (bool fullPrefix : {false, true})
            for (bool fullRest : {false, true})
                for (QChar gap : {QChar(u' '), QChar(0x3000)})
                    spellings << (prefix.isEmpty() ? LatinWidth(rest, fullRest)
                                                   : LatinWidth(prefix, fullPrefix) + gap + LatinWidth(rest, fullRest));
        spellings.removeDuplicates();
        for (const QString& s : spellings)
            QFont::insertSubstitution(s, installed);
    }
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
    bool SyntheticBold = false;
    bool SyntheticItalic = false;
};

// What the face itself is, from its OS/2 table: its weight class and whether it is italic or
// oblique. A face without the table is taken at its word.
struct FaceStyle {
    int Weight = 400;
    bool Slanted = false;
};

FaceStyle StyleOfFace(const QFont& font)
{
    FaceStyle style;
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray os2 = raw.isValid() ? raw.fontTable("OS/2") : QByteArray();
    if (os2.size() >= 64) {
        const auto* bytes = reinterpret_cast<const uchar*>(os2.constData());
        style.Weight = qFromBigEndian<quint16>(bytes + 4);
        const quint16 selection = qFromBigEndian<quint16>(bytes + 62);
        style.Slanted = (selection & 0x0001) != 0 || (selection & 0x0200) != 0;
    } else {
        const QFontInfo info(font);
        style.Weight = info.weight();
        style.Slanted = info.style() != QFont::StyleNormal;
    }
    return style;
}

ReferenceFont MakeFont(const FontSpec& spec, int pixelSize)
{
    QFont font(FamilyToRequest(spec.Face));
    font.setPixelSize(pixelSize);
    font.setBold(spec.Bold);
    font.setItalic(spec.Italic);
    // Unhinted outlines keep widths proportional to the size.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    ReferenceFont made{font, QFontMetricsF(font)};
    if (spec.Bold || spec.Italic) {
        // Qt makes up missing styles only on some devices and at some sizes; the regular face is
        // asked for instead and the style added in drawing, everywhere alike.
        const FaceStyle face = StyleOfFace(font);
        if (spec.Bold && face.Weight < QFont::DemiBold) {
            made.SyntheticBold = true;
            font.setBold(false);
        }
        if (spec.Italic && !face.Slanted) {
            made.SyntheticItalic = true;
            font.setItalic(false);
        }
        made.Font = font;
        made.Metrics = QFontMetricsF(font);
    }
    return made;
}

// Small references would round their advances coarsely; huge ones gain nothing.
constexpr double kMinimumReferencePixels = 16;
constexpr double kMaximumReferencePixels = 4096;

} // namespace

DeviceFont FontForDevice(const FontSpec& spec, double dpi)
{
    static std::unordered_map<FontKey, ReferenceFont, FontKeyHash> cache;
    const double pixels = spec.PointSize * dpi / 72.0;
    const int reference = static_cast<int>(
        std::lround(std::clamp(pixels, kMinimumReferencePixels, kMaximumReferencePixels)));
    // Underline is drawn apart and does not change the font.
    const FontKey key{spec.Face.left(kLongestFaceName), reference, (spec.Bold ? 1u : 0u) | (spec.Italic ? 2u : 0u)};
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 2048)
            cache.clear();
        FontSpec capped = spec;
        capped.Face = key.Face;
        it = cache.try_emplace(key, MakeFont(capped, reference)).first;
    }
    const ReferenceFont& f = it->second;
    return {f.Font, f.Metrics, pixels / reference, f.SyntheticBold, f.SyntheticItalic, spec.Underline};
}

} // namespace kavrel
