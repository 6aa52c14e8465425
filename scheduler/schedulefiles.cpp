#include "schedulefiles.h"

#include "fieldfile.h"
#include "scheduletable.h"

#include <QDir>

namespace corvane {

ScheduleFiles::ScheduleFiles(const QString &startDir)
    : m_startDir(startDir)
{
}

QString ScheduleFiles::setupDir() const
{
    return m_startDir + QStringLiteral("/setup");
}

QString ScheduleFiles::fieldPath(int index, int weekday) const
{
    return QStringLiteral("%1/timer%2_%3.time").arg(setupDir()).arg(index).arg(weekday);
}

QString ScheduleFiles::passwordPath() const
{
    return setupDir() + QStringLiteral("/passwordfile.dat");
}

bool ScheduleFiles::createSetupDir() const
{
    return QDir().mkdir(setupDir());
}

bool ScheduleFiles::loadField(ScheduleTable &table, int index, int weekday) const
{
    const std::optional<QString> text = FieldFile::load(fieldPath(index, weekday));
    if (!text)
        return false;
    table.setField(index, *text);
    return true;
}

bool ScheduleFiles::saveField(const ScheduleTable &table, int index, int weekday) const
{
    return FieldFile::save(fieldPath(index, weekday), table.field(index));
}

int ScheduleFiles::loadDay(ScheduleTable &table, int weekday) const
{
    int loaded = 0;
    for (int i = 0; i < ScheduleTable::FieldCount; ++i)
        loaded += loadField(table, i, weekday) ? 1 : 0;
    return loaded;
}

int ScheduleFiles::saveFields(const ScheduleTable &table, int first, int last, int weekday) const
{
    int saved = 0;
    for (int i = first; i <= last; ++i)
        saved += saveField(table, i, weekday) ? 1 : 0;
    return saved;
}

QString ScheduleFiles::readPassword() const
{
    return FieldFile::load(passwordPath()).value_or(QString());
}

} // namespace corvane
