#pragma once

#include <QString>

namespace corvane {

// A modal message that the operator reads and closes with OK: what went
// wrong and what to do about it.
class Notice
{
public:
    virtual ~Notice() = default;
    virtual void tell(const QString &message) = 0;
};

} // namespace corvane
