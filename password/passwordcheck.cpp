#include "passwordcheck.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThreadPool>

#include <sodium.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace corvane {

void wipeSecret(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

namespace {
const QLatin1StringView HashPrefix("$argon2id$");

bool sodiumReady()
{
    // sodium_init() once per process; a function-local static is
    // initialised exactly once, also when several threads get here.
    static const bool ready = sodium_init() >= 0;
    return ready;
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

namespace {
// A hash string as hashPassword() writes it: version 19, the three costs,
// a 16-byte salt and a 32-byte hash in unpadded base64.
bool isValidHash(const QString &stored)
{
    static const QRegularExpression form(QStringLiteral(
        R"(\A\$argon2id\$v=19\$m=[0-9]{1,10},t=[0-9]{1,10},p=[0-9]{1,3}\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}\z)"));
    const QString hash = stored.trimmed();
    if (!form.match(hash).hasMatch() || !sodiumReady())
        return false;
    // libsodium's own parser also checks the costs are within its limits.
    char text[crypto_pwhash_STRBYTES] = {};
    const QByteArray bytes = hash.toLatin1();
    if (bytes.size() >= qsizetype(sizeof text))
        return false;
    std::copy(bytes.begin(), bytes.end(), text);
    return crypto_pwhash_str_needs_rehash(text, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) >= 0;
}

// Characters a password box cannot take: control characters (line breaks
// included) and the replacement character that stands for bytes which
// were no text at all.
bool hasUntypableCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter;
    });
}
} // namespace

StoredPassword StoredPassword::unusable(const QString &reason)
{
    StoredPassword stored;
    stored.status = Unusable;
    stored.reason = reason;
    return stored;
}

StoredPassword StoredPassword::fromText(const QString &text)
{
    if (text.trimmed().startsWith(QLatin1StringView("$argon2"))) {
        if (!isPasswordHash(text) || !isValidHash(text))
            return unusable(QStringLiteral("it holds no valid Argon2id hash"));
    } else if (hasUntypableCharacter(text)) {
        return unusable(QStringLiteral("it holds characters no one can type (it is no password file)"));
    }
    StoredPassword stored;
    stored.status = Usable;
    stored.text = text;
    return stored;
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
    wipeSecret(bytes);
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
    wipeSecret(bytes);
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
                        wipeSecret(shared->pending->typed);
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
            wipeSecret(job.typed);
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
        wipeSecret(m_shared->pending->typed);
    m_shared->pending.reset();
}

void PasswordCheck::setStored(const StoredPassword &stored)
{
    setStored(stored.status == StoredPassword::Usable ? stored.text : QString());
    m_unusable = stored.status == StoredPassword::Unusable;
}

void PasswordCheck::setStored(const QString &stored)
{
    m_stored = stored;
    m_unusable = false;
    ++m_generation; // answers for the previous stored text no longer count
    m_waitingFor = 0;
    QMutexLocker lock(&m_shared->mutex);
    if (m_shared->pending)
        wipeSecret(m_shared->pending->typed);
    m_shared->pending.reset();
}

void PasswordCheck::check(const QString &typed)
{
    const quint64 generation = ++m_generation;
    if (m_unusable) {
        m_waitingFor = 0;
        return;
    }
    if (!isPasswordHash(m_stored)) {
        m_waitingFor = 0;
        if (passwordMatches(m_stored, typed))
            emit matched();
        return;
    }

    QMutexLocker lock(&m_shared->mutex);
    if (m_shared->pending)
        wipeSecret(m_shared->pending->typed);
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
