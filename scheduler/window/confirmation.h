#pragma once

#include <QString>

namespace corvane {

// A modal Yes/No question. True when the answer is Yes.
class Confirmation
{
public:
    virtual ~Confirmation() = default;
    virtual bool ask(const QString &question) = 0;
};

} // namespace corvane
