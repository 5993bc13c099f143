#include "BusinessImpl.h"

#include "ApiService.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "ConfigBody.h"
#include "EventMessageReceiver.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVMessage.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVSessionListManager.h"
#include "HVUser.h"
#include "IContextService.h"
#include "RosterProvider.h"
#include "SessionData.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcTks, "tks")

namespace {

constexpr unsigned int kNoticeMessage = 12;
constexpr unsigned int kReadReceipt = 16;
constexpr uint kAppEventReadListChanged = 1013;

enum Subtype
{
    SubtypeAll = 0,
    SubtypeOwn = 1,
    SubtypeOther = 2,
};

IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

QString myId()
{
    HVUser* me = context()->GetMySelf();
    return me ? me->getID() : QString();
}

// A line keeps the name it was sent with, whatever its sender is called
// later: one that carries none (the user's own, a body without its sender
// fields) takes the name its sender has when it is stored, as a body would.
void keepSenderName(HVMessage* message)
{
    const QString business = QStringLiteral("business");
    const QString nickKey = QStringLiteral("nick");
    if (!message->getExtendParam(nickKey, business).toString().isEmpty())
        return;
    const QString senderId = message->getSenderId();
    HVUser* sender = senderId.isEmpty() ? nullptr : context()->GetUser(senderId);
    if (!sender || sender->getName().isEmpty())
        return;
    message->setExtendParam(nickKey, sender->getName(), business);
    const QString organKey = QStringLiteral("organAbbr");
    if (message->getExtendParam(organKey, business).toString().isEmpty())
        message->setExtendParam(organKey, sender->getOrgsName(), business);
}

} // namespace

bool BusinessImpl::LoadAppConfig(QString& error)
{
    QMutexLocker locker(&m_configLock);
    if (m_appConfigLoaded)
        return true;

    ApiResponse<ConfigBody> reply;
    ApiService::instance()->getAppConfig(&reply);
    if (!reply.isSuccess()) {
        error = reply.getReturnMsg();
        qInfo().noquote() << QStringLiteral("获取应用配置失败！,错误信息：%1").arg(error);
        return false;
    }
    const ConfigBody& config = reply.body;
    SessionData::setServicePhone(config.csTelephone);
    SessionData::setServiceWorkTime(config.csWorkTime);
    SessionData::setHelpCenterUrl(config.helpCenterUrl);

    bool numeric = false;
    const uint port = config.im.imPcPort.toUInt(&numeric);
    HVConfiger::instance()->setImServer(config.im.imDomain, config.im.imIp, numeric ? port : 0);
    qInfo().noquote() << QStringLiteral("初始化IM服务，IM_IP:%1，IM_PORT:%2").arg(config.im.imIp, config.im.imPcPort);

    if (!HVOssInterface::GetInstance()->InitOss(config.oss.endpoint, config.oss.accessKeyId, config.oss.accessKeySecret,
            config.oss.bucketName, config.oss.imgServer)) {
        error = QStringLiteral("初始化阿里云失败！");
        qCritical().noquote() << error;
        return false;
    }
    m_appConfigLoaded = true;
    return true;
}

bool BusinessImpl::InitBusiness(QString& error)
{
    Q_UNUSED(error)
    return true;
}

void BusinessImpl::DefineLists()
{
    context()->DefineList(QStringLiteral("Session"), new HVSessionListManager);
}

void BusinessImpl::OnSessionAdded(HVSession* session)
{
    if (!session)
        return;
    const QString id = session->getID();
    if (session->getType() == 0 && session->getName().isEmpty())
        qCInfo(lcTks).noquote() << QStringLiteral("session no name: ") + id;
    // Completing the session asks the service; on the thread that adds it
    // (the XMPP connection for received messages) that would stall reception.
    QThreadPool::globalInstance()->start([id] { ChatSession::loadSessionDetail(id, false); });
}

void BusinessImpl::OnSessionsLoaded(QMap<QString, HVSession> sessions)
{
    Q_UNUSED(sessions)
}

bool BusinessImpl::FilterMessage(HVMessage* message)
{
    if (!message)
        return false;
    if (ChatSession::getSessionKind(message->getSessionId()) == ChatSessionOther)
        return false;

    const unsigned int type = message->getType();
    const QString me = myId();
    // Who sent it is the sender id of the stanza; the body only names them.
    const bool mine = !me.isEmpty() && message->getSenderId() == me;
    if (type == kNoticeMessage && message->getSessionId().contains(QLatin1String("hctprojectroom_")) && mine)
        return false;

    if (type == kReadReceipt) {
        handleReadReceipt(message);
        return false;
    }

    if (type == kNoticeMessage) {
        const int subtype = ChatMessage(*message).getSubtype();
        const bool shown
            = subtype == SubtypeAll || (subtype == SubtypeOwn && mine) || (subtype == SubtypeOther && !mine);
        message->setIsShow(shown);
        return true;
    }
    keepSenderName(message);
    return true;
}

void BusinessImpl::handleReadReceipt(const HVMessage* receipt)
{
    HVSession* session = ChatSession::findSession(receipt->getSessionId());
    if (!session)
        return;
    HVMessage* read = session->getMessage(ChatMessage(*receipt).getMsgKey());
    if (!read)
        return;
    const QString reader = receipt->getSenderId();
    if (reader.isEmpty() || !ChatMessage::isRoommate(read, reader) || ChatMessage::isReadBy(read, reader))
        return;
    read->setReadmates(read->readmates() + QLatin1Char(',') + reader);
    HVEventMessage event;
    event.setID(session->getID());
    event.setInfoString(read->getID());
    EventMessageReceiver::instance()->sendEvent(kAppEventReadListChanged, event);
}

void BusinessImpl::OnMessageAdded(HVMessage* message)
{
    if (!message)
        return;
    HVSession* session = ChatSession::findSession(message->getSessionId());
    if (session)
        ChatSession(session).updateFromMessage(message, true);
    // A line of another's under a name this client does not hold for him:
    // he may have been renamed.
    const QString sender = message->getSenderId();
    if (!sender.isEmpty() && sender != myId()) {
        RosterProvider::instance()->nameSeen(
            sender, message->getExtendParam(QStringLiteral("nick"), QStringLiteral("business")).toString());
    }

    const QString userIdText = ChatMessage(*message).getUserId();
    const int userId = userIdText.toInt();
    if (userId <= 0 || message->getSenderId() == myId())
        return;
    if (session && userIdText == ChatSession(session).getUserId())
        return;
    RosterProvider::instance()->requestUserById(userId, QString(), false, message->getSenderId());
}

bool BusinessImpl::FilterNotifyMessage(HVMessage* notice)
{
    Q_UNUSED(notice)
    return true;
}
