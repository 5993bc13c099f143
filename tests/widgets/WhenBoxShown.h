#pragma once

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <functional>

// Runs action on the first visible dialog once a modal box is up (the box
// runs its own event loop, so the test acts from inside it).
inline void whenBoxShown(std::function<void(QDialog*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            auto* box = qobject_cast<QDialog*>(window);
            if (box && box->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(box);
                return;
            }
        }
    });
    timer->start();
}

inline QStringList labelTexts(QWidget* box)
{
    QStringList texts;
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    for (QLabel* label : labels)
        texts << label->text();
    return texts;
}
