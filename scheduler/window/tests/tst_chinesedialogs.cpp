// The program's dialogs with Qt's own texts in Chinese: the confirmation
// box answers 是/否 and the file dialog speaks Chinese, as the programs
// set them up at start, also on a system that runs in English.
#include "mediapicker.h"
#include "messageboxconfirmation.h"
#include "qtchinese.h"
#include "qtfiledialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace corvane;

namespace {

void whenModal(std::function<void(QWidget *)> answer)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start();
}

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

class tst_ChineseDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void confirmation_answersYesNoInChinese();
    void fileDialog_isInChinese();
};

void tst_ChineseDialogs::initTestCase()
{
    QVERIFY2(installChineseQtTranslations(*qApp),
             "Qt's Chinese translations are not installed (package qt6-translations-l10n)");
}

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
    QVERIFY(!confirmation.ask(QStringLiteral("您确定要手动放这个号吗？")));
    QVERIFY2(yes.startsWith(QStringLiteral("是")), qPrintable(yes));
    QVERIFY2(no.startsWith(QStringLiteral("否")), qPrintable(no));
}

void tst_ChineseDialogs::fileDialog_isInChinese()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("音乐")));
    QStringList shown;
    QString folderType;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        shown = texts(dialog);
        // The type column of the file list names a folder in Chinese too.
        auto *model = dialog->findChild<QFileSystemModel *>();
        QVERIFY(model);
        dialog->setDirectory(dir.path());
        QTRY_VERIFY(model->index(dir.filePath(QStringLiteral("音乐"))).isValid());
        folderType = model->type(model->index(dir.filePath(QStringLiteral("音乐"))));
        dialog->reject();
    });
    QtFileDialog dialog; // made before the dialog shows, as the program does
    QCOMPARE(dialog.getOpenFileName(MediaPicker::title(), MediaPicker::filterName(), MediaPicker::patterns()),
             std::nullopt);
    // Its buttons and labels, Qt's own texts, in Chinese; none in English.
    for (const char *english : {"&Open", "Open", "Cancel", "Look in:", "File &name:", "Files of type:"})
        QVERIFY2(!shown.contains(QString::fromLatin1(english)), english);
    for (const QString &chinese : {QStringLiteral("打开(&O)"), QStringLiteral("取消"), QStringLiteral("查找范围："),
                                   QStringLiteral("文件名称(&N)："), QStringLiteral("文件类型：")})
        QVERIFY2(shown.contains(chinese), qPrintable(shown.join(u'|')));
    QCOMPARE(folderType, QStringLiteral("文件夹"));
}

QTEST_MAIN(tst_ChineseDialogs)
#include "tst_chinesedialogs.moc"
