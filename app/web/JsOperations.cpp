#include "JsOperations.h"

#include "ApiService.h"
#include "CHVMessageBox.h"
#include "ChatRoomDetail.h"
#include "ChatSession.h"
#include "EventMessageReceiver.h"
#include "HVBrowserFrame.h"
#include "HVEventMessage.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "IContextService.h"
#include "IHVCodec.h"
#include "IImAccountService.h"
#include "JsLiteral.h"
#include "LogRedactor.h"
#include "NoticeMessage.h"
#include "RosterProvider.h"
#include "SessionData.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QPixmap>
#include <QThread>
#include <QtConcurrent>

#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcJsOps, "jsoperations")

const QString kErrorTitle = QStringLiteral("错误提示");
constexpr uint kAppEventShowMessagePage = 1001;
constexpr int kReloadDelaySeconds = 2;

QString compactJson(const QJsonDocument& document)
{
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

QMutex& providerLock()
{
    static QMutex lock;
    return lock;
}

JsOperations::SessionProvider& providerStore()
{
    static JsOperations::SessionProvider provider;
    return provider;
}

bool onGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs the answer script in the frame on the GUI thread, if it still exists.
void answerOnGuiThread(QPointer<HVBrowserFrame> frame, const QString& script)
{
    if (script.isEmpty())
        return;
    QMetaObject::invokeMethod(
        qApp,
        [frame, script] {
            if (frame)
                frame->executeJavaScript(script);
        },
        Qt::QueuedConnection);
}

// What getSessions needs of one session, read on the GUI thread.
struct SessionEntry
{
    QString sessionId;
    QString title;
    QString unionName;
    QString targetUid;
    QString buid;
    QImage picture;
    bool withAvatar = false;
};

QString pictureDataUrl(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 90);
    return QStringLiteral("data:image/jpg;base64,") + QString::fromLatin1(bytes.toBase64());
}

// The type number of "getSessions" that selects a session, by its kind.
int sessionTypeOf(int kind, const QString& organId, int myOrganId)
{
    switch (kind) {
    case ChatSessionOrgan:
        return organId.toInt() == myOrganId ? 7 : 1;
    case ChatSessionUnion:
        return 2;
    case ChatSessionGroup:
    case ChatSessionKeyedGroup:
        return 3;
    case ChatSessionGroupService:
        return 4;
    case ChatSessionService:
        return 5;
    default:
        return 0;
    }
}

// A page's user id: the number before a lower-case "a" (at index > 0), and
// the suffix from that "a" on.
struct SplitUid
{
    int number = 0;
    QString suffix;
};

SplitUid splitUid(const QString& text)
{
    SplitUid out;
    const int a = text.indexOf(QLatin1Char('a'));
    if (a > 0) {
        out.number = text.left(a).toInt();
        out.suffix = text.mid(a);
    } else {
        out.number = text.toInt();
    }
    return out;
}

QString memberIdOf(HVUser* user, const QString& suffix)
{
    const QString id = user->getID();
    return id.contains(QLatin1Char('a')) ? id : id + suffix;
}

// Runs work on the GUI thread and waits for it: sessions of the store are
// changed only there.
void onGuiThreadAndWait(const std::function<void()>& work)
{
    if (onGuiThread())
        work();
    else
        QMetaObject::invokeMethod(qApp, work, Qt::BlockingQueuedConnection);
}

} // namespace

QString makeOpenTabScript(const QString& type, const QVariantMap& param)
{
    QJsonObject object;
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("param"), QJsonObject::fromVariantMap(param));
    return QStringLiteral("window.jsBundle.openTab(%1)").arg(jsStringLiteral(compactJson(QJsonDocument(object))));
}

QString makeOpenTabScriptForType(const QString& type)
{
    return makeOpenTabScript(type, QVariantMap());
}

JsOperations* JsOperations::instance()
{
    // Lives for the whole process: queued commands may still hold it.
    static JsOperations* operations = new JsOperations;
    return operations;
}

