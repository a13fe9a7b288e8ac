/*
 * Sends each message to the installed handler if there is one, otherwise shows a modal
 * QMessageBox. The handler sits in one function-local static: SetMessageHandler swaps it and hands
 * back the old one so it can be restored, and ShowMessage checks it before building any box.
 */
#include "shell/ui/messagebox.h"

#include <QMessageBox>
#include <QPushButton>

namespace kavrel {

namespace {

MessageHandler& Handler()
{
    static MessageHandler handler;
    return handler;
}

QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MessageHandler SetMessageHandler(MessageHandler handler)
{
    // The old handler is moved out before the new one is stored, so the caller gets it back
    // intact.
    MessageHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

MessageAnswer ShowMessage(QWidget* parent, const MessageRequest& request)
{
    // A non-empty handler answers alone; no widget is made and parent is unused.
    if (Handler())
        return Handler()(request);

    QMessageBox box(BoxIcon(request.Icon), request.Title, request.Text, QMessageBox::NoButton, parent);
    if (request.Buttons == MessageButtons::YesNo) {
        // The captions the Japanese system boxes carry, with the keys that answer them.
        QPushButton* yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
        // Any Default other than Yes, Ok included, makes No the default button.
        box.setDefaultButton(request.Default == MessageAnswer::Yes ? yes : no);
        box.setEscapeButton(no);
        box.exec();
        // Escape or closing the box leaves yes unclicked, so the answer is No.
        return box.clickedButton() == yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    // The single-button box answers Ok however it is dismissed.
    return MessageAnswer::Ok;
}

void ShowNotice(QWidget* parent, const QString& title, const QString& text, MessageIcon icon)
{
    ShowMessage(parent, {title, text, icon, MessageButtons::Ok, MessageAnswer::Ok});
}

MessageAnswer AskYesNo(QWidget* parent, const QString& title, const QString& text, MessageIcon icon,
    MessageAnswer defaultAnswer)
{
    return ShowMessage(parent, {title, text, icon, MessageButtons::YesNo, defaultAnswer});
}

} // namespace kavrel
