#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Sheets of adhesive labels: the paper, a grid of equal labels on it, and where each label of a
// merge run lands. All lengths are millimetres from the paper's top-left corner.
namespace kavrel {

constexpr int kMaxLabelsPerSheet = 200;

struct LabelSheet {
    QString Name;   // how lists show it and how --sheet finds it
    double PaperWidthMm = 210;
    double PaperHeightMm = 297;
    int Columns = 1;
    int Rows = 1;
    double LabelWidthMm = 0;
    double LabelHeightMm = 0;
    double LeftMm = 0;     // the first (top-left) label's left edge
    double TopMm = 0;      // and its top edge
    double PitchXMm = 0;   // from one label's left edge to the next one's: width plus the gap
    double PitchYMm = 0;

    int Count() const { return Columns * Rows; }
    // Label index (0 = top left, counting along the rows).
    QRectF LabelRect(int index) const;

    bool operator==(const LabelSheet&) const = default;
};

// A length in millimetres as lists and messages write it: "86.4", "18.6", "0".
QString Mm(double value);

// "A4 12面 86.4×42.3mm": the paper by its name where it has one, the label count, the label size.
QString DescribeLabelSheet(const LabelSheet& sheet);

// The common A4 layouts, each a grid without gaps centred on the sheet.
const std::vector<LabelSheet>& BuiltInLabelSheets();

// Why the paper of the layout is no paper (a side outside kPaperMinMm..kPaperMaxMm, as in the
// paper size dialog), naming the value; nothing when it is one.
std::optional<QString> LabelPaperProblem(const LabelSheet& sheet);

// Why the layout cannot be printed (the paper's problem, a size that is not positive, labels that
// overlap or run off the paper, too many labels), naming the value; nothing when it is sound.
std::optional<QString> LabelSheetProblem(const LabelSheet& sheet);

// Why start (1 = the top-left label) is not a label of the sheet, or nothing.
std::optional<QString> StartLabelProblem(const LabelSheet& sheet, int start);

// When the template's page is not the label's size: what the user is told (the page is placed at
// the label's top left and cut at its edges). Nothing when they agree.
std::optional<QString> TemplateSizeNote(const LabelSheet& sheet, double pageWidthMm, double pageHeightMm);

// The layout with its left and top edges set so that the grid sits in the middle of the paper.
LabelSheet CentredOnPaper(LabelSheet sheet);

// "custom,PAPERW,PAPERH,COLS,ROWS,LEFT,TOP,PITCHX,PITCHY" (millimetres); the label's size is the
// template's page, given here. A value that is not a number is named in the error. The layout is
// not yet checked: that is LabelSheetProblem.
std::optional<LabelSheet> ParseCustomLabelSheet(const QString& text, double labelWidthMm, double labelHeightMm,
    QString* error = nullptr);
bool IsCustomLabelSheet(const QString& text);

// The layout of that name among sheets: exactly, or told apart by blanks, an "x" for "×", a missing
// "mm" or its paper name ("12面 86.4×42.3"); a name that opens exactly one name ("A4 12面") also
// finds it. Nothing, with the reason, when none or several fit.
std::optional<LabelSheet> FindLabelSheet(const QString& name, const std::vector<LabelSheet>& sheets,
    QString* error = nullptr);

// Where the labels of a run land: the label number n (0-based, copies counted) with the first
// sheet used from start (1-based).
struct LabelCell {
    int Sheet = 0;   // 0-based
    int Index = 0;   // on that sheet, 0 = top left
};
LabelCell CellOfLabel(const LabelSheet& sheet, int start, int n);
// How many sheets labels labels take from start.
int SheetsForLabels(const LabelSheet& sheet, int start, int labels);

// The user's own layouts: a small text file in the app-data folder, one layout a line.
struct UserLabelSheets {
    std::vector<LabelSheet> Sheets;
    QStringList Unreadable;   // lines that are not a layout, kept as they are and written back
    QString Error;            // the file exists but cannot be read
};

// AppDataFolder + "/labelsheets.txt".
QString UserLabelSheetsPath(const QString& appDataFolder);
// The path for this process's app-data folder (created when it is written).
QString DefaultUserLabelSheetsPath();

// A missing file has no layouts and no error.
UserLabelSheets ReadUserLabelSheets(const QString& path);
// Written whole or not at all; the previous file stays on failure.
bool WriteUserLabelSheets(const QString& path, const UserLabelSheets& sheets, QString* error = nullptr);

// Why a layout cannot join the user's list under its name: the layout's own problem, an empty
// name or one with a tab or line break, or a name already in use by a built-in layout or another
// of the user's (replacing, the index of the one being edited, -1 for a new one).
std::optional<QString> UserLabelSheetProblem(const LabelSheet& sheet, const std::vector<LabelSheet>& users,
    int replacing = -1);

// The built-in layouts followed by the user's.
std::vector<LabelSheet> AllLabelSheets(const UserLabelSheets& users);

} // namespace kavrel
