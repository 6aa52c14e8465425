#include "clock.h"
#include "images.h"
#include "logo.h"
#include "screenmetrics.h"

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace corvane;

namespace {

// What the composition root's hand-over does, observed: how often it ran,
// with which caption, and where the splash stood at that moment. Like the
// main window's start-up it creates `setup` in its folder.
struct HandOverProbe
{
    int calls = 0;
    QString caption;
    bool splashVisible = false;
    int stepsAtCall = -1;
    QString setupDir;

    logo::HandOver callback(const logo *const *splash)
    {
        return [this, splash](const QString &text) {
            ++calls;
            caption = text;
            splashVisible = (*splash)->isVisible();
            stepsAtCall = (*splash)->motion().steps();
            if (!setupDir.isEmpty())
                QDir().mkpath(setupDir);
        };
    }
};

QDateTime on(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(7, 59, 58));
}

} // namespace

class tst_Logo : public QObject
{
    Q_OBJECT

private slots:
    void load_borderlessBannerBeyondRightEdgeCentred();
    void paint_drawsBannerUnscaledFromTopLeft();
    void slide_arrivesCentredAndHandsOverInThatTick_data();
    void slide_arrivesCentredAndHandsOverInThatTick();
    void handOver_titleNamesTodaysWeekday_data();
    void handOver_titleNamesTodaysWeekday();
    void realTimer_slidesInAndHandsOverExactlyOnce();
    void doubleClick_endsProgramBeforeHandOver();
};

void tst_Logo::load_borderlessBannerBeyondRightEdgeCentred()
{
    VirtualClock clock;
    FixedScreen screen(QRect(0, 0, 1024, 768), 96);
    logo splash(clock, screen, {});

    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash.windowType(), Qt::SplashScreen); // no taskbar entry
    QCOMPARE(splash.windowTitle(), QStringLiteral("Corvane"));
    QVERIFY(!splash.windowIcon().isNull());
    // 9615 x 2865 twips at 15 twips a pixel.
    QCOMPARE(splash.size(), QSize(641, 191));
    // left = screen width; top = (11520 - 2865) / 2 = 4327.5 twips.
    QCOMPARE(splash.pos(), QPoint(1024, 289));
    QVERIFY(splash.slideTimer->isActive());
    QCOMPARE(splash.slideTimer->interval(), 5);
    QCOMPARE(splash.slideTimer->timerType(), Qt::PreciseTimer);
}

void tst_Logo::paint_drawsBannerUnscaledFromTopLeft()
{
    VirtualClock clock;
    FixedScreen screen(QRect(0, 0, 1024, 768), 96);
    logo splash(clock, screen, {});
    splash.slideTimer->stop();

    const QImage banner = bannerImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(banner.size(), QSize(640, 192));
    const QImage shown = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(641, 191));
    // The window is one row lower than the picture: its last row is cut off.
    QCOMPARE(shown.copy(0, 0, 640, 191), banner.copy(0, 0, 640, 191));
}

void tst_Logo::slide_arrivesCentredAndHandsOverInThatTick_data()
{
    QTest::addColumn<QRect>("screenRect");
    QTest::addColumn<int>("expectedSteps");
    QTest::addColumn<QPoint>("arrivalPos");

    // 15360 twips: arrival at left 2760 twips = 184 px.
    QTest::newRow("1024 x 768") << QRect(0, 0, 1024, 768) << 84 << QPoint(184, 289);
    // 12000 twips: arrival at left 1050 twips = 70 px.
    QTest::newRow("800 x 600") << QRect(0, 0, 800, 600) << 73 << QPoint(70, 205);
    // 7500 twips, under the banner's 9615: the target is negative.
    QTest::newRow("500 x 400 narrower than banner") << QRect(0, 0, 500, 400) << 58 << QPoint(-80, 105);
    // A primary screen that is not at the desktop's origin.
    QTest::newRow("1024 x 768 at 1280,0") << QRect(1280, 0, 1024, 768) << 84 << QPoint(1280 + 184, 289);
}

void tst_Logo::slide_arrivesCentredAndHandsOverInThatTick()
{
    QFETCH(QRect, screenRect);
    QFETCH(int, expectedSteps);
    QFETCH(QPoint, arrivalPos);

    VirtualClock clock;
    FixedScreen screen(screenRect, 96);
    HandOverProbe probe;
    const logo *self = nullptr;
    logo splash(clock, screen, probe.callback(&self));
    self = &splash;
    splash.slideTimer->stop();
    splash.show();

    for (int i = 1; i < expectedSteps; ++i) {
        splash.slideStep();
        QCOMPARE(probe.calls, 0);
        QCOMPARE(splash.x(), screenRect.x() + qRound((screen.widthTwips() - 150 * i) / 15.0));
    }
    splash.slideStep();
    QCOMPARE(probe.calls, 1);
    QCOMPARE(probe.stepsAtCall, expectedSteps);
    QVERIFY(probe.splashVisible); // the main window is shown before the splash closes
    QCOMPARE(splash.pos(), arrivalPos);
    QVERIFY(!splash.isVisible());
    QVERIFY(splash.handedOver());

    // Ticks that might still be queued change nothing.
    for (int i = 0; i < 50; ++i)
        splash.slideStep();
    QCOMPARE(probe.calls, 1);
    QCOMPARE(splash.pos(), arrivalPos);
}

