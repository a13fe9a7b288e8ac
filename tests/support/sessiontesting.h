#pragma once

#include "editor/documentsession.h"

#include <QUndoStack>

#include <functional>

// Setting the session's document up as a test needs it to start.
namespace kavrel::test {

// The document changed as a test's starting point: a whole document without history, unchanged
// as far as saving goes.
inline void Given(DocumentSession& session, const std::function<void(Document&)>& change)
{
    Document doc = session.Doc();
    change(doc);
    session.OpenDocument(doc, session.FilePath());
}

// The unsaved state as a test needs it: false takes the present state for the saved one, true
// makes the present state differ from the saved one.
inline void SetDirty(DocumentSession& session, bool dirty)
{
    if (dirty)
        session.History().resetClean();
    else
        session.MarkSaved(session.FilePath());
}

} // namespace kavrel::test
