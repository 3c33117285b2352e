#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace qv::test {

// An X server of the test's own (Xvfb), for what only a real window system
// shows: screens that share a name, where a window really lands, popups and
// clicks through xdotool. It runs on the display that QV_XVFB_DISPLAY names
// (a number), else on a free one the server picks.
class XvfbDisplay {
public:
    explicit XvfbDisplay(const QStringList& arguments);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    static bool available();
    bool running() const { return !name_.isEmpty(); }
    // ":N"
    const QString& name() const { return name_; }
    // Runs a tool (xrandr, xdotool) against this display; its output, or an
    // empty text when it failed (the reason then goes to failure).
    QString tool(const QString& program, const QStringList& arguments,
                 QString* failure = nullptr) const;
    // The environment of a program run on this display with Qt's X platform.
    QProcessEnvironment environment() const;

private:
    QProcess server_;
    QString name_;
};

} // namespace qv::test
