#pragma once

// What the end-to-end tests share: a virtual X server of their own, xdotool driving it, the
// close request a window manager sends, and the designer's state dump.

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace kavrel::test {

// A virtual X server on a free display number, stopped with the object. The server picks the
// number itself and reports it once it accepts clients, so that tests started side by side (or
// by other users of the machine) never share a display.
class VirtualDisplay {
public:
    bool Start(const QString& program);
    ~VirtualDisplay();
    QString Name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

// xdotool on a display, run with the environment given.
class XDriver {
public:
    XDriver(QString xdotool, QProcessEnvironment environment);

    // One xdotool command line (commands may be chained); true when it ran cleanly.
    bool Drive(const QStringList& args, QString* output = nullptr) const;
    // The visible window whose name matches the pattern (a regular expression, as xdotool takes
    // it), once it has appeared; 0 when none came within the time.
    quint32 WaitForWindow(const QString& pattern, int timeoutMs = 15000) const;
    // True once no visible window matches the pattern.
    bool WaitUntilGone(const QString& pattern, int timeoutMs = 15000) const;

private:
    QString xdotool_;
    QProcessEnvironment environment_;
};

// What the designer's state dump (KAVREL_STATE_DUMP) says.
struct FrameLine {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    QRect Screen;
};
struct StateDump {
    quint32 Window = 0;
    QRect WindowRect;
    std::map<QString, int> Values;
    std::map<int, FrameLine> Frames;
    std::map<int, QString> Texts;     // frame texts by slot
    std::map<int, QRect> Buttons;     // toolbar buttons on the screen, by command index
};

// Nothing until the window has written it.
std::optional<StateDump> ReadDump(const QString& path);

// What a window manager sends when the user clicks a window's close button; false when the
// display cannot be reached (or the tests were built without xcb).
bool SendCloseRequest(const QString& display, quint32 window);

} // namespace kavrel::test
