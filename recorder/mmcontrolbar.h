#pragma once

#include <QStringList>
#include <QWidget>

namespace corvane {

// The recorder component as the operator sees it: a compact bar with the
// device state, the elapsed recording time and a live input level meter.
// When something needs the operator's eye (a folder that cannot be
// written, no input, a full disk, a failed save, or the outcome of a save)
// a short status text takes the state's place, in red for errors and dark
// orange for warnings, with the details in the bar's tooltip. A passive
// view: it shows what it is given and handles no input.
class MMControlBar : public QWidget
{
    Q_OBJECT
public:
    enum class DeviceState {
        NotOpen,
        Stopped,
        Recording,
    };
    enum class StatusLevel {
        Info,
        Warning,
        Error,
    };

    explicit MMControlBar(QWidget *parent = nullptr);

    void setDeviceState(DeviceState state);
    void setElapsedFrames(qint64 frames);
    // Peak level of the latest input block, 0.0 to 1.0.
    void setLevel(float peak);
    // `text` empty: the device state shows. `detail` becomes the tooltip.
    void setStatus(const QString &text, StatusLevel level, const QString &detail);
    // Every status text the bar may be given: its font is the largest in
    // which each of them, and each state text, fits whole.
    void setStatusTexts(const QStringList &texts);

    DeviceState deviceState() const { return m_state; }
    QString stateText() const;
    QString statusText() const { return m_status; }
    StatusLevel statusLevel() const { return m_level; }
    // What the text area shows: the status text, else the state text.
    QString shownText() const;
    QString elapsedText() const;
    float meterPosition() const { return m_meter; }

    // Where the state or status text and the elapsed time are drawn.
    QRect textRect() const;
    QRect elapsedRect() const;
    // Every text the text area may show.
    QStringList textsToFit() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect topRow() const;
    void fitFont();

    DeviceState m_state = DeviceState::NotOpen;
    qint64 m_frames = 0;
    float m_meter = 0.0f;
    QString m_status;
    StatusLevel m_level = StatusLevel::Info;
    QStringList m_statusTexts;
};

} // namespace corvane
