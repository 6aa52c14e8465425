/*
 * Tests SlideMotion alone, in twips. It covers placement and the tick on which arrival is reported
 * for several screen widths, checks the closed-form stepsToArrival against the stepped result, and
 * checks that arrival and stop freeze the motion. It also checks that the target follows the
 * widths passed on each step, and covers the weekday captions.
 */
#include "slidemotion.h"

#include <QtTest>

using namespace corvane;

namespace {

// The banner's size in twips, the same values as logo::widthTwips and logo::heightTwips.
constexpr int bannerWidth = 9615;
constexpr int bannerHeight = 2865;

// Steps until the motion reports its arrival; every earlier step must say
// Sliding. Returns the number of steps, or -1 if it never arrives.
int slideToArrival(SlideMotion &motion, int screenWidth, int windowWidth)
{
    // The 10000-step cap turns a motion that never arrives into -1 instead of an endless loop.
    for (int i = 1; i <= 10000; ++i) {
        const SlideMotion::Step step = motion.step(screenWidth, windowWidth);
        if (step == SlideMotion::Step::Arrived)
            return i;
        if (step != SlideMotion::Step::Sliding)
            return -1;
    }
    return -1;
}

} // namespace

class tst_SlideMotion : public QObject
{
    Q_OBJECT

private slots:
    void place_startsBeyondRightEdgeVerticallyCentred();
    void slide_arrivesOnFirstStepAtOrPastCentre_data();
    void slide_arrivesOnFirstStepAtOrPastCentre();
    void afterArrival_furtherStepsDoNothing();
    void stop_endsSlideWithoutArrival();
    void target_recomputedFromCurrentScreenEveryStep();
    void weekdayCaption_namesTheDay_data();
    void weekdayCaption_namesTheDay();
};

void tst_SlideMotion::place_startsBeyondRightEdgeVerticallyCentred()
{
    SlideMotion motion;
    motion.place(15360, 11520, bannerHeight);
    QCOMPARE(motion.left(), 15360);
    QCOMPARE(motion.top(), 4327.5);
    QCOMPARE(motion.steps(), 0);
    QVERIFY(!motion.arrived());
}

void tst_SlideMotion::slide_arrivesOnFirstStepAtOrPastCentre_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("expectedSteps");
    QTest::addColumn<int>("expectedLeft");

    // After k steps left is screenWidth - 150k; for 15360 the centre is (15360 - 9615) / 2 =
    // 2872.5, step 83 leaves 2910 and step 84 leaves 2760, the first at or past it.
    QTest::newRow("1024 px screen stops 112.5 twips left of centre") << 15360 << 84 << 2760;
    QTest::newRow("800 px screen stops 142.5 twips left of centre") << 12000 << 73 << 1050;
    // Centre (7500 - 9615) / 2 = -1057.5: step 57 gives -1050, still right of it, and step 58
    // gives -1200.
    QTest::newRow("screen narrower than banner slides to negative target") << 7500 << 58 << -1200;
    // 14385 - 80 * 150 = 2385 equals the centre exactly, and equality counts as arrival.
    QTest::newRow("step landing exactly on centre arrives") << 14385 << 80 << 2385;
    // Centre -4229 / 2 = -2114.5; truncated to -2114 it would let step 50 (left -2114) arrive,
    // while the exact comparison waits for step 51 at -2264.
    QTest::newRow("half-twip negative target is not rounded toward zero") << 5386 << 51 << -2264;
}

void tst_SlideMotion::slide_arrivesOnFirstStepAtOrPastCentre()
{
    QFETCH(int, screenWidth);
    QFETCH(int, expectedSteps);
    QFETCH(int, expectedLeft);

    SlideMotion motion;
    // The screen height only sets the top and has no effect on the horizontal slide.
    motion.place(screenWidth, 9000, bannerHeight);
    QCOMPARE(slideToArrival(motion, screenWidth, bannerWidth), expectedSteps);
    QCOMPARE(motion.left(), expectedLeft);
    QCOMPARE(motion.steps(), expectedSteps);
    QVERIFY(motion.arrived());
    // The closed form must agree with the stepping: for 15360, (15360 + 9615 + 299) / 300 = 84.
    QCOMPARE(SlideMotion::stepsToArrival(screenWidth, bannerWidth), expectedSteps);
    // Stopped less than one step left of the exact centre.
    const double centre = (screenWidth - bannerWidth) / 2.0;
    QVERIFY(motion.left() <= centre);
    QVERIFY(motion.left() > centre - SlideMotion::stepTwips);
}

