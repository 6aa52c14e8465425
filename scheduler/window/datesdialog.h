#pragma once

#include "dateexceptions.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QDateEdit;
class QListWidget;
class QPushButton;

namespace corvane {

class Notice;

// The date exceptions of the data folder, from today on, listed and edited
// by the operator: a date plays another weekday's table (a make-up
// workday, a holiday kept as a rest day) or nothing at all. Each change is
// written at once to setup/dates.txt through the all-or-nothing writer,
// over the file as it stands on disk (an edit made meanwhile with
// corvanectl is kept); the running schedule reads it within a second or
// two. A change that cannot be written is told through `notice`, and
// nothing is changed.
class DatesDialog : public QDialog
{
    Q_OBJECT
public:
    DatesDialog(const QString &dataFolder, const QDate &today, Notice &notice, QWidget *parent = nullptr);

    // The list's line of one exception: "2027-02-20 星期六 按星期一的表 调休",
    // "2027-10-01 星期五 不放号".
    static QString lineOf(const DateException &exception);

    // Controls.
    QListWidget *datesList = nullptr;
    QDateEdit *dateEdit = nullptr;
    QComboBox *tableChoice = nullptr; // 星期日的表 .. 星期六的表, 不放号
    QPushButton *addButton = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *closeButton = nullptr;

    // The handlers of the buttons.
    void addClicked();
    void removeClicked();

private:
    void showDates();
    // Loads the file as it stands, applies `edit`, saves; false (told)
    // when the file could not be read or written.
    bool edit(const std::function<void(DateExceptions &)> &change);

    QString m_dataFolder;
    QDate m_today;
    Notice &m_notice;
};

} // namespace corvane