JsOperations::JsOperations()
{
    m_commands.insert(QStringLiteral("joinChatRoom"), &JsOperations::joinChatRoom);
    m_commands.insert(QStringLiteral("sendChatMessage"), &JsOperations::sendChatMessage);
    m_commands.insert(QStringLiteral("getSessions"), &JsOperations::getSessions);
    m_queuedNames = QStringList { QStringLiteral("joinChatRoom"), QStringLiteral("createChatRoom"),
        QStringLiteral("sendChatMessage"), QStringLiteral("quitChatRoom") };
    m_paramKeys = QStringList { QStringLiteral("roomId"), QStringLiteral("uid"), QStringLiteral("buids"),
        QStringLiteral("goto"), QStringLiteral("notice"), QStringLiteral("targetUID") };
    // One worker thread keeps queued commands in order, one at a time.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

bool JsOperations::hasCommand(const QString& name) const
{
    return m_commands.contains(name);
}

void JsOperations::dispatch(const QString& name, const QVariantMap& params, HVBrowserFrame* frame)
{
    if (m_stopped.load())
        return;
    const Handler handler = m_commands.value(name);
    if (!handler)
        return;
    if (!m_queuedNames.contains(name)) {
        (this->*handler)(params, frame);
        return;
    }
    QVariantMap queued = params;
    queued.insert(QStringLiteral("type"), name);
    queued.insert(QStringLiteral("browser"), QVariant::fromValue(static_cast<void*>(frame)));
    QPointer<HVBrowserFrame> guard(frame);
    m_worker.start([this, handler, queued, guard] {
        if (m_stopped.load())
            return;
        // The frame is only passed on to boxes, through m_runningFrame.
        m_runningFrame = guard;
        (this->*handler)(queued, nullptr);
        m_runningFrame.clear();
    });
}

void JsOperations::stop()
{
    m_stopped.store(true);
}

void JsOperations::waitForQueued()
{
    m_worker.waitForDone();
}

void JsOperations::showInfoDialog(QWidget* parent, const QString& title, const QString& text)
{
    if (onGuiThread()) {
        CHVMessageBox::information(parent, title, text, CHVMessageBox::Ok, CHVMessageBox::NoButton, true);
        return;
    }
    QPointer<QWidget> guard(parent);
    const bool hadParent = parent != nullptr;
    QMetaObject::invokeMethod(
        qApp,
        [guard, hadParent, title, text] {
            // A frame closed meanwhile takes its box with it.
            if (hadParent && !guard)
                return;
            if (auto* frame = qobject_cast<HVBrowserFrame*>(guard.data()))
                frame->showInfoDialog(title, text);
            else
                CHVMessageBox::information(guard, title, text, CHVMessageBox::Ok, CHVMessageBox::NoButton, true);
        },
        Qt::QueuedConnection);
}

void JsOperations::reportQueued(const QString& text, bool withFrame)
{
    QPointer<HVBrowserFrame> frame = withFrame ? m_runningFrame : QPointer<HVBrowserFrame>();
    QMetaObject::invokeMethod(
        qApp,
        [frame, withFrame, text] {
            if (withFrame && !frame)
                return;
            showInfoDialog(frame.data(), kErrorTitle, text);
        },
        Qt::QueuedConnection);
}

void JsOperations::setSessionProvider(SessionProvider provider)
{
    QMutexLocker locker(&providerLock());
    providerStore() = std::move(provider);
}

JsOperations::SessionProvider JsOperations::sessionProvider()
{
    QMutexLocker locker(&providerLock());
    return providerStore();
}

void JsOperations::copyBusinessParams(const QVariantMap& params, HVSession* session) const
{
    // QVariantMap iterates in sorted key order.
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (!m_paramKeys.contains(it.key()))
            session->setExtendParam(it.key(), it.value(), QStringLiteral("business"));
    }
}