void tst_SlideMotion::afterArrival_furtherStepsDoNothing()
{
    SlideMotion motion;
    motion.place(15360, 11520, bannerHeight);
    QCOMPARE(slideToArrival(motion, 15360, bannerWidth), 84);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(motion.step(15360, bannerWidth), SlideMotion::Step::Stopped);
    // Steps after arrival leave left and the step count at their arrival values.
    QCOMPARE(motion.left(), 2760);
    QCOMPARE(motion.steps(), 84);
}

void tst_SlideMotion::stop_endsSlideWithoutArrival()
{
    SlideMotion motion;
    motion.place(15360, 11520, bannerHeight);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(motion.step(15360, bannerWidth), SlideMotion::Step::Sliding);
    motion.stop();
    for (int i = 0; i < 100; ++i)
        QCOMPARE(motion.step(15360, bannerWidth), SlideMotion::Step::Stopped);
    QVERIFY(!motion.arrived());
    // Ten steps of 150 from 15360 leave 13860, unchanged by the stopped steps.
    QCOMPARE(motion.left(), 15360 - 10 * 150);
}

void tst_SlideMotion::target_recomputedFromCurrentScreenEveryStep()
{
    // The screen shrinks from 1024 to 800 pixels after 40 steps: the banner
    // goes on to the new, smaller centre (1192.5) instead of stopping at the
    // old one (2872.5).
    SlideMotion motion;
    motion.place(15360, 11520, bannerHeight);
    for (int i = 0; i < 40; ++i)
        QCOMPARE(motion.step(15360, bannerWidth), SlideMotion::Step::Sliding);
    // Going on from left 9360 against the 800-pixel screen, 15360 - 150k <= 1192.5 first holds at
    // k = 95, 55 steps more.
    const int more = slideToArrival(motion, 12000, bannerWidth);
    QCOMPARE(40 + more, 95);
    QCOMPARE(motion.left(), 15360 - 95 * 150);

    // A window that grows mid-slide moves the target left as well.
    SlideMotion wider;
    wider.place(15360, 11520, bannerHeight);
    for (int i = 0; i < 80; ++i)
        QCOMPARE(wider.step(15360, bannerWidth), SlideMotion::Step::Sliding);
    // Step 81 leaves left 3210, still right of the target 0; left reaches 0 or less at step 103,
    // 22 steps later.
    QCOMPARE(wider.step(15360, 15360), SlideMotion::Step::Sliding); // target 0
    QCOMPARE(slideToArrival(wider, 15360, 15360), 22);
    QCOMPARE(wider.left(), 15360 - 103 * 150);
}

void tst_SlideMotion::weekdayCaption_namesTheDay_data()
{
    QTest::addColumn<int>("weekday");
    QTest::addColumn<QString>("caption");

    QTest::newRow("1 Sunday") << 1 << QStringLiteral("星期日放号程序");
    QTest::newRow("2 Monday") << 2 << QStringLiteral("星期一放号程序");
    QTest::newRow("3 Tuesday") << 3 << QStringLiteral("星期二放号程序");
    QTest::newRow("4 Wednesday") << 4 << QStringLiteral("星期三放号程序");
    QTest::newRow("5 Thursday") << 5 << QStringLiteral("星期四放号程序");
    QTest::newRow("6 Friday") << 6 << QStringLiteral("星期五放号程序");
    QTest::newRow("7 Saturday") << 7 << QStringLiteral("星期六放号程序");
    QTest::newRow("0 is no weekday") << 0 << QString();
    QTest::newRow("8 is no weekday") << 8 << QString();
}

void tst_SlideMotion::weekdayCaption_namesTheDay()
{
    QFETCH(int, weekday);
    QFETCH(QString, caption);
    QCOMPARE(weekdayCaption(weekday), caption);
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_SlideMotion)
#include "tst_slidemotion.moc"
