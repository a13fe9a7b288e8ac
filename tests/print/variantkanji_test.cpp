/*
 * Checks that a name in rare and variant kanji lays out in each template face with a real glyph
 * for every character. For each face it installs the font substitutions, builds the device font,
 * lays the text out as one line and walks the glyph runs. It expects no missing-glyph box, one
 * glyph per code point, and every character covered by a font used in some run.
 */
#include "render/fonts.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

// Every glyph the text is drawn with, with the font it comes from: none may be the missing-glyph box.
void ExpectRealGlyphs(const QString& face, const QString& text)
{
    // Installed before the font is built, so the layout below resolves the face through the
    // installed substitutions.
    InstallFontSubstitutions();
    // A 20 point font at 96 dpi.
    const DeviceFont font = FontForDevice(FontSpec{face, 20}, 96);
    // No line width is set, so the one created line takes the whole text and every glyph lands in
    // the runs read below.
    QTextLayout layout(text, font.Font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        for (quint32 index : run.glyphIndexes()) {
            ++glyphs;
            // Glyph index 0 is the missing-glyph box in the font formats in use; the message names
            // the raw font that drew it.
            EXPECT_NE(index, 0u) << qPrintable(face) << " draws a box in " << qPrintable(text) << " with "
                                 << qPrintable(raw.familyName());
        }
    }
    // Counted in code points, so a character outside the basic plane, stored as a surrogate pair,
    // counts once and must give one glyph.
    const int characters = static_cast<int>(text.toUcs4().size());
    EXPECT_EQ(glyphs, characters) << qPrintable(face);
    for (char32_t c : text.toUcs4()) {
        bool found = false;
        // A character counts as covered if any run's raw font supports it, whichever run actually
        // holds its glyph.
        for (const QGlyphRun& run : layout.glyphRuns())
            found = found || run.rawFont().supportsCharacter(c);
        EXPECT_TRUE(found) << qPrintable(face) << " U+" << std::hex << static_cast<unsigned>(c);
    }
}

TEST(VariantKanji, NamesPrintWithRealGlyphsInEveryTemplateFace)
{
    // The first character lies outside the basic plane; the other three are variant forms common
    // in names.
    const QString names = QStringLiteral("𠮷髙﨑邊");
    for (const char16_t* face : {u"ＭＳ 明朝", u"ＭＳ Ｐ明朝", u"ＭＳ ゴシック", u"ＭＳ Ｐゴシック", u"IPAPGothic"})
        ExpectRealGlyphs(QString::fromUtf16(face), names);
}

} // namespace
} // namespace kavrel
