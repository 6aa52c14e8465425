// A recorder program for tests that end it from outside, built as the
// programs are: the standalone window over the real recorder and the system
// clock, RecorderShutdown, and the window armed for its first programme in
// FOLDER with the start time one second ahead. Prints "recording" once sound
// goes into the take.
//
//   recorder_child FOLDER [--quit-after MS]
//
// --quit-after ends the program MS milliseconds later by quitting the
// application, as the end of a desktop session does, without closing the
// window first.
#include "audiorecorder.h"
#include "clock.h"
#include "clocktext.h"
#include "record.h"
#include "recordershutdown.h"
#include "recorderwindows.h"

#include <QApplication>
#include <QDir>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <cstring>

using namespace corvane;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    RecorderShutdown shutdown;
    if (argc < 2) {
        std::fprintf(stderr, "usage: recorder_child FOLDER [--quit-after MS]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    int quitAfter = -1;
    if (argc > 3 && std::strcmp(argv[2], "--quit-after") == 0)
        quitAfter = std::atoi(argv[3]);

    SystemClock clock;
    AudioRecorder recorder;
    Form1 window(recorder, clock, QDir(folder).filePath(QStringLiteral("path.dat")), folder);
    connectRecorder(recorder, window);
    window.show();
    window.onProgrammeChosen(0);
    window.controller().startTimeEdited(clockText(QTime::currentTime().addSecs(1)));

    bool told = false;
    QObject::connect(&recorder, &AudioRecorder::progressed, &app, [&] {
        if (told || recorder.state() != AudioRecorder::State::Recording || recorder.framesRecorded() == 0)
            return;
        told = true;
        std::printf("recording\n");
        std::fflush(stdout);
        if (quitAfter >= 0)
            QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);
    });
    return app.exec();
}
