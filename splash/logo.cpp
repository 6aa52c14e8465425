/*
 * Runs the start-up banner: the constructor sizes the window, places it beyond the right edge and
 * starts a 5 ms timer whose ticks advance a SlideMotion and move the window to match. The arriving
 * tick hands over and closes the window, while a double click stops timer and motion and exits the
 * event loop; m_handedOver keeps the two endings apart.
 */
#include "logo.h"

#include "clock.h"
#include "clocktext.h"
#include "images.h"
#include "screenmetrics.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace corvane {

logo::logo(const Clock &clock, const ScreenMetrics &screen, HandOver handOver, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    , m_clock(clock)
    , m_screen(screen)
    , m_handOver(std::move(handOver))
    , m_banner(bannerImage())
{
    placeAndStartSliding();
}

logo::~logo() = default;

void logo::placeAndStartSliding()
{
    setWindowTitle(QStringLiteral("Corvane"));
    setWindowIcon(programIcon());
    setFixedSize(m_screen.toPixels(widthTwips), m_screen.toPixels(heightTwips));

    m_motion.place(m_screen.widthTwips(), m_screen.heightTwips(), m_screen.toTwips(height()));
    moveToMotion();

    slideTimer = new QTimer(this);
    slideTimer->setTimerType(Qt::PreciseTimer);
    slideTimer->setInterval(timerIntervalMs);
    connect(slideTimer, &QTimer::timeout, this, &logo::slideStep);
    slideTimer->start();
}

void logo::moveToMotion()
{
    const QPoint origin = m_screen.geometry().topLeft();
    // The top is a qreal that can hold half a twip, so it is converted here rather than through
    // the int toPixels: 4327.5 twips at 96 DPI is 288.5 pixels, rounded to 289.
    move(origin.x() + m_screen.toPixels(m_motion.left()),
         origin.y() + qRound(m_motion.top() * m_screen.logicalDpi() / 1440.0));
}

void logo::slideStep()
{
    // The window's own width is turned back into twips, so the target follows the window's current
    // size.
    const SlideMotion::Step step = m_motion.step(m_screen.widthTwips(), m_screen.toTwips(width()));
    if (step == SlideMotion::Step::Stopped)
        return;
    moveToMotion();
    if (step == SlideMotion::Step::Arrived)
        handOver();
}

void logo::handOver()
{
    // The timer stops first: the main window's start-up runs inside this
    // tick and must not see another one.
    slideTimer->stop();
    // Only the first arrival hands over; any later call ends here once the timer is stopped.
    if (m_handedOver)
        return;
    m_handedOver = true;
    const QString caption = weekdayCaption(weekdayNumber(m_clock.now().date()));
    if (m_handOver)
        m_handOver(caption);
    // The window closes only after the callback, so the banner stays shown while the main window
    // starts.
    close();
}

void logo::endProgram()
{
    // Once the program has been handed over, a double click no longer ends it.
    if (m_handedOver)
        return;
    slideTimer->stop();
    // Stopping the motion as well makes any tick still queued return Stopped and move nothing.
    m_motion.stop();
    QCoreApplication::exit(0);
}

void logo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The black fill covers whatever part of the window the banner image leaves uncovered.
    painter.fillRect(rect(), Qt::black);
    // Unscaled, from the top-left corner; what does not fit is cut off.
    painter.drawImage(QPoint(0, 0), m_banner);
}

void logo::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    endProgram();
}

} // namespace corvane
