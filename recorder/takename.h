#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace corvane {

// The hidden file a take is written into, beside the wave file it is for:
//
//   .新闻联播1.wav~20261213-041207.take.wav
//
// The name carries what recovering it after a crash needs: the file name of
// the wave file it was for and the moment it was started (or, before it
// records anything, the moment it was armed). A second take of the same
// file and second gets "-2" after the time, and so on. The leading dot hides
// it; the ending lets a player that goes by names play it.
struct TakeName
{
    QString targetFileName; // file name only, e.g. "新闻联播1.wav"
    QDateTime started;      // to the second, local time
    int serial = 1;

    QString fileName() const;
    // nullopt for any name that is not a take's.
    static std::optional<TakeName> parse(const QString &fileName);
};

// The visible name a recovered take gets: the wave file's name without its
// ".wav", then "(未完成 2026-12-13 0412)", and " (2)", " (3)" ... when
// `attempt` > 1 because that name is taken.
QString recoveredFileName(const QString &targetFileName, const QDateTime &started, int attempt = 1);

// The name a recording gets when its programme's file holds another
// recording that must be kept: "新闻联播2.wav" becomes "新闻联播2(2).wav",
// "新闻联播2(3).wav" ... for `number` 2, 3 ... Works on a full path too.
QString numberedFileName(const QString &fileName, int number);

} // namespace corvane
