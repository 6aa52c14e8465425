#include "slidemotion.h"

#include <array>

namespace corvane {

void SlideMotion::place(int screenWidth, int screenHeight, int windowHeight)
{
    m_left = screenWidth;
    m_top = (screenHeight - windowHeight) / 2.0;
    m_steps = 0;
    m_arrived = false;
    m_stopped = false;
}

SlideMotion::Step SlideMotion::step(int screenWidth, int windowWidth)
{
    if (m_arrived || m_stopped)
        return Step::Stopped;
    m_left -= stepTwips;
    ++m_steps;
    // left <= (screen - window) / 2, compared without dividing so that a
    // negative, odd difference (a screen narrower than the banner) is exact.
    if (2 * qint64(m_left) <= qint64(screenWidth) - windowWidth) {
        m_arrived = true;
        return Step::Arrived;
    }
    return Step::Sliding;
}

void SlideMotion::stop()
{
    m_stopped = true;
}

int SlideMotion::stepsToArrival(int screenWidth, int windowWidth)
{
    // screenWidth - 150k <= (screenWidth - windowWidth) / 2
    // <=> 300k >= screenWidth + windowWidth
    const qint64 need = qint64(screenWidth) + windowWidth;
    if (need <= 0)
        return 1; // the first step always counts
    return int((need + 2 * stepTwips - 1) / (2 * stepTwips));
}

QString weekdayCaption(int weekdayNumber)
{
    static const std::array<const char16_t *, 7> captions = {
        u"星期日放号程序",
        u"星期一放号程序",
        u"星期二放号程序",
        u"星期三放号程序",
        u"星期四放号程序",
        u"星期五放号程序",
        u"星期六放号程序",
    };
    if (weekdayNumber < 1 || weekdayNumber > 7)
        return QString();
    return QString::fromUtf16(captions[weekdayNumber - 1]);
}

} // namespace corvane