void JsOperations::joinChatRoom(const QVariantMap& params, HVBrowserFrame*)
{
    HVPlatform* platform = HVPlatform::instance();
    RosterProvider* roster = RosterProvider::instance();
    const bool notice = params.value(QStringLiteral("notice")).toInt() > 0;
    QStringList memberIds;

    HVUser* peer = nullptr;
    QString peerMemberId;
    const SplitUid uid = splitUid(params.value(QStringLiteral("uid")).toString());
    if (uid.number > 0) {
        peer = roster->getUserById(uid.number, QString(), false);
        if (!peer) {
            qCWarning(lcJsOps) << "加入聊天室失败: 不合理的参数uid " << LogRedactor::redact(params);
            reportQueued(QStringLiteral("加入聊天室获取失败: 不合理的参数uid ") + QString::number(uid.number), true);
            return;
        }
        peerMemberId = memberIdOf(peer, uid.suffix);
        memberIds << peerMemberId;
    }
    const QVariantList buids = params.value(QStringLiteral("buids")).toList();
    for (const QVariant& entry : buids) {
        const QString buid = entry.toString();
        if (!roster->getUserByBuId(buid, QString(), false)) {
            qCWarning(lcJsOps) << "加入聊天室失败: 不合理的参数buid " << LogRedactor::redact(params);
            reportQueued(QStringLiteral("加入聊天室失败: 不合理的参数buid ") + buid, true);
            return;
        }
        memberIds << buid;
    }
    const QString roomId = params.value(QStringLiteral("roomId")).toString();
    if (roomId.isEmpty()) {
        reportQueued(QStringLiteral("加入聊天室获取失败: 缺少参数roomId"), true);
        return;
    }
    if (ChatSession::getSessionKind(roomId) == ChatSessionOther) {
        reportQueued(QStringLiteral("php 创建会话参数roomId:%1不合理").arg(roomId), false);
        return;
    }

    QStringList newMembers;
    bool created = false;
    if (ChatSession::findSession(roomId)) {
        onGuiThreadAndWait([&] {
            HVSession* session = ChatSession::findSession(roomId);
            if (!session)
                return;
            for (const QString& id : memberIds) {
                if (!session->members().contains(id) && !newMembers.contains(id)) {
                    newMembers << id;
                    session->addUser(id);
                }
            }
            copyBusinessParams(params, session);
        });
        if (!newMembers.isEmpty()) {
            if (IImAccountService* im = platform->getImAccountService())
                im->ModifyMembers(roomId);
        }
    } else {
        created = true;
        IContextService* context = platform->getContextService();
        HVUser* me = context ? context->GetMySelf() : nullptr;
        const QString myId = me ? me->getID() : QString();
        ChatSession room;
        room->setID(roomId);
        room->setType(HV_SESSION_ROOM);
        if (notice) {
            ApiResponse<ChatRoomDetail> reply;
            // A failure only leaves the server's members out: not broadcast.
            reply.quiet = true;
            ApiService::instance()->getChatRoomDetail(roomId, 0, &reply);
            if (reply.isSuccess()) {
                for (const ChatMemberInfo& member : reply.body.list) {
                    if (member.isDomains != 0)
                        room->addAdmin(member.buId);
                    else
                        room->addUser(member.buId);
                }
            }
        }
        if (!myId.isEmpty() && !memberIds.contains(myId))
            memberIds << myId;
        for (const QString& id : memberIds) {
            if (!room->members().contains(id) && !newMembers.contains(id))
                newMembers << id;
            room->addUser(id);
        }
        if (peer)
            room.setPeerUser(peer, peerMemberId);
        copyBusinessParams(params, room.session());
        ChatSession::createSession(room.session(), true, false);
    }

    if (notice && !newMembers.isEmpty()) {
        QThread::sleep(1);
        QString names;
        for (const QString& id : newMembers) {
            if (HVUser* user = roster->getUserByBuId(id, QString(), false))
                names += QStringLiteral("%1-%2、").arg(user->getNick(), user->getOrgsName());
        }
        names.chop(1);
        IContextService* context = platform->getContextService();
        HVUser* me = context ? context->GetMySelf() : nullptr;
        NoticeMessage joined;
        joined.setID(roomId + QLatin1Char('_') + HVUtils::createObjGuid());
        joined.setSenderId(me ? me->getID() : QString());
        joined.setSessionId(roomId);
        joined.setContentParam(QStringLiteral("subtype"), QStringLiteral("all"));
        joined.setContentParam(QStringLiteral("businessType"), QStringLiteral("muc_addmember"));
        joined.setContentParam(QStringLiteral("text"), names + QStringLiteral(" 加入聊天"));
        if (IImAccountService* im = platform->getImAccountService())
            im->SendIMMessage(roomId, joined);
    }

    if (params.value(QStringLiteral("goto")).toInt() > 0) {
        HVEventMessage open;
        open.setID(roomId);
        EventMessageReceiver::instance()->sendEvent(kAppEventShowMessagePage, open);
        if (created) {
            QtConcurrent::run([roomId] {
                QThread::sleep(kReloadDelaySeconds);
                if (HVSession* session = ChatSession::findSession(roomId)) {
                    ChatSession::loadSessionDetail(roomId, true);
                    HVPlatform::instance()->getContextService()->OnUpdateSession(*session, 20);
                }
            });
        }
    }
}

