/*
 * Wraps the shared FileDialog: pick shows it with the fixed title, filter and patterns, and keeps
 * the chosen name in m_fileName, so a cancel returns the previous choice.
 */
#include "mediapicker.h"

#include "filedialog.h"
#include "scheduletable.h"

namespace corvane {

MediaPicker::MediaPicker(FileDialog &dialog)
    : m_dialog(dialog)
{
}

QString MediaPicker::title()
{
    return QStringLiteral("打开");
}

QString MediaPicker::filterName()
{
    return QStringLiteral("所有支持音乐");
}

QStringList MediaPicker::patterns()
{
    return {QStringLiteral("*.mp3"), QStringLiteral("*.m3u"), QStringLiteral("*.mid"),
            QStringLiteral("*.wav")};
}

QString MediaPicker::pick()
{
    // On cancel m_fileName stays as it was, which is empty until a first choice.
    if (const std::optional<QString> chosen = m_dialog.getOpenFileName(title(), filterName(), patterns()))
        m_fileName = *chosen;
    return m_fileName;
}

int MediaPicker::fieldForLabel(int labelNumber)
{
    // Labels count backwards: label 23 gives FirstMusicPath + 0, and label 19 gives FirstMusicPath
    // + 4.
    if (labelNumber >= 19 && labelNumber <= 23)
        return ScheduleTable::FirstMusicPath + (23 - labelNumber);
    if (labelNumber >= 24 && labelNumber <= 28)
        return ScheduleTable::FirstNewsPath + (28 - labelNumber);
    return -1;
}

} // namespace corvane
