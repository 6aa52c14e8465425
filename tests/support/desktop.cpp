#include "desktop.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QWidget>
#include <QWindow>

namespace corvane::testsupport {

namespace {

// Runs `program` while this process's event loop keeps turning; returns its
// standard output, or nullopt when it failed.
std::optional<QString> run(const QString &program, const QStringList &arguments, int timeoutMs = 10000,
                           bool failureIsAnswer = false)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        qWarning().noquote() << program << "did not start:" << process.errorString();
        return std::nullopt;
    }
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        qWarning().noquote() << program << arguments.join(u' ') << "took longer than" << timeoutMs << "ms";
        return std::nullopt;
    }
    if (failureIsAnswer && process.exitStatus() == QProcess::NormalExit)
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(u' ') << "failed:"
                             << QString::fromLocal8Bit(process.readAllStandardError());
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

QString windowManagerProblem()
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        return QStringLiteral("This test needs the X server (platform xcb), not \"%1\": run it through "
                              "tools/test-env.sh --wm and register it with WINDOW_MANAGER.")
            .arg(QGuiApplication::platformName());
    }
    const std::optional<QString> check = run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
    if (!check || !check->contains(QStringLiteral("window id"))) {
        return QStringLiteral("No window manager runs on DISPLAY=%1: run the test through "
                              "tools/test-env.sh --wm (which starts openbox).")
            .arg(qEnvironmentVariable("DISPLAY"));
    }
    return {};
}

bool xdotool(const QStringList &arguments)
{
    return run(QStringLiteral("xdotool"), arguments).has_value();
}

bool activate(QWidget *widget)
{
    QWidget *window = widget->window();
    if (!xdotool({"windowactivate", "--sync", QString::number(window->winId())}))
        return false;
    return QTest::qWaitForWindowActive(window);
}

bool click(QWidget *widget, QPoint pos)
{
    if (pos == QPoint(-1, -1))
        pos = widget->rect().center();
    const QPoint global = widget->mapToGlobal(pos);
    if (!xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}))
        return false;
    if (!xdotool({"click", "1"}))
        return false;
    // Let the press and release arrive and be handled.
    QTest::qWait(100);
    return true;
}

namespace {

// The X window that has the keyboard focus, 0 when it cannot be read.
qulonglong focusedWindow()
{
    const std::optional<QString> focused = run(QStringLiteral("xdotool"), {"getwindowfocus"});
    return focused ? focused->trimmed().toULongLong() : 0;
}

// Sends keys through xdotool and checks that the focus stayed where it was
// meanwhile: a window that another program maps on the same display takes
// the focus, and the keys sent then are lost to this one.
bool sendKeys(const QStringList &arguments)
{
    const qulonglong before = focusedWindow();
    const bool ok = xdotool(arguments);
    // Let the keys arrive and be handled.
    QTest::qWait(100);
    const qulonglong after = focusedWindow();
    if (ok && before != after) {
        qWarning().noquote() << "the keyboard focus moved from window" << before << "to window" << after << "("
                             << windowProperty(after, QStringLiteral("WM_NAME")) << ") while xdotool"
                             << arguments.join(u' ') << "ran";
        return false;
    }
    return ok;
}

} // namespace

bool key(const QString &keys)
{
    // A key may close the window it goes to (Return on a message box), so
    // the focus moving after it is no fault.
    const bool ok = xdotool({"key", "--delay", "40", keys});
    QTest::qWait(100);
    return ok;
}

bool type(const QString &text)
{
    return sendKeys({"type", "--delay", "40", text});
}

bool waitForKeyboardFocus(QWidget *widget)
{
    const qulonglong window = widget->window()->winId();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        if (focusedWindow() == window && widget->window()->isActiveWindow() && widget->hasFocus())
            return true;
        QTest::qWait(20);
    }
    qWarning().noquote() << "no keyboard focus for" << widget->objectName() << "- the X focus is on window"
                         << focusedWindow() << "(" << windowProperty(focusedWindow(), QStringLiteral("WM_NAME"))
                         << "), this window is" << window;
    return false;
}

bool handleWhatIsUnderWay()
{
    QGuiApplication::sync();
    bool reached = false;
    QMetaObject::invokeMethod(qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&reached] { return reached; }, 5000);
}

bool activateWindow(qulonglong window)
{
    if (!xdotool({"windowactivate", "--sync", QString::number(window)}))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        const std::optional<QString> active = run(QStringLiteral("xdotool"), {"getwindowfocus"});
        if (active && active->trimmed().toULongLong() == window) {
            // Let the program take in the focus change before keys arrive.
            QTest::qWait(300);
            return true;
        }
        QTest::qWait(50);
    }
    qWarning() << "window" << window << "did not get the focus";
    return false;
}

QList<ShownWindow> visibleWindowsOf(qint64 pid)
{
    // xdotool search ends with status 1 when it finds nothing.
    const std::optional<QString> found =
        run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)}, 10000, true);
    QList<ShownWindow> windows;
    if (!found)
        return windows;
    for (const QString &line : found->split(u'\n', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qulonglong id = line.trimmed().toULongLong(&ok);
        if (!ok)
            continue;
        const std::optional<QString> title =
            run(QStringLiteral("xdotool"), {"getwindowname", QString::number(id)}, 10000, true);
        windows.append({id, title ? title->trimmed() : QString()});
    }
    return windows;
}

QString windowProperty(qulonglong window, const QString &property)
{
    const std::optional<QString> out = run(QStringLiteral("xprop"), {"-id", QString::number(window), property});
    if (!out)
        return {};
    const qsizetype at = out->indexOf(QStringLiteral(" = "));
    if (at < 0) {
        // Properties of several lines (WM_NORMAL_HINTS) follow a colon.
        const qsizetype colon = out->indexOf(u':');
        return colon < 0 || out->contains(QStringLiteral("not found")) ? QString() : out->mid(colon + 1).trimmed();
    }
    return out->mid(at + 3).trimmed();
}

} // namespace corvane::testsupport
