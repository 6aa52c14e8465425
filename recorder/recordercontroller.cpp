#include "recordercontroller.h"

#include "clock.h"
#include "clocktext.h"
#include "fieldfile.h"
#include "recordercommands.h"

#include <QDir>
#include <QFile>

namespace corvane {

QString recordFileName(const QString &directory, const QString &programme, int weekday, QChar separator)
{
    return directory + separator + programme + QString::number(weekday) + QStringLiteral(".wav");
}

QString elapsedText(qint64 frames, int rate)
{
    const qint64 seconds = rate > 0 ? frames / rate : 0;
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
    m_view.text1 = unset;
    m_view.text2 = unset;
    m_view.pathText = m_variant.initialPathText;
    m_view.command2Enabled = m_variant.buttonsEnabledAtOpen;
    m_view.command3Enabled = m_variant.buttonsEnabledAtOpen;
    if (m_variant.fileNameToolTipTarget == RecorderVariant::TooltipTarget::SaveButton)
        m_view.command2ToolTip = m_variant.fileNameToolTipPrefix;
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
}

void RecorderController::clockChanged(const QString &clockText)
{
    // A stalled event loop can skip a second of the clock label; every
    // skipped second is checked too, in order, so a start or end time is
    // never missed.
    const QStringList texts = clockTextsToMatch(m_lastClockText, clockText);
    m_lastClockText = clockText;
    for (const QString &t : texts) {
        // The start time is tested first: with start = end only "Record"
        // is issued.
        if (m_view.text1 == t) {
            issueCommand(QStringLiteral("Record"));
        } else if (m_view.text2 == t) {
            issueCommand(QStringLiteral("stop"));
            issueCommand(QStringLiteral("save"));
        }
    }
}

void RecorderController::pathTextEdited(const QString &text)
{
    m_view.pathText = text;
    m_view.command1Enabled = true;
    changed();
}

void RecorderController::startTimeEdited(const QString &text)
{
    m_view.text1 = text;
}

void RecorderController::endTimeEdited(const QString &text)
{
    m_view.text2 = text;
}

void RecorderController::confirmDirectory()
{
    // One level only; an existing folder or a missing parent is ignored.
    QDir().mkdir(m_view.pathText);
    if (m_variant.confirmSavesPathFile)
        FieldFile::save(m_pathFile, m_view.pathText);
    m_view.command1Enabled = false;
    changed();
}

void RecorderController::arm(int row)
{
    if (row < 0 || row >= m_variant.programmes.size())
        return;
    m_view.text1Enabled = true;
    m_view.text2Enabled = true;
    m_view.list1Enabled = false;
    m_view.pathEnabled = false;
    changed();

    // The weekday is that of the moment of the choice, even when the
    // recording itself starts after midnight.
    m_recordFileName = corvane::recordFileName(m_view.pathText, m_variant.programmes.at(row),
                                               weekdayNumber(m_clock.now().date()), QDir::separator());
    if (m_variant.armDeletesOldFile)
        QFile::remove(m_recordFileName);

    m_recorder.setNotify(false);
    m_recorder.setWait(true);
    m_recorder.setShareable(false);
    m_recorder.setDeviceType(QStringLiteral("WaveAudio"));
    m_recorder.setFileName(m_recordFileName);
    issueCommand(QStringLiteral("Open"));
    if (m_variant.armSetsRecordMode)
        m_recorder.setRecordMode(1);

    if (m_variant.armEnablesButtons) {
        m_view.command2Enabled = true;
        m_view.command3Enabled = true;
        changed();
    }
}

void RecorderController::save()
{
    m_view.list1Enabled = true;
    m_view.pathEnabled = true;
    changed();
    issueCommand(QStringLiteral("save"));
    if (m_variant.saveCloses)
        issueCommand(QStringLiteral("close"));
}

void RecorderController::dontSave()
{
    m_view.list1Enabled = true;
    changed();
    if (m_variant.dontSaveStops) {
        issueCommand(QStringLiteral("stop"));
        m_view.command3Enabled = false;
    }
    m_view.pathEnabled = true;
    changed();
}

void RecorderController::mouseOverSave()
{
    if (m_variant.fileNameToolTipTarget == RecorderVariant::TooltipTarget::SaveButton)
        m_view.command2ToolTip = m_variant.fileNameToolTipPrefix + m_recordFileName;
    else
        m_view.command3ToolTip = m_variant.fileNameToolTipPrefix + m_recordFileName;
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
}

void RecorderController::changed()
{
    emit viewChanged();
}

} // namespace corvane
