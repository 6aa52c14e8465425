// corvane: the bugle-call player. The program starts with the sliding
// banner; its hand-over creates the main window (which runs the main
// window's start-up), titles it with today's weekday and shows it. From then
// on the main window owns the program: closing it ends everything (so do
// SIGTERM, SIGINT, SIGHUP and the end of the desktop session, which close
// every window, saving a recording under way).
#include "clock.h"
#include "frmabout.h"
#include "gbk.h"
#include "images.h"
#include "instancelock.h"
#include "logo.h"
#include "mediabackend.h"
#include "mediaplayer.h"
#include "messageboxconfirmation.h"
#include "messageboxnotice.h"
#include "primaryscreen.h"
#include "qtchinese.h"
#include "qtfiledialog.h"
#include "recordershutdown.h"
#include "recorderwindows.h"
#include "system.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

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
    const corvane::InstanceLock lock(QDir::currentPath(), QStringLiteral("corvane"));
    if (lock.state() == corvane::InstanceLock::State::HeldElsewhere) {
        QMessageBox::warning(nullptr, QStringLiteral("Corvane"),
                             lock.alreadyRunningMessage(QStringLiteral("放号程序")));
        return 1;
    }

    corvane::RecorderShutdown shutdown;

    if (!corvane::gbk::available()) {
        std::fputs("corvane: the GBK (code page 936) converter is not available, so the schedule "
                   "files cannot be read or written. Install Qt with ICU support.\n",
                   stderr);
        return 1;
    }

    corvane::SystemClock clock;
    corvane::MediaPlayer player;
    corvane::QtFileDialog fileDialog;
    corvane::MessageBoxConfirmation confirmation;
    corvane::MessageBoxNotice notice;
    corvane::PrimaryScreen screen;

    // Declared before the splash so it outlives the splash's hand-over call.
    std::unique_ptr<corvane::system> window;
    corvane::logo splash(clock, screen, [&](const QString &caption) {
        window = std::make_unique<corvane::system>(
            clock, player, fileDialog, confirmation, notice,
            [&window] { corvane::showRecorderWindow(window->startDir(), window.get()); },
            [&window] { corvane::frmAbout::open(window.get()); });
        window->setWindowIcon(corvane::programIcon());
        window->setWindowTitle(caption);
        window->show();
        corvane::recoverRecordingsAtStart(window->startDir());
    });
    splash.show();
    return app.exec();
}
