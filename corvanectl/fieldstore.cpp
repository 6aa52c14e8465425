#include "fieldstore.h"

#include "fieldfile.h"
#include "schedulefiles.h"
#include "scheduletable.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace corvane::ctl {

void loadDay(const ScheduleFiles &files, ScheduleTable &table, int weekday, QList<int> &unreadable)
{
    for (int i = 0; i < ScheduleTable::FieldCount; ++i) {
        if (!files.loadField(table, i, weekday) && QFileInfo::exists(files.fieldPath(i, weekday)))
            unreadable.append(i);
    }
}

bool writeFields(const ScheduleFiles &files, const QList<FieldValue> &values, QString &error)
{
    const QString setup = files.setupDir();
    if (!QFileInfo(setup).isDir()) {
        if (!QFileInfo(files.startDir()).isDir()) {
            error = QStringLiteral("the folder %1 does not exist").arg(files.startDir());
            return false;
        }
        files.createSetupDir();
        if (!QFileInfo(setup).isDir()) {
            error = QStringLiteral("cannot create the folder %1").arg(setup);
            return false;
        }
    }

    const QString suffix = QStringLiteral(".corvanectl-%1.tmp").arg(::getpid());
    QStringList staged;
    auto discard = [&staged] {
        for (const QString &path : std::as_const(staged))
            QFile::remove(path);
    };
    for (const FieldValue &v : values) {
        const QString temp = files.fieldPath(v.index, v.weekday) + suffix;
        if (!FieldFile::save(temp, v.text)) {
            QFile::remove(temp);
            discard();
            error = QStringLiteral("cannot write %1; nothing was changed").arg(temp);
            return false;
        }
        staged.append(temp);
    }
    // rename(2) replaces the target in one step; QFile::rename refuses an
    // existing target.
    for (int k = 0; k < values.size(); ++k) {
        const QString target = files.fieldPath(values[k].index, values[k].weekday);
        if (std::rename(QFile::encodeName(staged[k]).constData(), QFile::encodeName(target).constData()) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            for (int j = k; j < staged.size(); ++j)
                QFile::remove(staged[j]);
            error = QStringLiteral("cannot replace %1 (%2); %3 of %4 files were written")
                        .arg(target, reason)
                        .arg(k)
                        .arg(values.size());
            return false;
        }
    }
    return true;
}

} // namespace corvane::ctl
