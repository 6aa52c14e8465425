#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTest>

class QWidget;

namespace corvane::testsupport {

// Window tests that need what only a desktop gives (real keyboard focus,
// frames and title bars drawn by a window manager, clicks that travel
// through the X server) run on the X server and openbox that
// `tools/test-env.sh --wm` starts, registered with WINDOW_MANAGER in
// corvane_add_test.

// Empty when the test runs on an X server (the xcb platform) with an
// EWMH window manager on it; otherwise a sentence saying what is missing.
QString windowManagerProblem();

// Runs xdotool with `arguments`, keeping this program's event loop running
// meanwhile (the window manager and xdotool's --sync wait for this program
// to answer). False, with a warning, when it fails or takes over 10 s.
bool xdotool(const QStringList &arguments);

// Gives the top-level window of `widget` real focus through the window
// manager and waits until Qt sees it active.
bool activate(QWidget *widget);

// A real left click (pointer moved, pressed and released through the X
// server) at `pos` in `widget`'s coordinates, its centre when omitted.
bool click(QWidget *widget, QPoint pos = QPoint(-1, -1));

// Key presses through the X server into the focused window: xdotool key
// names ("Tab", "ctrl+a") and text typed character by character. Typing
// fails, naming the window that took it, when the keyboard focus moved to
// another window while the text went out: those keys went elsewhere.
bool key(const QString &keys);
bool type(const QString &text);

// Waits until `widget` has the keyboard focus as a person's keys would
// find it: the X server's input focus is on its window and Qt gives the
// widget the focus within that window. Keys sent before that land
// elsewhere or nowhere.
bool waitForKeyboardFocus(QWidget *widget);

// Lets everything already under way reach this program and be handled:
// what the X server holds for it (a round trip to the server), then every
// event posted so far, including what handling those posted. A check after
// it that nothing changed sees the outcome of what came before, instead of
// hoping a pause was long enough. False when the posted events did not
// come through within five seconds.
bool handleWhatIsUnderWay();

// The visible top-level windows of process `pid` (by _NET_WM_PID) and
// their titles; empty when it shows none.
struct ShownWindow
{
    qulonglong id = 0;
    QString title;
};
QList<ShownWindow> visibleWindowsOf(qint64 pid);

// Gives the X window `window` (of any process) real focus through the
// window manager and waits until it is the active window.
bool activateWindow(qulonglong window);

// A property of an X window as xprop prints it (the part after " = "),
// empty when the window does not have it.
QString windowProperty(qulonglong window, const QString &property);

} // namespace corvane::testsupport

// Fails the current test loudly when there is no X server with a window
// manager: such a test checks what happens on a desktop and must not pass
// by doing nothing elsewhere.
#define CORVANE_REQUIRE_WINDOW_MANAGER()                                             \
    do {                                                                             \
        const QString corvaneWmProblem_ = corvane::testsupport::windowManagerProblem(); \
        if (!corvaneWmProblem_.isEmpty())                                            \
            QFAIL(qPrintable(corvaneWmProblem_));                                    \
    } while (false)
