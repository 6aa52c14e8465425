#include "dutylogfile.h"

#include "dutylogformat.h"
#include "fileerror.h"
#include "filereader.h"
#include "filewriter.h"
#include "posixfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

Q_LOGGING_CATEGORY(lcDutyLog, "corvane.dutylog", QtWarningMsg)

namespace {

// How long the destructor waits for the worker's last attempt. A disk that
// hangs (a network folder gone away) must not hang the program's exit.
constexpr std::chrono::seconds FinalAttempt{2};

// The count file holds a number padded with blanks to a fixed size, so a
// new count is written over the old bytes in place.
constexpr int CountFileSize = 21;

QByteArray countText(qint64 count)
{
    return QByteArray::number(count).leftJustified(CountFileSize - 1, ' ') + '\n';
}

// The count in a count file; 0 when there is none or it says nothing.
qint64 readCount(const QString &path)
{
    const ReadResult r = readSmallFile(path, 64);
    bool ok = false;
    const qint64 count = r.ok() ? r.bytes.trimmed().toLongLong(&ok) : 0;
    return ok && count > 0 ? count : 0;
}

// Writes `text` over the bytes of the file at `path`, which must already be
// a regular file of the same size: no new block is needed, so it works on a
// full disk.
bool rewriteInPlace(const QString &path, const QByteArray &text)
{
    const FileDescriptor fd = openFile(QFile::encodeName(path), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (!fd)
        return false;
    struct stat st = {};
    return ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == text.size()
        && writeAllAt(fd.get(), text, 0) == 0 && ::fdatasync(fd.get()) == 0;
}

} // namespace

struct DutyLogFile::Shared
{
    explicit Shared(const QString &dir)
        : dataDir(dir)
    {
    }

    const QString dataDir;

    // Guarded by mutex: what write() hands over, and what the worker says.
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable tried;
    std::deque<DutyEntry> incoming;
    bool stopping = false;
    bool finished = false;
    bool sleeping = false; // the worker waits for work: write() must wake it
    // Told when writing starts failing (true, why) or works again (false).
    std::function<void(bool, const QString &)> onStateChange;
    quint64 submitted = 0;
    quint64 triedCount = 0;
    Status status;

    // The worker's own, touched by no other thread.
    std::deque<DutyEntry> waiting;
    qint64 droppedSinceLastWrite = 0;
    QString droppedReason;
    bool failing = false;
    qint64 lostAtEarlierEnd = 0; // lines an earlier run could not write, not yet reported
    bool countFileReserved = false;

