#include "passwordcheck.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <sodium.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>

namespace corvane {

namespace {
const QLatin1StringView HashPrefix("$argon2id$");

bool sodiumReady()
{
    // sodium_init() once per process; a function-local static is
    // initialised exactly once, also when several threads get here.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Clears a secret before its memory is released.
void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

bool verify(const QByteArray &hash, const QByteArray &typed)
{
    if (!sodiumReady())
        return false;
    return crypto_pwhash_str_verify(hash.constData(), typed.constData(), quint64(typed.size())) == 0;
}
} // namespace

bool isPasswordHash(const QString &stored)
{
    return stored.trimmed().startsWith(HashPrefix);
}

QString hashPassword(const QString &password)
{
    if (!sodiumReady())
        return {};
    QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                     crypto_pwhash_MEMLIMIT_INTERACTIVE);
    wipe(bytes);
    if (rc != 0)
        return {};
    return QString::fromLatin1(out);
}

bool passwordMatches(const QString &stored, const QString &typed)
{
    if (!isPasswordHash(stored))
        return stored == typed;
    QByteArray bytes = typed.toUtf8();
    const bool ok = verify(stored.trimmed().toLatin1(), bytes);
    wipe(bytes);
    return ok;
}

// What the worker and the object share. The worker holds it alive; the
// object clears `owner` in its destructor, under the mutex, so the worker
// never posts to an object that is gone.
struct PasswordCheck::Shared
{
    struct Job
    {
        QByteArray hash;
        QByteArray typed;
        quint64 generation = 0;
    };

    QMutex mutex;
    PasswordCheck *owner = nullptr;
    bool running = false;
    std::optional<Job> pending; // only the latest text waits; older ones are dropped

    static void run(const std::shared_ptr<Shared> &shared)
    {
        for (;;) {
            Job job;
            {
                QMutexLocker lock(&shared->mutex);
                if (!shared->pending || !shared->owner) {
                    if (shared->pending)
                        wipe(shared->pending->typed);
                    shared->pending.reset();
                    shared->running = false;
                    return;
                }
                job = std::move(*shared->pending);
                shared->pending.reset();
            }
            // A verification keeps a core busy for a tenth of a second or
            // more; the clock's thread must win any contest for the CPU.
            ::setpriority(PRIO_PROCESS, ::gettid(), 10);
            const bool ok = verify(job.hash, job.typed);
            wipe(job.typed);
            QMutexLocker lock(&shared->mutex);
            if (PasswordCheck *owner = shared->owner) {
                // Queued to the object's thread; Qt drops the call if the
                // object is destroyed before it runs.
                const quint64 generation = job.generation;
                QMetaObject::invokeMethod(
                    owner, [owner, generation, ok] { owner->answer(generation, ok); },
                    Qt::QueuedConnection);
            }
        }
    }
};

PasswordCheck::PasswordCheck(QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

PasswordCheck::~PasswordCheck()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->owner = nullptr;
    if (m_shared->pending)
        wipe(m_shared->pending->typed);
    m_shared->pending.reset();
}

void PasswordCheck::setStored(const QString &stored)
{
    m_stored = stored;
    ++m_generation; // answers for the previous stored text no longer count
    m_waitingFor = 0;
    QMutexLocker lock(&m_shared->mutex);
    if (m_shared->pending)
        wipe(m_shared->pending->typed);
    m_shared->pending.reset();
}

void PasswordCheck::check(const QString &typed)
{
    const quint64 generation = ++m_generation;
    if (!isPasswordHash(m_stored)) {
        m_waitingFor = 0;
        if (passwordMatches(m_stored, typed))
            emit matched();
        return;
    }

    QMutexLocker lock(&m_shared->mutex);
    if (m_shared->pending)
        wipe(m_shared->pending->typed);
    m_shared->pending = Shared::Job{m_stored.trimmed().toLatin1(), typed.toUtf8(), generation};
    m_waitingFor = generation;
    if (!m_shared->running) {
        m_shared->running = true;
        std::shared_ptr<Shared> shared = m_shared;
        pool()->start([shared] { Shared::run(shared); });
    }
}

QThreadPool *PasswordCheck::pool()
{
    // Destroyed at exit after waiting for a verification still running.
    static QThreadPool instance;
    static const bool configured = [] {
        instance.setMaxThreadCount(1);
        return true;
    }();
    Q_UNUSED(configured);
    return &instance;
}

void PasswordCheck::answer(quint64 generation, bool ok)
{
    if (generation != m_generation)
        return;
    m_waitingFor = 0;
    if (ok)
        emit matched();
}

} // namespace corvane
