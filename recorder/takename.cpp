/*
 * Builds the hidden name a take is written under, reads such a name back, and derives the visible
 * names a recovered or renumbered recording gets. fileName and parse are inverses. fileName joins
 * a dot, the target name, a tilde, the time stamp, an optional "-serial" and the suffix. parse
 * peels those pieces off from both ends and returns nullopt for any name that does not fit that
 * shape.
 */
#include "takename.h"

namespace corvane {

namespace {

const QString Suffix = QStringLiteral(".take.wav");
const QString StampFormat = QStringLiteral("yyyyMMdd-HHmmss");
// The length of what StampFormat produces (8 date digits, a dash, 6 time digits), so parse can
// split a serial off the stamp by position.
constexpr int StampLength = 15;

} // namespace

QString TakeName::fileName() const
{
    QString name = QLatin1Char('.') + targetFileName + QLatin1Char('~') + started.toString(StampFormat);
    // Serial 1 adds nothing, so parse rejects "-1" or "-0" below to keep a single spelling for
    // each take.
    if (serial > 1)
        name += QLatin1Char('-') + QString::number(serial);
    return name + Suffix;
}

std::optional<TakeName> TakeName::parse(const QString &fileName)
{
    if (!fileName.startsWith(QLatin1Char('.')) || !fileName.endsWith(Suffix))
        return std::nullopt;
    const QString middle = fileName.mid(1, fileName.size() - 1 - Suffix.size());
    // The last tilde, because the target name may hold one itself; a tilde at 0 would mean an
    // empty target name.
    const qsizetype tilde = middle.lastIndexOf(QLatin1Char('~'));
    if (tilde <= 0)
        return std::nullopt;
    TakeName name;
    name.targetFileName = middle.left(tilde);
    QString stamp = middle.mid(tilde + 1);
    if (stamp.size() > StampLength) {
        if (stamp.at(StampLength) != QLatin1Char('-'))
            return std::nullopt;
        bool ok = false;
        name.serial = stamp.mid(StampLength + 1).toInt(&ok);
        if (!ok || name.serial < 2)
            return std::nullopt;
        stamp.truncate(StampLength);
    }
    // A stamp with wrong or out-of-range digits parses to an invalid QDateTime and the name is
    // rejected.
    name.started = QDateTime::fromString(stamp, StampFormat);
    if (!name.started.isValid())
        return std::nullopt;
    return name;
}

QString recoveredFileName(const QString &targetFileName, const QDateTime &started, int attempt)
{
    QString base = targetFileName;
    if (base.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
        base.chop(4);
    QString name = base + QStringLiteral(" (未完成 ") + started.toString(QStringLiteral("yyyy-MM-dd HHmm"))
        + QLatin1Char(')');
    if (attempt > 1)
        name += QStringLiteral(" (%1)").arg(attempt);
    return name + QStringLiteral(".wav");
}

QString numberedFileName(const QString &fileName, int number)
{
    QString base = fileName;
    QString ending;
    // The ending keeps its own case, so "A.WAV" with 3 gives "A(3).WAV"; a name without ".wav"
    // just gets "(3)" appended.
    if (base.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
        ending = base.right(4);
        base.chop(4);
    }
    return base + QStringLiteral("(%1)").arg(number) + ending;
}

} // namespace corvane
