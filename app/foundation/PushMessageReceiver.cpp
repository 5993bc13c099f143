#include "PushMessageReceiver.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"
#include "ChatSession.h"
#include "DefaultPersistenceService.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVSingletonHolder.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"
#include "NotifySound.h"
#include "SessionData.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr uint kEventNoticeAdded = 23;
constexpr int kSilentNotice = 400;

QString business()
{
    return QStringLiteral("business");
}

QString distinctOf(const PushMessage& push)
{
    return push.params.value(QStringLiteral("distinct")).toString();
}

} // namespace

PushMessageReceiver::PushMessageReceiver()
{
    qRegisterMetaType<PushMessage>("PushMessage");
}

void PushMessageReceiver::setHandler(std::function<void(const PushMessage&)> handler)
{
    m_handler = std::move(handler);
}

PushMessageReceiver* PushMessageReceiver::createInstance()
{
    auto* receiver = new PushMessageReceiver;
    if (QCoreApplication* app = QCoreApplication::instance())
        receiver->moveToThread(app->thread());
    return receiver;
}

PushMessageReceiver* PushMessageReceiver::instance()
{
    return HVSingletonHolder<PushMessageReceiver>::instance(&PushMessageReceiver::createInstance);
}

void PushMessageReceiver::onPushEvent(uint type, HVEventMessage msg)
{
    if (type != kEventNoticeAdded)
        return;
    IContextService* context = HVPlatform::instance()->getContextService();
    HVMessage* notice = context ? context->GetNotifyMessage(msg.getID()) : nullptr;
    if (!notice)
        return;

    PushMessage push;
    push.loadMap(notice->getExtendParam(QStringLiteral("msg_map"), business()).toMap());
    push.setMessage(notice);

    if (push.noticeType >= 1)
        fileIntoSession(push);

    emit messageReceived(push);
    playSound(push);
    if (push.seq.startsWith(QLatin1Char('C')))
        acknowledge(push);
    if (m_handler)
        m_handler(push);
}

void PushMessageReceiver::fileIntoSession(PushMessage& push)
{
    HVSession* session = ChatSession::getPushSession(push.noticeType, true);
    if (!session)
        return;
    HVMessage* notice = push.getMessage();
    const QString distinct = distinctOf(push);
    if (!distinct.isEmpty()) {
        // Notices with one key describe one business object: the newest
        // keeps its own content and replaces every earlier row of that key.
        // Rows by session and id: a row is one session's.
        QList<QPair<QString, QString>> rows;
        for (const PushMessage& stored : ChatSession::getPushMessages(push.noticeType)) {
            HVMessage* source = stored.getMessage();
            if (source && source != notice && source->getID() != notice->getID() && distinctOf(stored) == distinct) {
                rows.append({ source->getSessionId(), source->getID() });
                rows.append({ session->getID(), source->getID() });
            }
        }
        // The notice moves from the notices' own session into the push
        // session, its row with it.
        if (notice->getSessionId() != session->getID())
            rows.append({ notice->getSessionId(), notice->getID() });
        IDataPersitenceService* persistence = HVPlatform::instance()->getDataPersistence();
        notice->setSessionId(session->getID());
        if (persistence)
            persistence->SaveMessage(notice);
        if (auto* store = dynamic_cast<DefaultPersistenceService*>(persistence)) {
            for (const auto& row : qAsConst(rows)) {
                if (row.first != session->getID() || row.second != notice->getID())
                    store->removeMessage(row.first, row.second);
            }
        }
    }
    session->setInc(session->getInc() + 1);
    session->setLastMessage(notice);
    // Push sessions keep their last time in seconds.
    const qint64 secs = push.createTime.isValid() ? push.createTime.toSecsSinceEpoch() : 0;
    session->setLastTime(static_cast<unsigned long long>(std::max<qint64>(0, secs)));
    // Kept as a chat session's are: the next start shows the same badge and time.
    if (IDataPersitenceService* persistence = HVPlatform::instance()->getDataPersistence())
        persistence->SaveSession(session);
}

void PushMessageReceiver::playSound(const PushMessage& push)
{
    NotifySound* sound = NotifySound::instance();
    if (push.noticeType == kSilentNotice || !sound)
        return;
    const QString& code = push.busiType;
    if (code == QLatin1String("INQ_S_001") || code == QLatin1String("INQ_S_002") || code == QLatin1String("INQ_S_003"))
        sound->playInquiry();
    else if (code == QLatin1String("QUO_P_001") || code == QLatin1String("QUO_P_002"))
        sound->playQuote();
    else if (code == QLatin1String("ORD_S_003") || code == QLatin1String("ORD_S_002"))
        sound->playOrder();
    else
        sound->playMessage();
}

void PushMessageReceiver::acknowledge(const PushMessage& push)
{
    const QString seq = push.seq;
    const QString buID = SessionData::getUserInfo().buID;
    // Sent once; a failure is not the user's concern.
    BackgroundWorker::instance()->start([seq, buID]() -> void* {
        ApiResponse<void*> reply;
        ApiService::instance()->ackPushMessage(seq, buID, &reply);
        return nullptr;
    });
}
