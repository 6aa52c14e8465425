// quenlix: the broadcast recorder as a program of its own. Wires the real
// clock and recorder into the window Form1 and runs until it closes (also
// on SIGTERM, SIGINT, SIGHUP and at the end of the desktop session, which
// close the window as the operator would, saving a recording under way).
// What it records and meets goes into the duty log of its folder, beside
// corvane's lines (each line is one append, so the two never mix).
#include "audiorecorder.h"
#include "clock.h"
#include "dutylogfile.h"
#include "gbk.h"
#include "heartbeat.h"
#include "instancelock.h"
#include "mmcontrolbar.h"
#include "qtchinese.h"
#include "record.h"
#include "recorderdutylog.h"
#include "recordershutdown.h"
#include "recorderwindows.h"
#include "recordervariant.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Capture is tested on the GStreamer backend; newer Qt defaults to
    // FFmpeg. An explicit choice in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenlix"));
    corvane::installChineseQtTranslations(app);

    // Two recorders in one folder would record the same programme twice.
    const corvane::InstanceLock lock(QDir::currentPath(), QStringLiteral("quenlix"));
    if (lock.state() == corvane::InstanceLock::State::HeldElsewhere) {
        QMessageBox::warning(nullptr, QStringLiteral("Quenlix"),
                             lock.alreadyRunningMessage(QStringLiteral("广播录音程序")));
        return 1;
    }
    // Shows the launcher's restart loop that the event loop still runs; one
    // that stops answering is ended and started again.
    const corvane::Heartbeat heartbeat(QDir::currentPath(), QStringLiteral("quenlix"));

    corvane::RecorderShutdown shutdown;

    if (!corvane::gbk::available()) {
        std::fputs("quenlix: the GBK (code page 936) converter is not available, so path.dat "
                   "cannot be read. Install Qt with ICU support.\n",
                   stderr);
        return 1;
    }

    // path.dat is the file of that name in the folder the program starts in.
    const QString pathFile = QDir::current().absoluteFilePath(QStringLiteral("path.dat"));

    corvane::DutyLogFile dutyLog(QDir::currentPath());
    corvane::SystemClock clock;
    corvane::AudioRecorder recorder;
    corvane::Form1 window(recorder, clock, pathFile, corvane::defaultNewsFolder());
    corvane::connectRecorder(recorder, window);
    corvane::logRecorderEvents(window.controller(), dutyLog, clock);
    window.show();
    return app.exec();
}
