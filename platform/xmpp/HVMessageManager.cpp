/*
 * Carries one-to-one chat between gloox message sessions and the context service, and passes
 * publish-subscribe pushes on to it. An outgoing message gets an id, is encoded, and is then
 * posted to the connection thread, where a session per peer supplies its address and thread.
 * Incoming stanzas meet in handleStanza, which sorts pushes, carbon copies, delivery reports and
 * chat lines by extension and sender before the context service hears of them. The message id ties
 * the two directions together, as it is also the stanza id that a delivery report is matched by.
 * The session map is shared between these paths under m_sessionMutex.
 */
#include "HVMessageManager.h"

#include "HVAmpReport.h"
#include "HVClient.h"
#include "HVConfiger.h"
#include "HVImAccount.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVPubSubBridge.h"
#include "HVSession.h"
#include "HVStamp.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "IContextService.h"
#include "IHVCodec.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <gloox/amp.h>
#include <gloox/carbons.h>
#include <gloox/delayeddelivery.h>
#include <gloox/message.h>
#include <gloox/messagesession.h>
#include <gloox/pubsubevent.h>
#include <gloox/tag.h>

Q_DECLARE_LOGGING_CATEGORY(lcXmpp)

namespace {

// Looked up anew on each call and checked for null by the callers, so traffic that arrives while
// there is no context service is dropped rather than crashing.
IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

IHVCodec* codec()
{
    return HVPlatform::instance()->getCodecImpl();
}

QString userPart(const gloox::JID& jid)
{
    return QString::fromStdString(jid.username());
}

// The delivery rules of every sent message (XEP-0079): notify on direct and on
// stored delivery. gloox's own AMP drops "deliver" rules when serialising.
class AmpRules final : public gloox::StanzaExtension
{
public:
    AmpRules()
        : gloox::StanzaExtension(gloox::ExtUser + 62)
    {
    }
    const std::string& filterString() const override
    {
        static const std::string none;
        return none;
    }
    // This extension is for sending; reports that come back are read through HVAmpReport, so there
    // is nothing to parse here.
    gloox::StanzaExtension* newInstance(const gloox::Tag*) const override { return nullptr; }
    // The caller takes over the returned tag. Each rule is built with amp as its parent, which
    // attaches it and makes amp delete it.
    gloox::Tag* tag() const override
    {
        auto* amp = new gloox::Tag("amp");
        amp->setXmlns(HVAmpReport::kXmlns);
        amp->addAttribute("per-hop", "false");
        for (const char* value : {"direct", "stored"}) {
            auto* rule = new gloox::Tag(amp, "rule");
            rule->addAttribute("condition", "deliver");
            rule->addAttribute("value", value);
            rule->addAttribute("action", "notify");
        }
        return amp;
    }
    gloox::StanzaExtension* clone() const override { return new AmpRules(*this); }
};

} // namespace

// With a null account or no client yet, the manager is left without the two catch-all sessions,
// and nothing creates them later.
HVMessageManager::HVMessageManager(HVImAccount* account)
    : m_account(account)
{
    HVClient* client = account ? account->getClient() : nullptr;
    if (!client)
        return;
    // HVClient registers the extensions of delivery reports and pubsub pushes.
    // Delivery reports (from the server) and carbons (from the own bare JID)
    // carry no body; gloox opens no session for such chat stanzas, so these
    // two sessions catch them.
    const std::string domain = HVConfiger::instance()->getBaseDomain().toStdString();
    for (const gloox::JID& target : {gloox::JID(domain), gloox::JID(client->jid().bare())}) {
        // The first false turns off upgrading, so the session stays bound to the bare address
        // instead of narrowing to the first resource that writes. Type 0 sets no filter on the
        // message type.
        auto* session = new gloox::MessageSession(client, target, false, 0, false);
        session->registerMessageHandler(this);
        m_extraSessions.append(session);
    }
}

// The sessions are not deleted here because gloox's client owns those registered with it. They
// hold a plain pointer to this handler, so unregisterHandler has to run first if they outlive the
// manager.
HVMessageManager::~HVMessageManager() = default;

void HVMessageManager::handleMessageEvent(const gloox::JID&, gloox::MessageEventType) {}

