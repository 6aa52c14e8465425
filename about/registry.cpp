/*
 * Supplies the registry of this system: on Windows, a class that binds three advapi32 routines by
 * name on first use and passes calls straight through; elsewhere, a NoRegistry. Callers see only
 * the Registry interface returned by systemRegistry.
 */
#include "registry.h"

#ifdef Q_OS_WIN
#include <QLibrary>
#endif

namespace corvane {

#ifdef Q_OS_WIN

namespace {

// advapi32, bound at run time so the program starts even where the library
// or one of its routines is missing; then every call fails.
class Advapi32Registry final : public Registry
{
public:
    long openKey(quint32 root, const QByteArray &subKey, quint32 access, Key &key) override
    {
        if (!bind())
            return procNotFound;
        void *handle = nullptr;
        const long result = m_open(rootHandle(root), subKey.constData(), 0, access, &handle);
        // The handle is written to key even when the open fails.
        key = reinterpret_cast<Key>(handle);
        return result;
    }

    long queryValue(Key key, const QByteArray &valueName, quint32 &type, char *data,
                    quint32 &size) override
    {
        if (!bind())
            return procNotFound;
        unsigned long valueType = 0;
        // The byte count goes in as the buffer size and comes back as the number of bytes stored,
        // or as the size needed.
        unsigned long byteCount = size;
        const long result = m_query(reinterpret_cast<void *>(key), valueName.constData(), nullptr,
                                    &valueType, reinterpret_cast<unsigned char *>(data), &byteCount);
        type = quint32(valueType);
        size = quint32(byteCount);
        return result;
    }

    void closeKey(Key key) override
    {
        // When the routines are unbound, closing does nothing.
        if (bind())
            m_close(reinterpret_cast<void *>(key));
    }

private:
    using OpenKeyExA = long(__stdcall *)(void *, const char *, unsigned long, unsigned long, void **);
    using QueryValueExA = long(__stdcall *)(void *, const char *, unsigned long *, unsigned long *,
                                            unsigned char *, unsigned long *);
    using CloseKey = long(__stdcall *)(void *);

    // Predefined root keys are sign-extended 32-bit values.
    static void *rootHandle(quint32 root)
    {
        // Example: 0x80000002 becomes a negative 32-bit number, which widens to 0xFFFFFFFF80000002
        // on a 64-bit build.
        return reinterpret_cast<void *>(static_cast<quintptr>(static_cast<qintptr>(qint32(root))));
    }

    bool bind()
    {
        if (!m_tried) {
            // Set before resolving, so binding is tried only once and, after a failed bind, every
            // later call fails at once.
            m_tried = true;
            QLibrary library(QStringLiteral("advapi32"));
            m_open = reinterpret_cast<OpenKeyExA>(library.resolve("RegOpenKeyExA"));
            m_query = reinterpret_cast<QueryValueExA>(library.resolve("RegQueryValueExA"));
            m_close = reinterpret_cast<CloseKey>(library.resolve("RegCloseKey"));
        }
        // All three must resolve; one missing routine disables the lot.
        return m_open && m_query && m_close;
    }

    bool m_tried = false;
    OpenKeyExA m_open = nullptr;
    QueryValueExA m_query = nullptr;
    CloseKey m_close = nullptr;
};

} // namespace

std::unique_ptr<Registry> systemRegistry()
{
    return std::make_unique<Advapi32Registry>();
}

#else

std::unique_ptr<Registry> systemRegistry()
{
    return std::make_unique<NoRegistry>();
}

#endif

} // namespace corvane
