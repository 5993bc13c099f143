#pragma once

// Shared by the chat dialog tests: answering the modal message boxes from
// inside their own event loop, and REST reply shapes.

#include "FakeRestServer.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

// What a message box showed before the test answered it.
struct SeenBox
{
    bool shown = false;
    QString title;
    QString text;
};

// Waits for the next message box (a visible dialog with the box's text label),
// notes its title and text, and presses the button with objectName (for
// example "msgBox_btnOk", "msgBox_btnYes", "msgBox_btnCancel").
inline std::shared_ptr<SeenBox> answerNextBox(const QString& objectName)
{
    auto seen = std::make_shared<SeenBox>();
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, objectName] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            auto* text = window->findChild<QLabel*>(QStringLiteral("msgBox_text"));
            // A box is a child of its dialog: take the box's own window only.
            if (!text || text->window() != window || !window->isVisible())
                continue;
            timer->stop();
            timer->deleteLater();
            seen->shown = true;
            seen->text = text->text();
            if (auto* title = window->findChild<QLabel*>(QStringLiteral("dialogbase_titleText")))
                seen->title = title->text();
            if (auto* button = window->findChild<QPushButton*>(objectName))
                button->click();
            return;
        }
    });
    timer->start();
    return seen;
}

// The title shown in a dialog's own title bar.
inline QString dialogTitle(QWidget* dialog)
{
    auto* title = dialog->findChild<QLabel*>(QStringLiteral("dialogbase_titleText"));
    return title ? title->text() : QString();
}

inline FakeRestServer::Reply okReply(const QVariant& result)
{
    return FakeRestServer::json(
        QVariantMap { { QStringLiteral("retCode"), QStringLiteral("200") }, { QStringLiteral("result"), result } });
}

inline FakeRestServer::Reply failedReply()
{
    return FakeRestServer::json(QVariantMap { { QStringLiteral("retCode"), QStringLiteral("500") },
        { QStringLiteral("retMsg"), QStringLiteral("服务繁忙") } });
}
