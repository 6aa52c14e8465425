#pragma once

#include "confirmation.h"
#include "filedialog.h"
#include "notice.h"
#include "player.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace corvane {

// Records every command as "stop" or "open <name>", and prepare hints apart
// as "prepare <name>". Its start delay is `delay`.
class FakePlayer final : public Player
{
public:
    void stop() override { commands << QStringLiteral("stop"); }
    void openAt(const QString &name, TimePoint soundAt) override
    {
        commands << QStringLiteral("open ") + name;
        soundMoments << soundAt;
    }
    std::chrono::milliseconds startDelay() const override { return delay; }
    void prepare(const QString &name) override { preparations << QStringLiteral("prepare ") + name; }
    // Says how far what plays has got, as a real player does once a second.
    void say(const Progress &progress) { reportProgress(progress); }
    QStringList commands;
    QStringList preparations;
    // The moment each open was to sound, in order; the default time point
    // for an open as soon as possible.
    QList<TimePoint> soundMoments;
    std::chrono::milliseconds delay{0};
};

// Answers each open with the next queued answer (nullopt = cancel) and
// records what it was asked.
class FakeFileDialog final : public FileDialog
{
public:
    std::optional<QString> getOpenFileName(const QString &title, const QString &filterName,
                                           const QStringList &patterns) override
    {
        titles << title;
        filterNames << filterName;
        lastPatterns = patterns;
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
    QList<std::optional<QString>> answers;
    QStringList titles;
    QStringList filterNames;
    QStringList lastPatterns;
};

// Records every message it was given.
class FakeNotice final : public Notice
{
public:
    void tell(const QString &message) override { messages << message; }
    QStringList messages;
};

class FakeConfirmation final : public Confirmation
{
public:
    bool ask(const QString &question) override
    {
        questions << question;
        return answer;
    }
    bool answer = true;
    QStringList questions;
};

} // namespace corvane
