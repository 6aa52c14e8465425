/*
 * Builds the two data sets that the shared recorder window code reads: one for the main program's
 * recorder window, one for the standalone program, and the standalone's default folder. Both
 * factories fill the same RecorderVariant fields and differ in their programme lists, their
 * control positions in twips, and the behaviour flags that decide what arming, "存储" and "不存储" do.
 */
#include "recordervariant.h"

#include <QDir>

namespace corvane {

RecorderVariant RecorderVariant::recordWindow()
{
    RecorderVariant v;
    v.caption = QStringLiteral("Quenlix");
    // Both variants share the caption, so this name is what tells the log which program saved.
    v.program = QStringLiteral("corvane");
    // programmeOfFile takes the longest name a file starts with, so the order here does not decide
    // a file's programme.
    v.programmes = {
        QStringLiteral("新闻联播"), QStringLiteral("军事报道"), QStringLiteral("新闻三十分"),
        QStringLiteral("晚间新闻"), QStringLiteral("早安中国"), QStringLiteral("国际新闻"),
        QStringLiteral("正点播报"), QStringLiteral("其它新闻"),
    };
    RecorderLayout &l = v.layout;
    l.client = QSize(5055, 2190);
    l.outer = QSize(5175, 2595);
    l.programmeList = QRect(120, 120, 1215, 960);
    l.startTimeField = QRect(1440, 120, 975, 270);
    // The line runs from just inside the start field's right edge (1440 + 975 = 2415) to the end
    // field's left edge at 2640.
    l.separatorLine = QLine(2400, 240, 2640, 240);
    l.endTimeField = QRect(2640, 120, 975, 270);
    l.clockLabel = QRect(3720, 120, 1215, 255);
    l.recorderBar = QRect(1440, 600, 3540, 495);
    l.folderLabel = QRect(120, 1320, 1455, 255);
    l.folderField = QRect(1440, 1320, 3495, 255);
    l.saveButton = QRect(120, 1680, 855, 375);
    l.discardButton = QRect(1200, 1680, 855, 375);
    l.confirmFolderButton = QRect(3960, 1680, 975, 375);
    // Buttons start disabled and arming a programme enables them and sets record mode; "存储" then
    // also closes the window and "不存储" stops the recording.
    v.centred = true;
    v.clockLabelOpaque = false;
    v.pathCaption = QStringLiteral("请输入新的路径");
    v.confirmSavesPathFile = true;
    v.buttonsEnabledAtOpen = false;
    v.armSetsRecordMode = true;
    v.armEnablesButtons = true;
    v.saveCloses = true;
    v.dontSaveStops = true;
    v.fileNameToolTipTarget = TooltipTarget::DontSaveButton;
    return v;
}

RecorderVariant RecorderVariant::quenlix(const QString &initialPathText)
{
    RecorderVariant v;
    v.caption = QStringLiteral("Quenlix");
    v.program = QStringLiteral("quenlix");
    v.programmes = {
        QStringLiteral("新闻联播"), QStringLiteral("军事报道"), QStringLiteral("新闻三十分"),
        QStringLiteral("其它新闻"),
    };
    RecorderLayout &l = v.layout;
    l.client = QSize(4335, 2100);
    l.outer = QSize(4450, 2505);
    l.programmeList = QRect(120, 120, 1215, 960);
    l.startTimeField = QRect(1440, 120, 855, 270);
    l.separatorLine = QLine(2280, 240, 2520, 240);
    l.endTimeField = QRect(2520, 120, 855, 270);
    l.clockLabel = QRect(3480, 120, 735, 255);
    l.recorderBar = QRect(1440, 600, 2760, 495);
    // folderLabel stays a null rect, so this variant has no label and its path field starts at the
    // left margin.
    l.folderField = QRect(120, 1200, 3015, 375);
    l.confirmFolderButton = QRect(3240, 1200, 975, 375);
    l.saveButton = QRect(120, 1680, 735, 375);
    l.discardButton = QRect(960, 1680, 735, 375);
    v.centred = false;
    v.clockLabelOpaque = true;
    v.startTimeToolTip = QStringLiteral("录音起始时间");
    v.endTimeToolTip = QStringLiteral("录音结束时间");
    // Shown in the path field until path.dat is read, and created as a folder at load.
    v.initialPathText = initialPathText;
    v.createsInitialDirAtLoad = true;
    v.confirmSavesPathFile = false;
    v.buttonsEnabledAtOpen = true;
    v.armSetsRecordMode = false;
    v.armEnablesButtons = false;
    v.saveCloses = false;
    v.dontSaveStops = false;
    v.fileNameToolTipTarget = TooltipTarget::SaveButton;
    v.fileNameToolTipPrefix = QStringLiteral("存储为");
    return v;
}

QString defaultNewsFolder()
{
#ifdef Q_OS_WIN
    // Unlike the other branch, this path does not depend on the user.
    return QStringLiteral("C:\\news");
#else
    return QDir(QDir::homePath()).absoluteFilePath(QStringLiteral("news"));
#endif
}

} // namespace corvane
