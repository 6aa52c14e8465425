#pragma once

#include <QLabel>

namespace corvane {

// A label that reports a click: the mouse pressed and released on it. A
// disabled label receives no mouse events and so ignores clicks.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace corvane
