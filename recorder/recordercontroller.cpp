#include "recordercontroller.h"

#include "clock.h"
#include "clocktext.h"
#include "fieldfile.h"
#include "fileerror.h"
#include "recordercommands.h"
#include "takerecovery.h"
#include "wavformat.h"

#include <QDir>
#include <QFileInfo>

namespace corvane {

QString recordFileName(const QString &directory, const QString &programme, int weekday, QChar separator)
{
    return directory + separator + programme + QString::number(weekday) + QStringLiteral(".wav");
}

namespace {

using Kind = RecorderEvent::Kind;

// The bar's short text for an event that shows on it; empty for the others.
QString shortText(Kind kind)
{
    switch (kind) {
    case Kind::NoFolder:
        return QStringLiteral("未设文件夹");
    case Kind::FolderMissing:
        return QStringLiteral("文件夹不存在");
    case Kind::FolderNotWritable:
        return QStringLiteral("文件夹不可写");
    case Kind::DiskFull:
        return QStringLiteral("磁盘已满");
    case Kind::WriteFailed:
        return QStringLiteral("写入出错");
    case Kind::SaveFailed:
        return QStringLiteral("存储失败");
    case Kind::InputLost:
        return QStringLiteral("无录音输入");
    case Kind::Saved:
        return QStringLiteral("已存储");
    case Kind::NothingToSave:
        return QStringLiteral("无录音可存");
    case Kind::Recovered:
        return QStringLiteral("已恢复录音");
    case Kind::SavedBeside:
        return QStringLiteral("已另存");
    case Kind::FileReplaced:
        return QStringLiteral("文件被替换");
    case Kind::StartSkipped:
        return QStringLiteral("错过开始");
    case Kind::RecoveryFailed:
        return QStringLiteral("恢复失败");
    default:
        return QString();
    }
}

// The first moment after `after` at which the clock shows `text`; invalid
// for a text that is no clock text.
QDateTime nextMomentShowing(const QDateTime &after, const QString &text)
{
    if (!isClockText(text))
        return {};
    QDateTime at(after.date(), QTime::fromString(text, QStringLiteral("hh:mm:ss")));
    if (at <= after)
        at = at.addDays(1);
    return at;
}

QDateTime toTheSecond(const QDateTime &t)
{
    return t.addMSecs(-t.time().msec());
}

QString length(qint64 frames)
{
    return elapsedText(frames, WavFormat::SampleRate);
}

QString because(const QString &detail)
{
    return detail.isEmpty() ? QString() : QStringLiteral("（%1）").arg(detail);
}

// The line the bar's tooltip gives for an event.
QString describe(const RecorderEvent &e)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(e.file).path());
    const QString file = QDir::toNativeSeparators(e.file);
    switch (e.kind) {
    case Kind::NoFolder:
        return QStringLiteral("没有录音文件夹：请在路径栏输入文件夹，按“确定”，再选节目。");
    case Kind::FolderMissing:
        return QStringLiteral("录音文件夹不存在：%1").arg(folder);
    case Kind::FolderNotWritable:
        return QStringLiteral("无法在录音文件夹中写入：%1%2").arg(folder, because(e.detail));
    case Kind::DiskFull:
        return QStringLiteral("磁盘已满：已录的 %1 保留，存储时写入 %2").arg(length(e.frames), file);
    case Kind::WriteFailed:
        return QStringLiteral("写入录音出错%1：已录的 %2 保留").arg(because(e.detail), length(e.frames));
    case Kind::SaveFailed:
        return QStringLiteral("无法存储 %1%2；录音保留，下次启动时恢复").arg(file, because(e.detail));
    case Kind::InputLost:
        return QStringLiteral("%1；声音服务器恢复后自动继续录音").arg(e.detail);
    case Kind::Saved:
        return QStringLiteral("已存储 %1（%2）").arg(file, length(e.frames));
    case Kind::NothingToSave:
        return QStringLiteral("没有录到声音，%1 保持原样").arg(file);
    case Kind::Recovered:
        return QStringLiteral("已恢复未完成的录音：%1").arg(e.detail);
    case Kind::SavedBeside:
        return QStringLiteral("同一天已有录音 %1，予以保留；本次录音另存为 %2（%3）")
            .arg(QDir::toNativeSeparators(e.detail), file, length(e.frames));
    case Kind::FileReplaced:
        return QStringLiteral("%1 已被替换或删除；本次录音完整另存为 %2")
            .arg(QDir::toNativeSeparators(e.detail), file);
    case Kind::StartSkipped:
        return QStringLiteral("时钟跳过了录音起始时间（%1），没有录音").arg(e.detail);
    case Kind::RecoveryFailed:
        return QStringLiteral("无法恢复未完成的录音 %1%2；下次打开录音窗口时再试").arg(file, because(e.detail));
    default:
        return QString();
    }
}

} // namespace

