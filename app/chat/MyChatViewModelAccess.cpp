#include "MyChatViewModelAccess.h"

#include <QFileInfo>

#include "CHVChatViewItem.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"

namespace {

constexpr auto kDefaultAvatar = ":/Resources/person_smalldefaultavater.png";
constexpr auto kServiceAvatar = ":/Resources/msgpage/serviceHead.png";
constexpr auto kServiceSender = "service";

IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

HVUser* me()
{
    IContextService* ctx = context();
    return ctx ? ctx->GetMySelf() : nullptr;
}

bool isMe(const QString& senderId)
{
    HVUser* self = me();
    return self && senderId == self->getID();
}

HVUser* userOf(const QString& senderId)
{
    IContextService* ctx = context();
    return ctx ? ctx->GetUser(senderId) : nullptr;
}

QString businessText(const HVMessage* message, const QString& key)
{
    return message->getExtendParam(key, QStringLiteral("business")).toString();
}

} // namespace

MyChatViewModelAccess::MyChatViewModelAccess(const QString& id)
    : sessionId(id)
{
}

MyChatViewModelAccess::MyChatViewModelAccess(HVSession* s)
    : session(s)
{
}

HVMessage* MyChatViewModelAccess::findMessage(CHVChatViewItem* item) const
{
    if (!item)
        return nullptr;
    if (session)
        return session->getMessage(item->getMsgID());
    IContextService* ctx = context();
    return ctx ? ctx->GetHVMessage(sessionId, item->getMsgID()) : nullptr;
}

QString MyChatViewModelAccess::getAvatar(CHVChatViewItem* item)
{
    HVMessage* message = findMessage(item);
    if (!message)
        return QString::fromLatin1(kDefaultAvatar);
    const QString sender = message->getSenderId();
    if (sender == QLatin1String(kServiceSender))
        return QString::fromLatin1(kServiceAvatar);
    QString path;
    if (isMe(sender)) {
        path = me()->getAvatar();
    } else if (HVUser* user = userOf(sender)) {
        path = user->getAvatar();
    }
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists() || file.size() == 0)
        return QString::fromLatin1(kDefaultAvatar);
    return path;
}

bool MyChatViewModelAccess::isOnline(CHVChatViewItem*)
{
    return true;
}

QString MyChatViewModelAccess::getNickName(CHVChatViewItem* item)
{
    HVMessage* message = findMessage(item);
    if (!message)
        return QString();
    const QString nick = businessText(message, QStringLiteral("nick"));
    if (!nick.isEmpty())
        return nick;
    const QString sender = message->getSenderId();
    if (sender == QLatin1String(kServiceSender))
        return QStringLiteral("客服");
    if (isMe(sender))
        return me()->getName();
    if (HVUser* user = userOf(sender))
        return user->getName();
    return QStringLiteral("");
}

QString MyChatViewModelAccess::getOrganName(CHVChatViewItem* item)
{
    HVMessage* message = findMessage(item);
    if (!message)
        return QString();
    const QString abbr = businessText(message, QStringLiteral("organAbbr"));
    if (!abbr.isEmpty())
        return abbr;
    const QString sender = message->getSenderId();
    if (isMe(sender))
        return me()->getOrgsName();
    if (sender != QLatin1String(kServiceSender)) {
        if (HVUser* user = userOf(sender))
            return user->getOrgsName();
    }
    return QStringLiteral("");
}

QString MyChatViewModelAccess::getTitlePrefix(CHVChatViewItem*)
{
    return QString();
}

int MyChatViewModelAccess::getSendStatus(CHVChatViewItem* item)
{
    HVMessage* message = findMessage(item);
    return message ? int(message->getSendStatus()) : -1;
}
