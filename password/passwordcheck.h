#pragma once

#include <QByteArray>
#include <QObject>
#include <QThreadPool>
#include <QString>

#include <memory>

namespace corvane {

// The stored password is either the password itself (compared whole and
// exactly; the empty text when the file is missing) or an Argon2id hash
// string as libsodium writes it ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"),
// against which the typed text is verified.
bool isPasswordHash(const QString &stored);

// An Argon2id hash string of `password` (libsodium, interactive limits:
// about 64 MiB and a tenth of a second). Empty when hashing failed.
QString hashPassword(const QString &password);

// Overwrites a secret (a typed password, its bytes) with zeros the
// compiler cannot leave out, then empties it.
void wipeSecret(QByteArray &bytes);

// The manual-mode password as its file holds it. Only a missing file means
// "no password" (the empty box unlocks). A file that exists but cannot be
// read or makes no sense (not a regular file, too large, a damaged
// document, an empty file, a hash that is not a valid Argon2id hash, text
// with characters no one can type) is Unusable: manual mode stays locked.
struct StoredPassword
{
    enum Status {
        NoFile,
        Usable,
        Unusable,
    };
    Status status = NoFile;
    QString text;   // Usable: the password itself or its hash string
    QString reason; // Unusable: why, in plain words

    // Judges the text read from an existing password file.
    static StoredPassword fromText(const QString &text);
    static StoredPassword unusable(const QString &reason);
};

// True when `typed` unlocks manual mode for the stored text. Blocks for the
// length of a hash verification when the stored text is a hash; the window
// uses PasswordCheck, which never blocks.
bool passwordMatches(const QString &stored, const QString &typed);

// The password check of the main window: check() runs on every change of
// the password box and emits matched() when the typed text unlocks. A plain
// stored password answers at once. A hash is verified on a worker thread,
// one verification at a time and always of the latest text; the answer
// comes back on this object's thread, and an answer for a text that is no
// longer the latest one (or for an earlier stored password) is dropped.
// Destroying the object while a verification runs is safe.
class PasswordCheck : public QObject
{
    Q_OBJECT
public:
    explicit PasswordCheck(QObject *parent = nullptr);
    ~PasswordCheck() override;

    void setStored(const QString &stored);
    // An Unusable password never unlocks; no file is the empty password.
    void setStored(const StoredPassword &stored);
    void check(const QString &typed);

    // True while the answer for the latest text is still being worked out.
    bool isBusy() const { return m_waitingFor != 0; }

    // The thread pool that verifies hashes: one thread, run at a lower
    // priority than the clock's. Tests wait on it.
    static QThreadPool *pool();

signals:
    void matched();

private:
    struct Shared;
    void answer(quint64 generation, bool ok);

    QString m_stored;
    bool m_unusable = false; // the password file could not be trusted: nothing unlocks
    quint64 m_generation = 0;
    quint64 m_waitingFor = 0; // generation of the latest hash check not yet answered
    std::shared_ptr<Shared> m_shared;
};

} // namespace corvane
