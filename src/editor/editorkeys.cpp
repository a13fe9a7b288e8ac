/*
 * Turns a key press on the page into an EditorKeyCommand, then runs it on the session's selected
 * frame: Delete through the frame commands, arrows and Escape through FrameInteraction.
 */
#include "editor/editorkeys.h"

#include "editor/framecommands.h"

namespace kavrel {

EditorKeyCommand EditorKeyFor(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad's arrows are arrows too.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    // Escape is tested before the modifier check, so it cancels a drag even with Ctrl, Alt or Meta
    // held.
    if (key == Qt::Key_Escape)
        return {EditorKey::CancelDrag};
    if (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    // Shift passes the check above but still makes Delete ask for nothing.
    if (key == Qt::Key_Delete)
        return held == Qt::NoModifier ? EditorKeyCommand{EditorKey::DeleteFrame} : EditorKeyCommand{};
    // Shift with Left gives a move of -5, 0 millimetres; Left alone gives -1, 0.
    const int step = (held & Qt::ShiftModifier) ? kShiftArrowStepMm : kArrowStepMm;
    switch (key) {
    case Qt::Key_Left: return {EditorKey::MoveFrame, -step, 0};
    case Qt::Key_Right: return {EditorKey::MoveFrame, step, 0};
    case Qt::Key_Up: return {EditorKey::MoveFrame, 0, -step};
    case Qt::Key_Down: return {EditorKey::MoveFrame, 0, step};
    default: return {};
    }
}

bool RunEditorKey(const EditorKeyCommand& command, DocumentSession& session, FrameInteraction& ui)
{
    if (command.What == EditorKey::CancelDrag)
        return ui.CancelDrag();
    const int slot = session.SelectedFrame();
    // During a drag, Delete and the arrows do nothing; Escape has already been handled above.
    if (ui.Dragging() || slot < kFirstSlot || slot > kLastSlot || !session.Frame(slot).InUse)
        return false;
    switch (command.What) {
    case EditorKey::DeleteFrame:
        DeleteFrame(session);
        return true;
    case EditorKey::MoveFrame:
        return ui.MoveSelectedBy(command.DxMm, command.DyMm);
    case EditorKey::None:
    case EditorKey::CancelDrag:
        break;
    }
    return false;
}

} // namespace kavrel
