#pragma once

#include <QWidget>

namespace corvane {

// The recorder component as the operator sees it: a compact bar with the
// device state, the elapsed recording time and a live input level meter.
// A passive view: it shows what it is given and handles no input.
class MMControlBar : public QWidget
{
    Q_OBJECT
public:
    enum class DeviceState {
        NotOpen,
        Stopped,
        Recording,
    };

    explicit MMControlBar(QWidget *parent = nullptr);

    void setDeviceState(DeviceState state);
    void setElapsedFrames(qint64 frames);
    // Peak level of the latest input block, 0.0 to 1.0.
    void setLevel(float peak);

    DeviceState deviceState() const { return m_state; }
    QString stateText() const;
    QString elapsedText() const;
    float meterPosition() const { return m_meter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DeviceState m_state = DeviceState::NotOpen;
    qint64 m_frames = 0;
    float m_meter = 0.0f;
};

} // namespace corvane