void HVMessageManager::handleChatState(const gloox::JID&, gloox::ChatStateType) {}

// The caller must already hold m_sessionMutex: the mutex is not recursive, so locking it here
// again would deadlock. A session is made on the first send to a peer and reused afterwards.
gloox::MessageSession* HVMessageManager::sessionFor(const QString& id)
{
    gloox::MessageSession* session = m_sessions.value(id, nullptr);
    if (!session) {
        session = new gloox::MessageSession(m_account->getClient(), gloox::JID(HVUtils::getJidString(id).toStdString()),
                                            true, 0, true);
        session->registerMessageHandler(this);
        m_sessions.insert(id, session);
    }
    return session;
}

bool HVMessageManager::sendChatMessage(HVMessage& msg)
{
    // The id is written to the caller's own object before the copy is taken, so the caller, the
    // encoded body and the stanza all carry the same one.
    if (msg.getID().isEmpty())
        msg.setID(HVUtils::createObjGuid());
    HVMessage copy;
    copy.copy(msg);
    const QString body = codec() ? codec()->Encode(copy) : QString();
    // With no codec or an empty encoding nothing is posted, yet the result is true; true therefore
    // does not prove that a stanza went out.
    if (body.isEmpty())
        return true;
    const QString sessionId = msg.getSessionId();
    const std::string id = msg.getID().toStdString();
    // The work runs later on another thread, so the message data is captured by value. Only this
    // is captured as a pointer: the manager must live until the posted work has run.
    return m_account->postSend([this, sessionId, id, body, copy] {
        QMutexLocker lock(&m_sessionMutex);
        gloox::MessageSession* session = sessionFor(sessionId);
        if (session->target().bare().empty())
            qCritical().noquote() << "session empty bare : " << sessionId << "\tmsg:"
                                  << QString::fromUtf8(QJsonDocument::fromVariant(copy.toMap()).toJson(QJsonDocument::Compact));
        // Set once per session, so later messages to the same peer continue the same thread.
        if (session->threadID().empty())
            session->setThreadID(m_account->getClient()->getID());
        // Addressed to the bare JID even if the session has settled on one resource, which leaves
        // the choice of the peer's devices to the server.
        gloox::Message stanza(gloox::Message::Chat, gloox::JID(session->target().bare()), body.toStdString(),
                              std::string(), session->threadID());
        // A delivery report is looked up by this id in handleStanza; with another one it would
        // count as a report for an unknown message.
        stanza.setID(id);
        stanza.addExtension(new AmpRules());
        m_account->getClient()->send(stanza);
    }, [copy] { HVImAccount::markFailed(copy); });
}

// The gloox session is made on the connection thread, while the context service is told straight
// away on the calling thread. OnAddSession may thus run before the session is in the map.
void HVMessageManager::addSession(const QString& id, const QString& name)
{
    Q_UNUSED(name)
    m_account->post([this, id] {
        auto* session = new gloox::MessageSession(m_account->getClient(),
                                                  gloox::JID(HVUtils::getJidString(id).toStdString()), true, 0, true);
        if (session->target().bare().empty())
            qCritical().noquote() << "empty bare: " << id;
        session->registerMessageHandler(this);
        QMutexLocker lock(&m_sessionMutex);
        // A replaced session still exists in gloox and still points to this handler, so it moves
        // to the extra list, where unregisterHandler can reach it.
        if (gloox::MessageSession* old = m_sessions.value(id, nullptr))
            m_extraSessions.append(old);
        m_sessions.insert(id, session);
    });
    HVSession session;
    session.setID(id);
    session.setName(id);
    session.setType(HV_SESSION_SINGLE);
    if (IContextService* ctx = context())
        ctx->OnAddSession(session);
}

void HVMessageManager::unregisterHandler()
{
    for (gloox::MessageSession* session : qAsConst(m_sessions))
        session->removeMessageHandler();
    for (gloox::MessageSession* session : qAsConst(m_extraSessions))
        session->removeMessageHandler();
}