void JsOperations::sendChatMessage(const QVariantMap& params, HVBrowserFrame*)
{
    const QString roomId = params.value(QStringLiteral("roomId")).toString();
    if (roomId.isEmpty()) {
        reportQueued(QStringLiteral("php 发送消息缺少参数roomId"), false);
        return;
    }
    if (!ChatSession::findSession(roomId)) {
        reportQueued(QStringLiteral("php 发送消息失败，会话%1不存在").arg(roomId), false);
        return;
    }
    const QVariant msg = params.value(QStringLiteral("msg"));
    QString body = msg.toString();
    if (body.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromVariant(msg);
        if (!document.isNull())
            body = compactJson(document);
    }
    if (body.isEmpty()) {
        reportQueued(QStringLiteral("php 发送消息缺少参数msg"), false);
        return;
    }

    HVPlatform* platform = HVPlatform::instance();
    HVMessage message;
    message.setID(QStringLiteral("%1_%2").arg(roomId, HVUtils::createObjGuid()));
    message.setSendStatus(HVMessage::Sending);
    message.setSessionId(roomId);

    const QString senderId = params.value(QStringLiteral("senderId")).toString();
    if (senderId.isEmpty()) {
        IContextService* context = platform->getContextService();
        HVUser* me = context ? context->GetMySelf() : nullptr;
        message.setSenderId(me ? me->getID() : QString());
    } else {
        if (!RosterProvider::instance()->getUserByBuId(senderId, QString(), false)) {
            reportQueued(QStringLiteral("php 发送消息参数senderId不合理"), false);
            return;
        }
        message.setSenderId(senderId);
    }

    if (IHVCodec* codec = platform->getCodecImpl())
        codec->Decode(message, body);
    if (IImAccountService* im = platform->getImAccountService())
        im->SendIMMessage(roomId, message);
    else
        qCWarning(lcJsOps) << "sendChatMessage without IM service";
}

void JsOperations::getSessions(const QVariantMap& params, HVBrowserFrame* frame)
{
    QList<int> types;
    const QVariantList typeList = params.value(QStringLiteral("types")).toList();
    for (const QVariant& type : typeList)
        types << type.toInt();

    const SessionProvider provider = sessionProvider();
    const QList<ChatSession*> sessions = provider ? provider() : QList<ChatSession*>();
    const int myOrganId = SessionData::getUserInfo().organID;
    const bool all = types.isEmpty() || types.contains(6);

    // Everything the answer needs is read here, on the GUI thread, so the
    // task never touches sessions the GUI may change meanwhile.
    QList<SessionEntry> entries;
    for (ChatSession* session : sessions) {
        if (!session || session->isNull())
            continue;
        const int kind = session->getSessionKind();
        if (!all && !types.contains(sessionTypeOf(kind, session->getOrganId(), myOrganId)))
            continue;
        SessionEntry entry;
        entry.sessionId = (*session)->getID();
        entry.title = session->getDisplayName();
        entry.unionName = session->getUnionName();
        entry.targetUid = session->getUserId();
        entry.buid = session->getBuid();
        entry.withAvatar = kind == ChatSessionGroup || kind == ChatSessionKeyedGroup;
        if (entry.withAvatar)
            entry.picture = (*session)->getPic().toImage();
        entries << entry;
    }

    const QString callback = params.value(QStringLiteral("callback")).toString();
    QPointer<HVBrowserFrame> guard(frame);
    QtConcurrent::run([entries, callback, guard] {
        QJsonArray answer;
        for (const SessionEntry& entry : entries) {
            QJsonObject object;
            object.insert(QStringLiteral("sessionId"), entry.sessionId);
            object.insert(QStringLiteral("title"), entry.title);
            object.insert(QStringLiteral("union"), entry.unionName);
            object.insert(QStringLiteral("targetUID"), entry.targetUid);
            if (entry.withAvatar)
                object.insert(QStringLiteral("avatar"), pictureDataUrl(entry.picture));
            const int peerId = entry.targetUid.toInt();
            if (peerId > 0) {
                if (HVUser* peer = RosterProvider::instance()->getUserById(peerId, QString(), false)) {
                    object.insert(QStringLiteral("targetNick"), peer->getNick());
                    object.insert(QStringLiteral("targetOName"), peer->getOrgName());
                    object.insert(QStringLiteral("targetBuId"), entry.buid.isEmpty() ? peer->getID() : entry.buid);
                    object.insert(QStringLiteral("targetOID"), peer->getOrgId());
                }
            }
            answer.append(object);
        }
        answerOnGuiThread(guard, jsCallScript(callback, { compactJson(QJsonDocument(answer)) }));
    });
}
