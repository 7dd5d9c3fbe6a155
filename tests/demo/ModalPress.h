#pragma once
// Presses a button of the next modal window, once it shows, from inside its event loop.

#include <QApplication>
#include <QPushButton>
#include <QTimer>

inline void PressInWindow(const char* button)
{
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [poll, button] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            return;
        poll->stop();
        poll->deleteLater();
        if (auto* target = window->findChild<QPushButton*>(QString::fromLatin1(button)))
            target->click();
    });
    poll->start(0);
}
