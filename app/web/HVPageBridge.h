#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The one object a page sees on the web channel: it takes the page's command
// texts, each with the id of the document that sent it, and nothing else.
// It must have no notifying property: the page's channel keeps property
// updates blocked for the page's life and swallows its publisher's timer
// events (an idle page then costs no wake-ups), so a change would never
// reach the page. The program speaks to the page by running script in it.
class HVPageBridge final : public QObject
{
    Q_OBJECT

public:
    explicit HVPageBridge(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // Only texts count; numbers, objects and nulls are dropped.
    Q_INVOKABLE void JS_COMMUNICATION(const QVariant& document, const QVariant& text)
    {
        if (document.userType() == QMetaType::QString && text.userType() == QMetaType::QString)
            emit commandLine(document.toString(), text.toString());
    }

signals:
    void commandLine(const QString& document, const QString& line);
};
