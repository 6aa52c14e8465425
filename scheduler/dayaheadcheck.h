#pragma once

#include "mediafile.h"
#include "scheduletable.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace corvane {

// A file that a day's table names for a time and that will not play:
// found before its time comes, so that someone can put it right.
struct DayAheadFinding
{
    enum class Problem {
        Missing,        // 文件缺失
        NotRegularFile, // 不是普通文件: a folder, a FIFO, a device
        Undecodable,    // 文件无法播放: empty, text, no sound the player decodes
    };

    QString time;     // the clock text it is due at, "08:00:00"
    int field = -1;   // the time field (0..44)
    QString role;     // "起床号", "音乐一", "新闻五"
    QString file;     // what names the file: the field's text, or the playlist entry's
    QString location; // where it was looked for (resolveMediaPath)
    int playlistLine = 0; // an entry of the item's playlist: its line (from 1); 0 otherwise
    Problem problem = Problem::Missing;
    QString reason; // in plain English words, for a log's detail

    // What the main window shows: "08:00:00 音乐一 文件缺失"; a playlist
    // entry also names its line and file: "08:00:00 音乐一 列表第3行 国歌.mp3
    // 文件缺失".
    QString text() const;
    static QString problemText(Problem problem);

    friend bool operator==(const DayAheadFinding &, const DayAheadFinding &) = default;
};

// Looks for every file that `table` names for a time that is set, exactly
// as the player will look for it (resolveMediaPath from `dataFolder`, the
// folder the program runs in; drive paths of the old PC included):
// - the bugle call of each call row, once for each valid time of that row;
// - each music and news item that has a valid time: its file, or, for a
//   playlist, the playlist and each of its entries.
// Each file that is missing, is not a regular file, or cannot be decoded
// (a quick look at its first bytes; MIDI when none of `soundfontFolders`
// holds a soundfont, as it would play silence) is a finding; a URL cannot
// be checked from here and passes. Findings come in the order of their times, then
// of their fields.
//
// It never blocks on a file's kind: types are read before anything is
// opened, so a FIFO is never opened. A path on a hung network file system
// can still make it wait in the kernel, which is why it runs off the
// clock's thread (DayAheadChecker).
QList<DayAheadFinding> checkDayAhead(const ScheduleTable &table, const QString &dataFolder,
                                     const QStringList &soundfontFolders = corvane::soundfontFolders());

// Runs checkDayAhead on a thread of its own, so neither the clock's thread
// nor the next check waits for a slow or hanging path: check() returns at
// once and checked() comes later, on the checker's thread. Only the
// latest check is reported; one still running when a newer one starts is
// forgotten. Each check has a thread of its own that is never waited for,
// so a check stuck on a hung path keeps neither a later check nor the
// program's exit waiting (a thread pool would wait for it at exit). At
// most MaxRunning checks run at once; a check asked for beyond that waits
// until one ends (and only the latest such waits).
class DayAheadChecker : public QObject
{
    Q_OBJECT
public:
    using CheckFunction = std::function<QList<DayAheadFinding>(const ScheduleTable &, const QString &)>;
    static constexpr int MaxRunning = 4;

    explicit DayAheadChecker(QObject *parent = nullptr);
    // With another check in place of checkDayAhead (tests).
    explicit DayAheadChecker(CheckFunction check, QObject *parent = nullptr);
    ~DayAheadChecker() override;

    void check(const ScheduleTable &table, const QString &dataFolder);
    // Checks on their threads now, a stuck one included.
    int running() const;

signals:
    void checked(const QList<corvane::DayAheadFinding> &findings);

private:
    struct Shared;
    struct Request
    {
        quint64 generation = 0;
        ScheduleTable table;
        QString dataFolder;
    };

    void start(const Request &request);
    void finish(quint64 generation, const QList<DayAheadFinding> &findings);

    CheckFunction m_check;
    std::shared_ptr<Shared> m_shared;
    quint64 m_generation = 0; // of the latest check asked for
    std::unique_ptr<Request> m_waiting;
};

} // namespace corvane

Q_DECLARE_METATYPE(corvane::DayAheadFinding)
