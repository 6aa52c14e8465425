/*
 * Turns SIGTERM, SIGINT and SIGHUP into the received() Qt signal. onSignal writes the signal
 * number as one byte into a non-blocking UNIX socket pair, and a QSocketNotifier on the other end
 * calls readSignals from the event loop. The socket pair lives in a file-scope array and is made
 * only once per process, so a later object reuses it. The destructor restores default handling but
 * leaves the sockets open.
 */
#include "terminationsignals.h"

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
    // errno is restored so the interrupted code never sees a value left by write.
    const int saved = errno;
    const char byte = char(signo);
    // A full socket (signals far faster than the loop reads) loses nothing
    // that matters: one byte is enough to end the program.
    [[maybe_unused]] const ssize_t n = ::write(signalSockets[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    // If creation fails, no notifier or handler is installed and received() never fires.
    if (signalSockets[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
            signalSockets[0] = signalSockets[1] = -1;
            qWarning("corvane: cannot catch SIGTERM: no socket pair");
            return;
        }
        ::fcntl(signalSockets[0], F_SETFL, O_NONBLOCK);
        ::fcntl(signalSockets[1], F_SETFL, O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signo : CaughtSignals)
        ::sigaction(signo, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signo : CaughtSignals)
        ::sigaction(signo, &action, nullptr);
}

QString TerminationSignals::nameOf(int signo)
{
    switch (signo) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    }
    return QStringLiteral("signal %1").arg(signo);
}

void TerminationSignals::readSignals()
{
    char bytes[16];
    ssize_t n = 0;
    int last = 0;
    // Drains every pending byte, emitting only the last signal number. The socket is non-blocking,
    // so the loop stops at an empty socket instead of waiting.
    while ((n = ::read(signalSockets[1], bytes, sizeof bytes)) > 0)
        last = bytes[n - 1];
    if (last != 0)
        emit received(last);
}

} // namespace corvane
