/*
 * Checks ahead of time that each file a day's table names for a set time will play, and runs that
 * check on detached threads. checkDayAhead walks the time fields and asks one Inspector about each
 * field's file. The Inspector caches each file's inspection and each playlist's parsed entries, so
 * a file named many times is looked at once. DayAheadChecker numbers each request and starts it on
 * its own thread unless MaxRunning threads are busy. In that case only the latest extra request
 * waits. Threads share a mutex-guarded count and owner pointer with the checker, and the checker
 * emits only the newest generation's results.
 */
#include "dayaheadcheck.h"

#include "clocktext.h"
#include "filereader.h"
#include "matcher.h"
#include "mediafile.h"
#include "mediapath.h"
#include "playlist.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <optional>
#include <thread>

namespace corvane {

namespace {

using Problem = DayAheadFinding::Problem;

// A playlist is a short text; the player reads no more either.
constexpr qint64 MaxPlaylistSize = 4 * 1024 * 1024;

// What is wrong with one file or entry; nullopt when it plays (or cannot be
// checked from here, a URL).
struct Verdict
{
    Problem problem;
    QString reason;
};

// Maps an inspected file's status to a verdict, and Playable yields none. NotRegularFile puts the
// inspector's reason after fixed text, while Undecodable uses that reason alone.
std::optional<Verdict> verdictOf(const MediaFileState &state)
{
    switch (state.status) {
    case MediaFileState::Playable:
        return std::nullopt;
    case MediaFileState::Missing:
        return Verdict{Problem::Missing, QStringLiteral("no such file")};
    case MediaFileState::NotRegularFile:
        return Verdict{Problem::NotRegularFile, QStringLiteral("not a regular file but %1").arg(state.reason)};
    case MediaFileState::Undecodable:
        return Verdict{Problem::Undecodable, state.reason};
    }
    return std::nullopt;
}

// The files of one check, each looked at once however many times name it.
class Inspector
{
public:
    // The data folder is made absolute once. Whether any soundfont folder holds a soundfont is
    // also decided once, for every MIDI file of this check.
    Inspector(const QString &dataFolder, const QStringList &soundfontFolders)
        : m_data(QDir(dataFolder).absolutePath())
        , m_midiSounds(hasSoundfont(soundfontFolders))
    {
    }

    // Findings for `text` named at time field `field`: the file, and when
    // it is a playlist, its entries.
    QList<DayAheadFinding> check(const QString &time, int field, const QString &text)
    {
        DayAheadFinding base;
        base.time = time;
        base.field = field;
        // Only the role's first space-separated word is kept, so a role "A B" shows as "A".
        base.role = ScheduleTable::fieldRole(field).section(u' ', 0, 0);
        base.file = text;

        const MediaLocation found = resolveMediaPath(text, m_data);
        base.location = found.location;
        QList<DayAheadFinding> findings;
        // When the field's own file fails, that is its only finding, and a playlist it names is
        // not read.
        if (const std::optional<Verdict> v = verdictFor(found, false)) {
            findings << withVerdict(base, *v);
            return findings;
        }
        // URLs and files that are not playlists end here with no finding. Only a local playlist
        // has its entries checked.
        if (!found.isLocal() || !isPlaylistName(found.location))
            return findings;
        // Parsed once per path. A later field naming the same playlist reuses its entries and
        // their verdicts.
        const PlaylistContent &content = playlist(found.location);
        if (content.problem) {
            findings << withVerdict(base, *content.problem);
            return findings;
        }
        // Each bad entry becomes its own finding with the field's time and role, the entry's text
        // and location, and its line from 1. Good entries add nothing.
        for (const Entry &entry : content.entries) {
            if (!entry.verdict)
                continue;
            DayAheadFinding f = base;
            f.file = entry.line.text;
            f.location = entry.location;
            f.playlistLine = entry.line.number;
            findings << withVerdict(f, *entry.verdict);
        }
        return findings;
    }

private:
    struct Entry
    {
        PlaylistLine line;
        QString location;
        std::optional<Verdict> verdict;
    };
    struct PlaylistContent
    {
        std::optional<Verdict> problem; // the playlist as a whole
        QList<Entry> entries;
    };

