#pragma once

#include <QString>
#include <QTest>

#include <optional>

// Readable failure messages for QCOMPARE on an optional text.
namespace QTest {
template<>
inline char *toString(const std::optional<QString> &value)
{
    if (!value)
        return qstrdup("nullopt");
    return QTest::toString(*value);
}
} // namespace QTest
