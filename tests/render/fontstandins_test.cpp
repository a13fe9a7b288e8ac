#include "render/fonts.h"
#include "render/textmeasure.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

// The fonts that templates from Windows name are laid out and drawn with installed fonts of the
// same metrics.
namespace kavrel {
namespace {

QSizeF Measured(const QString& face, const QString& text = QStringLiteral("郵便はがき ABC abc 123"))
{
    FontTextMeasurer measurer;
    return measurer.Measure(text, FontSpec{face, 12});
}

TEST(FontStandIns, EveryWindowsNameIsDrawnByItsInstalledFont)
{
    for (const FontStandIn& f : WindowsFontTable()) {
        const QString name = QString::fromUtf16(f.WindowsName);
        const QString installed = QString::fromUtf16(f.Installed);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(StandInFor(name), installed);
        EXPECT_EQ(DrawnFamily(name), installed) << "the stand-in is not installed";
        // Layout measures with it.
        EXPECT_EQ(Measured(name), Measured(installed));
    }
}

TEST(FontStandIns, SpellingsOfOneNameAreOneFont)
{
    const struct {
        const char16_t* spelling;
        const char16_t* installed;
    } cases[] = {
        {u"ＭＳ Ｐゴシック", u"IPAPGothic"},
        {u"ＭＳ　Ｐゴシック", u"IPAPGothic"},
        {u"MS Pゴシック", u"IPAPGothic"},
        {u"MS PGothic", u"IPAPGothic"},
        {u"ms pgothic", u"IPAPGothic"},
        {u"ＭＳ 明朝", u"IPAMincho"},
        {u"MS UI Gothic", u"IPAPGothic"},
        {u"ＭＳ ＵＩ Ｇｏｔｈｉｃ", u"IPAPGothic"},
        {u"メイリオ", u"IPAexGothic"},
        {u"游明朝", u"IPAexMincho"},
        {u"HG 正楷書体", u"IPAMincho"},
        {u"HGｺﾞｼｯｸE", u"IPAGothic"},
        {u"HGゴシックE", u"IPAGothic"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StandInFor(QString::fromUtf16(c.spelling)), QString::fromUtf16(c.installed))
            << QString::fromUtf16(c.spelling).toStdString();
    // Proportional and fixed faces are different fonts, and lay text out differently.
    EXPECT_NE(Measured(QStringLiteral("ＭＳ ゴシック")).width(), Measured(QStringLiteral("ＭＳ Ｐゴシック")).width());
}

TEST(FontStandIns, OtherNamesFallBackThroughFontconfig)
{
    for (const QString& name : {QStringLiteral("IPAGothic"), QStringLiteral("No Such Font"), QString(500, u'Ｗ')}) {
        SCOPED_TRACE(name.left(20).toStdString());
        EXPECT_TRUE(StandInFor(name).isEmpty());
        EXPECT_FALSE(DrawnFamily(name).isEmpty());
    }
    // A name of 500 characters is laid out with what fontconfig gives, and quickly.
    QElapsedTimer timer;
    timer.start();
    const QSizeF size = Measured(QString(500, u'Ｗ'));
    EXPECT_GT(size.width(), 0);
    EXPECT_LT(timer.elapsed(), 5000);
}

} // namespace
} // namespace kavrel
