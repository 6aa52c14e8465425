#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

namespace corvane {

// The three registry routines the About dialog needs, in the shape of the
// platform's ANSI entry points: every call returns 0 for success or an error
// code, names are bytes in the system's ANSI code page.
class Registry
{
public:
    using Key = quintptr;

    static constexpr quint32 localMachine = 0x80000002; // HKEY_LOCAL_MACHINE
    static constexpr long success = 0;
    static constexpr long fileNotFound = 2;  // ERROR_FILE_NOT_FOUND
    static constexpr long moreData = 234;    // ERROR_MORE_DATA
    static constexpr long procNotFound = 127; // ERROR_PROC_NOT_FOUND

    virtual ~Registry() = default;

    // Opens `subKey` below the root key `root` with the access mask `access`;
    // on success `key` holds the open key.
    virtual long openKey(quint32 root, const QByteArray &subKey, quint32 access, Key &key) = 0;

    // Reads the value `valueName` of an open key into `data`, which holds
    // `size` bytes. On success `type` is the value's type code and `size`
    // the number of bytes stored. A value larger than `size` is an error.
    virtual long queryValue(Key key, const QByteArray &valueName, quint32 &type, char *data,
                            quint32 &size) = 0;

    virtual void closeKey(Key key) = 0;
};

// A platform without a registry: every key is missing.
class NoRegistry final : public Registry
{
public:
    long openKey(quint32, const QByteArray &, quint32, Key &) override { return fileNotFound; }
    long queryValue(Key, const QByteArray &, quint32 &, char *, quint32 &) override
    {
        return fileNotFound;
    }
    void closeKey(Key) override {}
};

// The registry of this system: on Windows the advapi32 routines, bound by
// name at the first call (if they cannot be bound every call fails);
// elsewhere NoRegistry.
std::unique_ptr<Registry> systemRegistry();

} // namespace corvane
