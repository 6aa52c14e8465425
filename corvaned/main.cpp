// corvaned: the bugle-call player with no one logged in. It runs the same
// duty engine as corvane over the same data folder (tables, date
// exceptions, player, duty log, day-ahead check), with no display and
// nothing shown: every outcome goes to the duty log. A systemd user unit
// runs it from boot (`corvanectl service on`).
//
// It holds the folder's calls lock (".corvane.lock") while it plays. A
// corvane window started in the folder takes the calls over through a
// local socket in the user's runtime folder and gives them back when it
// ends (handover/). SIGTERM, SIGINT and SIGHUP end it cleanly: the duty log
// says who plays from then on, is written out, and the lock goes.
#include "callkeeper.h"
#include "clock.h"
#include "dutyengine.h"
#include "dutylogfile.h"
#include "gbk.h"
#include "handoverserver.h"
#include "instancelock.h"
#include "gstreamersetup.h"
#include "mediaplayer.h"
#include "playeroutcomes.h"
#include "playjournal.h"
#include "runtimesocket.h"
#include "serviceduty.h"
#include "servicemanager.h"
#include "terminationsignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

// The engine stops and resumes its calls for the hand-over.
class EngineKeeper final : public corvane::CallKeeper
{
public:
    explicit EngineKeeper(corvane::DutyEngine &engine)
        : m_engine(engine)
    {
    }
    QDateTime holdCalls() override { return m_engine.holdCalls(); }
    void resumeCallsFrom(const QDateTime &first) override { m_engine.resumeCallsFrom(first); }

private:
    corvane::DutyEngine &m_engine;
};

// The folder's calls lock, the one corvane takes.
class CallsLock final : public corvane::FolderLock
{
public:
    explicit CallsLock(const QString &folder)
        : m_folder(folder)
    {
    }
    bool tryAcquire() override
    {
        if (!m_lock) {
            m_lock.emplace(m_folder, QStringLiteral("corvane"));
            return m_lock->state() == corvane::InstanceLock::State::Acquired;
        }
        return m_lock->tryAgain();
    }
    void release() override
    {
        if (m_lock)
            m_lock->release();
    }

private:
    QString m_folder;
    std::optional<corvane::InstanceLock> m_lock;
};

void usage()
{
    std::fputs("usage: corvaned [--dir DIR]\n"
               "\n"
               "Plays the bugle calls of the data folder DIR (default: the current folder)\n"
               "with no display: the service that a systemd user unit runs from boot\n"
               "(corvanectl service on). A corvane window started in the folder takes\n"
               "the calls over and gives them back when it ends. Everything it does is\n"
               "written to the duty log, DIR/log/YYYY-MM-DD.tsv.\n",
               stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    corvane::pinMediaBackend(); // before the application object exists
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvaned"));

    QString folder = QDir::currentPath();
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            usage();
            return 0;
        }
        if (args[i] == QLatin1String("--dir") && i + 1 < args.size()) {
            folder = args[++i];
            continue;
        }
        std::fprintf(stderr, "corvaned: unknown argument \"%s\"\n", qPrintable(args[i]));
        usage();
        return 2;
    }
    folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "corvaned: cannot make the data folder %s\n", qPrintable(folder));
        return 1;
    }
    // The player finds the calls' files relative to the current folder, as
    // in corvane, which always runs in its data folder.
    if (!QDir::setCurrent(folder)) {
        std::fprintf(stderr, "corvaned: cannot enter the data folder %s\n", qPrintable(folder));
        return 1;
    }
    if (!corvane::gbk::available()) {
        std::fputs("corvaned: the GBK (code page 936) converter is not available, so the schedule "
                   "files cannot be read. Install Qt with ICU support.\n",
                   stderr);
        return 1;
    }
    // One service a folder: only it may answer on the folder's socket.
    const corvane::InstanceLock serviceLock(folder, QStringLiteral("corvaned"));
    if (serviceLock.state() == corvane::InstanceLock::State::HeldElsewhere) {
        std::fprintf(stderr, "corvaned: another corvaned already serves %s\n", qPrintable(folder));
        return 1;
    }

    corvane::TerminationSignals terminations;
    corvane::ServiceManager serviceManager;

    corvane::DutyLogFile dutyLog(folder);
    corvane::PlayJournal journal(dutyLog);
    corvane::SystemClock clock;
    corvane::MediaPlayer player;
    corvane::reportPlayOutcomes(player, journal);

    corvane::DutyEngine engine(clock, player);
    engine.reportTo(journal);
    EngineKeeper keeper(engine);
    CallsLock callsLock(folder);
    corvane::ServiceDuty duty([&clock] { return clock.now(); }, keeper, callsLock, dutyLog);
    corvane::HandoverServer server(duty);

    const corvane::handover::RuntimeSocket where = corvane::handover::RuntimeSocket::forDataFolder(folder);
    QString error = where.error;
    if (where.path.isEmpty() || !server.listen(where.path, &error))
        std::fprintf(stderr, "corvaned: no window can take the calls over (%s)\n", qPrintable(error));

    QObject::connect(&duty, &corvane::ServiceDuty::stateChanged, &serviceManager,
                     [&serviceManager, &folder](corvane::ServiceDuty::State state) {
                         switch (state) {
                         case corvane::ServiceDuty::State::Playing:
                             serviceManager.status(QStringLiteral("plays the calls of %1").arg(folder));
                             break;
                         case corvane::ServiceDuty::State::StandingBy:
                             serviceManager.status(QStringLiteral("stands by: a corvane window plays the calls"));
                             break;
                         case corvane::ServiceDuty::State::WaitingForLock:
                             serviceManager.status(QStringLiteral("waits for the folder's lock"));
                             break;
                         case corvane::ServiceDuty::State::Idle:
                         case corvane::ServiceDuty::State::Ended:
                             break;
                         }
                     });
    QObject::connect(&terminations, &corvane::TerminationSignals::received, &app, [&](int signo) {
        serviceManager.stopping();
        duty.end(corvane::TerminationSignals::nameOf(signo));
        engine.stop();
        server.close();
        QCoreApplication::quit();
    });

    duty.start();
    engine.start(folder);
    serviceManager.ready(duty.state() == corvane::ServiceDuty::State::Playing
                             ? QStringLiteral("plays the calls of %1").arg(folder)
                             : QStringLiteral("waits for the folder's lock"));
    return app.exec();
}
