#pragma once

#include <QLine>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace corvane {

// Where the controls of a recorder window lie, in twips (1/1440 inch),
// relative to the client area. A null rect means the control is absent.
struct RecorderLayout
{
    QSize client;
    QSize outer;
    QRect programmeList;
    QRect startTimeField;
    QLine separatorLine;
    QRect endTimeField;
    QRect clockLabel;
    QRect recorderBar;
    QRect folderLabel;
    QRect folderField;
    QRect confirmFolderButton;
    QRect saveButton;
    QRect discardButton;
};

// The two recorder windows share all their code; what differs between the
// main program's recorder window and the standalone program is this data.
struct RecorderVariant
{
    enum class TooltipTarget {
        DontSaveButton, // the file name goes on "不存储"
        SaveButton,     // the file name goes on "存储" itself
    };

    QString caption;
    QString program;            // the program the window belongs to, for the log: "corvane", "quenlix"
    QStringList programmes;
    RecorderLayout layout;
    bool centred = false;
    bool clockLabelOpaque = false;
    QString pathCaption;        // caption label of the path field; empty: none
    QString startTimeToolTip;   // tooltips of the two time fields
    QString endTimeToolTip;
    QString initialPathText;    // the path field before path.dat is read
    bool createsInitialDirAtLoad = false;
    bool confirmSavesPathFile = false;
    bool buttonsEnabledAtOpen = false; // "存储", "不存储" enabled from the start
    bool armSetsRecordMode = false;
    bool armEnablesButtons = false;
    bool saveCloses = false;     // "存储" sends "close" after "save"
    bool dontSaveStops = false;  // "不存储" sends "stop" and disables itself
    TooltipTarget fileNameToolTipTarget = TooltipTarget::DontSaveButton;
    QString fileNameToolTipPrefix;

    // The recorder window of the main program.
    static RecorderVariant recordWindow();
    // The standalone program; `initialPathText` is its default folder.
    static RecorderVariant quenlix(const QString &initialPathText);
};

// The standalone program's default recording folder: C:\news on Windows,
// elsewhere the folder "news" in the user's home, as an absolute path.
QString defaultNewsFolder();

} // namespace corvane
