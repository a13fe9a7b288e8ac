#include "render/fonts.h"
#include "render/textmeasure.h"

#include "renderfakes.h"

#include <QFontInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace kavrel {
namespace {

using test::FakeMeasurer;

FrameRecord TextFrame(const QString& text)
{
    FrameRecord r;
    r.Text = text;
    r.FontName = DefaultFontFace();
    return r;
}

TEST(AutoFontSize, EstimateFollowsTheTighterDimension)
{
    FakeMeasurer m;   // 0.5 wide and 1.25 high per point and character: "ABCD" at 48 is 96 x 60
    // Wide surface: height limits, 48 x 30 / 60.
    EXPECT_FLOAT_EQ(ComputeAutoFontSize(m, TextFrame("ABCD"), 300, 30), 24.0f);
    // Tall surface: width limits, 48 x 48 / 96.
    EXPECT_FLOAT_EQ(ComputeAutoFontSize(m, TextFrame("ABCD"), 48, 300), 24.0f);
    // Two lines are twice as high: 48 x 60 / 120.
    EXPECT_FLOAT_EQ(ComputeAutoFontSize(m, TextFrame("ABCD\r\nAB"), 300, 60), 24.0f);
    // A size that already fits is measured once more and returned.
    EXPECT_EQ(m.Calls.size(), 6u);
    EXPECT_EQ(m.Calls[0].Size, 48);
    EXPECT_EQ(m.Calls[0].Text, QStringLiteral("ABCD"));
}

TEST(AutoFontSize, RatiosAreComparedOnRoundedValuesAndSizedOnUnrounded)
{
    FakeMeasurer m;
    // 100.4 x 100.45 is taller than wide, but rounded it is 100 x 100, the surface's own ratio:
    // equal ratios go by the width, with the unrounded 100.4.
    m.Override = [](const QString&, double size) {
        return size == 48 ? QSizeF(100.4, 100.45) : QSizeF(1, 1);
    };
    EXPECT_FLOAT_EQ(ComputeAutoFontSize(m, TextFrame("x"), 100, 100), static_cast<float>(48 * 100 / 100.4));
    // 100.6 high rounds to 101: taller than the surface, so the height decides.
    m.Override = [](const QString&, double size) {
        return size == 48 ? QSizeF(100.4, 100.6) : QSizeF(1, 1);
    };
    EXPECT_FLOAT_EQ(ComputeAutoFontSize(m, TextFrame("x"), 100, 100), static_cast<float>(48 * 100 / 100.6));
}

TEST(AutoFontSize, StepsDownATenthPerMeasurementInSinglePrecision)
{
    FakeMeasurer m;
    // The estimate is 48 x 1234 / 4800 = 12.34; the text stays too wide down to 12.0.
    m.Override = [](const QString&, double size) {
        if (size == 48)
            return QSizeF(4800, 10);
        return QSizeF(size > 12.0 ? 1235 : 1234, 10);
    };
    const float s = ComputeAutoFontSize(m, TextFrame("x"), 1234, 100);
    ASSERT_EQ(m.Calls.size(), 6u);
    const double expected[] = {48, 12.34, 12.24, 12.14, 12.04, 11.94};
    for (std::size_t i = 0; i < m.Calls.size(); ++i) {
        EXPECT_NEAR(m.Calls[i].Size, expected[i], 1e-5) << i;
        EXPECT_EQ(static_cast<double>(static_cast<float>(m.Calls[i].Size)), m.Calls[i].Size) << "kept in single";
    }
    EXPECT_EQ(static_cast<double>(s), m.Calls.back().Size);
}

TEST(AutoFontSize, HeightIsCheckedAfterWidth)
{
    FakeMeasurer m;
    // Fits the width at once; the height only below 9.95.
    m.Override = [](const QString&, double size) {
        if (size == 48)
            return QSizeF(480, 10);
        return QSizeF(10, size >= 9.95 ? 101 : 100);
    };
    EXPECT_FLOAT_EQ(ComputeAutoFontSize(m, TextFrame("x"), 100, 100), 9.9f);
    EXPECT_EQ(m.Calls.size(), 3u);   // 48, 10, 9.9
}

TEST(AutoFontSize, NeverStepsBelowOnePoint)
{
    FakeMeasurer m;
    m.Override = [](const QString&, double size) { return size == 48 ? QSizeF(4800, 10) : QSizeF(1000, 1000); };
    // Estimate 48 x 125 / 4800 = 1.25; 1.15 and 1.05 are measured, 0.95 becomes 1 unmeasured.
    EXPECT_EQ(ComputeAutoFontSize(m, TextFrame("x"), 125, 100), 1.0f);
    ASSERT_EQ(m.Calls.size(), 4u);
    EXPECT_FLOAT_EQ(static_cast<float>(m.Calls.back().Size), 1.05f);
    // Also through the height loop.
    m.Calls.clear();
    m.Override = [](const QString&, double size) { return size == 48 ? QSizeF(10, 4800) : QSizeF(1, 1000); };
    EXPECT_EQ(ComputeAutoFontSize(m, TextFrame("x"), 1000, 125), 1.0f);
    EXPECT_EQ(m.Calls.size(), 4u);
}

TEST(AutoFontSize, EmptyOrZeroMeasuringTextDoesNotDivideByZero)
{
    FakeMeasurer m;
    m.Override = [](const QString&, double) { return QSizeF(0, 0); };
    EXPECT_EQ(ComputeAutoFontSize(m, TextFrame(QString()), 90, 60), 48.0f);
    // Zero wide but with height (line breaks only): the height decides.
    m.Override = [](const QString&, double size) { return QSizeF(0, size * 2); };
    EXPECT_FLOAT_EQ(ComputeAutoFontSize(m, TextFrame("\r\n"), 90, 60), 30.0f);
    // A surface without width: no division by its zero either.
    m.Override = nullptr;
    const float s = ComputeAutoFontSize(m, TextFrame("AB"), 0, 60);
    EXPECT_TRUE(std::isfinite(s));
    EXPECT_EQ(s, 0.0f);
    // The real measurer copes with the same cases.
    for (const QString& text : {QString(), QStringLiteral("\r\n"), QStringLiteral(" ")}) {
        const float real = ComputeAutoFontSize(SharedTextMeasurer(), TextFrame(text), 90, 60);
        EXPECT_TRUE(std::isfinite(real) && real > 0) << text.toStdString();
    }
}

TEST(CanvasFontSize, FixedSizesScaleWithZoomAndTheCanvasRatio)
{
    FrameRecord r = TextFrame("x");
    r.FontSize = 10.5f;
    EXPECT_NEAR(FixedCanvasFontSize(r, 6), 16.66, 0.005);
    EXPECT_NEAR(FixedCanvasFontSize(r, 3), 10.5 * 630.0 / 794.0, 1e-5);
    EXPECT_NEAR(CanvasFontRatio(), 0.79345, 1e-5);
    FakeMeasurer m;
    EXPECT_FLOAT_EQ(CanvasFontSize(m, r, 12, 10, 10), FixedCanvasFontSize(r, 12));
    EXPECT_TRUE(m.Calls.empty());
}

TEST(RealFonts, MeasuringDeviceIs96DotsPerInch)
{
    EXPECT_EQ(MeasuringDevice().logicalDpiX(), 96);
    EXPECT_EQ(MeasuringDevice().logicalDpiY(), 96);
    FontTextMeasurer m;
    const FontSpec at12{DefaultFontFace(), 12, false, false, false};
    FontSpec at24 = at12;
    at24.PointSize = 24;
    // IPA gothic is a square em: a 12-point ideograph is 16 pixels wide at 96 dpi.
    EXPECT_NEAR(m.Measure(QStringLiteral("漢"), at12).width(), 16.0, 0.01);
    EXPECT_NEAR(m.Measure(QStringLiteral("漢字テスト"), at24).width(),
        2 * m.Measure(QStringLiteral("漢字テスト"), at12).width(), 0.05);
}

TEST(RealFonts, WidestLineAndAllLines)
{
    FontTextMeasurer m;
    const FontSpec f{DefaultFontFace(), 15.5, false, false, false};
    const QSizeF one = m.Measure(QStringLiteral("あいうえお"), f);
    const QSizeF three = m.Measure(QStringLiteral("あい\r\nあいうえお\r\n"), f);
    EXPECT_DOUBLE_EQ(three.width(), one.width());
    EXPECT_DOUBLE_EQ(three.height(), 3 * one.height());
    EXPECT_GT(one.height(), 0);
    EXPECT_EQ(m.Measure(QString(), f).width(), 0);
    // Bold is measured in bold.
    FontSpec bold = f;
    bold.Bold = true;
    EXPECT_GE(m.Measure(QStringLiteral("Wide text"), bold).width(), m.Measure(QStringLiteral("Wide text"), f).width());
}

TEST(RealFonts, AutomaticSizeFillsAndFitsTheSurface)
{
    const struct {
        const char16_t* text;
        int w, h;
    } cases[] = {
        {u"テキスト01", 150, 15},
        {u"東京都千代田区千代田１－１", 450, 30},
        {u"山田　太郎", 90, 300},
        {u"一行目\r\n二行目の方が長い\r\n三", 240, 120},
        {u"W", 36, 36},
        {u"長い長い長い長い長い長い長い長い長い長い長い長い長い", 30, 6},
    };
    for (const auto& c : cases) {
        FrameRecord r = TextFrame(QString::fromUtf16(c.text));
        for (bool bold : {false, true}) {
            r.Bold = bold;
            const float s = ComputeAutoFontSize(SharedTextMeasurer(), r, c.w, c.h);
            const QSizeF fitted = MeasureText(SharedTextMeasurer(), r.Text, r, s);
            SCOPED_TRACE(r.Text.toStdString());
            EXPECT_LE(fitted.width(), c.w);
            EXPECT_LE(fitted.height(), c.h);
            // Not needlessly small: one dimension is nearly filled.
            EXPECT_GT(std::max(fitted.width() / c.w, fitted.height() / c.h), 0.95);
        }
    }
}

TEST(FontSubstitution, WindowsFacesDrawWithIpaFonts)
{
    InstallFontSubstitutions();
    const struct {
        const char16_t* face;
        const char* family;
    } cases[] = {
        {u"ＭＳ Ｐゴシック", "IPAPGothic"}, {u"ＭＳ ゴシック", "IPAGothic"}, {u"ＭＳ Ｐ明朝", "IPAPMincho"},
        {u"ＭＳ 明朝", "IPAMincho"}, {u"MS UI Gothic", "IPAPGothic"}, {u"MS Pゴシック", "IPAPGothic"},
        {u"MS 明朝", "IPAMincho"}, {u"ＭＳ UI Gothic", "IPAPGothic"}, {u"ＭＳ　Ｐ明朝", "IPAPMincho"},
        {u"IPAPGothic", "IPAPGothic"},
    };
    for (const auto& c : cases) {
        const QString face = QString::fromUtf16(c.face);
        EXPECT_EQ(QFontInfo(QFont(face)).family(), QString::fromLatin1(c.family)) << face.toStdString();
    }
    // The stored name is what a frame keeps; only the drawing font changes.
    FrameRecord r = TextFrame("x");
    r.FontName = QStringLiteral("ＭＳ 明朝");
    EXPECT_EQ(FrameFont(r, 10).Face, QStringLiteral("ＭＳ 明朝"));
    // Measured like the substitute.
    FontTextMeasurer m;
    EXPECT_DOUBLE_EQ(m.Measure(QStringLiteral("ab漢字"), FontSpec{QStringLiteral("ＭＳ 明朝"), 11, false, false, false}).width(),
        m.Measure(QStringLiteral("ab漢字"), FontSpec{QStringLiteral("IPAMincho"), 11, false, false, false}).width());
}

} // namespace
} // namespace kavrel
