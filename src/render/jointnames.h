#pragma once

#include "document/framerecord.h"
#include "document/mergetexts.h"
#include "render/paintsink.h"
#include "render/textmeasure.h"

#include <QString>

#include <vector>

// The joint-name layout (連名): the people of one address set together as a hand-set card has
// them. The surname is written once: a person of name 1's surname, or one given without a surname,
// is written by the given name alone, starting where name 1's given name starts; another surname is
// written whole from where name 1's surname starts. The honorifics stand in one line (horizontal:
// one right edge; vertical: one bottom), after the longest name.
namespace kavrel {

// Layout codes 8 (one name a line) and 9 (one name a column, right to left).
bool IsJointNamesLayout(int style);
bool IsVerticalJointNames(int style);

// The people a joint-name frame's text names: one a line, the honorific after a tab, or one of the
// known honorifics after the name's last blank. Lines of only blanks name no one.
std::vector<JointName> JointNamesOfText(const QString& text);
// The text that names people for the layout (name, tab, honorific; one person a line).
QString JointNamesText(const std::vector<JointName>& people);

// A name apart at its first blank (half- or full-width); one without a blank is one unit, held as
// the surname with no given name.
struct SplitName {
    QString Surname;
    QString Given;
    bool Split = false;
};
SplitName SplitPersonName(const QString& name);

// One piece of the layout in canvas pixels from the frame's top-left: a horizontal piece by the
// top-left of its text, a vertical one by the top centre of its column.
struct JointPiece {
    enum class Part { Surname, Given, Honorific };
    int Person = 0;
    Part What = Part::Surname;
    QString Text;
    double X = 0;
    double Y = 0;
};

struct JointLayout {
    std::vector<JointPiece> Pieces;
    double Width = 0;    // of the whole block, canvas pixels
    double Height = 0;
};

// The pieces of the frame's text at size (canvas points) centred in a box of boxWidth x boxHeight,
// every length along the line (horizontal) or column (vertical) times squeeze.
JointLayout PlaceJointNames(const FrameRecord& record, double size, double boxWidth, double boxHeight,
    TextMeasurer& measurer, double squeeze = 1);

// How far the block is narrowed along its lines at size to fit the box: 1 when it fits or the
// frame does not narrow, never below kNarrowestLine.
double JointNamesSqueeze(const FrameRecord& record, double size, double boxWidth, double boxHeight,
    TextMeasurer& measurer);

// The largest size, in 0.1-point steps down from an estimate and not below 1, at which the block
// fits the box, narrowed to half its length where the frame narrows long lines.
float ComputeJointNamesAutoFontSize(TextMeasurer& measurer, const FrameRecord& record, int boxWidth, int boxHeight);

// Where the pieces go on the target: frame origin in its units, its units per canvas pixel and the
// sink's device pixels per unit.
struct JointPlacement {
    double Left = 0;
    double Top = 0;
    double UnitsPerCanvasPixel = 1;
    double DevicePerUnit = 1;
};

// Draws the frame's people at pointSize on the sink, the layout measured at measureSize.
void DrawJointNames(PaintSink& sink, const FrameRecord& record, int boxWidth, int boxHeight, double measureSize,
    double pointSize, const JointPlacement& at, TextMeasurer& measurer);

} // namespace kavrel
