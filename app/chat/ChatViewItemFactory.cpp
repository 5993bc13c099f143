/*
 * Turns a message into the chat view item for its type and works out the time shown in its title
 * line. hasChatViewItem() is the gate: createChatViewItem() asks it first, then switches on the
 * same type numbers, so a new type has to be added to both. Creation and later time updates read
 * one replaceable clock, which has no lock.
 */
#include "ChatViewItemFactory.h"

#include <QDateTime>

#include "AppConstants.h"
#include "CHVChatViewItemAudio.h"
#include "CHVChatViewItemCard.h"
#include "CHVChatViewItemFace.h"
#include "CHVChatViewItemFile.h"
#include "CHVChatViewItemGoods.h"
#include "CHVChatViewItemImg.h"
#include "CHVChatViewItemInfo.h"
#include "CHVChatViewItemInquiry.h"
#include "CHVChatViewItemOrder.h"
#include "CHVChatViewItemPack.h"
#include "CHVChatViewItemQuote.h"
#include "CHVChatViewItemTalk.h"
#include "CHVChatViewItemText.h"
#include "ChatMessage.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IChatViewTalkItemData.h"
#include "IContextService.h"

namespace {

// Eight hours: 8 * 3600 seconds.
constexpr qint64 kChinaOffsetSecs = 28800;

// Holds the replacement clock for the whole process; an empty function means the system clock is
// used.
std::function<qint64()>& viewClock()
{
    static std::function<qint64()> current;
    return current;
}

qint64 nowSecs()
{
    return viewClock() ? viewClock()() : QDateTime::currentSecsSinceEpoch();
}

// Empty when there is no context service or no current user; messages that name a sender then
// count as someone else's.
QString myId()
{
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    return me ? me->getID() : QString();
}

} // namespace

QString chatTimeText(unsigned long long msecs, qint64 now)
{
    // The first ten digits are the seconds of a millisecond time.
    const qint64 secs = QString::number(msecs).left(10).toLongLong();
    // Both times are moved by eight hours and read as UTC, so date() gives the UTC+8 calendar day.
    // Days are calendar days, not spans of 24 hours: a message of 15:59 UTC seen at 16:01 UTC is
    // 23:59 against 00:01, so days is 1 and it reads as yesterday.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(secs + kChinaOffsetSecs, Qt::UTC);
    const QDateTime n = QDateTime::fromSecsSinceEpoch(now + kChinaOffsetSecs, Qt::UTC);
    const qint64 days = t.date().daysTo(n.date());
    if (days == 1)
        return QStringLiteral("昨天 ") + t.toString(QStringLiteral("HH:mm"));
    if (days == 2)
        return QStringLiteral("前天 ") + t.toString(QStringLiteral("HH:mm"));
    if (days >= 3)
        return t.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    // Reached for today and also for a message dated after now, where days is negative.
    return t.toString(QStringLiteral("HH:mm"));
}

// Changes only the stored string and asks for no repaint. Items that are not talk bubbles, a null
// message and missing talk data are passed over.
void updateChatViewItemTime(CHVChatViewItem* item, const HVMessage* message)
{
    auto* talk = dynamic_cast<CHVChatViewItemTalk*>(item);
    if (talk && message && talk->talkData())
        talk->talkData()->timeText = chatTimeText(message->getTime(), nowSecs());
}

void setChatViewClock(std::function<qint64()> clockFn)
{
    viewClock() = std::move(clockFn);
}

QString expressionImagePath(const QString& code)
{
    QString name = code;
    name.remove(QLatin1Char('['));
    name.remove(QLatin1Char(']'));
    return QStringLiteral(":/Resources/msgpage/expression/%1.png").arg(name);
}

bool hasChatViewItem(HVMessage* message)
{
    if (!message)
        return false;
    switch (message->getType()) {
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 15:
        return true;
    // An information line needs both its show flag and a non-empty "text" parameter.
    case 12:
        return message->getIsShow()
            && !ChatMessage(*message).getBusinessParam(QStringLiteral("text")).toString().isEmpty();
    default:
        return false;
    }
}

CHVChatViewItem* createChatViewItem(HVMessage* message)
{
    if (!hasChatViewItem(message))
        return nullptr;
    const unsigned int type = message->getType();
    if (type == 12)
        return new CHVChatViewItemInfo(message);

    // Called once, in the branch taken, so no data object is made without a bubble to receive it.
    auto makeData = [message]() {
        return new IChatViewTalkItemData(
            message->getSenderId() == myId(), true, chatTimeText(message->getTime(), nowSecs()));
    };
    switch (type) {
    case 2: {
        const QString text = ChatMessage(*message).getText();
        // Shown as an expression, but the message itself stays a text message
        // with its code, so it is stored and forwarded as it came.
        if (ChatExpressionCodes.contains(text))
            return new CHVChatViewItemFace(message, makeData(), nullptr, expressionImagePath(text));
        return new CHVChatViewItemText(message, makeData());
    }
    case 4:
        return new CHVChatViewItemFace(message, makeData());
    case 5:
        return new CHVChatViewItemImg(message, makeData());
    case 6:
        return new CHVChatViewItemFile(message, makeData());
    case 7:
        return new CHVChatViewItemAudio(message, makeData());
    case 8:
        return new CHVChatViewItemInquiry(message, makeData());
    case 9:
        return new CHVChatViewItemQuote(message, makeData());
    case 10:
        return new CHVChatViewItemOrder(message, makeData());
    case 11:
        return new CHVChatViewItemGoods(message, makeData());
    case 13:
        return new CHVChatViewItemCard(message, makeData());
    case 15:
        return new CHVChatViewItemPack(message, makeData());
    default:
        return nullptr;
    }
}
