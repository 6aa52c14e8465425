#pragma once

#include "screenmetrics.h"

namespace corvane {

// The whole primary screen, as the platform reports it now. On a desktop of
// several displays the banner slides across the primary one.
class PrimaryScreen final : public ScreenMetrics
{
public:
    QRect geometry() const override;
    qreal logicalDpi() const override;
};

} // namespace corvane
