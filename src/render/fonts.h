#pragma once

#include "document/framerecord.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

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

// Maps the Windows face names that templates carry onto the installed IPA fonts. The names in
// the documents stay as they are; only the font that draws them changes. Call once at start.
void InstallFontSubstitutions();

// A font at an exact, fractional pixel size. Qt builds fonts only at whole pixel sizes, so the font
// is held at a whole reference size and everything about it is scaled by Scale: unhinted outlines
// scale linearly, which keeps text measured at 96 dpi in step with text drawn at any resolution.
struct DeviceFont {
    QFont Font;              // at the reference pixel size
    QFontMetricsF Metrics;   // of Font
    double Scale = 1;        // exact pixel size / reference pixel size

    double LineHeight() const { return Metrics.height() * Scale; }
    double Width(const QString& text) const { return Metrics.horizontalAdvance(text) * Scale; }
};

// The font for a device of dpi dots per inch. The point size must be greater than 0.
DeviceFont FontForDevice(const FontSpec& spec, double dpi);

} // namespace kavrel
