// Backend set-up that needs no sound: the pinned backend name.
#include "gstreamersetup.h"

#include <QTest>

using namespace corvane;

// Each slot sets or clears QT_MEDIA_BACKEND before pinning, so neither result depends on slot
// order or on the environment the test was started in.
class TestMediaBackend : public QObject
{
    Q_OBJECT
private slots:
    void pin_setsGstreamerWhenUnset();
    void pin_keepsAChoiceAlreadyMade();
};

void TestMediaBackend::pin_setsGstreamerWhenUnset()
{
    qunsetenv("QT_MEDIA_BACKEND");
    pinMediaBackend();
    QCOMPARE(qgetenv("QT_MEDIA_BACKEND"), QByteArray("gstreamer"));
}

void TestMediaBackend::pin_keepsAChoiceAlreadyMade()
{
    // A value already set must survive the pin.
    qputenv("QT_MEDIA_BACKEND", QByteArray("ffmpeg"));
    pinMediaBackend();
    QCOMPARE(qgetenv("QT_MEDIA_BACKEND"), QByteArray("ffmpeg"));
}

QTEST_GUILESS_MAIN(TestMediaBackend)
#include "tst_mediabackend.moc"
