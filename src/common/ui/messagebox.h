#pragma once

#include "common/message.h"

#include <functional>

class QWidget;

namespace kavrel {

// Every message box of the program goes through here. It shows a QMessageBox with the message's
// icon, buttons, default button, title and text and returns the answer.
MessageAnswer ShowMessage(QWidget* parent, const Message& message);

// Test seam: while a handler is set, ShowMessage calls it instead of opening a box.
// Returns the handler that was set before.
using MessageHandler = std::function<MessageAnswer(QWidget* parent, const Message& message)>;
MessageHandler SetMessageHandler(MessageHandler handler);

} // namespace kavrel
