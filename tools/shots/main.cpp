// corvane_shots OUT_DIR: pictures of the start-up banner halfway through its
// slide, of the About dialog (with the message of its system information
// button) and of the main window's duty line in each of its states at both
// heights, taken on the current display. Run by tools/screenshots.sh under a
// private Xvfb with a window manager.
#include "clock.h"
#include "dutyengine.h"
#include "dutylog.h"
#include "dutylogformat.h"
#include "fieldfile.h"
#include "filewriter.h"
#include "frmabout.h"
#include "logo.h"
#include "messageboxconfirmation.h"
#include "messageboxnotice.h"
#include "player.h"
#include "playjournal.h"
#include "primaryscreen.h"
#include "qtfiledialog.h"
#include "schedulefiles.h"
#include "system.h"
#include "systemlayout.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>

using namespace corvane;

namespace {

// Lets the window system map and paint what was shown.
void settle(int ms = 400)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(const QPixmap &pixmap, const QString &path)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (pixmap.isNull() || !buffer.open(QIODevice::WriteOnly) || !pixmap.save(&buffer, "PNG")) {
        std::fprintf(stderr, "corvane_shots: could not make %s\n", qPrintable(path));
        return false;
    }
    if (const WriteResult written = writeFile(path, png); !written) {
        std::fprintf(stderr, "corvane_shots: %s\n", qPrintable(written.message()));
        return false;
    }
    std::printf("corvane_shots: %s (%dx%d)\n", qPrintable(path), pixmap.width(), pixmap.height());
    return true;
}

// The banner halfway to the middle of the screen, as the screen shows it:
// a band of the screen as wide as the screen, a little taller than the banner.
bool shootSplash(const QString &outDir)
{
    SystemClock clock;
    PrimaryScreen screen;
    logo splash(clock, screen, [](const QString &) {});
    splash.slideTimer->stop();
    const int half = SlideMotion::stepsToArrival(screen.widthTwips(), screen.toTwips(splash.width())) / 2;
    for (int i = 0; i < half; ++i)
        splash.slideStep();
    splash.show();
    settle();
    QScreen *qscreen = QGuiApplication::primaryScreen();
    const QRect band(0, splash.y() - 24, qscreen->geometry().width(), splash.height() + 48);
    return save(qscreen->grabWindow(0, band.x(), band.y(), band.width(), band.height()),
                outDir + QStringLiteral("/splash-halfway.png"));
}

bool shootAbout(const QString &outDir)
{
    frmAbout dialog;
    dialog.show();
    settle();
    QScreen *qscreen = QGuiApplication::primaryScreen();
    // With its frame and title bar, as the window manager draws them.
    const QRect frame = dialog.frameGeometry();
    bool ok = save(qscreen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()),
                   outDir + QStringLiteral("/about.png"));

    // The system information button on a system without that program.
    QTimer::singleShot(0, &dialog, [&] {
        settle();
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            std::fprintf(stderr, "corvane_shots: the message box did not open\n");
            ok = false;
            return;
        }
        const QRect boxFrame = box->frameGeometry();
        ok = save(qscreen->grabWindow(0, boxFrame.x(), boxFrame.y(), boxFrame.width(), boxFrame.height()),
                  outDir + QStringLiteral("/about-sysinfo-message.png"))
            && ok;
        box->button(QMessageBox::Ok)->click();
    });
    dialog.sysInfoButton->click();
    return ok;
}

// A player that sounds nothing and says what the shots need it to say.
class QuietPlayer final : public Player
{
public:
    void stop() override { reportProgress({}); }
    void openAt(const QString &, TimePoint) override {}
    void say(const Progress &progress) { reportProgress(progress); }
};

