#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The one object a page sees on the web channel, as window.cpp: it takes the
// page's command texts and nothing else.
class HVPageBridge final : public QObject
{
    Q_OBJECT

public:
    explicit HVPageBridge(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // Only a text is a command; numbers, objects and nulls are dropped.
    Q_INVOKABLE void JS_COMMUNICATION(const QVariant& text)
    {
        if (text.userType() == QMetaType::QString)
            emit commandLine(text.toString());
    }

signals:
    void commandLine(const QString& line);
};
