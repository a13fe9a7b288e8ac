#pragma once

#include "document/frametable.h"
#include "render/pagecomposition.h"
#include "render/pageexport.h"

#include <QImage>
#include <QString>

#include <optional>

class QWidget;

namespace kavrel {

class DocumentSession;

// The save dialog's filters: the bitmap first, then the other forms the export writes.
QString ExportFileFilters();

// The export dialog's answer: the file (with its form's extension when the typed name had none),
// the form by the chosen filter, and for bitmaps the resolution.
struct ExportChoice {
    QString Path;
    ExportFormat Format = ExportFormat::Bmp;
    int Dpi = 96;
};

// Asks for the file first, in the folder the last export went to: a save dialog with the three
// filters and, for bitmaps, a choice of resolution (the screen's at first). Nothing when cancelled.
std::optional<ExportChoice> AskExportFile(QWidget* window);

// Draws the composed page in the chosen form and resolution and writes it under the chosen name,
// replacing a file of that name. A file that cannot be written is reported.
void ExportPageAs(QWidget* window, const ComposedPage& page, const ExportChoice& choice);

// The export command of the toolbar: the file first, then the session's document, composed with
// services, drawn into it; the canvas stays as it is.
void ExportCommand(QWidget* window, const DocumentSession& session, const PageServices& services);

} // namespace kavrel