// The main window over a virtual Wednesday morning, its duty line in each
// state, collapsed and expanded: corvane-duty-STATE-collapsed.png and
// corvane-duty-STATE-expanded.png.
bool shootDutyLine(const QString &outDir)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QDate wednesday(2026, 12, 16);
    constexpr int Wednesday = 4;
    const ScheduleFiles files(dir.path());
    files.createSetupDir();
    auto field = [&](int index, const QString &text) {
        return bool(FieldFile::save(files.fieldPath(index, Wednesday), text));
    };
    bool ok = field(ScheduleTable::bugleTimeIndex(0, 0), QStringLiteral("06:30:00"))
              && field(ScheduleTable::bugleTimeIndex(1, 0), QStringLiteral("08:00:01"))
              && field(ScheduleTable::musicTimeIndex(1), QStringLiteral("08:00:00"))
              && field(ScheduleTable::musicPathIndex(1), QStringLiteral("/音乐/军歌联唱.mp3"))
              && field(ScheduleTable::bugleTimeIndex(2, 0), QStringLiteral("11:30:00"));
    // This morning's reveille, in the log of a run before this one.
    QDir(dir.path()).mkpath(dutylogformat::folderName());
    DutyEntry reveille;
    reveille.when = QDateTime(wednesday, QTime(6, 30, 0));
    reveille.field = ScheduleTable::bugleTimeIndex(0, 0);
    reveille.role = ScheduleTable::fieldRole(reveille.field);
    reveille.file = ScheduleTable::bugleCallFile(0);
    reveille.outcome = DutyOutcome::Played;
    ok = bool(writeFile(dutylogformat::filePath(dir.path(), wednesday), dutylogformat::formatLine(reveille))) && ok;

    VirtualClock clock(QDateTime(wednesday, QTime(7, 59, 59)));
    QuietPlayer player;
    MemoryDutyLog log;
    PlayJournal journal(log);
    DutyEngine engine(clock, player);
    engine.reportTo(journal);
    engine.start(dir.path());
    engine.stop(); // the virtual clock is ticked by hand
    QtFileDialog fileDialog;
    MessageBoxConfirmation confirmation;
    MessageBoxNotice notice;
    corvane::system window(engine, fileDialog, confirmation, notice);
    window.setWindowTitle(systemlayout::windowTitle(Wednesday));
    window.show();
    engine.tickNow();
    settle(800);

    QScreen *qscreen = QGuiApplication::primaryScreen();
    auto shoot = [&](const QString &state) {
        for (const bool expanded : {false, true}) {
            if (expanded)
                window.editMusicAction->trigger();
            settle(800);
            const QRect frame = window.frameGeometry();
            ok = save(qscreen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()),
                      QStringLiteral("%1/corvane-duty-%2-%3.png")
                          .arg(outDir, state, expanded ? QStringLiteral("expanded") : QStringLiteral("collapsed")))
                 && ok;
            if (expanded)
                window.cancelEditButton->click();
        }
    };

    shoot(QStringLiteral("after-restart"));

    clock.setNow(QDateTime(wednesday, QTime(8, 0, 0)));
    engine.tickNow();
    journal.soundReachedOutput();
    player.say({QStringLiteral("/音乐/军歌联唱.mp3"), 83s, 220s});
    shoot(QStringLiteral("now-playing"));

    clock.setNow(QDateTime(wednesday, QTime(8, 0, 1)));
    engine.tickNow(); // 开饭号 has no file
    player.say({});
    journal.fileMissing();
    journal.playerFinished();
    shoot(QStringLiteral("failure"));
    engine.acknowledgeAlerts();

    engine.schedule().choose(2);
    shoot(QStringLiteral("not-todays-table"));
    engine.schedule().choose(Wednesday);

    window.editTimesAction->trigger();
    window.scheduleFields[static_cast<size_t>(ScheduleTable::bugleTimeIndex(2, 0))]->setText(
        QStringLiteral("11:45:00"));
    window.cancelEditButton->click();
    clock.setNow(QDateTime(wednesday, QTime(8, 0, 2))); // the time typed counts from the next second
    engine.tickNow();
    shoot(QStringLiteral("unsaved-edits"));

    window.editTimesAction->trigger();
    window.saveTimesButton->click();
    shoot(QStringLiteral("saved"));

    settle(corvane::system::SavedMessageMs); // the save's message goes
    shoot(QStringLiteral("next-and-last"));
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane_shots OUT_DIR\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    const bool splashOk = shootSplash(outDir);
    const bool aboutOk = shootAbout(outDir);
    const bool dutyOk = shootDutyLine(outDir);
    return splashOk && aboutOk && dutyOk ? 0 : 1;
}