    static DayAheadFinding withVerdict(DayAheadFinding f, const Verdict &v)
    {
        f.problem = v.problem;
        f.reason = v.reason;
        return f;
    }

    // inPlaylist marks a playlist entry, which may not itself be a playlist. The same file reached
    // either way shares one cached inspection.
    std::optional<Verdict> verdictFor(const MediaLocation &found, bool inPlaylist)
    {
        switch (found.kind) {
        case MediaLocation::Kind::Url:
            return std::nullopt;
        case MediaLocation::Kind::NetworkPath:
            // The player never opens one: an unreachable server would hang it.
            return Verdict{Problem::Undecodable, QStringLiteral("a network path, which is not opened: mount the share "
                                                                "and link it as a drive folder")};
        case MediaLocation::Kind::LocalFile:
            break;
        }
        // Existence comes from resolveMediaPath, so a missing file is reported without being
        // inspected or cached.
        if (!found.exists)
            return Verdict{Problem::Missing, QStringLiteral("no such file")};
        // Each existing location is inspected at most once per Inspector. Later fields or entries
        // naming it read the cached state.
        auto it = m_files.constFind(found.location);
        if (it == m_files.cend())
            it = m_files.insert(found.location, inspectMediaFile(found.location));
        if (std::optional<Verdict> v = verdictOf(*it))
            return v;
        if (inPlaylist && isPlaylistName(found.location))
            return Verdict{Problem::Undecodable, QStringLiteral("a playlist inside a playlist is not played")};
        // m_midiSounds is false when no soundfont folder held a soundfont, so MIDI would play
        // silence.
        if (!m_midiSounds && isMidiName(found.location))
            return Verdict{Problem::Undecodable, QStringLiteral("MIDI, which sounds only with a soundfont, and none is "
                                                                "installed (package timgm6mb-soundfont)")};
        return std::nullopt;
    }

    const PlaylistContent &playlist(const QString &path)
    {
        auto it = m_playlists.find(path);
        if (it != m_playlists.end())
            return *it;
        // Failures are cached like parsed playlists, so an unreadable playlist is also read only
        // once.
        PlaylistContent content;
        // Never blocks: a FIFO swapped in since the type was read is refused.
        const ReadResult read = readSmallFile(path, MaxPlaylistSize);
        if (read.status == ReadResult::Missing) {
            content.problem = Verdict{Problem::Missing, QStringLiteral("no such file")};
        } else if (read.status == ReadResult::Failed) {
            content.problem = Verdict{Problem::Undecodable, QStringLiteral("the playlist cannot be read: %1").arg(read.reason)};
        } else {
            const QList<PlaylistLine> lines = playlistLines(read.bytes);
            // An empty playlist gets its problem set and no entries, so check reports the playlist
            // itself.
            if (lines.isEmpty())
                content.problem = Verdict{Problem::Undecodable, QStringLiteral("the playlist has no entries")};
            // Entries are resolved with the playlist's own folder as well as the data folder.
            const QString folder = QFileInfo(path).absolutePath();
            for (const PlaylistLine &line : lines) {
                const MediaLocation found = resolveMediaPath(line.text, folder, m_data);
                content.entries.append({line, found.location, verdictFor(found, true)});
            }
        }
        // insert returns an iterator into the hash, so the reference points at the stored copy,
        // not the local.
        return *m_playlists.insert(path, content);
    }

