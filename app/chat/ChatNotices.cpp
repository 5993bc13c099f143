#include "ChatNotices.h"

#include "ChatSession.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "IContextService.h"
#include "IImAccountService.h"
#include "NoticeMessage.h"

void sendNoticeMessage(const QString& text, const int& subtype, const QString& sessionId)
{
    if (!ChatSession::findSession(sessionId))
        return;
    HVPlatform* platform = HVPlatform::instance();
    IContextService* context = platform->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    const QString myId = me ? me->getID() : QString();

    NoticeMessage notice;
    notice.setID(myId + QLatin1Char('_') + HVUtils::createObjGuid());
    notice.setSenderId(myId);
    notice.setSessionId(sessionId);
    notice.setTime(HVUtils::getCurrentTimestamp());
    notice.setSubtype(subtype);
    notice.setContentParam(QStringLiteral("text"), text);
    if (IImAccountService* im = platform->getImAccountService())
        im->SendIMMessage(sessionId, notice);
}

void setMessageLinkText(HVMessage& message, const QString& text)
{
    message.setExtendParam(QStringLiteral("linkText"), text, QStringLiteral("business"));
}

void setMessageLinkText(HVMessage* message, const QString& text)
{
    if (message)
        setMessageLinkText(*message, text);
}