void HVMessageManager::handleMessageSession(gloox::MessageSession* session)
{
    const std::string user = session->target().username();
    // The key is the user part: 42@host/phone gives 42. An address without one, such as a plain
    // domain, is keyed by its bare form.
    const QString key = QString::fromStdString(user.empty() ? session->target().bare() : user);
    // Every session gets the handler: a peer's second resource or thread
    // opens a session of its own and its messages count as much.
    session->registerMessageHandler(this);
    QMutexLocker lock(&m_sessionMutex);
    // The session already in the map stays the one that sendChatMessage writes through; later ones
    // merely receive.
    if (!m_sessions.contains(key))
        m_sessions.insert(key, session);
    else
        m_extraSessions.append(session);
}

void HVMessageManager::handleMessage(const gloox::Message& msg, gloox::MessageSession*)
{
    handleStanza(msg, false);
}

bool HVMessageManager::keptOffline(const gloox::Message& msg)
{
    const gloox::DelayedDelivery* delay = msg.when();
    return delay && delay->from() && delay->from().username().empty();
}

void HVMessageManager::applyTime(HVMessage& message, const QString& text)
{
    bool ok = false;
    const int year = text.left(4).toInt(&ok);
    // An empty or non-numeric text fails here too, so the message keeps the time it had.
    if (!ok || year <= 2000)
        return;
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return;
    // Relabels the parsed clock reading as UTC without shifting it: a text without a zone is
    // parsed as local time, and 10:00 has to stay 10:00.
    time.setTimeSpec(Qt::UTC);
    message.setTime(HVUtils::getTimestamp(time));
}