    void run();
    void writeWaiting();
    void saveUnwrittenCount(qint64 count);
    void reserveCountFile();
    // Appends lines to the file of `date`; returns how many were written,
    // from the front. `error` says why it stopped short.
    qsizetype append(const QDate &date, const std::vector<const DutyEntry *> &entries, QString &error);
};

void DutyLogFile::Shared::run()
{
    // Lines the last run could not write before it ended are reported first.
    lostAtEarlierEnd = readCount(unwrittenCountFile(dataDir)) + readCount(unwrittenCountFallbackFile(dataDir));
    writeWaiting();
    for (;;) {
        std::deque<DutyEntry> batch;
        bool stop = false;
        {
            std::unique_lock lock(mutex);
            auto ready = [this] { return !incoming.empty() || stopping; };
            sleeping = true;
            if (waiting.empty() && lostAtEarlierEnd == 0)
                wake.wait(lock, ready);
            else
                wake.wait_for(lock, RetryInterval, ready);
            sleeping = false;
            batch.swap(incoming);
            stop = stopping;
        }

        for (DutyEntry &entry : batch)
            waiting.push_back(std::move(entry));
        writeWaiting();
        // What still cannot be written is kept up to a limit; the oldest go.
        qsizetype dropped = 0;
        while (qsizetype(waiting.size()) > MaxWaitingLines) {
            waiting.pop_front();
            ++dropped;
        }
        droppedSinceLastWrite += dropped;

        {
            std::lock_guard lock(mutex);
            triedCount += batch.size();
            status.linesLost += dropped;
            status.linesWaiting = qint64(waiting.size());
            if (stop)
                status.linesLost += qint64(waiting.size());
        }
        if (stop) {
            // What could not be written is counted, for the next start to say.
            const qint64 unwritten = lostAtEarlierEnd + droppedSinceLastWrite + qint64(waiting.size());
            if (unwritten > 0)
                saveUnwrittenCount(unwritten);
            std::lock_guard lock(mutex);
            finished = true;
        }
        tried.notify_all();
        if (stop)
            return;
    }
}

void DutyLogFile::Shared::writeWaiting()
{
    if (waiting.empty() && lostAtEarlierEnd == 0)
        return;
    QString error;
    bool blocked = false;
    const QDateTime firstWaiting = waiting.empty() ? QDateTime::currentDateTime() : waiting.front().when;
    if (lostAtEarlierEnd > 0) {
        DutyEntry lost;
        lost.when = firstWaiting;
        lost.role = dutyrole::log();
        lost.outcome = DutyOutcome::Lost;
        lost.detail = QStringLiteral("%1 lines could not be written before the program ended").arg(lostAtEarlierEnd);
        if (append(lost.when.toLocalTime().date(), {&lost}, error) == 1) {
            lostAtEarlierEnd = 0;
            saveUnwrittenCount(0);
        } else {
            blocked = true;
        }
    }
    // Lines dropped while the log could not be written are named by a line
    // of their own, before the lines that follow them.
    if (!blocked && droppedSinceLastWrite > 0) {
        DutyEntry lost;
        lost.when = firstWaiting;
        lost.role = dutyrole::log();
        lost.outcome = DutyOutcome::Lost;
        lost.detail = QStringLiteral("%1 line(s) could not be written: %2")
                          .arg(droppedSinceLastWrite)
                          .arg(droppedReason);
        if (append(lost.when.toLocalTime().date(), {&lost}, error) == 1)
            droppedSinceLastWrite = 0;
        else
            blocked = true;
    }

    qsizetype written = 0;
    while (!blocked && written < qsizetype(waiting.size())) {
        // One open file a day: the run of entries that share a date.
        const QDate date = waiting[size_t(written)].when.toLocalTime().date();
        std::vector<const DutyEntry *> run;
        for (qsizetype k = written;
             k < qsizetype(waiting.size()) && waiting[size_t(k)].when.toLocalTime().date() == date; ++k)
            run.push_back(&waiting[size_t(k)]);
        const qsizetype done = append(date, run, error);
        written += done;
        blocked = done < qsizetype(run.size());
    }
    waiting.erase(waiting.begin(), waiting.begin() + written);

    if (!blocked && !countFileReserved) {
        // Made while writing works, so a full disk later can still take the
        // count of what is left at the end.
        countFileReserved = true;
        reserveCountFile();
    }

    std::lock_guard lock(mutex);
    status.linesWritten += written;
    if (!blocked) {
        if (failing) {
            qCInfo(lcDutyLog, "the duty log in %s is written again", qPrintable(dataDir));
            if (onStateChange)
                onStateChange(false, QString());
        }
        failing = false;
        status.lastError.clear();
        return;
    }
    // What could not be written stays first in line; a failure is reported
    // once, not for every line that meets it.
    droppedReason = error;
    status.lastError = error;
    if (!failing) {
        qCWarning(lcDutyLog, "the duty log cannot be written, lines wait: %s", qPrintable(error));
        if (onStateChange)
            onStateChange(true, error);
    }
    failing = true;
}

void DutyLogFile::Shared::reserveCountFile()
{
    const QString path = unwrittenCountFile(dataDir);
    if (!QFileInfo::exists(path)) {
        if (const WriteResult r = writeFile(path, countText(0)); !r)
            qCWarning(lcDutyLog, "%s", qPrintable(r.message()));
    }
}

void DutyLogFile::Shared::saveUnwrittenCount(qint64 count)
{
    const QString path = unwrittenCountFile(dataDir);
    const QString fallback = unwrittenCountFallbackFile(dataDir);
    const QByteArray text = countText(count);
    // In place first: the file made ahead needs no new block.
    if (rewriteInPlace(path, text) || (count > 0 && writeFile(path, text))) {
        if (QFileInfo::exists(fallback))
            QFile::remove(fallback);
        return;
    }
    if (count == 0) {
        QFile::remove(fallback);
        return;
    }
    // log/ itself cannot be written (a file, no permission): the data folder.
    if (const WriteResult r = writeFile(fallback, text); !r)
        qCWarning(lcDutyLog, "%lld line(s) of the duty log are lost, and so is their count: %s", count,
                  qPrintable(r.message()));
}

qsizetype DutyLogFile::Shared::append(const QDate &date, const std::vector<const DutyEntry *> &entries,
                                      QString &error)
{
    const QString folder = QDir(dataDir).filePath(dutylogformat::folderName());
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot make the folder %1").arg(folder);
        return 0;
    }
    const QString path = dutylogformat::filePath(dataDir, date);
    const QByteArray nativePath = QFile::encodeName(path);
    const FileDescriptor fd = openFile(nativePath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (!fd) {
        error = QStringLiteral("%1: %2").arg(path, errorTextAsWritten(errno));
        return 0;
    }

    // A file that ends inside a line (a crash of another writer, an editor)
    // gets a line end first, so the next line stands on its own.
    struct stat st = {};
    bool needLineEnd = false;
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const FileDescriptor reader = openFile(nativePath, O_RDONLY | O_CLOEXEC);
        char last = '\n';
        if (reader.get() >= 0 && ::pread(reader.get(), &last, 1, st.st_size - 1) == 1)
            needLineEnd = last != '\n';
    }

