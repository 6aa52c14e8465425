#include "sysinfo.h"

#include "programs.h"

namespace corvane {

namespace {

constexpr quint32 typeText = 1;   // REG_SZ
constexpr quint32 typeNumber = 4; // REG_DWORD, least significant byte first

} // namespace

SysInfo::SysInfo(Registry &registry, Programs &programs, InfoBox &infoBox)
    : m_registry(registry)
    , m_programs(programs)
    , m_infoBox(infoBox)
{
}

void SysInfo::StartSysInfo()
{
    try {
        QString path;
        if (GetKeyValue(Registry::localMachine, sysInfoKey, sysInfoValue, path)) {
            // The PATH value is trusted as it is: no existence test.
            if (m_programs.start(path))
                return;
        } else if (GetKeyValue(Registry::localMachine, sysInfoLocationKey, sysInfoLocationValue, path)
                   && m_programs.isFile(path + programName)) {
            path += programName;
            if (m_programs.start(path))
                return;
        }
    } catch (const EmptyRegistryValue &) {
        // falls through to the message
    }
    m_infoBox.show(unavailableText);
}

bool SysInfo::GetKeyValue(quint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal)
{
    Registry::Key hKey = 0;
    if (m_registry.openKey(KeyRoot, KeyName.toLocal8Bit(), keyAccess, hKey) != Registry::success) {
        KeyVal.clear();
        return false;
    }

    QByteArray buffer(bufferSize, '\0');
    quint32 KeyValType = 0;
    quint32 KeyValSize = bufferSize;
    if (m_registry.queryValue(hKey, SubKeyRef.toLocal8Bit(), KeyValType, buffer.data(), KeyValSize)
        != Registry::success) {
        KeyVal.clear();
        m_registry.closeKey(hKey);
        return false;
    }

    if (KeyValSize == 0) {
        m_registry.closeKey(hKey);
        throw EmptyRegistryValue();
    }
    // A size beyond the buffer cannot come from a successful query; never
    // read past what was handed out.
    const int stored = int(qMin<quint32>(KeyValSize, bufferSize));
    // A trailing NUL is the text's terminator, not part of it.
    const int kept = buffer.at(stored - 1) == '\0' ? stored - 1 : stored;
    const QByteArray bytes = buffer.left(kept);

    if (KeyValType == typeText) {
        KeyVal = QString::fromLocal8Bit(bytes);
    } else if (KeyValType == typeNumber) {
        quint32 number = 0;
        for (int i = qMin<int>(bytes.size(), 4) - 1; i >= 0; --i)
            number = (number << 8) | quint8(bytes.at(i));
        KeyVal = QString::number(number);
    }

    m_registry.closeKey(hKey);
    return true;
}

} // namespace corvane
