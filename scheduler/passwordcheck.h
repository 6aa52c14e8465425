#pragma once

#include <QObject>
#include <QString>

namespace corvane {

// True when `typed` unlocks manual mode for the stored password text. The
// stored text is the password itself (compared whole and exactly; the empty
// text when the file is missing).
bool passwordMatches(const QString &stored, const QString &typed);

// The password check of the main window: check() runs on every change of
// the password box and emits matched() when the typed text unlocks. A check
// that cannot answer at once (an expensive hash) answers later on the same
// thread; an answer for a text that is no longer the latest one is dropped.
class PasswordCheck : public QObject
{
    Q_OBJECT
public:
    explicit PasswordCheck(QObject *parent = nullptr);

    void setStored(const QString &stored);
    void check(const QString &typed);

signals:
    void matched();

private:
    QString m_stored;
};

} // namespace corvane
