// The program's dialogs with Qt's own texts in Chinese: the confirmation
// box answers 是/否 and the file dialog speaks Chinese, as the programs
// set them up at start, also on a system that runs in English.
#include "mediapicker.h"
#include "modaldialog.h"
#include "messageboxconfirmation.h"
#include "qtchinese.h"
#include "qtfiledialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace corvane;
using corvane::testsupport::whenModal;

namespace {

// Gathers the text of every push button and then every label found anywhere under the widget,
// since findChildren searches the whole subtree, so a test can check which strings Qt put on a
// dialog.
QStringList texts(QWidget *widget)
{
    QStringList all;
    for (const QPushButton *button : widget->findChildren<QPushButton *>())
        all << button->text();
    for (const QLabel *label : widget->findChildren<QLabel *>())
        all << label->text();
    return all;
}

} // namespace

// initTestCase runs once before the other three slots, so the translations it installs are in
// place for every dialog these tests open.
class tst_ChineseDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void confirmation_answersYesNoInChinese();
    void fileDialog_isInChinese();
    void fileDialog_opensWithItsColumnsWhole();
};

// Stops the whole run at once when the translations cannot be installed, because each later test
// compares against Qt's own translated texts; the failure message names the package that provides
// them.
void tst_ChineseDialogs::initTestCase()
{
    QVERIFY2(installChineseQtTranslations(*qApp),
             "Qt's Chinese translations are not installed (package qt6-translations-l10n)");
}

// The handler reads both button texts before it clicks No, because the box is gone once ask
// returns; clicking No must make ask return false.
void tst_ChineseDialogs::confirmation_answersYesNoInChinese()
{
    QString yes, no;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        yes = box->button(QMessageBox::Yes)->text();
        no = box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
    });
    MessageBoxConfirmation confirmation;
    // ask blocks inside the modal box until the handler registered above has clicked No.
    QVERIFY(!confirmation.ask(QStringLiteral("您确定要手动放这个号吗？")));
    // startsWith, not equality, leaves room for anything the translation adds after the character,
    // such as a shortcut mark.
    QVERIFY2(yes.startsWith(QStringLiteral("是")), qPrintable(yes));
    QVERIFY2(no.startsWith(QStringLiteral("否")), qPrintable(no));
}

void tst_ChineseDialogs::fileDialog_isInChinese()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A subfolder with a Chinese name gives the file system model one entry whose type column can
    // be read.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("音乐")));
    QStringList shown;
    QString folderType;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        // The texts are taken before setDirectory, from the dialog as it first appears.
        shown = texts(dialog);
        // The type column of the file list names a folder in Chinese too.
        auto *model = dialog->findChild<QFileSystemModel *>();
        QVERIFY(model);
        dialog->setDirectory(dir.path());
        // The model fills in its entries asynchronously, so QTRY_VERIFY keeps the event loop
        // running until the folder's index is valid; only then is its type read.
        QTRY_VERIFY(model->index(dir.filePath(QStringLiteral("音乐"))).isValid());
        folderType = model->type(model->index(dir.filePath(QStringLiteral("音乐"))));
        // Rejecting closes the dialog without a choice, so getOpenFileName returns nullopt, as the
        // compare below expects.
        dialog->reject();
    });
    QtFileDialog dialog; // made before the dialog shows, as the program does
    QCOMPARE(dialog.getOpenFileName(MediaPicker::title(), MediaPicker::filterName(), MediaPicker::patterns()),
             std::nullopt);
    // Its buttons and labels, Qt's own texts, in Chinese; none in English.
    for (const char *english : {"&Open", "Open", "Cancel", "Look in:", "File &name:", "Files of type:"})
        QVERIFY2(!shown.contains(QString::fromLatin1(english)), english);
    // The Chinese texts carry their shortcut marks and full-width colons exactly as Qt shows them;
    // on a failure, everything collected is printed, joined by '|'.
    for (const QString &chinese : {QStringLiteral("打开(&O)"), QStringLiteral("取消"), QStringLiteral("查找范围："),
                                   QStringLiteral("文件名称(&N)："), QStringLiteral("文件类型：")})
        QVERIFY2(shown.contains(chinese), qPrintable(shown.join(u'|')));
    // The type of a folder comes from the model, not from a widget, so the label check above would
    // not catch it in English.
    QCOMPARE(folderType, QStringLiteral("文件夹"));
}

