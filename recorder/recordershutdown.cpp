#include "recordershutdown.h"

#include "diskqueue.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane {

namespace {

// [0] is written by the handler, [1] read by the event loop.
int signalSockets[2] = {-1, -1};

constexpr int CaughtSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int signo)
{
    const int saved = errno;
    const char byte = char(signo);
    // A full socket (signals far faster than the loop reads) loses nothing
    // that matters: one byte is enough to end the program.
    [[maybe_unused]] const ssize_t n = ::write(signalSockets[0], &byte, 1);
    errno = saved;
}

} // namespace

RecorderShutdown::RecorderShutdown(QObject *parent)
    : QObject(parent)
{
    if (signalSockets[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
            signalSockets[0] = signalSockets[1] = -1;
        } else {
            ::fcntl(signalSockets[0], F_SETFL, O_NONBLOCK);
            ::fcntl(signalSockets[1], F_SETFL, O_NONBLOCK);
        }
    }
    if (signalSockets[0] >= 0) {
        m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &RecorderShutdown::signalArrived);
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signo : CaughtSignals)
            ::sigaction(signo, &action, nullptr);
    }
    // The end of the desktop session, and a quit from anywhere, close the
    // windows too (closing them twice is harmless).
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, &RecorderShutdown::closeWindows,
                Qt::DirectConnection);
    }
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &RecorderShutdown::closeWindows);
}

RecorderShutdown::~RecorderShutdown()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signo : CaughtSignals)
        ::sigaction(signo, &action, nullptr);
    diskqueue::waitForIdle();
}

void RecorderShutdown::signalArrived()
{
    char bytes[16];
    ssize_t n = 0;
    while ((n = ::read(signalSockets[1], bytes, sizeof bytes)) > 0)
        m_lastSignal = bytes[n - 1];
    closeWindows();
    QCoreApplication::quit();
}

void RecorderShutdown::closeWindows()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::closeAllWindows();
}

} // namespace corvane
