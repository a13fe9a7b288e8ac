#pragma once

#include "common/ui/messagebox.h"
#include "dialogs/ui/colorbutton.h"

#include <deque>
#include <optional>
#include <vector>

namespace kavrel::test {

// While alive, every message box is recorded instead of shown and answered from Answers
// (in order), or with its default button when Answers is empty.
class MessageRecorder {
public:
    MessageRecorder()
    {
        previous_ = SetMessageHandler([this](QWidget*, const Message& message) {
            Messages.push_back(message);
            if (Answers.empty())
                return message.Default;
            const MessageAnswer answer = Answers.front();
            Answers.pop_front();
            return answer;
        });
    }
    ~MessageRecorder() { SetMessageHandler(previous_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<Message> Messages;
    std::deque<MessageAnswer> Answers;

private:
    MessageHandler previous_;
};

// While alive, the colour dialog is replaced: each call records the preset colour and returns
// the next of Choices (std::nullopt for Cancel).
class ColorDialogStub {
public:
    ColorDialogStub()
    {
        previous_ = SetColorChooser([this](QWidget*, const QColor& initial) -> std::optional<QColor> {
            Presets.push_back(initial);
            if (Choices.empty())
                return std::nullopt;
            const std::optional<QColor> choice = Choices.front();
            Choices.pop_front();
            return choice;
        });
    }
    ~ColorDialogStub() { SetColorChooser(previous_); }
    ColorDialogStub(const ColorDialogStub&) = delete;
    ColorDialogStub& operator=(const ColorDialogStub&) = delete;

    std::vector<QColor> Presets;
    std::deque<std::optional<QColor>> Choices;

private:
    ColorChooser previous_;
};

} // namespace kavrel::test