void tst_ChineseDialogs::fileDialog_opensWithItsColumnsWhole()
{
    // A folder as the picker shows it: a long name, a size in megabytes
    // and a date in December, late in the day.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString song = dir.filePath(QStringLiteral("军歌联唱（第二集）.mp3"));
    QFile file(song);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 3 × 1024 × 1024 + 123 × 1024 = 3,271,680 bytes, so the size column needs a figure in
    // megabytes.
    QVERIFY(file.resize(3 * 1024 * 1024 + 123 * 1024));
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QFileDevice::FileModificationTime));
    file.close();

    // One record per column of the detail list, all in pixels: the column's width, the width its
    // header text and the song's text need, and its right edge.
    struct Column
    {
        QString title;
        int size = 0;
        int headerNeeds = 0;
        int contentNeeds = 0;
        int end = 0; // where it ends in the view
    };
    QList<Column> columns;
    int viewWidth = 0;
    // Starts at -1 so that, if the handler never reaches this point, the final compare against 0
    // fails.
    int horizontalScroll = -1;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        dialog->setDirectory(dir.path());
        auto *model = dialog->findChild<QFileSystemModel *>();
        // "treeView" is the object name of the detail list inside Qt's own widget dialog.
        auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(model && tree);
        // Column 3 of QFileSystemModel is the modification date; the wait ends only when the song
        // is listed and its date has text, so the widths are measured with the content in place.
        QTRY_VERIFY(model->index(song).isValid() && !model->data(model->index(song, 3)).toString().isEmpty());
        // Column sizes and positions are read only once the list is shown and laid out.
        QTRY_VERIFY(tree->isVisible());
        QHeaderView *header = tree->header();
        // Header texts are measured in the header's font and cell texts in the tree's font, each
        // in the font it is drawn with.
        const QFontMetrics headerMetrics(header->font());
        // The four columns of QFileSystemModel: name, size, type and date.
        for (int c = 0; c < 4; ++c) {
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            columns.append({title, header->sectionSize(c),
                            headerMetrics.horizontalAdvance(title),
                            tree->fontMetrics().horizontalAdvance(model->data(model->index(song, c)).toString()),
                            header->sectionViewportPosition(c) + header->sectionSize(c)});
        }
        viewWidth = tree->viewport()->width();
        horizontalScroll = tree->horizontalScrollBar()->maximum();
        dialog->reject();
    });
    QtFileDialog dialog;
    QCOMPARE(dialog.getOpenFileName(MediaPicker::title(), MediaPicker::filterName(), MediaPicker::patterns()),
             std::nullopt);
    // Four records prove the handler ran through the whole loop before rejecting.
    QCOMPARE(columns.size(), 4);
    for (const Column &c : std::as_const(columns)) {
        const QString line = QStringLiteral("%1: %2 px wide, header text %3 px, content %4 px, ends at %5 of %6")
                                 .arg(c.title).arg(c.size).arg(c.headerNeeds).arg(c.contentNeeds).arg(c.end).arg(viewWidth);
        // Each column's measures are logged, so a failing run shows which one was cut.
        qInfo("%s", qPrintable(line));
        // Whole: wider than its header text and its content, and inside the view.
        QVERIFY2(c.size > c.headerNeeds && c.size > c.contentNeeds, qPrintable(line));
        QVERIFY2(c.end <= viewWidth, qPrintable(line));
    }
    // A maximum of 0 means the columns fit without any horizontal scrolling.
    QCOMPARE(horizontalScroll, 0);
}

QTEST_MAIN(tst_ChineseDialogs)
#include "tst_chinesedialogs.moc"
