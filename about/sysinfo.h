#pragma once

#include "registry.h"

#include <QString>

#include <stdexcept>

namespace corvane {

class InfoBox;
class Programs;

// A registry value that holds no bytes at all: not a plain "not found" but
// an error, which ends the search for the system information program.
class EmptyRegistryValue : public std::runtime_error
{
public:
    EmptyRegistryValue()
        : std::runtime_error("registry value of 0 bytes")
    {
    }
};

// Finds the platform's system information program through the registry and
// starts it, or tells the user it is not available.
class SysInfo
{
public:
    // Read control plus query value, set value, create sub-key, enumerate
    // sub-keys, notify and create link.
    static constexpr quint32 keyAccess = 0x2003F;
    static constexpr int bufferSize = 1024;

    inline static const QString sysInfoKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
    inline static const QString sysInfoValue = QStringLiteral("PATH");
    inline static const QString sysInfoLocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
    inline static const QString sysInfoLocationValue = QStringLiteral("MSINFO");
    inline static const QString programName = QStringLiteral("\\MSINFO32.EXE");
    inline static const QString unavailableText = QStringLiteral("此时系统信息不可用");

    SysInfo(Registry &registry, Programs &programs, InfoBox &infoBox);

    // The PATH value names the program: start it as it is. Otherwise the
    // MSINFO value names its folder: start "\MSINFO32.EXE" in it if that file
    // exists. Every failure, a program that does not start included, ends in
    // the message "此时系统信息不可用".
    void StartSysInfo();

    // Reads the value `SubKeyRef` of the key `KeyName` below `KeyRoot`.
    // Text (type 1) and 32-bit numbers (type 4, as decimal text) are stored
    // into `KeyVal`; any other type leaves `KeyVal` as passed. Returns false
    // and empties `KeyVal` when the key or the value cannot be read, a value
    // over 1024 bytes included. Throws EmptyRegistryValue for a value of 0
    // bytes, after closing the key.
    bool GetKeyValue(quint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal);

private:
    Registry &m_registry;
    Programs &m_programs;
    InfoBox &m_infoBox;
};

} // namespace corvane
