#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

class FileDialog;

// The one file dialog the ten music and news pickers share. Like a dialog
// object that keeps its file name between uses, a cancelled pick yields the
// last file chosen by any picker during this run, or the empty text when
// none was chosen yet.
class MediaPicker
{
public:
    explicit MediaPicker(FileDialog &dialog);

    static QString title();        // "打开"
    static QString filterName();   // "所有支持音乐"
    static QStringList patterns(); // *.mp3 *.m3u *.mid *.wav

    // Shows the dialog and returns the file name it holds afterwards.
    QString pick();
    QString fileName() const { return m_fileName; }

    // The path field (45..54) that picker label `labelNumber` (19..28)
    // fills, or -1 for any other label: Label23..Label19 hold music 1..5,
    // Label28..Label24 news 1..5.
    static int fieldForLabel(int labelNumber);

private:
    FileDialog &m_dialog;
    QString m_fileName;
};

} // namespace corvane
