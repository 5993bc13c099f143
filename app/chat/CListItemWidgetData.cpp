#include "CListItemWidgetData.h"

#include "CFriendsImpl.h"
#include "CHVListItem.h"
#include "ChatListItemWidget.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "PeerText.h"
#include "PushMessage.h"
#include "ServiceOrganInfo.h"
#include "SessionData.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

constexpr auto kPersonDefault = ":/Resources/person_smalldefaultavater.png";
constexpr auto kOrganDefault = ":/Resources/organization_smalldefaultavater.png";

struct PushCategory
{
    int type;
    const char* title;
    const char* avatar;
};

const PushCategory* pushCategory(int type)
{
    static const PushCategory categories[] = {
        { 100, "交易提醒", ":/Resources/msgpage/dealMsg.png" },
        { 200, "生意群消息", ":/Resources/msgpage/unionmsg.png" },
        { 300, "系统消息", ":/Resources/msgpage/systemmsg.png" },
        { 500, "收付款消息", ":/Resources/msgpage/dftmsg.png" },
        { 600, "汇仓通消息", ":/Resources/msgpage/hctmsg.png" },
    };
    for (const auto& category : categories) {
        if (category.type == type)
            return &category;
    }
    return nullptr;
}

HVSession* sessionOf(CHVListItem* item)
{
    return item ? ChatSession::findSession(item->getSessionID()) : nullptr;
}

const PushCategory* pushCategoryOf(HVSession* stored)
{
    ChatSession session(stored);
    if (session.getSessionKind() != ChatSessionPush)
        return nullptr;
    return pushCategory(session.getSubType());
}

} // namespace

QString CListItemWidgetData::getAvatar(CHVListItem* item)
{
    if (item && item->getItemType() == ServiceOrganItem) {
        const int organId = SessionData::getServiceOrganInfo().organ.id;
        const QString logo = CFriendsImpl::instance()->getLocalImagePath(
            CFriendsImpl::OrganLogo, QString::number(organId), QString());
        return !logo.isEmpty() && QFileInfo(logo).isFile() ? logo : QString::fromUtf8(kOrganDefault);
    }
    HVSession* stored = sessionOf(item);
    if (!stored)
        return QString();
    if (const PushCategory* category = pushCategoryOf(stored))
        return QString::fromUtf8(category->avatar);
    const QString path = ChatSession(stored).getAvatarLocal();
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists() || file.size() == 0)
        return QString::fromUtf8(kPersonDefault);
    return path;
}

QString CListItemWidgetData::getTitle(CHVListItem* item)
{
    if (item && item->getItemType() == ServiceOrganItem)
        return PeerText::name(SessionData::getServiceOrganInfo().organ.organAbbr);
    HVSession* stored = sessionOf(item);
    if (!stored)
        return QString();
    if (const PushCategory* category = pushCategoryOf(stored))
        return QString::fromUtf8(category->title);
    return PeerText::names(ChatSession(stored).displayNames());
}

QString CListItemWidgetData::getExtraText(CHVListItem*)
{
    return QString();
}

QString CListItemWidgetData::getLastMessage(CHVListItem* item)
{
    HVSession* stored = sessionOf(item);
    if (!stored)
        return QString();
    ChatSession session(stored);
    if (session.getSessionKind() == ChatSessionPush) {
        if (HVMessage* last = stored->getLastMessage()) {
            PushMessage push;
            push.loadMap(last->getExtendParam(QStringLiteral("msg_map"), QStringLiteral("business")).toMap());
            return push.content;
        }
        const QList<PushMessage> pushes = ChatSession::getPushMessages(session.getSubType());
        return pushes.isEmpty() ? QString() : pushes.last().content;
    }
    HVUser* me = HVPlatform::instance()->getContextService()->GetMySelf();
    return lastMessageText(stored->getLastMessage(), me ? me->getID() : QString());
}

QString CListItemWidgetData::getUnionName(CHVListItem* item)
{
    HVSession* stored = sessionOf(item);
    return stored ? ChatSession(stored).getUnionName() : QString();
}

QString CListItemWidgetData::getTimeText(CHVListItem* item)
{
    HVSession* stored = sessionOf(item);
    return stored ? timeText(stored->getLastTime()) : QString();
}

int CListItemWidgetData::getUnreadCount(CHVListItem* item)
{
    HVSession* stored = sessionOf(item);
    return stored ? static_cast<int>(stored->getInc()) : 0;
}

QString CListItemWidgetData::timeText(unsigned long long lastTime)
{
    if (lastTime == 0)
        return QString();
    // Seconds and milliseconds alike: the first ten digits are the seconds.
    const qint64 seconds = QString::number(lastTime).left(10).toLongLong();
    return ChatListItemWidget::formatListTime(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
}

QString CListItemWidgetData::senderNick(HVMessage* message)
{
    if (!message)
        return QString();
    // The sender fields only: a content's "nick" is the body's to say, and a
    // forward's content may still name the line's first writer.
    return message->getExtendParam(QStringLiteral("nick"), QStringLiteral("business")).toString();
}

QString CListItemWidgetData::lastMessageText(HVMessage* message, const QString& myId)
{
    if (!message)
        return QString();
    const ChatMessage chat(*message);
    const QString prefix = !myId.isEmpty() && message->getSenderId() == myId
        ? QStringLiteral("我：")
        : QStringLiteral("【新消息】") + PeerText::name(senderNick(message)) + QStringLiteral("：");

    QString body;
    switch (message->getType()) {
    case 2:
        body = chat.getText();
        break;
    case 4:
        body = QStringLiteral("[表情]");
        break;
    case 5:
        body = QStringLiteral("[图片]");
        break;
    case 6:
        body = QStringLiteral("[文件]");
        break;
    case 7:
        body = QStringLiteral("[语音]");
        break;
    case 8:
        body = QStringLiteral("[询价单]");
        break;
    case 9:
        body = QStringLiteral("[报价单]");
        break;
    case 10:
        body = QStringLiteral("[订单]");
        break;
    case 11:
        body = QStringLiteral("[商品]");
        break;
    case 12:
        return QStringLiteral("[提示] ") + chat.getText();
    case 13:
        body = QStringLiteral("[名片]");
        break;
    case 14:
        body = QStringLiteral("[代付]");
        break;
    case 15:
        body = QLatin1Char('[') + chat.getBusinessParam(QStringLiteral("linkTitle")).toString() + QLatin1Char(']');
        break;
    default:
        break;
    }
    return prefix + body;
}
