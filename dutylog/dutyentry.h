#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringView>

#include <optional>

namespace corvane {

// What became of one event of the duty log. Each has a fixed English name
// in the log files (outcomeName), so the files read the same whatever the
// language of the desktop.
enum class DutyOutcome {
    Played,    // "played": its first sound reached the audio output
    Missing,   // "missing": there is no such file
    Failed,    // "failed": it could not be played; for the recorder, a step failed
    Stopped,   // "stopped": stopped before its first sound was heard (by a
               // later call or 停号); also the outcome of the 停号 line itself
    Armed,     // "armed": a programme was chosen, the recorder opened on its file
    Started,   // "started": recording began
    Saved,     // "saved": the take was written (the detail gives its length)
    Discarded, // "discarded": recording stopped without saving ("不存储")
    Lost,      // "lost": lines of this log that could not be written
    Crashed,   // "crashed": corvane ended abnormally (written by the launcher
               // that starts it again; the detail says how it ended)
    Skipped,   // "skipped": its time passed unplayed or unrecorded (the clock
               // jumped over it); the detail says why
    Stepped,   // "stepped": the clock was set forward or back by more than
               // a few seconds; the detail says by how much and from where
    Hung,      // "hung": corvane's event loop stopped answering; the launcher
               // ended it and starts it again
    Restarted, // "restarted": corvane runs again after starts that failed
               // (written by the launcher)
    Quit,      // "quit": the operator ended corvane with 退出: no call sounds
               // until it is started again
    Table,     // "table": which table today plays and why (at start, at a new
               // date, when today's date exception changed)
    Warning,   // "warning": a file today's table names will not sound (found
               // before its time: missing, not a regular file, no sound)
    Handover,  // "handover": who issues the calls from which second on: the
               // service corvaned or the window corvane (at the service's
               // start and end, and whenever one takes them from the other)
};

QString outcomeName(DutyOutcome outcome);
std::optional<DutyOutcome> outcomeFromName(QStringView name);

// One line of the duty log: what went out when, and what became of it.
struct DutyEntry
{
    // The field index of events that belong to no schedule field: manual
    // plays, the emergency call, 停号, the recorder and the log itself. It is
    // written as "-".
    static constexpr int NoField = -1;

    QDateTime when;      // when the command went out (local time); it also
                         // decides the day's file the line goes to
    int field = NoField; // the schedule field (0..54) whose time fired
    QString role;        // "起床号 时间1", "手动 音乐一", "紧急集合号", "停号", "录音 新闻联播"
    QString file;        // the file as the field (or the caller) names it
    DutyOutcome outcome = DutyOutcome::Played;
    QString detail;      // why it failed, the length of a take; may be empty

    bool operator==(const DutyEntry &other) const = default;
};

// Role texts of the events that are no schedule field, so every part that
// reports them writes the same words.
namespace dutyrole {
// A call or item sounded by hand: "手动 起床号", "手动 音乐一".
QString manual(const QString &caption);
QString emergency(); // "紧急集合号"
QString stop();      // "停号"
// The recorder, with the programme when one is chosen: "录音 新闻联播".
QString recorder(const QString &programme = {});
QString log();       // "日志": the log's own lines (lines lost)
QString quit();      // "退出": the operator ended the program
QString clock();     // "时钟": a step of the clock
QString table();     // "时间表": which table today plays
QString handover();  // "交接": the calls pass between the service and the window
} // namespace dutyrole

} // namespace corvane

Q_DECLARE_METATYPE(corvane::DutyEntry)
