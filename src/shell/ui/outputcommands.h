#pragma once

#include "document/frametable.h"

#include <QImage>
#include <QString>

#include <optional>

class QSlider;
class QWidget;

namespace kavrel {

class CanvasWidget;
class PrintDialog;

// The canvas that the output commands switch to zoom 1 for the time of an output: the zoom
// slider and the canvas with its scroll bars.
struct OutputView {
    QSlider* Zoom = nullptr;
    CanvasWidget* Canvas = nullptr;
};

// Zoom and scroll positions kept from SaveViewForOutput to RestoreView.
struct SavedView {
    int Zoom = 1;
    int HScroll = 0;
    int VScroll = 0;
};

// Saves the view and sets the zoom to 1 (which redraws every frame when it was not 1 already).
SavedView SaveViewForOutput(const OutputView& view);
// The zoom first (redrawing every frame at it), then the horizontal and the vertical position.
void RestoreView(const OutputView& view, const SavedView& saved);

// Why the print dialog's printer cannot print now (there is none, or it is no longer installed),
// or nothing.
std::optional<QString> DialogPrinterProblem(PrintDialog& dialog);

// The print command of the toolbar: the dialog with the copy count enabled; unless cancelled,
// the page surface hidden, the view at zoom 1, the job, the view back, the surface shown again.
// A job that cannot be done is reported with a warning. window is the owner of the messages.
void PrintCommand(QWidget* window, Document& doc, PrintDialog& dialog, const OutputView& view);

// The save dialog's filters: the bitmap first, then the other forms the export writes.
QString ExportFileFilters();

// Draws the page into the page bitmap, asks for a name and saves it there in the chosen form (a
// bitmap, PNG or PDF), under exactly that name. Cancelling ends it quietly; a file that cannot be
// written is reported. Returns the page bitmap.
QImage ExportBitmap(QWidget* window, const Document& doc);

// The export command of the toolbar: SaveViewForOutput, ExportBitmap, RestoreView.
void ExportCommand(QWidget* window, const Document& doc, const OutputView& view);

} // namespace kavrel
