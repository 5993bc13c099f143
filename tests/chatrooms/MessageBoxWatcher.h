#pragma once

#include "CHVMessageBoxPri.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

// Answers every message box that comes up while it lives (the boxes run their
// own modal loops) and records their texts.
class MessageBoxWatcher : public QObject
{
public:
    // Object name of the button to press; a box without it gets its "是"/"确定".
    QString answer = QStringLiteral("msgBox_btnYes");
    QStringList texts;

    MessageBoxWatcher()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &MessageBoxWatcher::poll);
        m_timer.start();
    }

private:
    void poll()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            auto* box = qobject_cast<CHVMessageBoxPri*>(window);
            if (!box || !box->isVisible() || m_answered.contains(box))
                continue;
            m_answered << box;
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("msgBox_text")))
                texts << label->text();
            QPushButton* button = box->findChild<QPushButton*>(answer);
            if (!button)
                button = box->findChild<QPushButton*>(QStringLiteral("msgBox_btnOk"));
            if (!button)
                button = box->findChild<QPushButton*>(QStringLiteral("msgBox_btnYes"));
            if (button)
                button->click();
            else
                box->close();
        }
    }

    QTimer m_timer;
    QList<QPointer<CHVMessageBoxPri>> m_answered;
};
