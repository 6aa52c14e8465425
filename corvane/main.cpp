// corvane: the bugle-call player. Wires the real clock, player and dialogs
// into the main window and runs until that window closes.
#include "clock.h"
#include "clocktext.h"
#include "gbk.h"
#include "messageboxconfirmation.h"
#include "player.h"
#include "qtfiledialog.h"
#include "system.h"
#include "systemlayout.h"

#include <QApplication>

#include <cstdio>

namespace {

// Stands in until the Qt Multimedia player is part of the build: the
// schedule runs and nothing sounds.
class SilentPlayer final : public corvane::Player
{
public:
    void stop() override {}
    void open(const QString &) override {}
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));

    if (!corvane::gbk::available()) {
        std::fputs("corvane: the GBK (code page 936) converter is not available, so the schedule "
                   "files cannot be read or written. Install Qt with ICU support.\n",
                   stderr);
        return 1;
    }

    corvane::SystemClock clock;
    SilentPlayer player;
    corvane::QtFileDialog fileDialog;
    corvane::MessageBoxConfirmation confirmation;

    corvane::system window(clock, player, fileDialog, confirmation);
    window.setWindowTitle(corvane::systemlayout::windowTitle(corvane::weekdayNumber(clock.now().date())));
    window.show();
    return app.exec();
}