    QString m_data;
    bool m_midiSounds = true;
    QHash<QString, MediaFileState> m_files;
    QHash<QString, PlaylistContent> m_playlists;
};

} // namespace

// An out-of-range value gives an empty string.
QString DayAheadFinding::problemText(Problem problem)
{
    switch (problem) {
    case Problem::Missing:
        return QStringLiteral("文件缺失");
    case Problem::NotRegularFile:
        return QStringLiteral("不是普通文件");
    case Problem::Undecodable:
        return QStringLiteral("文件无法播放");
    }
    return {};
}

QString DayAheadFinding::text() const
{
    QString shown = time + u' ' + role + u' ';
    if (playlistLine > 0) {
        // The entry by its line and its file's own name: the folders of a
        // Windows path would crowd out the rest.
        const QString name = QString(file).replace(u'\\', u'/').section(u'/', -1);
        shown += QStringLiteral("列表第%1行 %2 ").arg(playlistLine).arg(name);
    }
    return shown + problemText(problem);
}

QList<DayAheadFinding> checkDayAhead(const ScheduleTable &table, const QString &dataFolder,
                                     const QStringList &soundfontFolders)
{
    // One inspector for the whole table, so files shared by several fields are inspected once.
    Inspector inspector(dataFolder, soundfontFolders);
    QList<DayAheadFinding> findings;
    for (int field = 0; field < ScheduleTable::TimeFieldCount; ++field) {
        const QString time = clockTextOfField(table.field(field));
        // A field without a valid time names nothing due and is skipped.
        if (time.isEmpty())
            continue;
        // What the matcher opens for it: the call's bare file name, or the
        // item's path field as it stands.
        findings << inspector.check(time, field, fileOfTimeField(table, field));
    }
    // Stable, so findings of one second keep field order, and a playlist's entries keep line
    // order.
    std::stable_sort(findings.begin(), findings.end(), [](const DayAheadFinding &a, const DayAheadFinding &b) {
        return secondOfDay(a.time) < secondOfDay(b.time);
    });
    return findings;
}

// What the checker and its threads share: the checker, until it is gone.
struct DayAheadChecker::Shared
{
    QMutex mutex;
    DayAheadChecker *owner = nullptr;
    // Counts threads started and not yet finished. It is read and written only under the mutex,
    // like owner.
    int running = 0;
};

DayAheadChecker::DayAheadChecker(QObject *parent)
    : DayAheadChecker([](const ScheduleTable &table, const QString &dataFolder) {
        return checkDayAhead(table, dataFolder);
    }, parent)
{
}

DayAheadChecker::DayAheadChecker(CheckFunction check, QObject *parent)
    : QObject(parent)
    , m_check(std::move(check))
    , m_shared(std::make_shared<Shared>())
{
    // Lets the findings list travel over queued connections of checked().
    qRegisterMetaType<QList<DayAheadFinding>>();
    m_shared->owner = this;
}

DayAheadChecker::~DayAheadChecker()
{
    // Threads still running find no one to tell; what they posted before
    // goes with this object.
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->owner = nullptr;
}

int DayAheadChecker::running() const
{
    const QMutexLocker lock(&m_shared->mutex);
    return m_shared->running;
}

void DayAheadChecker::check(const ScheduleTable &table, const QString &dataFolder)
{
    // Every call takes a new generation, even one that only waits, so any older check's result is
    // dropped in finish.
    Request request{++m_generation, table, dataFolder};
    if (running() >= MaxRunning) {
        // A newer waiting request replaces an older one, which then never runs.
        m_waiting = std::make_unique<Request>(std::move(request));
        return;
    }
    // A waiting request is older than this one, so it is dropped.
    m_waiting.reset();
    start(request);
}

void DayAheadChecker::start(const Request &request)
{
    {
        const QMutexLocker lock(&m_shared->mutex);
        // Counted before the thread exists, so running() and MaxRunning see it at once.
        ++m_shared->running;
    }
    // The thread holds its own copies of the shared state, check function and request, and needs
    // nothing from the checker. It is never joined.
    std::thread([shared = m_shared, check = m_check, request] {
        const QList<DayAheadFinding> findings = check(request.table, request.dataFolder);
        const QMutexLocker lock(&shared->mutex);
        // The decrement and the owner read share one lock. Either the destructor has already
        // cleared owner and nothing is posted, or it waits until the post is queued.
        --shared->running;
        if (DayAheadChecker *owner = shared->owner) {
            // Queued, so finish runs on the checker's thread, not on this worker.
            QMetaObject::invokeMethod(
                owner, [owner, generation = request.generation, findings] { owner->finish(generation, findings); },
                Qt::QueuedConnection);
        }
    }).detach();
}

void DayAheadChecker::finish(quint64 generation, const QList<DayAheadFinding> &findings)
{
    // A thread has just ended, so the waiting request starts before this result is reported.
    if (m_waiting && running() < MaxRunning) {
        const Request waiting = *m_waiting;
        m_waiting.reset();
        start(waiting);
    }
    // Only the newest generation is emitted, and results of superseded checks are dropped.
    if (generation == m_generation)
        emit checked(findings);
}

} // namespace corvane
