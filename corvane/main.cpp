// corvane: the bugle-call player. The program starts with the sliding
// banner; its hand-over starts the duty engine (today's table, the clock),
// creates the main window over it, titles it with today's weekday and shows
// it. From then on the main window owns the program: closing it ends
// everything (so do SIGTERM, SIGINT, SIGHUP and the end of the desktop
// session, which close every window, saving a recording under way).
//
// What sounds, what does not and what the recorder does goes into the duty
// log in the data folder (log/YYYY-MM-DD.tsv), written on a thread of its
// own so the clock never waits for the disk.
#include "clock.h"
#include "clocksync.h"
#include "dutyengine.h"
#include "dutylogfile.h"
#include "frmabout.h"
#include "gbk.h"
#include "handoverclient.h"
#include "heartbeat.h"
#include "images.h"
#include "instancelock.h"
#include "logo.h"
#include "gstreamersetup.h"
#include "mediaplayer.h"
#include "playeroutcomes.h"
#include "messageboxconfirmation.h"
#include "messageboxnotice.h"
#include "primaryscreen.h"
#include "qtchinese.h"
#include "playjournal.h"
#include "qtfiledialog.h"
#include "recorderdutylog.h"
#include "recordershutdown.h"
#include "recordervariant.h"
#include "recorderwindows.h"
#include "system.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    corvane::pinMediaBackend(); // before the application object exists
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setWindowIcon(corvane::programIcon());
    corvane::installChineseQtTranslations(app);

    // A second corvane in the same folder would sound every call twice.
    // The service corvaned holds the lock too while it plays: then the
    // window takes the calls over from it when its engine starts, and the
    // service takes them back when the window ends (handover/).
    corvane::InstanceLock lock(QDir::currentPath(), QStringLiteral("corvane"));
    corvane::HandoverClient service;
    if (lock.state() == corvane::InstanceLock::State::HeldElsewhere
        && !service.connectToService(QDir::currentPath())) {
        QMessageBox::warning(nullptr, QStringLiteral("Corvane"),
                             lock.alreadyRunningMessage(QStringLiteral("放号程序")));
        return 1;
    }
    // Shows the launcher's restart loop that the event loop still runs; one
    // that stops answering is ended and started again.
    const corvane::Heartbeat heartbeat(QDir::currentPath(), QStringLiteral("corvane"));

    corvane::RecorderShutdown shutdown;

    if (!corvane::gbk::available()) {
        std::fputs("corvane: the GBK (code page 936) converter is not available, so the schedule "
                   "files cannot be read or written. Install Qt with ICU support.\n",
                   stderr);
        return 1;
    }

    // The data folder is the folder corvane starts in, as for the schedule.
    corvane::DutyLogFile dutyLog(QDir::currentPath());
    corvane::PlayJournal journal(dutyLog);
    corvane::KernelClockSync clockSync;

    corvane::SystemClock clock;
    corvane::MediaPlayer player;
    // What became of each play, in the player's words, for its line.
    corvane::reportPlayOutcomes(player, journal);
    corvane::QtFileDialog fileDialog;
    corvane::MessageBoxConfirmation confirmation;
    corvane::MessageBoxNotice notice;
    corvane::PrimaryScreen screen;
    // The schedule as it runs: it sends each call's commands the player's
    // start delay ahead of its second, naming the second as the moment to
    // sound, and reports every play to the journal.
    corvane::DutyEngine engine(clock, player);
    engine.reportTo(journal);
    // A duty log that cannot be written shows in the main window where a
    // failed call shows, until the operator has seen it: the record of the
    // day is at stake.
    QObject::connect(&dutyLog, &corvane::DutyLogFile::writeFailed, &engine, [&engine](const QString &reason) {
        corvane::DutyAlert alert;
        alert.kind = corvane::DutyAlert::Kind::Warning;
        alert.text = QStringLiteral("值班记录写不进去：%1").arg(reason);
        engine.raiseAlert(alert);
    });

    // Declared before the splash so it outlives the splash's hand-over call.
    std::unique_ptr<corvane::system> window;
    corvane::logo splash(clock, screen, [&](const QString &caption) {
        if (service.isConnected()) {
            // The service plays until now: it stops at a whole second and
            // lets the lock go, and this window issues from that second on.
            QString why;
            const QDateTime first = service.takeCalls(3000, &why);
            bool locked = false;
            for (int tries = 0; first.isValid() && !locked && tries < 50; ++tries) {
                locked = lock.tryAgain();
                if (!locked)
                    QThread::msleep(20);
            }
            if (!locked) {
                qWarning("corvane: the service did not give the calls over (%s)", qPrintable(why));
                QMessageBox::warning(nullptr, QStringLiteral("Corvane"),
                                     lock.alreadyRunningMessage(QStringLiteral("放号程序")));
                QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
                return;
            }
            engine.resumeCallsFrom(first);
            engine.setQuitDetail(
                QStringLiteral("the operator quit the window: corvaned takes the calls back"));
            QObject::connect(&engine, &corvane::DutyEngine::secondIssued, &service,
                             [&engine, &service] { service.issued(engine.lastIssuedSecond()); });
            QObject::connect(&app, &QCoreApplication::aboutToQuit, &service, [&service, &shutdown] {
                service.ending(shutdown.lastSignal() != 0 ? corvane::TerminationSignals::nameOf(shutdown.lastSignal())
                                                          : QStringLiteral("its window closed (退出 or the session's end)"));
            });
        }
        // The data folder is the folder corvane starts in.
        engine.start(QDir::currentPath());
        window = std::make_unique<corvane::system>(
            engine, fileDialog, confirmation, notice,
            [&window, &dutyLog] { corvane::showRecorderWindow(window->startDir(), window.get(), &dutyLog); },
            [&window] { corvane::frmAbout::open(window.get()); });
        window->watchClockSync(clockSync);
        window->setWindowIcon(corvane::programIcon());
        // The banner's weekday caption names the table that plays, unless
        // a date exception decides it: the window's own title says so then.
        if (engine.liveReason() == corvane::LiveSchedule::Reason::Today)
            window->setWindowTitle(caption);
        window->show();
        corvane::recoverRecordingsAtStart(window->startDir(), [&dutyLog, &clock](const auto &takes) {
            corvane::logRecoveredTakes(takes, dutyLog, clock, corvane::RecorderVariant::recordWindow().programmes);
        });
    });
    splash.show();
    return app.exec();
}
