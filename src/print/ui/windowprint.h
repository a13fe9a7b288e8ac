#pragma once

#include "document/frametable.h"
#include "render/pagecomposition.h"

#include <QString>

#include <optional>

class QWidget;

// The window's print command, on the document session.
namespace kavrel {

class DocumentSession;
class PrintDialog;

// Why the print dialog's printer cannot print now (there is none, or it is no longer installed),
// or nothing.
std::optional<QString> DialogPrinterProblem(PrintDialog& dialog);

// The print dialog for the session's document: the document's offsets in its boxes, and what the
// user leaves there back into the document (one step when they changed). Returns the result code
// and the document with those offsets.
QString RunPrintDialog(DocumentSession& session, PrintDialog& dialog, bool copiesEnabled, Document& output);

// The print command of the toolbar: the dialog with the copy count enabled (its preview shows
// the composed page); unless cancelled, the job of the page as it is composed with services. The
// canvas stays as it is (and shows in its frames what could not be drawn). A job that cannot be
// done is reported with a warning. window is the owner of the messages.
void PrintCommand(QWidget* window, DocumentSession& session, PrintDialog& dialog, const PageServices& services);

} // namespace kavrel
