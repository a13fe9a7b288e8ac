#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Driving dialogs as a user would, on the offscreen platform.
namespace kavrel::test {

template <typename T>
T* Child(const QWidget* parent, const QString& name)
{
    T* child = parent->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

// Types text key by key; characters without a key of their own (kana, kanji) arrive as a
// key event that carries the character, as from an input method.
inline void TypeKeys(QWidget* target, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(target, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Replaces the whole text of a box by typing.
inline void TypeInto(QWidget* box, const QString& text)
{
    QWidget* target = box;
    if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit())
        target = combo->lineEdit();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    TypeKeys(target, text);
}

// Opens the drop-down list and clicks entry index.
inline void ChooseEntry(QComboBox* combo, int index)
{
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    const QModelIndex item = view->model()->index(index, combo->modelColumn(), view->rootIndex());
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    QApplication::processEvents();
}

// Closes every modal window still open: after a check inside a dialog's event loop has failed,
// so that the test ends with its failure instead of waiting for a hand that never comes.
inline void CloseModalWindows()
{
    for (int guard = 0; guard < 20; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QApplication::processEvents();
    }
}

// Runs act inside a dialog's event loop; when a fatal check in it failed (ASSERT_…), the dialog
// it was to close is closed here.
inline void ActInDialog(const std::function<void()>& act)
{
    act();
    if (testing::Test::HasFatalFailure())
        CloseModalWindows();
}

// Answers a modal dialog that a command is about to show: once `dialog` is the active modal
// window, `act` runs once inside its event loop and must close it. Made before the command
// runs; stops watching when destroyed, so a dialog that never came leaves nothing pending.
class ModalAnswer {
public:
    ModalAnswer(QWidget* dialog, std::function<void()> act)
        : timer_(std::make_unique<QTimer>())
    {
        timer_->setInterval(1);
        QObject::connect(timer_.get(), &QTimer::timeout, [this, dialog, act = std::move(act)] {
            if (QApplication::activeModalWidget() != dialog || !dialog->isVisible())
                return;
            timer_->stop();
            shown_ = true;
            ActInDialog(act);
        });
        timer_->start();
    }
    bool Shown() const { return shown_; }

private:
    std::unique_ptr<QTimer> timer_;
    bool shown_ = false;
};

// Runs act on the next modal window of type T once it is shown, inside its event loop; act
// closes it. Anything else that shows modally instead (a message where the dialog was expected)
// is a failure and is closed, as is what act leaves open after a failed check, and a dialog that
// never shows within timeoutMs is a failure too: the test fails instead of waiting for ever.
template <typename T = QWidget>
void OnNextModal(std::function<void(T*)> act, int timeoutMs = 20000)
{
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, clock, timeoutMs, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        const auto finish = [&] {
            poll->stop();
            poll->deleteLater();
            delete clock;
        };
        if (!modal || !modal->isVisible()) {
            if (clock->elapsed() > timeoutMs) {
                ADD_FAILURE() << "no dialog showed within " << timeoutMs << " ms";
                finish();
            }
            return;
        }
        finish();
        T* expected = qobject_cast<T*>(modal);
        if (!expected) {
            ADD_FAILURE() << "another window showed instead of the dialog: "
                          << modal->metaObject()->className() << " " << modal->windowTitle().toStdString();
            CloseModalWindows();
            return;
        }
        // Once the dialog's own event loop runs, with what its showing posted done.
        QTimer::singleShot(0, expected, [expected, act] { ActInDialog([&] { act(expected); }); });
    });
    poll->start();
}

// Answers the next file dialog that opens: look (when given) sees it first, then path is
// chosen, or the dialog is cancelled when path is empty. Stops watching when destroyed.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString path, std::function<void(QFileDialog*)> look = {})
        : timer_(std::make_unique<QTimer>())
    {
        timer_->setInterval(5);
        QObject::connect(timer_.get(), &QTimer::timeout, [this, path = std::move(path), look = std::move(look)] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!files || !files->isVisible())
                return;
            timer_->stop();
            if (look)
                look(files);
            if (path.isEmpty()) {
                files->reject();
                return;
            }
            files->selectFile(path);
            static_cast<QDialog*>(files)->accept();
        });
        timer_->start();
    }

private:
    std::unique_ptr<QTimer> timer_;
};

inline QString Text(QWidget* box)
{
    if (auto* combo = qobject_cast<QComboBox*>(box))
        return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        return edit->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        return plain->toPlainText();
    return {};
}

} // namespace kavrel::test
