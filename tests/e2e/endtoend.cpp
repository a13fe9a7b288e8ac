/*
 * Helpers for the end-to-end tests: start a virtual X server and learn its display number, run
 * xdotool against it, poll for windows to appear or vanish, parse the program's state dump, and
 * send a window-manager close request over xcb. VirtualDisplay owns the server process and stops
 * it when destroyed. Each XDriver call spawns a fresh xdotool process with the stored environment.
 * ReadDump yields nothing until the dump holds a window line, so callers can poll it until the
 * program is up.
 */
#include "endtoend.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <utility>

#ifdef KAVREL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace kavrel::test {

bool VirtualDisplay::Start(const QString& program)
{
    // With -displayfd 1 the server picks a free display number itself and writes it, then a
    // newline, to its standard output; -nolisten tcp keeps it to local connections.
    server_.start(program, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!server_.waitForStarted(5000))
        return false;
    QByteArray reported;
    QElapsedTimer clock;
    clock.start();
    // Collects output until a newline arrives, the server exits or 20 seconds pass.
    while (!reported.contains('\n') && server_.state() == QProcess::Running && clock.elapsed() < 20000) {
        server_.waitForReadyRead(200);
        reported += server_.readAllStandardOutput();
    }
    bool ok = false;
    // For example, "99\n" trims to 99 and gives the name ":99".
    const int number = reported.trimmed().toInt(&ok);
    // A server that reported a number but has already exited still counts as a failed start.
    if (!ok || server_.state() != QProcess::Running)
        return false;
    name_ = QStringLiteral(":%1").arg(number);
    return true;
}

VirtualDisplay::~VirtualDisplay()
{
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        // A server that ignores the terminate request for 3 seconds is killed.
        if (!server_.waitForFinished(3000))
            server_.kill();
        server_.waitForFinished(2000);
    }
}

XDriver::XDriver(QString xdotool, QProcessEnvironment environment)
    : xdotool_(std::move(xdotool))
    , environment_(std::move(environment))
{
}

bool XDriver::Drive(const QStringList& args, QString* output) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment_);
    tool.start(xdotool_, args);
    // A tool still running after 20 seconds counts as failure and its output is not read.
    if (!tool.waitForFinished(20000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(tool.readAllStandardOutput());
    // Output is handed back even when the tool failed; success needs a normal exit with code 0.
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

quint32 XDriver::WaitForWindow(const QString& pattern, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    // The loop searches at least once, even with a timeout of 0.
    do {
        QString ids;
        Drive({"search", "--onlyvisible", "--name", pattern}, &ids);
        const QStringList found = ids.split('\n', Qt::SkipEmptyParts);
        // Only the first of several matches is returned; 0 on timeout means no window.
        if (!found.isEmpty())
            return found.first().toUInt();
        QThread::msleep(100);
    } while (clock.elapsed() < timeoutMs);
    return 0;
}

bool XDriver::WaitUntilGone(const QString& pattern, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    do {
        QString ids;
        Drive({"search", "--onlyvisible", "--name", pattern}, &ids);
        if (ids.trimmed().isEmpty())
            return true;
        QThread::msleep(100);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

std::optional<StateDump> ReadDump(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    StateDump dump;
    QTextStream in(&file);
    while (!in.atEnd()) {
        // The field count and first word pick the line's kind; a text's third field is ':' plus
        // percent-encoded UTF-8, so "text 1 :a%20b" gives Texts[1] = "a b".
        const QStringList f = in.readLine().split(' ', Qt::SkipEmptyParts);
        if (f.size() == 6 && f[0] == "window") {
            dump.Window = f[1].toUInt();
            dump.WindowRect = QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
        } else if (f.size() == 6 && f[0] == "button") {
            dump.Buttons[f[1].toInt()] = QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
        } else if (f.size() == 3 && f[0] == "text" && f[2].startsWith(':')) {
            dump.Texts[f[1].toInt()] = QString::fromUtf8(QByteArray::fromPercentEncoding(f[2].mid(1).toLatin1()));
        } else if (f.size() == 10 && f[0] == "frame") {
            dump.Frames[f[1].toInt()] = {f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt(),
                QRect(f[6].toInt(), f[7].toInt(), f[8].toInt(), f[9].toInt())};
        } else if (f.size() == 2) {
            // Any other two-field line is a named number such as "zoom 1"; a later line with the
            // same name overwrites the earlier one.
            dump.Values[f[0]] = f[1].toInt();
        }
    }
    // With no window line the dump is empty or not yet written, so a polling caller tries again.
    if (dump.Window == 0)
        return std::nullopt;
    return dump;
}

bool SendCloseRequest(const QString& display, quint32 window)
{
#ifdef KAVREL_HAVE_XCB
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        // A failed lookup yields XCB_ATOM_NONE; freeing a null reply does nothing.
        const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With no propagation and an empty event mask, the event goes to the client that created the
    // window.
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // A round trip before disconnecting: the server has then handled the message, which a
    // connection closed at once can lose.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return true;
#else
    (void)display;
    (void)window;
    // Without xcb no request can be sent, so this always reports failure.
    return false;
#endif
}

} // namespace kavrel::test
