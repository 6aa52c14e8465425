#include "passwordcheck.h"

namespace corvane {

bool passwordMatches(const QString &stored, const QString &typed)
{
    return stored == typed;
}

PasswordCheck::PasswordCheck(QObject *parent)
    : QObject(parent)
{
}

void PasswordCheck::setStored(const QString &stored)
{
    m_stored = stored;
}

void PasswordCheck::check(const QString &typed)
{
    if (passwordMatches(m_stored, typed))
        emit matched();
}

} // namespace corvane
