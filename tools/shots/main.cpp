// corvane_shots OUT_DIR: pictures of the start-up banner halfway through its
// slide and of the About dialog (with the message of its system information
// button), taken on the current display. Run by tools/screenshots.sh under a
// private Xvfb with a window manager.
#include "clock.h"
#include "filewriter.h"
#include "frmabout.h"
#include "logo.h"
#include "primaryscreen.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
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
    splash.Timer1->stop();
    const int half = SlideMotion::stepsToArrival(screen.widthTwips(), screen.toTwips(splash.width())) / 2;
    for (int i = 0; i < half; ++i)
        splash.Timer1_Timer();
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
    dialog.cmdSysInfo->click();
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
    return splashOk && aboutOk ? 0 : 1;
}
