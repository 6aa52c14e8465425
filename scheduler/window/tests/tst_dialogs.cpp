/*
 * Exercises the real Qt-backed dialogs: the yes/no box of MessageBoxConfirmation, and QtFileDialog
 * both alone and behind MediaPicker. Each test registers a handler with whenModal before the
 * blocking call, because that call returns only when the dialog closes. The handler copies what
 * the dialog shows into locals and then closes it, and the test checks those locals and the call's
 * result afterwards. typeFileName fills the dialog's name box so that accepting returns that path.
 */
#include "mediapicker.h"
#include "modaldialog.h"
#include "messageboxconfirmation.h"
#include "qtfiledialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace corvane;
using corvane::testsupport::whenModal;

namespace {

// Types the name into the dialog's file name box, as a user would.
// (selectFile() leaves the box alone while it has the focus.)
void typeFileName(QFileDialog *dialog, const QString &path)
{
    // "fileNameEdit" is the object name of the name box in Qt's widget dialog; it exists only when
    // the native dialog is not used.
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(path);
}

} // namespace

class tst_Dialogs : public QObject
{
    Q_OBJECT
private slots:
    void confirmation_yesNoWithoutIcon_data();
    void confirmation_yesNoWithoutIcon();
    void fileDialog_qtOwnDialogWithOneFilter();
    void fileDialog_cancelThroughPickerKeepsLastFile();
};

void tst_Dialogs::confirmation_yesNoWithoutIcon_data()
{
    // One row for each answer, so both buttons are shown to map to the returned bool.
    QTest::addColumn<bool>("pressYes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void tst_Dialogs::confirmation_yesNoWithoutIcon()
{
    QFETCH(bool, pressYes);
    QString title, text;
    // Starts at Warning, not NoIcon, so a handler that never ran cannot pass the NoIcon compare.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        QTest::mouseClick(box->button(pressYes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
    });
    MessageBoxConfirmation confirmation;
    const bool answer = confirmation.ask(QStringLiteral("您确定要手动放这个号吗？"));
    QCOMPARE(answer, pressYes);
    QCOMPARE(title, QStringLiteral("Corvane"));
    QCOMPARE(text, QStringLiteral("您确定要手动放这个号吗？"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
}

void tst_Dialogs::fileDialog_qtOwnDialogWithOneFilter()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = QDir(dir.path()).absoluteFilePath(QStringLiteral("军歌.mp3"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QString title;
    QStringList filters;
    // Starts as true for the same reason: only a handler that read the option can make the final
    // check pass.
    bool native = true;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        // The dialog counts as native unless DontUseNativeDialog is set on it.
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        dialog->setDirectory(dir.path());
        typeFileName(dialog, path);
        static_cast<QDialog *>(dialog)->accept(); // as the Open button does
    });
    QtFileDialog dialog;
    const std::optional<QString> chosen =
        dialog.getOpenFileName(MediaPicker::title(), MediaPicker::filterName(), MediaPicker::patterns());
    // The path typed into the box comes back unchanged as the chosen file.
    QCOMPARE(chosen, std::optional<QString>(path));
    QCOMPARE(title, QStringLiteral("打开"));
    // A single filter: its name followed by the four patterns in brackets.
    QCOMPARE(filters, QStringList{QStringLiteral("所有支持音乐 (*.mp3 *.m3u *.mid *.wav)")});
    QVERIFY(!native);
}

// A cancel before any pick gives an empty string; after a pick, a cancel gives back the file
// picked last.
void tst_Dialogs::fileDialog_cancelThroughPickerKeepsLastFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = QDir(dir.path()).absoluteFilePath(QStringLiteral("a.wav"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QtFileDialog dialog;
    MediaPicker picker(dialog);
    // Rejecting is enough here; the cast to QDialog does not depend on the dialog's type.
    whenModal([&](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    QCOMPARE(picker.pick(), QString());
    whenModal([&](QWidget *modal) {
        auto *d = qobject_cast<QFileDialog *>(modal);
        d->setDirectory(dir.path());
        typeFileName(d, path);
        static_cast<QDialog *>(d)->accept();
    });
    QCOMPARE(picker.pick(), path);
    whenModal([&](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    // The second cancel returns the path picked before it, not an empty string.
    QCOMPARE(picker.pick(), path);
}

QTEST_MAIN(tst_Dialogs)
#include "tst_dialogs.moc"
