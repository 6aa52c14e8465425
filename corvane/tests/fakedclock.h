#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment of a program whose wall clock libfaketime fakes, with
// `settings` (FAKETIME, or FAKETIME_TIMESTAMP_FILE with FAKETIME_NO_CACHE)
// added to this process's own. Its monotonic clock stays real, so Qt's
// timers run on while the wall clock is set or stepped.
inline QProcessEnvironment fakedClockEnvironment(const QString &library,
                                                 const QList<std::pair<QString, QString>> &settings)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), library);
    for (const auto &[name, value] : settings)
        env.insert(name, value);
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    // A sanitizer build wants its runtime first among preloaded libraries.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    return env;
}
