/*
 * Maps a start folder onto the field and password files in its setup folder, and moves a
 * ScheduleTable's text fields between those files and memory through FieldFile. Single loads and
 * saves touch one file each. loadDay tries all 55 fields and counts the successes. saveFields
 * stages every file on one FileWriter and commits only after all of them have staged. readPassword
 * sorts the password file into missing, unreadable, blank, unparsable or holding text, and only
 * the last gives a password.
 */
#include "schedulefiles.h"

#include "fieldfile.h"
#include "filereader.h"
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
    // Numbers are not padded: field 7 of weekday 2 becomes "<StartDir>/setup/timer7_2.time".
    return QStringLiteral("%1/timer%2_%3.time").arg(setupDir()).arg(index).arg(weekday);
}

QString ScheduleFiles::passwordPath() const
{
    return setupDir() + QStringLiteral("/passwordfile.dat");
}

bool ScheduleFiles::createSetupDir() const
{
    // mkdir makes only the last level, so StartDir itself must already exist; it also returns
    // false for a folder that is already there.
    return QDir().mkdir(setupDir());
}

bool ScheduleFiles::loadField(ScheduleTable &table, int index, int weekday) const
{
    const std::optional<QString> text = FieldFile::load(fieldPath(index, weekday));
    // Returning before setField is what keeps the field's previous text when its file is missing
    // or unreadable.
    if (!text)
        return false;
    table.setField(index, *text);
    return true;
}

WriteResult ScheduleFiles::saveField(const ScheduleTable &table, int index, int weekday) const
{
    return FieldFile::save(fieldPath(index, weekday), table.field(index));
}

int ScheduleFiles::loadDay(ScheduleTable &table, int weekday) const
{
    int loaded = 0;
    // Each field is tried independently: with three files missing, the other 52 still load and 52
    // is returned.
    for (int i = 0; i < ScheduleTable::FieldCount; ++i)
        loaded += loadField(table, i, weekday) ? 1 : 0;
    return loaded;
}

WriteResult ScheduleFiles::saveFields(const ScheduleTable &table, int first, int last, int weekday) const
{
    FileWriter writer;
    // When first > last nothing is staged and the loop is skipped.
    for (int i = first; i <= last; ++i) {
        // The first staging failure returns at once, before commit, so the fields staged before it
        // are never committed.
        if (WriteResult staged = FieldFile::stage(writer, fieldPath(i, weekday), table.field(i)); !staged)
            return staged;
    }
    return writer.commit();
}

StoredPassword ScheduleFiles::readPassword() const
{
    // The read is capped at FieldFile::MaxSize, the same limit the field files have.
    const ReadResult file = readSmallFile(passwordPath(), FieldFile::MaxSize);
    if (file.status == ReadResult::Missing)
        return {};
    if (file.status == ReadResult::Failed)
        return StoredPassword::unusable(file.reason);
    // A file of no bytes is what a failed write leaves behind; it says
    // nothing about a password.
    if (file.bytes.trimmed().isEmpty())
        return StoredPassword::unusable(QStringLiteral("the file is empty"));
    // Non-blank bytes that FieldFile cannot parse are reported as unusable, not treated as no
    // password.
    const std::optional<QString> text = FieldFile::parse(file.bytes);
    if (!text)
        return StoredPassword::unusable(QStringLiteral("it is a damaged or cut-short RTF document"));
    return StoredPassword::fromText(*text);
}

} // namespace corvane
