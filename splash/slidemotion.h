#pragma once

#include <QString>

namespace corvane {

// The slide of the start-up banner, in twips (1/1440 inch). It starts just
// beyond the right edge of the screen, vertically centred, and moves a fixed
// step to the left per tick until it reaches the centred position; that tick
// is the arrival, reported once. The target is recomputed on every step from
// the screen and window widths of that moment, so a screen change during the
// slide is followed.
class SlideMotion
{
public:
    static constexpr int stepTwips = 150;

    enum class Step {
        Sliding, // moved, not yet there
        Arrived, // moved and reached the target: hand over now
        Stopped, // already arrived or stopped: nothing moved
    };

    // left = screen width, top = (screen height - window height) / 2.
    void place(int screenWidth, int screenHeight, int windowHeight);

    // One tick: move left by one step, then test against the target
    // (screen width - window width) / 2.
    Step step(int screenWidth, int windowWidth);

    // Ends the slide without an arrival (the user ended the program).
    void stop();

    int left() const { return m_left; }
    qreal top() const { return m_top; }
    int steps() const { return m_steps; }
    bool arrived() const { return m_arrived; }
    bool stopped() const { return m_stopped; }

    // The smallest k with screenWidth - step * k <= (screenWidth - windowWidth) / 2.
    static int stepsToArrival(int screenWidth, int windowWidth);

private:
    int m_left = 0;
    qreal m_top = 0;
    int m_steps = 0;
    bool m_arrived = false;
    bool m_stopped = false;
};

// The main window's title for a weekday number (1 = Sunday ... 7 = Saturday):
// the day's name followed by 放号程序. Empty for a number outside 1..7.
QString weekdayCaption(int weekdayNumber);

} // namespace corvane
