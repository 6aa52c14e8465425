#pragma once

// Answering a program's modal dialog from a test: the code under test opens
// it and runs its own event loop until it is closed, so the test's answer
// has to come from that loop.

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace corvane::testsupport {

// Runs `answer` on the modal widget as soon as one is open (only on one of
// `kind`, a QMessageBox say, when given), from the event loop that opened
// it; looks every 10 ms until then.
inline void whenModal(std::function<void(QWidget *)> answer, const QMetaObject *kind = nullptr)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, kind] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && (!kind || modal->metaObject()->inherits(kind))) {
            poll->stop();
            poll->deleteLater();
            answer(modal);
        }
    });
    poll->start();
}

} // namespace corvane::testsupport
