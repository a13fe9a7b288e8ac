#pragma once

#include "editor/documentsession.h"
#include "editor/frameinteraction.h"

#include <Qt>

namespace kavrel {

// The keys of the page: Delete, the arrows (Shift: five millimetres at a time) and Escape.
enum class EditorKey { None, DeleteFrame, MoveFrame, CancelDrag };

struct EditorKeyCommand {
    EditorKey What = EditorKey::None;
    int DxMm = 0;
    int DyMm = 0;
};

constexpr int kArrowStepMm = 1;
constexpr int kShiftArrowStepMm = 5;

// What a key press on the page asks for. Keys with Ctrl, Alt or Meta held ask for nothing here
// (they belong to the window's shortcuts).
EditorKeyCommand EditorKeyFor(int key, Qt::KeyboardModifiers modifiers);

// Runs a key command on the selected frame: Delete as the frame menu's "削除", the arrows as a
// drop that far away, Escape ends a drag where it started. Nothing happens without a frame in use
// selected, and only Escape acts during a drag. True when the key did something.
bool RunEditorKey(const EditorKeyCommand& command, DocumentSession& session, FrameInteraction& ui);

} // namespace kavrel
