#pragma once

#include "notice.h"

namespace corvane {

// A warning message box with an OK button, titled with the application's
// title.
class MessageBoxNotice final : public Notice
{
public:
    void tell(const QString &message) override;
};

} // namespace corvane
