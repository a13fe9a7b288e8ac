/*
 * Shows a Message in a modal box and maps the pressed button back to a MessageAnswer. A handler
 * set with SetMessageHandler takes every message in place of the box, so callers such as tests can
 * answer without a window. SetMessageHandler returns the handler it replaced, so that one can be
 * put back. Without a handler, the message's button set decides the captions, the default button
 * and what Escape answers.
 */
#include "common/ui/messagebox.h"

#include <QMessageBox>
#include <QPushButton>

namespace kavrel {

namespace {

MessageHandler& Handler()
{
    // A single handler for the whole program, empty until one is set.
    static MessageHandler handler;
    return handler;
}

QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MessageHandler SetMessageHandler(MessageHandler handler)
{
    MessageHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

MessageAnswer ShowMessage(QWidget* parent, const Message& message)
{
    if (Handler())
        return Handler()(parent, message);

    // The text keeps its CR LF; the box shows a plain line break.
    QString shown = message.Text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(BoxIcon(message.Icon), message.Title, shown, QMessageBox::NoButton, parent);
    // Plain text, so any markup-like characters in a file name or line are shown as written.
    box.setTextFormat(Qt::PlainText);
    if (message.Buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // The captions of the Japanese system's boxes, with the keys that answer them.
        box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
        box.setDefaultButton(message.Default == MessageAnswer::No ? QMessageBox::No : QMessageBox::Yes);
        // Escape answers No.
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    if (message.Buttons == MessageButtons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
        box.setDefaultButton(message.Default == MessageAnswer::No       ? QMessageBox::No
                : message.Default == MessageAnswer::Cancel ? QMessageBox::Cancel
                                                           : QMessageBox::Yes);
        // Escape answers Cancel, and any result of exec other than Yes or No also maps to Cancel.
        box.setEscapeButton(QMessageBox::Cancel);
        const int answer = box.exec();
        return answer == QMessageBox::Yes ? MessageAnswer::Yes
            : answer == QMessageBox::No   ? MessageAnswer::No
                                          : MessageAnswer::Cancel;
    }
    // Any other button set shows OK alone, and the answer is Ok however the box was closed.
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

} // namespace kavrel
