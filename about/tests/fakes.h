/*
 * Test doubles for the registry, program starter and message box that SysInfo and frmAbout are
 * built on. Each holds its answers in public or set-up members and appends every call to public
 * lists. A test can therefore arrange a case, run the dialog, then check what was asked and in
 * what order.
 */
#pragma once

#include "programs.h"
#include "registry.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace corvane::test {

// A registry in memory that behaves like the platform's routines: missing
// keys and values give ERROR_FILE_NOT_FOUND, a value larger than the buffer
// gives ERROR_MORE_DATA with the size it would need. It records what it was
// asked and checks that every opened key is closed once.
class FakeRegistry final : public Registry
{
public:
    struct Value
    {
        // Type 1 by default, the text type.
        quint32 type = 1;
        QByteArray data;
    };

    void setValue(const QByteArray &key, const QByteArray &name, quint32 type, const QByteArray &data)
    {
        m_keys[key][name] = Value {type, data};
    }
    // operator[] creates an empty key, one that opens but has no values.
    void addKey(const QByteArray &key) { m_keys[key]; }

    long openKey(quint32 root, const QByteArray &subKey, quint32 access, Key &key) override
    {
        // Recorded before the lookup, so failed opens are counted too.
        openedKeys.append(subKey);
        roots.append(root);
        accessMasks.append(access);
        if (!m_keys.contains(subKey))
            return fileNotFound;
        // Each opening gets a new handle counting up from 0x100, so the same key opened twice
        // needs two closes.
        key = m_nextKey++;
        m_open.insert(key, subKey);
        return success;
    }

    long queryValue(Key key, const QByteArray &valueName, quint32 &type, char *data, quint32 &size) override
    {
        queriedValues.append(valueName);
        bufferSizes.append(size);
        // Records whether the caller's buffer was all zero bytes before the call.
        bool zeroed = true;
        for (quint32 i = 0; i < size; ++i)
            zeroed = zeroed && data[i] == 0;
        buffersZeroed = buffersZeroed && zeroed;
        if (!m_open.contains(key))
            return 6; // ERROR_INVALID_HANDLE
        const auto values = m_keys.value(m_open.value(key));
        if (!values.contains(valueName))
            return fileNotFound;
        const Value value = values.value(valueName);
        // Too small a buffer: size reports what is needed, and data and type stay untouched. A
        // value of exactly size bytes still fits.
        if (quint32(value.data.size()) > size) {
            size = quint32(value.data.size());
            return moreData;
        }
        std::copy(value.data.begin(), value.data.end(), data);
        size = quint32(value.data.size());
        type = value.type;
        return success;
    }

    void closeKey(Key key) override
    {
        // Closing a handle that is unknown or already closed counts as a bad close.
        if (m_open.remove(key) == 0)
            ++badCloses;
    }

    int keysLeftOpen() const { return int(m_open.size()); }

    QList<QByteArray> openedKeys;
    QList<quint32> roots;
    QList<quint32> accessMasks;
    QList<QByteArray> queriedValues;
    QList<quint32> bufferSizes;
    bool buffersZeroed = true;
    int badCloses = 0;

private:
    QHash<QByteArray, QHash<QByteArray, Value>> m_keys;
    QHash<Key, QByteArray> m_open;
    Key m_nextKey = 0x100;
};

// Files that exist and programs that start, by name; records every call.
class FakePrograms final : public Programs
{
public:
    bool isFile(const QString &fileName) const override
    {
        fileTests.append(fileName);
        return files.contains(fileName);
    }
    bool start(const QString &fileName) override
    {
        startAttempts.append(fileName);
        if (!startable.contains(fileName))
            return false;
        started.append(fileName);
        return true;
    }

    QSet<QString> files;
    QSet<QString> startable;
    // mutable, because isFile is const but still records its calls.
    mutable QStringList fileTests;
    QStringList startAttempts;
    QStringList started;
};

class FakeInfoBox final : public InfoBox
{
public:
    void show(const QString &text) override { shown.append(text); }
    QStringList shown;
};

} // namespace corvane::test
