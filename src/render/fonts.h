#pragma once

#include "document/framerecord.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <span>

namespace kavrel {

// What a text is measured or drawn with: the face as stored, a fractional point size and
// the three styles.
struct FontSpec {
    QString Face;
    double PointSize = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;

    bool operator==(const FontSpec&) const = default;
};

// The frame's face and styles at the given size.
FontSpec FrameFont(const FrameRecord& record, double pointSize);

// The face new frames get.
QString DefaultFontFace();

// A face that templates made on Windows name, and the installed face with the same metrics that
// draws it here: fixed-pitch faces by the IPA fonts of fixed pitch, proportional ones by IPAP,
// faces whose kana are fixed and Latin proportional (Meiryo, Yu) by IPAex.
struct FontStandIn {
    const char16_t* WindowsName;
    const char16_t* Installed;
};
std::span<const FontStandIn> WindowsFontTable();

// The table's face for a name, told apart without regard to width, blanks and letter case
// ("ＭＳ　Ｐゴシック" is "MS Pゴシック", "HGｺﾞｼｯｸE" is "HGゴシックE"). Empty when the table does not
// know the name.
QString StandInFor(const QString& face);

// The family that layout and drawing ask for: the stand-in, or the name itself, which fontconfig
// then matches or replaces as it does for any name.
QString FamilyToRequest(const QString& face);

// The family that actually draws a face name, after the table and fontconfig.
QString DrawnFamily(const QString& face);

// Puts the table into Qt's substitutions as well, for widgets that name Windows faces. The names
// in the documents stay as they are. Call once at start.
void InstallFontSubstitutions();

// Synthetic styles, for faces that have no bold or italic of their own: the outline is stroked
// this much of the em wider (FreeType's emboldening strength), and glyphs lean by this shear.
constexpr double kSyntheticBoldEm = 1.0 / 24;
constexpr double kSyntheticItalicShear = 0.2;

// A font at an exact, fractional pixel size. Qt builds fonts only at whole pixel sizes, so the font
// is held at a whole reference size and everything about it is scaled by Scale: unhinted outlines
// scale linearly, which keeps text measured at 96 dpi in step with text drawn at any resolution.
// Bold and italic that the face lacks are drawn by the program itself, the same on every device:
// Font then asks for the regular face, and the flags say what to add. Underline is never in Font
// either: it is drawn as a bar from the metrics, so every device draws the same bar.
struct DeviceFont {
    QFont Font;              // at the reference pixel size
    QFontMetricsF Metrics;   // of Font
    double Scale = 1;        // exact pixel size / reference pixel size
    bool SyntheticBold = false;
    bool SyntheticItalic = false;
    bool Underline = false;

    // The width of the emboldening stroke, in reference pixels.
    double BoldStroke() const { return Font.pixelSize() * kSyntheticBoldEm; }

    double LineHeight() const { return Metrics.height() * Scale; }
    double Width(const QString& text) const { return Metrics.horizontalAdvance(text) * Scale; }
};

// The font for a device of dpi dots per inch. The point size must be greater than 0.
DeviceFont FontForDevice(const FontSpec& spec, double dpi);

} // namespace kavrel