QString elapsedText(qint64 frames, int rate)
{
    // Rounded to the nearest second: 5.99 s is "00:06".
    const qint64 seconds = rate > 0 ? (frames + rate / 2) / rate : 0;
    const qint64 h = seconds / 3600;
    const qint64 m = seconds / 60 % 60;
    const qint64 s = seconds % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

RecorderController::RecorderController(const RecorderVariant &variant, RecorderCommands &recorder,
                                       const Clock &clock, const QString &pathFile, QObject *parent)
    : QObject(parent)
    , m_variant(variant)
    , m_recorder(recorder)
    , m_clock(clock)
    , m_pathFile(pathFile)
{
    const QString unset = QStringLiteral("未设定");
    m_view.startTime = unset;
    m_view.endTime = unset;
    m_view.pathText = m_variant.initialPathText;
    m_view.saveEnabled = m_variant.buttonsEnabledAtOpen;
    m_view.discardEnabled = m_variant.buttonsEnabledAtOpen;
    if (m_variant.fileNameToolTipTarget == RecorderVariant::TooltipTarget::SaveButton)
        m_view.saveToolTip = m_variant.fileNameToolTipPrefix;
}

void RecorderController::load()
{
    // The default folder is created before path.dat is read, so it is
    // always that folder, never the one path.dat names, that appears.
    if (m_variant.createsInitialDirAtLoad && !m_view.pathText.isEmpty())
        QDir().mkdir(m_view.pathText);
    // Reading path.dat is not an edit: "确定" stays disabled.
    if (const auto text = FieldFile::load(m_pathFile))
        m_view.pathText = *text;
    changed();
    recoverTakes();
}

void RecorderController::windowShown()
{
    // A take that could not be completed is tried again.
    if (m_recoveryToRetry)
        recoverTakes();
}

void RecorderController::recoverTakes()
{
    // Takes that a crash left in the recording folder become wave files.
    if (m_view.pathText.isEmpty())
        return;
    recoverTakesLater(m_view.pathText, this, [this](const QList<RecoveredTake> &takes) {
        m_recoveryProblem.reset();
        m_recoveryToRetry = false;
        for (const RecoveredTake &t : takes) {
            if (!t.file.isEmpty())
                note(RecorderEvent {Kind::Recovered, t.file, t.dataBytes / WavFormat::BytesPerFrame, {}});
            else if (t.error != 0)
                note(RecorderEvent {Kind::RecoveryFailed, t.take, 0, errorTextAsWritten(t.error)});
        }
        showStatus();
    });
}

void RecorderController::clockChanged(const QString &clockText)
{
    const QDateTime now = toTheSecond(m_clock.now());
    const QDateTime lastTick = m_lastTickAt;
    const QString lastText = m_lastClockText;
    const bool wasRecording = m_recording;
    // A stalled event loop can skip a second of the clock label; every
    // skipped second is checked too, in order, so a start or end time is
    // never missed.
    const QStringList texts = clockTextsToMatch(m_lastClockText, clockText);
    m_lastClockText = clockText;
    m_lastTickAt = now;
    for (const QString &t : texts) {
        // The start time is tested first: with start = end only "Record"
        // is issued.
        if (clockTextOfField(m_view.startTime) == t) {
            issueCommand(QStringLiteral("Record"));
        } else if (clockTextOfField(m_view.endTime) == t) {
            issueCommand(QStringLiteral("stop"));
            issueCommand(QStringLiteral("save"));
        }
    }
    // A clock stepped forward further than the catch-up reaches (a resume,
    // a corrected clock, a program held up) skips seconds that were never
    // matched.
    const bool jumped = lastTick.isValid() && texts.size() <= 1 && lastTick.secsTo(now) > 1;
    if (!jumped)
        return;
    if (wasRecording && m_recording) {
        // The recording ends at this first tick past its end time.
        const QDateTime end = nextMomentShowing(lastTick, clockTextOfField(m_view.endTime));
        if (end.isValid() && end <= now) {
            issueCommand(QStringLiteral("stop"));
            issueCommand(QStringLiteral("save"));
        }
    } else if (m_deviceOpen && !m_recording) {
        // A start time jumped over is not started late: it was skipped.
        const QDateTime start = nextMomentShowing(lastTick, clockTextOfField(m_view.startTime));
        if (start.isValid() && start < now)
            note(RecorderEvent {Kind::StartSkipped, m_recordFileName, 0,
                                QStringLiteral("%1 → %2").arg(lastText, clockText)});
    }
}

void RecorderController::pathTextEdited(const QString &text)
{
    m_view.pathText = text;
    m_view.confirmFolderEnabled = true;
    changed();
}

void RecorderController::startTimeEdited(const QString &text)
{
    m_view.startTime = text;
    timesEdited();
}

void RecorderController::endTimeEdited(const QString &text)
{
    m_view.endTime = text;
    timesEdited();
}

void RecorderController::timesEdited()
{
    // A time that can never match the clock (18:12, 6:30:00) would record
    // nothing without a sign: the field is marked and the bar says why.
    m_view.startTimeUsable = isUsableTimeText(m_view.startTime);
    m_view.endTimeUsable = isUsableTimeText(m_view.endTime);
    showStatus();
}

void RecorderController::confirmDirectory()
{
    // One level only; an existing folder or a missing parent is ignored.
    QDir().mkdir(m_view.pathText);
    if (m_variant.confirmSavesPathFile)
        FieldFile::save(m_pathFile, m_view.pathText);
    m_view.confirmFolderEnabled = false;
    changed();
}

void RecorderController::arm(int row)
{
    if (row < 0 || row >= m_variant.programmes.size())
        return;
    m_view.startTimeEnabled = true;
    m_view.endTimeEnabled = true;
    m_view.programmesEnabled = false;
    m_view.pathEnabled = false;
    changed();

    // The weekday is that of the moment of the choice, even when the
    // recording itself starts after midnight.
    m_recordFileName = corvane::recordFileName(m_view.pathText, m_variant.programmes.at(row),
                                               weekdayNumber(m_clock.now().date()), QDir::separator());
    note(RecorderEvent {Kind::Armed, m_recordFileName, 0, {}});
    // An empty path field names a file in the file system's root: nothing
    // is written there. Last week's file stays until a take replaces it
    // as it is saved, so a take never made, or stopped with 不存储, loses
    // nothing.
    const bool noFolder = m_view.pathText.isEmpty();

    m_recorder.setNotify(false);
    m_recorder.setWait(true);
    m_recorder.setShareable(false);
    m_recorder.setDeviceType(QStringLiteral("WaveAudio"));
    m_recorder.setFileName(m_recordFileName);
    issueCommand(QStringLiteral("Open"));
    if (m_variant.armSetsRecordMode)
        m_recorder.setRecordMode(1);
    if (noFolder)
        note(RecorderEvent {Kind::NoFolder, m_recordFileName, 0, {}});

    if (m_variant.armEnablesButtons) {
        m_view.saveEnabled = true;
        m_view.discardEnabled = true;
        changed();
    }
}

void RecorderController::save()
{
    m_view.programmesEnabled = true;
    m_view.pathEnabled = true;
    changed();
    issueCommand(QStringLiteral("save"));
    if (m_variant.saveCloses)
        issueCommand(QStringLiteral("close"));
}

void RecorderController::dontSave()
{
    m_view.programmesEnabled = true;
    changed();
    if (m_variant.dontSaveStops) {
        const bool wasRecording = m_recording;
        issueCommand(QStringLiteral("stop"));
        m_view.discardEnabled = false;
        if (wasRecording)
            note(RecorderEvent {Kind::Discarded, m_recordFileName, 0, {}});
    }
    m_view.pathEnabled = true;
    changed();
}

void RecorderController::mouseOverSave()
{
    if (m_variant.fileNameToolTipTarget == RecorderVariant::TooltipTarget::SaveButton)
        m_view.saveToolTip = m_variant.fileNameToolTipPrefix + m_recordFileName;
    else
        m_view.discardToolTip = m_variant.fileNameToolTipPrefix + m_recordFileName;
    changed();
}

void RecorderController::windowClosing()
{
    if (m_recording) {
        issueCommand(QStringLiteral("stop"));
        issueCommand(QStringLiteral("save"));
    }
    if (m_deviceOpen)
        issueCommand(QStringLiteral("close"));
}

void RecorderController::componentEvent(const RecorderEvent &event)
{
    note(event);
}

QStringList RecorderController::statusTexts()
{
    QStringList texts;
    for (int k = int(Kind::Armed); k <= int(Kind::RecoveryFailed); ++k) {
        const QString text = shortText(Kind(k));
        if (!text.isEmpty())
            texts << text;
    }
    // Every start time is as wide as the widest digits.
    texts << timeFormatText() << waitingText(QStringLiteral("00:00:00"));
    return texts;
}

QString RecorderController::waitingText(const QString &startTime)
{
    return QStringLiteral("等待 %1 开始").arg(startTime);
}

QString RecorderController::timeFormatText()
{
    return QStringLiteral("时间格式应为 hh:mm:ss");
}

void RecorderController::note(const RecorderEvent &event)
{
    switch (event.kind) {
    case Kind::Armed:
        m_folderProblem.reset();
        m_diskProblem.reset();
        m_saveProblem.reset();
        m_inputProblem.reset();
        m_recoveryProblem.reset();
        m_fileReplaced.reset();
        m_outcome.reset();
        break;
    case Kind::NoFolder:
    case Kind::FolderMissing:
    case Kind::FolderNotWritable:
        // The empty path field says best what is wrong; the component's
        // own report of the root folder adds nothing to it.
        if (!m_folderProblem || m_folderProblem->kind != Kind::NoFolder)
            m_folderProblem = event;
        break;
    case Kind::TakeOpened:
        m_folderProblem.reset();
        m_diskProblem.reset();
        break;
    case Kind::DiskFull:
    case Kind::WriteFailed:
        m_diskProblem = event;
        break;
    case Kind::WriteResumed:
        m_diskProblem.reset();
        break;
    case Kind::InputLost:
        m_inputProblem = event;
        break;
    case Kind::InputBack:
        m_inputProblem.reset();
        break;
    case Kind::RecordingStarted:
        m_outcome.reset();
        break;
    case Kind::RecordingStopped:
    case Kind::Discarded:
        break;
    case Kind::Saved:
    case Kind::SavedBeside:
        m_saveProblem.reset();
        m_outcome = event;
        break;
    case Kind::FileReplaced:
        m_fileReplaced = event;
        break;
    case Kind::StartSkipped:
        m_outcome = event;
        break;
    case Kind::RecoveryFailed:
        m_recoveryToRetry = true;
        // Several takes that failed show as one line, the reason of the last.
        if (m_recoveryProblem)
            m_recoveryProblem->file += QStringLiteral("、") + QDir::toNativeSeparators(event.file);
        else
            m_recoveryProblem = RecorderEvent {event.kind, QDir::toNativeSeparators(event.file), 0, event.detail};
        m_recoveryProblem->detail = event.detail;
        break;
    case Kind::SaveFailed:
        m_saveProblem = event;
        break;
    case Kind::NothingToSave:
        m_outcome = event;
        break;
    case Kind::Recovered: {
        // Several takes recovered at once show as one line.
        RecorderEvent shown = event;
        shown.detail = QDir::toNativeSeparators(event.file);
        if (m_outcome && m_outcome->kind == Kind::Recovered)
            shown.detail = m_outcome->detail + QStringLiteral("、") + shown.detail;
        m_outcome = shown;
        break;
    }
    }
    emit recorderEvent(event);
    showStatus();
}

void RecorderController::showStatus()
{
    const std::optional<RecorderEvent> *order[] = {&m_folderProblem, &m_diskProblem,    &m_saveProblem,
                                                   &m_recoveryProblem, &m_inputProblem, &m_fileReplaced,
                                                   &m_outcome};
    const RecorderEvent *shown = nullptr;
    QStringList details;
    for (const std::optional<RecorderEvent> *condition : order) {
        if (!condition->has_value())
            continue;
        if (!shown)
            shown = &condition->value();
        details << describe(condition->value());
    }
    View &v = m_view;
    v.statusText = shown ? shortText(shown->kind) : QString();
    v.statusLevel = StatusLevel::Info;
    if (shown) {
        if (shown->kind == Kind::InputLost || shown->kind == Kind::NothingToSave
            || shown->kind == Kind::SavedBeside || shown->kind == Kind::FileReplaced)
            v.statusLevel = StatusLevel::Warning;
        else if (shown->kind != Kind::Saved && shown->kind != Kind::Recovered)
            v.statusLevel = StatusLevel::Error;
    }
    // A time that can never fire comes after the conditions of the device
    // and the disk, before the latest outcome.
    if (!v.startTimeUsable || !v.endTimeUsable) {
        const QString line = QStringLiteral("开始和结束时间按24小时制填写，如19:00:00；现在的写法永远不会%1录音")
                                 .arg(v.startTimeUsable ? QStringLiteral("结束") : QStringLiteral("开始"));
        const bool outranked = shown && shown != (m_outcome ? &m_outcome.value() : nullptr);
        if (outranked) {
            details.insert(details.size() - (m_outcome ? 1 : 0), line);
        } else {
            v.statusText = timeFormatText();
            v.statusLevel = StatusLevel::Error;
            details.prepend(line);
        }
    } else if (!shown && m_deviceOpen && !m_recording) {
        // Armed before the start time: the bar says what it waits for.
        const QString start = clockTextOfField(v.startTime);
        if (!start.isEmpty()) {
            v.statusText = waitingText(start);
            details << QStringLiteral("%1 开始录音：%2").arg(start, QDir::toNativeSeparators(m_recordFileName));
        }
    }
    v.statusDetail = details.join(QLatin1Char('\n'));
    changed();
}

void RecorderController::issueCommand(const QString &text)
{
    m_recorder.command(text);
    if (text == QLatin1String("Open")) {
        m_deviceOpen = true;
        m_recording = false;
    } else if (text == QLatin1String("Record")) {
        m_recording = m_deviceOpen;
    } else if (text == QLatin1String("stop")) {
        m_recording = false;
    } else if (text == QLatin1String("close")) {
        m_deviceOpen = false;
        m_recording = false;
    }
    // Waiting for the start time or not shows on the bar.
    showStatus();
}

void RecorderController::changed()
{
    emit viewChanged();
}

} // namespace corvane
