#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kavrel {

enum class MessageIcon { None, Information, Warning, Critical, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// One message to the user: a modal box with a title, a text, an icon and its buttons.
struct MessageRequest {
    QString Title;
    QString Text;
    MessageIcon Icon = MessageIcon::None;
    MessageButtons Buttons = MessageButtons::Ok;
    MessageAnswer Default = MessageAnswer::Ok;
};

// Every message box of the program goes through here, so that a test can answer them without a
// modal loop. Without a handler the real box is shown; its buttons carry Japanese captions.
MessageAnswer ShowMessage(QWidget* parent, const MessageRequest& request);

// Shortcuts for the two forms the program uses.
void ShowNotice(QWidget* parent, const QString& title, const QString& text, MessageIcon icon);
MessageAnswer AskYesNo(QWidget* parent, const QString& title, const QString& text, MessageIcon icon,
    MessageAnswer defaultAnswer);

using MessageHandler = std::function<MessageAnswer(const MessageRequest&)>;

// Replaces the real boxes by a handler (an empty one puts the real boxes back); returns the
// handler that was in place.
MessageHandler SetMessageHandler(MessageHandler handler);

// Installs a handler for the lifetime of the object, then puts the previous one back.
class ScopedMessageHandler {
public:
    explicit ScopedMessageHandler(MessageHandler handler) : previous_(SetMessageHandler(std::move(handler))) {}
    ~ScopedMessageHandler() { SetMessageHandler(std::move(previous_)); }
    ScopedMessageHandler(const ScopedMessageHandler&) = delete;
    ScopedMessageHandler& operator=(const ScopedMessageHandler&) = delete;

private:
    MessageHandler previous_;
};

} // namespace kavrel
