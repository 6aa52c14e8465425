#include "recordershutdown.h"

#include "diskqueue.h"

#include <QApplication>

namespace corvane {

RecorderShutdown::RecorderShutdown(QObject *parent)
    : QObject(parent)
{
    connect(&m_signals, &TerminationSignals::received, this, &RecorderShutdown::signalArrived);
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
    diskqueue::waitForIdle();
}

void RecorderShutdown::signalArrived(int signo)
{
    m_lastSignal = signo;
    closeWindows();
    QCoreApplication::quit();
}

void RecorderShutdown::closeWindows()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::closeAllWindows();
}

} // namespace corvane
