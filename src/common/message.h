#pragma once

#include <QString>

// A message box as data: logic decides what to say, the window shows it (common/ui/messagebox.h).
namespace kavrel {

// Caption of the main window, also the title of its messages.
inline const QString kMainWindowCaption = QStringLiteral("Mirandol５");

enum class MessageIcon { None, Information, Warning, Question, Critical };
enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

struct Message {
    MessageIcon Icon = MessageIcon::None;
    MessageButtons Buttons = MessageButtons::Ok;
    MessageAnswer Default = MessageAnswer::Ok;
    QString Title;
    QString Text;

    bool operator==(const Message&) const = default;
};

// A message with one OK button.
inline Message Notice(MessageIcon icon, const QString& title, const QString& text)
{
    return {icon, MessageButtons::Ok, MessageAnswer::Ok, title, text};
}

// A Yes/No question.
inline Message Question(MessageIcon icon, const QString& title, const QString& text,
    MessageAnswer defaultAnswer)
{
    return {icon, MessageButtons::YesNo, defaultAnswer, title, text};
}

// A Yes/No/Cancel question; Escape answers Cancel.
inline Message ThreeWayQuestion(MessageIcon icon, const QString& title, const QString& text,
    MessageAnswer defaultAnswer)
{
    return {icon, MessageButtons::YesNoCancel, defaultAnswer, title, text};
}

// Two-part message text: first part, CR LF, second part.
inline QString TwoLines(const QString& first, const QString& second)
{
    return first + QStringLiteral("\r\n") + second;
}

} // namespace kavrel