    qsizetype done = 0;
    for (const DutyEntry *entry : entries) {
        QByteArray line = dutylogformat::formatLine(*entry);
        if (needLineEnd)
            line.prepend('\n');
        if (::fstat(fd.get(), &st) != 0) {
            error = QStringLiteral("%1: %2").arg(path, errorTextAsWritten(errno));
            break;
        }
        const ssize_t n = ::write(fd.get(), line.constData(), size_t(line.size()));
        if (n == ssize_t(line.size())) {
            needLineEnd = false;
            ++done;
            continue;
        }
        const int writeError = n < 0 ? errno : ENOSPC;
        // Part of a line is no line: take it back. Should even that fail,
        // the next attempt finds the cut line and starts with a line end.
        if (n > 0 && ::ftruncate(fd.get(), st.st_size) != 0)
            qCWarning(lcDutyLog, "%s: a cut line stays in the file", qPrintable(path));
        error = QStringLiteral("%1: %2").arg(path, errorTextAsWritten(writeError));
        break;
    }
    if (done > 0 && ::fdatasync(fd.get()) != 0) {
        // The lines are in the file as far as this process can tell; writing
        // them again would double them. Say so, and go on.
        qCWarning(lcDutyLog, "%s: cannot be flushed to the disk: %s", qPrintable(path),
                  qPrintable(errorTextAsWritten(errno)));
    }
    return done;
}

DutyLogFile::DutyLogFile(const QString &dataDir, QObject *parent)
    : QObject(parent)
    , m_dataDir(dataDir)
    , m_shared(std::make_shared<Shared>(dataDir))
{
    // The worker's news reaches this object on its own thread; a call still
    // queued when the object goes is dropped with it.
    m_shared->onStateChange = [this](bool failing, const QString &reason) {
        QMetaObject::invokeMethod(
            this,
            [this, failing, reason] {
                if (failing)
                    emit writeFailed(reason);
                else
                    emit recovered();
            },
            Qt::QueuedConnection);
    };
    // The thread holds the shared state, so a worker left behind by the
    // destructor (a disk that hangs) never touches freed memory.
    std::thread([shared = m_shared] {
#ifdef SCHED_BATCH
        // A batch thread does not preempt others when woken: handing it a
        // line never costs the clock's thread its turn on a busy machine.
        const sched_param batch = {};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
#endif
        shared->run();
    }).detach();
}

DutyLogFile::~DutyLogFile()
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->onStateChange = nullptr;
    m_shared->stopping = true;
    m_shared->wake.notify_one();
    m_shared->tried.wait_for(lock, FinalAttempt, [this] { return m_shared->finished; });
}

void DutyLogFile::write(const DutyEntry &entry)
{
    bool wakeWorker = false;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->stopping)
            return;
        m_shared->incoming.push_back(entry);
        ++m_shared->submitted;
        // A worker at work takes this entry with its next batch.
        wakeWorker = m_shared->sleeping;
        m_shared->sleeping = false;
    }
    if (wakeWorker)
        m_shared->wake.notify_one();
}

bool DutyLogFile::flush(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_shared->mutex);
    const quint64 target = m_shared->submitted;
    return m_shared->tried.wait_for(lock, timeout, [this, target] {
        return m_shared->triedCount >= target || m_shared->finished;
    });
}

QString DutyLogFile::unwrittenCountFile(const QString &dataDir)
{
    return QDir(dataDir).filePath(dutylogformat::folderName() + QStringLiteral("/.unwritten"));
}

QString DutyLogFile::unwrittenCountFallbackFile(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral(".dutylog-unwritten"));
}

DutyLogFile::Status DutyLogFile::status() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->status;
}

} // namespace corvane