void tst_Logo::handOver_titleNamesTodaysWeekday_data()
{
    QTest::addColumn<QDateTime>("today");
    QTest::addColumn<QString>("caption");

    QTest::newRow("Sunday") << on(2026, 12, 13) << QStringLiteral("星期日放号程序");
    QTest::newRow("Monday") << on(2026, 12, 14) << QStringLiteral("星期一放号程序");
    QTest::newRow("Tuesday") << on(2026, 12, 15) << QStringLiteral("星期二放号程序");
    QTest::newRow("Wednesday") << on(2026, 12, 16) << QStringLiteral("星期三放号程序");
    QTest::newRow("Thursday") << on(2026, 12, 17) << QStringLiteral("星期四放号程序");
    QTest::newRow("Friday") << on(2026, 12, 18) << QStringLiteral("星期五放号程序");
    QTest::newRow("Saturday") << on(2026, 12, 19) << QStringLiteral("星期六放号程序");
    QTest::newRow("leap day 2028, a Tuesday") << on(2028, 2, 29) << QStringLiteral("星期二放号程序");
}

void tst_Logo::handOver_titleNamesTodaysWeekday()
{
    QFETCH(QDateTime, today);
    QFETCH(QString, caption);

    VirtualClock clock(today.addDays(-1));
    FixedScreen screen(QRect(0, 0, 800, 600), 96);
    HandOverProbe probe;
    const logo *self = nullptr;
    logo splash(clock, screen, probe.callback(&self));
    self = &splash;
    splash.slideTimer->stop();
    splash.show();

    for (int i = 0; i < 72; ++i)
        splash.slideStep();
    // Midnight passes during the slide: the day of the arrival counts.
    clock.setNow(today);
    splash.slideStep();
    QCOMPARE(probe.calls, 1);
    QCOMPARE(probe.caption, caption);

    // Later date changes do not reach a title that was given once.
    clock.advance(24 * 3600 * 1000);
    splash.slideStep();
    QCOMPARE(probe.calls, 1);
}

void tst_Logo::realTimer_slidesInAndHandsOverExactlyOnce()
{
    VirtualClock clock(on(2026, 12, 16));
    FixedScreen screen(QRect(0, 0, 1024, 768), 96);
    HandOverProbe probe;
    const logo *self = nullptr;
    logo splash(clock, screen, probe.callback(&self));
    self = &splash;
    splash.show();

    QTRY_COMPARE_WITH_TIMEOUT(probe.calls, 1, 30000);
    QCOMPARE(probe.caption, QStringLiteral("星期三放号程序"));
    QCOMPARE(probe.stepsAtCall, 84);
    QVERIFY(probe.splashVisible);
    QCOMPARE(splash.pos(), QPoint(184, 289));
    QVERIFY(!splash.isVisible());
    QVERIFY(!splash.slideTimer->isActive());
    // Let whatever the event loop still holds run; nothing hands over again.
    QCoreApplication::processEvents();
    QCOMPARE(probe.calls, 1);
}

void tst_Logo::doubleClick_endsProgramBeforeHandOver()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    VirtualClock clock;
    FixedScreen screen(QRect(0, 0, 1024, 768), 96);
    HandOverProbe probe;
    probe.setupDir = dir.filePath(QStringLiteral("setup"));
    const logo *self = nullptr;
    logo splash(clock, screen, probe.callback(&self));
    self = &splash;
    splash.show();

    // Double click the banner on the tenth tick, while the program's event
    // loop runs; QCoreApplication::exit must end that loop.
    int stepsAtClick = -1;
    connect(splash.slideTimer, &QTimer::timeout, this, [&] {
        if (stepsAtClick < 0 && splash.motion().steps() == 10) {
            stepsAtClick = splash.motion().steps();
            QTest::mouseDClick(&splash, Qt::LeftButton, {}, QPoint(320, 96));
        }
    });
    QEventLoop programLoop;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &programLoop, [&] { programLoop.exit(99); });
    guard.start(30000);
    const int exitCode = programLoop.exec();
    guard.stop();

    QCOMPARE(exitCode, 0);
    QCOMPARE(stepsAtClick, 10);
    QCOMPARE(probe.calls, 0);
    QVERIFY(!QFileInfo::exists(probe.setupDir));
    QVERIFY(!splash.slideTimer->isActive());
    QVERIFY(splash.motion().stopped());
    // Even ticks that were already due cannot start the main window now.
    for (int i = 0; i < 200; ++i)
        splash.slideStep();
    QCOMPARE(probe.calls, 0);
    QCOMPARE(splash.motion().steps(), 10);
    QVERIFY(!QFileInfo::exists(probe.setupDir));
}

QTEST_MAIN(tst_Logo)
#include "tst_logo.moc"
