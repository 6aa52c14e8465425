// Audio sinks opened and closed on one thread while others are being set up
// on another, as the player's entries do on threads of their own: the
// process survives once the sinks' shared main loop is held.
#include "gstreamersetup.h"
#include "sinkmainloop.h"
#include "soundserver.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <gst/gst.h>

using namespace corvane;

class TestSinkMainLoop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void hold_isKeptAndIsNoPlayingSink();
    void sinksOnSeveralThreads_processSurvives();
};

void TestSinkMainLoop::initTestCase()
{
    CORVANE_REQUIRE_SOUND_SERVER();
    // As the player does: every sink made from here on is tuned.
    setAudioSinkBuffer(std::chrono::milliseconds(50), std::chrono::milliseconds(10));
}

void TestSinkMainLoop::hold_isKeptAndIsNoPlayingSink()
{
    QVERIFY(holdAudioSinkMainLoop());
    QVERIFY(holdAudioSinkMainLoop());
    // The idle sink is not one the player plays through: it is left as it
    // is, and a sink made after it is tuned.
    QCOMPARE(audioSinksTuned(), 0);
    GstElement *sink = gst_element_factory_make("pulsesink", nullptr);
    QVERIFY(sink != nullptr);
    gst_object_unref(sink);
    QCOMPARE(audioSinksTuned(), 1);
}

void TestSinkMainLoop::sinksOnSeveralThreads_processSurvives()
{
    // Without the hold the loop is freed each time the last open sink
    // closes, and a volume set on another thread at that moment locks the
    // freed loop: the process aborts within a second or two.
    QVERIFY(holdAudioSinkMainLoop());

    std::atomic<bool> done{false};
    std::atomic<int> opened{0};
    std::atomic<int> setUp{0};
    std::thread openAndClose([&] {
        while (!done) {
            GstElement *sink = gst_element_factory_make("pulsesink", nullptr);
            if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS)
                ++opened;
            gst_element_set_state(sink, GST_STATE_NULL);
            gst_object_unref(sink);
        }
    });
    std::thread setVolume([&] {
        while (!done) {
            GstElement *sink = gst_element_factory_make("pulsesink", nullptr);
            g_object_set(sink, "volume", 0.5, "mute", FALSE, nullptr);
            gst_object_unref(sink);
            ++setUp;
        }
    });
    // Three seconds of the two threads racing, longer than the fault took
    // to show: the length of the race is what is tested.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    done = true;
    openAndClose.join();
    setVolume.join();
    qInfo("%d sinks opened and closed, %d set up meanwhile", opened.load(), setUp.load());
    QVERIFY(opened > 20);
    QVERIFY(setUp > 20);
}

QTEST_GUILESS_MAIN(TestSinkMainLoop)
#include "tst_sinkmainloop.moc"