// The order of the checks matters: pushes are taken out before the type filter, as they need not
// be chat or normal messages, and carbons are unwrapped before any field is read as a chat line.
// carbon is true for a stanza taken out of a carbon copy.
void HVMessageManager::handleStanza(const gloox::Message& msg, bool carbon)
{
    const gloox::Message::MessageType type = msg.subtype();
    HVClient* client = m_account->getClient();
    if (msg.findExtension(gloox::ExtPubSubEvent)) {
        const std::string pubsub = "pubsub." + HVConfiger::instance()->getBaseDomain().toStdString();
        // The full address is compared, so a sender with a user part or a resource does not match.
        if (msg.from().full() != pubsub) {
            qCWarning(lcXmpp).noquote() << "pubsub event from a peer dropped:" << QString::fromStdString(msg.from().full());
            return;
        }
        HVPubSubBridge::deliver(msg, this);
        return;
    }
    if (type != gloox::Message::Chat && type != gloox::Message::Normal)
        return;
    if (const auto* carbons = msg.findExtension<gloox::Carbons>(gloox::ExtCarbons)) {
        // A carbon inside a carbon is dropped, which limits the recursion below to one level.
        if (carbon)
            return;
        if (msg.from().bare() != client->jid().bare()) {
            qCWarning(lcXmpp).noquote() << "carbon copy from a peer dropped:" << QString::fromStdString(msg.from().full());
            return;
        }
        // The embedded message goes through the same steps with its own from and to, so a line
        // sent from another device of the user shows the user as sender.
        if (const auto* embedded = dynamic_cast<const gloox::Message*>(carbons->embeddedStanza()))
            handleStanza(*embedded, true);
        return;
    }

    IContextService* ctx = context();
    if (!ctx)
        return;
    const HVUser* me = ctx->GetMySelf();
    // Needed to tell own lines from the peer's; the account's id stands in while the context
    // service has no user or one without an id.
    const QString ownId = me && !me->getID().isEmpty() ? me->getID() : m_account->userId();

    HVMessage message;
    message.setSubtype(type);
    QString timeText;
    // An hvstamp takes precedence over a delay element, and a message that has one is not marked
    // as delayed even if it carries both.
    if (const auto* stamp = msg.findExtension<HVStamp>(HVStamp::kType)) {
        timeText = QString::fromStdString(stamp->text());
    } else if (const gloox::DelayedDelivery* delay = msg.when()) {
        timeText = QString::fromStdString(delay->stamp());
        message.setDelay(true);
    }
    // Kept means it came from the server's store, which hands it over between
    // the initial presence and the answer that follows it: a peer's live line
    // may carry a delay in the server's name, as a room poster's may.
    message.setKept(keptOffline(msg) && m_account->backlogOpen());
    applyTime(message, timeText);

    const auto* report = msg.findExtension<HVAmpReport>(HVAmpReport::kType);
    const bool isReport = report && !report->status().empty();
    if (type == gloox::Message::Chat) {
        if (isReport) {
            // Only the server reports deliveries.
            if (carbon || msg.from().full() != HVConfiger::instance()->getBaseDomain().toStdString()) {
                qCWarning(lcXmpp).noquote() << "delivery report from a peer dropped:"
                                            << QString::fromStdString(msg.from().full());
                return;
            }
            // The stanza itself comes from the server's domain, so the chat partner and the
            // original sender are taken from the report's amp addresses instead.
            const QString sessionId = HVUtils::getIdFromJid(HVAmpReport::ampTo(msg));
            const QString senderId = HVUtils::getIdFromJid(HVAmpReport::ampFrom(msg));
            // The first arg call fills %1 and %2, the next ones %3 and %4. Session 42 and sender 7
            // give handleMessage-42-7(HVMessageManager::handleMessage:178).
            qDebug().noquote() << QStringLiteral("handleMessage-%1-%4(%2:%3)")
                                      .arg(sessionId, QStringLiteral("HVMessageManager::handleMessage"))
                                      .arg(178)
                                      .arg(senderId);
            message.setSessionId(sessionId);
            message.setSenderId(senderId);
            message.setID(QString::fromStdString(msg.id()));
            // A report changes a message the context service already holds; it never creates one.
            if (message.getID().isEmpty() || !ctx->GetHVMessage(sessionId, message.getID())) {
                qCDebug(lcXmpp).noquote() << "delivery report for an unknown message:" << message.getID();
                return;
            }
        } else {
            // As in the room path: typing notices, receipts and other chat
            // stanzas without a body are not messages.
            if (msg.body().empty()) {
                qCDebug(lcXmpp).noquote() << "chat stanza without body, not a message:"
                                          << QString::fromStdString(msg.from().full());
                return;
            }
            const QString senderId = userPart(msg.from());
            message.setSenderId(senderId);
            // The session is named after the other party. With own id 7, a carbon from 7 to 42
            // belongs to session 42, and so does a line from 42 to 7.
            message.setSessionId(senderId == ownId ? userPart(msg.to()) : senderId);
            if (codec())
                codec()->Decode(message, QString::fromStdString(msg.body()));
            // An id set by the decoder wins; the stanza id is the fallback.
            if (message.getID().isEmpty())
                message.setID(QString::fromStdString(msg.id()));
            // Neither the body nor the stanza has one: a fresh id, or the next
            // such message would be dropped as a duplicate of this one.
            if (message.getID().isEmpty())
                message.setID(HVUtils::createObjGuid());
        }
    }
    message.setSendStatus(HVMessage::Sent);
    // Reports and the user's own lines go out as updates, and other senders' lines are added as
    // new messages.
    if (isReport)
        ctx->OnUpdateMessage(message);
    else if (message.getSenderId() != ownId)
        ctx->OnAddMessage(message, true);
    else
        ctx->OnUpdateMessage(message);
}

void HVMessageManager::handleEvent(const gloox::Tag* event, const char* delay)
{
    // The event element: {"event": {"items": {"item": {...}}}, "delay": ...}.
    QHash<QString, QVariant> hash;
    parseTag(event, hash);
    // Added at the top level beside the event entry; a null delay becomes an empty text, so the
    // key is present in any case.
    hash.insert(QStringLiteral("delay"), QString::fromUtf8(delay ? delay : ""));
    if (IContextService* ctx = context())
        ctx->OnPubSub(hash);
}

// Each level wraps its child's hash under its own name, and attributes are not copied. An item
// holding a with text x and then b with text y becomes {item: {b: y}}.
void HVMessageManager::parseTag(const gloox::Tag* tag, QHash<QString, QVariant>& hash)
{
    if (!tag)
        return;
    const QString name = QString::fromStdString(tag->name());
    // The element's text stands as its value only if it has no children; otherwise the loop below
    // overwrites it.
    if (!name.isEmpty())
        hash.insert(name, QString::fromStdString(tag->cdata()));
    for (const gloox::Tag* child : tag->children()) {
        QHash<QString, QVariant> inner;
        parseTag(child, inner);
        hash.insert(name, QVariant::fromValue(inner));
    }
}
