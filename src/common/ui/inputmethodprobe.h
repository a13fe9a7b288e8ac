#pragma once

namespace kavrel {

// For the end-to-end tests of typing through an input method, off unless KAVREL_INPUT_DUMP=FILE is
// set. Whenever a window is shown, placed or activated, a field takes the focus or an input method
// sends the focused field a composition, FILE is rewritten with
//   field X Y W H :NAME     every visible field of the visible windows that takes input-method text
//                           (screen rectangle, accessible name percent-encoded as UTF-8)
//   focus X Y W H :NAME     the field with the focus
//   text :TEXT              its text, without the composition
//   caret X Y W H           the cursor rectangle the input method is told, in the field
//   origin X Y W H          that rectangle when the composition began
//   preedit :TEXT           the composition the field shows (empty when none)
//   commit :TEXT            the text last committed into it
// and the field as drawn goes to FILE.before.png (just before a composition starts in it) and to
// FILE.preedit.png (after each change of the composition).
// Call before the QApplication is created; it installs itself into it.
void EnableInputMethodProbe();

} // namespace kavrel
