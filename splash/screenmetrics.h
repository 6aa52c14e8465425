#pragma once

#include <QRect>

namespace corvane {

// The screen a window places itself on: its geometry in pixels and its
// logical DPI, which turn twips into pixels. Asked again whenever a window
// needs the current size, so a resolution change is seen.
class ScreenMetrics
{
public:
    virtual ~ScreenMetrics() = default;
    virtual QRect geometry() const = 0;
    virtual qreal logicalDpi() const = 0;

    int widthTwips() const;
    int heightTwips() const;
    int toPixels(int twips) const;
    int toTwips(int pixels) const;
};

// A screen of fixed size, for tests and screenshots.
class FixedScreen final : public ScreenMetrics
{
public:
    FixedScreen(const QRect &geometry, qreal logicalDpi)
        : m_geometry(geometry)
        , m_dpi(logicalDpi)
    {
    }
    QRect geometry() const override { return m_geometry; }
    qreal logicalDpi() const override { return m_dpi; }
    void setGeometry(const QRect &geometry) { m_geometry = geometry; }

private:
    QRect m_geometry;
    qreal m_dpi;
};

} // namespace corvane
