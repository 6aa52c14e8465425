/*
 * Reads and writes the 55 weekday fields through ScheduleFiles paths. loadDay looks at each field
 * file and copies only the ones that loaded. writeFields makes sure the setup folder exists,
 * stages every value into one FileWriter and commits them together. writeFailureText turns a
 * failed WriteResult into the message the commands print.
 */
#include "fieldstore.h"

#include "fieldfile.h"
#include "schedulefiles.h"
#include "scheduletable.h"
#include "translation.h"

#include <QFileInfo>

namespace corvane::ctl {

void loadDay(const ScheduleFiles &files, ScheduleTable &table, int weekday, QList<int> &unreadable)
{
    // Any status other than Loaded or Unreadable leaves the table's field as it was.
    for (int i = 0; i < ScheduleTable::FieldCount; ++i) {
        const FieldFile::LoadResult field = FieldFile::examine(files.fieldPath(i, weekday));
        if (field.status == FieldFile::LoadResult::Loaded)
            table.setField(i, field.text);
        else if (field.status == FieldFile::LoadResult::Unreadable)
            unreadable.append(i);
    }
}

WriteResult writeFields(const ScheduleFiles &files, const QList<FieldValue> &values)
{
    const QString setup = files.setupDir();
    // The setup folder is created only inside an existing start folder. Whether creation worked is
    // judged by checking the folder again.
    if (!QFileInfo(setup).isDir()) {
        if (!QFileInfo(files.startDir()).isDir())
            return WriteResult::failure(files.startDir(), Tr::tr("the folder does not exist"));
        files.createSetupDir();
        if (!QFileInfo(setup).isDir())
            return WriteResult::failure(setup, Tr::tr("the folder cannot be created"));
    }

    FileWriter writer;
    for (const FieldValue &v : values) {
        // The first failed stage returns before commit, so no target file is replaced.
        if (WriteResult staged = FieldFile::stage(writer, files.fieldPath(v.index, v.weekday), v.text); !staged)
            return staged;
    }
    return writer.commit();
}

QString writeFailureText(const WriteResult &result)
{
    // The suffix is added only when the result says nothing changed; otherwise it would not be
    // true.
    if (result.nothingChanged())
        return result.message() + Tr::tr("; nothing was changed");
    return result.message();
}

} // namespace corvane::ctl
