#pragma once

#include <QObject>
#include <QString>

class CHVChatViewItem;

// Carries the notifications that items raise to their view.
class CHVChatViewNotify : public QObject
{
    Q_OBJECT

public:
    explicit CHVChatViewNotify(QObject* parent = nullptr);

    void notify(int type, CHVChatViewItem* item);
    void notify(const QString& url);

signals:
    void itemNotify(int type, CHVChatViewItem* pItem);
    void linkNotify(QString url);
};
