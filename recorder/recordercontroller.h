#pragma once

#include "recordervariant.h"

#include <QObject>
#include <QString>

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
// check and the commands to the recorder component. The window mirrors
// view() into its widgets whenever viewChanged() is emitted and forwards
// every user event here.
class RecorderController : public QObject
{
    Q_OBJECT
public:
    struct View
    {
        bool list1Enabled = true;
        bool pathEnabled = true;
        QString pathText;
        bool text1Enabled = false;
        QString text1;
        bool text2Enabled = false;
        QString text2;
        bool command1Enabled = false;
        bool command2Enabled = false;
        bool command3Enabled = false;
        QString command2ToolTip;
        QString command3ToolTip;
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

signals:
    void viewChanged();

private:
    void issueCommand(const QString &text);
    void changed();

    RecorderVariant m_variant;
    RecorderCommands &m_recorder;
    const Clock &m_clock;
    QString m_pathFile;
    View m_view;
    QString m_recordFileName;
    QString m_lastClockText;
    // What this window has asked of the device, so closing the window can
    // finish a recording under way. The window never reads the device.
    bool m_deviceOpen = false;
    bool m_recording = false;
};

} // namespace corvane
