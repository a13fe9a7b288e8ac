#pragma once

#include "document/frametable.h"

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

// Draws the page of doc (as output draws it) into the page bitmap, asks for a name and saves it
// there in the chosen form (a bitmap, PNG or PDF), under exactly that name. Cancelling ends it
// quietly; a file that cannot be written is reported. Returns the page bitmap.
QImage ExportBitmap(QWidget* window, const Document& doc);

// The export command of the toolbar: ExportBitmap of the session's document; the canvas stays as
// it is.
void ExportCommand(QWidget* window, const DocumentSession& session);

} // namespace kavrel
