/*
 * Turns direct calls into Qt signals, so senders need not know the receivers.
 */
#include "CHVChatViewNotify.h"

CHVChatViewNotify::CHVChatViewNotify(QObject* parent)
    : QObject(parent)
{
}

void CHVChatViewNotify::notify(int type, CHVChatViewItem* item)
{
    emit itemNotify(type, item);
}

void CHVChatViewNotify::notify(const QString& url)
{
    emit linkNotify(url);
}
