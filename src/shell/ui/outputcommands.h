#pragma once

#include "document/frametable.h"
#include "render/pageexport.h"

#include <QImage>
#include <QString>

#include <optional>

class QWidget;

namespace kavrel {

class DocumentSession;
class PrintDialog;

// Why the print dialog's printer cannot print now (there is none, or it is no longer installed),
// or nothing.
std::optional<QString> DialogPrinterProblem(PrintDialog& dialog);

// The print dialog for the session's document: the document's offsets in its boxes, and what the
// user leaves there back into the document (one step when they changed). Returns the result code
// and the document as output draws it, with those offsets.
QString RunPrintDialog(DocumentSession& session, PrintDialog& dialog, bool copiesEnabled, Document& output);

// The print command of the toolbar: the dialog with the copy count enabled; unless cancelled, the
// job, of the document as output draws it. The canvas stays as it is. A job that cannot be done
// is reported with a warning. window is the owner of the messages.
void PrintCommand(QWidget* window, DocumentSession& session, PrintDialog& dialog);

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

// Draws the page of doc (as output draws it) in the chosen form and resolution and writes it under
// the chosen name, replacing a file of that name. A file that cannot be written is reported.
void ExportPage(QWidget* window, const Document& doc, const ExportChoice& choice);

// The export command of the toolbar: the file first, then the session's document drawn into it;
// the canvas stays as it is.
void ExportCommand(QWidget* window, const DocumentSession& session);

} // namespace kavrel
