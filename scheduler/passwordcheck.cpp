#include "passwordcheck.h"

namespace corvane {

bool passwordMatches(const QString &stored, const QString &typed)
{
    return stored == typed;
}

} // namespace corvane
