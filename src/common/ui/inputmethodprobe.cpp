/*
 * Writes a snapshot of the input fields and the current composition to a file for tests. An event
 * filter on the whole application watches window placement, focus and input-method events, and
 * records the composition of the field receiving it. Writes are queued so that a burst of events
 * gives one rewrite per turn of the event loop. Each write lists every field of the visible
 * windows, then the focused field with its text, caret and composition, and saves a picture of the
 * field while a composition changes. Nothing is installed unless the environment variable names a
 * file.
 */
#include "common/ui/inputmethodprobe.h"

#include "common/outputfile.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace kavrel {

namespace {

// Writes a colon, then the text percent-encoded as UTF-8, so spaces and line breaks in a name or
// text cannot split a record. An empty text is a lone colon.
QString Encoded(const QString& text)
{
    return QStringLiteral(":") + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The name a screen reader gives the field: its own, or its label's.
QString AccessibleName(QWidget* widget)
{
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget)) {
        const QString name = face->text(QAccessible::Name);
        if (!name.isEmpty())
            return name;
    }
    return widget->accessibleName();
}

QString FieldText(QWidget* widget)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(widget))
        return rich->toPlainText();
    // Any other widget gives the text it reports to input methods as the text around the cursor.
    return widget->inputMethodQuery(Qt::ImSurroundingText).toString();
}

// Rewritten at every key of a composition; nothing to keep across a crash.
OutputFile::Options Unsynced()
{
    OutputFile::Options options;
    options.Sync = false;
    return options;
}

// Only such widgets can receive a composition; hidden or disabled ones are left out of the dump.
bool TakesComposition(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && widget->testAttribute(Qt::WA_InputMethodEnabled);
}

class InputMethodProbe : public QObject {
public:
    InputMethodProbe(QObject* application, QString path)
        : QObject(application)
        , path_(std::move(path))
    {
        // A filter on the application sees the events of every widget. Since the application also
        // owns the probe, the probe lives as long as the application does.
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWidget* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            // Where the fields are once a window is placed, with or without a window manager.
            if (widget->isWindow())
                Later();
            break;
        case QEvent::WindowActivate:
        case QEvent::FocusIn:
            Later();
            break;
        case QEvent::InputMethod: {
            const auto* composition = static_cast<const QInputMethodEvent*>(event);
            // A composition in another field starts a fresh record. composing_ is a QPointer, so a
            // deleted field reads as null and never matches a live widget.
            if (widget != composing_) {
                composing_ = widget;
                preedit_.clear();
                commit_.clear();
            }
            // As the field looked before the composition began, to compare with it drawn.
            if (!composition->preeditString().isEmpty() && preedit_.isEmpty()) {
                SaveDrawing(widget, QStringLiteral(".before.png"));
                origin_ = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            }
            preedit_ = composition->preeditString();
            // Only a non-empty commit replaces what was last committed, so a composition event
            // without one keeps the earlier commit.
            if (!composition->commitString().isEmpty())
                commit_ = composition->commitString();
            // Asks the next Write for one picture of the preedit; Write clears the flag.
            drawPreedit_ = true;
            Later();
            break;
        }
        default:
            break;
        }
        // No event is ever consumed, so the probe never changes what the widgets do.
        return false;
    }

private:
    // Once the event has been handled.
    void Later()
    {
        // At most one write is queued at a time. pending_ is cleared when the write runs, so later
        // events queue another.
        if (!pending_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] { Write(); });
        }
    }

    void SaveDrawing(QWidget* widget, const QString& suffix) const
    {
        const QPixmap picture = widget->grab();
        // Committed only when the whole PNG was saved, so a failed grab or save leaves the older
        // picture as it was.
        OutputFile file(path_ + suffix, Unsynced());
        if (file.Open() && picture.save(&file.Device(), "PNG"))
            file.Commit();
    }

    void Write()
    {
        pending_ = false;
        QString dump;
        QTextStream out(&dump);
        const auto rect = [&out](const QRect& r) { out << r.x() << ' ' << r.y() << ' ' << r.width() << ' ' << r.height(); };
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            const QList<QWidget*> widgets = window->findChildren<QWidget*>();
            for (QWidget* w : widgets) {
                // A widget with a focus proxy passes its input on, and a widget belonging to
                // another window is listed under that window, so each field appears once.
                if (!TakesComposition(w) || w->focusProxy() || w->window() != window)
                    continue;
                out << "field ";
                rect(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
                out << ' ' << Encoded(AccessibleName(w)) << '\n';
            }
        }
        QWidget* focus = QApplication::focusWidget();
        if (focus && TakesComposition(focus)) {
            // The preedit, commit and origin belong to the field that last received a composition;
            // for any other focused field they are written empty or left out.
            const bool composing = focus == composing_;
            out << "focus ";
            rect(QRect(focus->mapToGlobal(QPoint(0, 0)), focus->size()));
            out << ' ' << Encoded(AccessibleName(focus)) << '\n';
            out << "text " << Encoded(FieldText(focus)) << '\n';
            out << "caret ";
            rect(focus->inputMethodQuery(Qt::ImCursorRectangle).toRect());
            out << '\n';
            if (composing) {
                out << "origin ";
                rect(origin_);
                out << '\n';
            }
            out << "preedit " << Encoded(composing ? preedit_ : QString()) << '\n';
            out << "commit " << Encoded(composing ? commit_ : QString()) << '\n';
            if (composing && drawPreedit_ && !preedit_.isEmpty())
                SaveDrawing(focus, QStringLiteral(".preedit.png"));
        }
        // Cleared even when no picture was taken, so a later focus change alone saves no picture.
        drawPreedit_ = false;
        out.flush();
        // The whole file is rewritten each time, never appended to.
        WriteOutputFile(path_, dump.toUtf8(), Unsynced());
    }

    QString path_;
    QPointer<QWidget> composing_;
    QString preedit_;
    QString commit_;
    QRect origin_;
    bool drawPreedit_ = false;
    bool pending_ = false;
};

QString& ProbePath()
{
    static QString path;
    return path;
}

void InstallProbe()
{
    // Runs while the application is being constructed; the probe is parented to it, so it needs no
    // deleting.
    new InputMethodProbe(QCoreApplication::instance(), ProbePath());
}

} // namespace

void EnableInputMethodProbe()
{
    // Read once, here. With the variable unset or empty, nothing is installed.
    ProbePath() = qEnvironmentVariable("KAVREL_INPUT_DUMP");
    // qAddPreRoutine runs InstallProbe when the QCoreApplication is constructed, which is why this
    // must be called before that.
    if (!ProbePath().isEmpty())
        qAddPreRoutine(InstallProbe);
}

} // namespace kavrel
