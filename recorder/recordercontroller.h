#pragma once

#include "recorderevent.h"
#include "recordervariant.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace corvane {

class Clock;
class RecorderCommands;

// The full name of a recording: directory & separator & programme & weekday
// digit & ".wav". The directory is used as typed: a trailing separator gives
// a doubled one, an empty directory a name that starts with the separator.
QString recordFileName(const QString &directory, const QString &programme, int weekday,
                       QChar separator);

// "mm:ss" below an hour, "h:mm:ss" above, for a count of frames at `rate`.
QString elapsedText(qint64 frames, int rate);

// The behaviour of a recorder window, without any widget: the enabled flags
// and texts of its controls, the path file, the file name rule, the clock
// check and the commands to the recorder component, and the status the
// recorder bar shows. The window mirrors view() into its widgets whenever
// viewChanged() is emitted and forwards every user event here; the
// component's reports come in through componentEvent().
//
// Nothing the recorder meets is silent, and nothing is a message box: a
// folder that cannot be written, a lost input, a full disk or a failed save
// shows on the bar until it is over, the most urgent first, with the
// details in its tooltip. Every event, the window's own and the
// component's, also leaves through recorderEvent(), in order.
class RecorderController : public QObject
{
    Q_OBJECT
public:
    enum class StatusLevel {
        Info,
        Warning, // recording goes on, with a gap
        Error,   // sound is being lost, or a file could not be written
    };

    struct View
    {
        bool programmesEnabled = true;
        bool pathEnabled = true;
        QString pathText;
        bool startTimeEnabled = false;
        QString startTime;
        bool endTimeEnabled = false;
        QString endTime;
        // False for a time field whose text can never match the clock
        // (isUsableTimeText): the window marks it.
        bool startTimeUsable = true;
        bool endTimeUsable = true;
        bool confirmFolderEnabled = false;
        bool saveEnabled = false;
        bool discardEnabled = false;
        QString saveToolTip;
        QString discardToolTip;
        // Shown on the recorder bar beside the device state: a short text
        // (empty when all is well), how urgent it is, and the details.
        QString statusText;
        StatusLevel statusLevel = StatusLevel::Info;
        QString statusDetail;
    };

    // `pathFile` is the full name of path.dat.
    RecorderController(const RecorderVariant &variant, RecorderCommands &recorder, const Clock &clock,
                       const QString &pathFile, QObject *parent = nullptr);

    const RecorderVariant &variant() const { return m_variant; }
    const View &view() const { return m_view; }
    QString recordFileName() const { return m_recordFileName; }
    QString pathFile() const { return m_pathFile; }

    // The window was loaded: read path.dat into the path field (the
    // standalone program first creates its default folder).
    void load();
    // The window is shown again: takes that could not be recovered are
    // tried again.
    void windowShown();
    // The clock label shows a new text.
    void clockChanged(const QString &clockText);
    // The operator edited a field.
    void pathTextEdited(const QString &text);
    void startTimeEdited(const QString &text);
    void endTimeEdited(const QString &text);
    // "确定".
    void confirmDirectory();
    // A click on the programme in row `row` of the list.
    void arm(int row);
    // "存储".
    void save();
    // "不存储".
    void dontSave();
    // The mouse moves over "存储".
    void mouseOverSave();
    // The window is closing: a recording under way is stopped and saved
    // under its file name, and an open device is released. Safe to call
    // more than once.
    void windowClosing();

    // What the recorder component reported.
    void componentEvent(const corvane::RecorderEvent &event);

    // The short texts the bar shows, for every kind that shows one (the
    // window checks that each fits).
    static QStringList statusTexts();
    // What the bar says while a programme is armed before its start time.
    static QString waitingText(const QString &startTime);
    // What the bar says while a time field can never match the clock.
    static QString timeFormatText();

signals:
    void viewChanged();
    // Everything that happened to the recording, in order: the window's own
    // events (arming, an empty path field, recovered takes) and the
    // component's.
    void recorderEvent(const corvane::RecorderEvent &event);

private:
    void issueCommand(const QString &text);
    void changed();
    void note(const RecorderEvent &event);
    void showStatus();
    void recoverTakes();
    void timesEdited();

    RecorderVariant m_variant;
    RecorderCommands &m_recorder;
    const Clock &m_clock;
    QString m_pathFile;
    View m_view;
    QString m_recordFileName;
    QString m_lastClockText;
    QDateTime m_lastTickAt;
    // What this window has asked of the device, so closing the window can
    // finish a recording under way. The window never reads the device.
    bool m_deviceOpen = false;
    bool m_recording = false;
    // What the bar shows: the conditions still in force, most urgent first,
    // then the latest outcome.
    std::optional<RecorderEvent> m_folderProblem;
    std::optional<RecorderEvent> m_diskProblem;
    std::optional<RecorderEvent> m_saveProblem;
    std::optional<RecorderEvent> m_inputProblem;
    std::optional<RecorderEvent> m_recoveryProblem;
    bool m_recoveryToRetry = false; // a take could not be recovered: try again when shown
    std::optional<RecorderEvent> m_fileReplaced;
    std::optional<RecorderEvent> m_outcome;
};

} // namespace corvane
