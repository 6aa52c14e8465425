#pragma once

#include "slidemotion.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QTimer;

namespace corvane {

class Clock;
class ScreenMetrics;

// The start-up banner: a borderless window that slides in from beyond the
// right edge of the screen to its middle, then hands the program over to
// the main window and closes. A double click ends the program instead.
class logo : public QWidget
{
    Q_OBJECT

public:
    // Creates the main window, gives it `caption` as its title and shows it.
    // Runs once, inside the tick that reaches the middle of the screen.
    using HandOver = std::function<void(const QString &caption)>;

    static constexpr int widthTwips = 9615;
    static constexpr int heightTwips = 2865;
    static constexpr int timerIntervalMs = 5;

    // Loads the window: sizes and places it and starts the slide timer.
    // The clock gives today's weekday at the hand-over; the screen is asked
    // on every tick. Both must outlive the window.
    logo(const Clock &clock, const ScreenMetrics &screen, HandOver handOver,
         QWidget *parent = nullptr);
    ~logo() override;

    const SlideMotion &motion() const { return m_motion; }
    bool handedOver() const { return m_handedOver; }

    QTimer *slideTimer = nullptr;

public slots:
    // One slide step; on arrival the hand-over, then the window closes.
    void slideStep();
    // Ends the whole program at once.
    void endProgram();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void placeAndStartSliding();
    void moveToMotion();
    void handOver();

    const Clock &m_clock;
    const ScreenMetrics &m_screen;
    HandOver m_handOver;
    SlideMotion m_motion;
    QImage m_banner;
    bool m_handedOver = false;
};

} // namespace corvane
