// corvane: the bugle-call player. Wires the real clock, player and dialogs
// into the main window and runs until that window closes.
#include "clock.h"
#include "clocktext.h"
#include "gbk.h"
#include "mediabackend.h"
#include "mediaplayer.h"
#include "messageboxconfirmation.h"
#include "qtfiledialog.h"
#include "system.h"
#include "systemlayout.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    corvane::pinMediaBackend(); // before the application object exists
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));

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

    corvane::system window(clock, player, fileDialog, confirmation);
    window.setWindowTitle(corvane::systemlayout::windowTitle(corvane::weekdayNumber(clock.now().date())));
    window.show();
    return app.exec();
}
