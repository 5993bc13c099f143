#include "HVImAccount.h"

#include "HVAmpReport.h"
#include "HVBrokenPipe.h"
#include "HVMessage.h"
#include "HVMessageManager.h"
#include "HVMessageSessionManager.h"
#include "HVPlatform.h"
#include "HVRoomManager.h"
#include "HVRosterRequests.h"
#include "HVSession.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "IContextService.h"
#include "HVClient.h"
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "IHVCodec.h"
#include "HVUser.h"
#include "LogRedactor.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <gloox/carbons.h>
#include <gloox/disco.h>
#include <gloox/event.h>
#include <gloox/iq.h>
#include <gloox/jid.h>
#include <gloox/rostermanager.h>
#include <gloox/tlsdefault.h>
#include <gloox/vcard.h>
#include <gloox/vcardmanager.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcGloox, "gloox")
Q_LOGGING_CATEGORY(lcXmpp, "xmpp")
Q_LOGGING_CATEGORY(lcImHeartbeat, "im心跳超时")
Q_LOGGING_CATEGORY(lcImDisconnect, "im连接断开")

namespace {

constexpr int kReleasePollMs = 100;
// The connection thread and its heartbeat, with room for a heartbeat that is
// still ending when the next connection starts its own.
constexpr int kStreamThreads = 4;

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

QString threadId()
{
    return QStringLiteral("[thread %1]").arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

} // namespace

HVImAccount::HVImAccount(const QString& userId, const QString& password, HVContextEvent* events, QObject* parent)
    : QObject(parent)
    , m_userId(userId)
    , m_events(events)
{
    // A server that drops the connection mid-write is an error, not a kill.
    HVBrokenPipe::ignore();
    m_threads.setMaxThreadCount(kStreamThreads);
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0)
        qCWarning(lcXmpp) << "no wake-up descriptor; queued work waits for the receive slice";
    const QString configured = HVConfiger::instance()->getValue(QStringLiteral("ImCaFile")).trimmed();
    m_caFiles = QStringList { configured.isEmpty() ? QString::fromLatin1(kSystemCaBundle) : configured };

    createClient(userId, password);
    registClient();
    registManager();
    m_sessionManager = std::make_unique<HVMessageSessionManager>(this);
    m_messageManager = m_sessionManager->messageManager();
    m_roomManager = m_sessionManager->roomManager();
}

HVImAccount::~HVImAccount()
{
    qDebug() << "HVImAccount::~HVImAccount";
    m_connectedOnce = false;
    m_vcardManager.reset();
    if (m_sessionManager) {
        // Rooms are left on the connection thread while the stream is up.
        HVMessageSessionManager* sessions = m_sessionManager.get();
        if (m_connected && !m_connThreadStopped)
            post([sessions] { sessions->unregister(); });
        else
            sessions->unregister();
    }
    m_quitting = true;
    m_connected = false;
    wakeWaiters();
    while (!waitUntil(kReleasePollMs, [this] { return m_heartbeats.load() == 0; })) { }
    releaseClient();

    QList<QFuture<void>> tasks;
    {
        QMutexLocker lock(&m_tasksMutex);
        tasks.swap(m_tasks);
    }
    for (QFuture<void>& task : tasks)
        task.waitForFinished();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void HVImAccount::createClient(const QString& user, const QString& password)
{
    HVConfiger* config = HVConfiger::instance();
    const QString domain = config->getBaseDomain();
    gloox::JID jid;
    jid.setUsername(user.toStdString());
    jid.setServer(domain.toStdString());
    m_client = std::make_unique<HVClient>(jid, password.toStdString(), -1);
    m_client->setServer(config->getImHost().toStdString());
    m_client->setPort(static_cast<int>(config->getImPort()));
    m_client->setResource(kResource);
    // The password itself never goes into a log.
    platformLog(QStringLiteral("username=%1,pwd=%2,domain=%3,server=%4,port=%5")
                    .arg(user, QLatin1String(LogRedactor::kMask), domain, config->getImHost())
                    .arg(config->getImPort()));
}

void HVImAccount::registClient()
{
    if (!m_client)
        return;
    qDebug() << "in HVImAccount::registClient";
    m_client->registerConnectionListener(this);
    m_client->disco()->setVersion("hv_im_account", "1.0.14", "Windows");
    m_client->disco()->setIdentity("client", "bot");
    // The CA list goes onto a fresh TLS object before every attempt.
    m_client->logInstance().registerLogHandler(gloox::LogLevelDebug, gloox::LogAreaAll, this);
    m_client->disableRoster();
    // Every received stanza is matched against each registered extension.
    // Nothing here reads the entity capabilities of others' presence; the
    // server's own message elements are parsed by the client's stand-in
    // (HVLeanFilter).
    m_client->removeStanzaExtension(gloox::ExtCaps);
    // HVClient requires TLS and never logs in the old non-SASL way. Stream
    // management with resumption, set afresh before every attempt
    // (HVClient::prepareStream).
    m_client->setStreamManagement(true, true);
    qDebug() << "out HVImAccount::registClient";
}

void HVImAccount::registManager()
{
}

void HVImAccount::releaseClient()
{
    qDebug() << "in HVImAccount::releaseClient";
    m_connectedOnce = false;
    if (m_client) {
        if (!m_connThreadStopped) {
            // The connection thread owns the stream: it detaches us and closes it.
            m_releaseRequested = true;
            wakeWaiters();
            wakeStream();
            while (!waitUntil(kReleasePollMs, [this] { return m_connThreadStopped.load(); }))
                platformLog(QStringLiteral("STILE HOLD IM CLIENT"));
        } else {
            m_client->removeConnectionListener(this);
            m_client->logInstance().removeLogHandler(this);
            m_client->disconnect();
        }
        // Let the task that set the stopped flag return before the client goes.
        QList<QFuture<void>> tasks;
        {
            QMutexLocker lock(&m_tasksMutex);
            tasks = m_tasks;
        }
        for (QFuture<void>& task : tasks)
            task.waitForFinished();
        {
            QMutexLocker lock(&m_postMutex);
            m_posted.clear();
        }
        m_sessionManager.reset();
        m_messageManager = nullptr;
        m_roomManager = nullptr;
        m_client.reset();
        platformLog(QStringLiteral("CLIENT RELEASED"));
    }
    qDebug() << "out HVImAccount::releaseClient";
}

HVClient* HVImAccount::getClient() const
{
    return m_client.get();
}

void HVImAccount::connect()
{
    QMutexLocker lock(&m_connectMutex);
    if (m_active || !m_client || m_quitting)
        return;
    m_active = true;
    m_conflict = false;
    // From the first attempt: a catch-up asked before the stream is up
    // waits for the kept lines as well.
    if (m_roomManager)
        HVRoomManager::keptLinesComing(true);
    // Running from here on: a release waits for the thread even before it
    // starts.
    m_connThreadStopped = false;
    qDebug().noquote() << QStringLiteral("%1启动连接线程").arg(now()) << threadId();
    startTask([this] { connectThread(); });
}

void HVImAccount::reconnect()
{
    qDebug() << "HVImAccount::reconnect";
    connect();
}

void HVImAccount::disconnect()
{
    m_connectedOnce = false;
}

bool HVImAccount::isConnected() const
{
    return m_connected;
}

bool HVImAccount::isActive() const
{
    return m_active;
}

void HVImAccount::setHeartbeatInterval(int ms)
{
    m_heartbeatMs = qMax(1, ms);
}

void HVImAccount::setMaxMissedPings(int count)
{
    m_maxMissedPings = qMax(0, count);
}

void HVImAccount::setReconnectDelay(int ms)
{
    m_reconnectDelayMs = qMax(0, ms);
}

void HVImAccount::setReceiveSlice(int ms)
{
    m_receiveSliceMs = qMax(1, ms);
}

void HVImAccount::setCaFiles(const QStringList& files)
{
    m_caFiles = files;
}

void HVImAccount::connectThread()
{
    qDebug().noquote() << QStringLiteral("%1进入连接线程！").arg(now()) << threadId();
    while (!m_connected && !m_quitting && !m_releaseRequested) {
        const int attempt = ++m_attempts;
        qDebug().noquote() << QStringLiteral("%1第%2次尝试连接...").arg(now()).arg(attempt) << threadId();
        runStream();
        // Sends queued for the stream that ended are not held for the next.
        failQueuedSends();
        // A session the server may still hold keeps its rooms: resumed, it
        // is still in them, and what came meanwhile is replayed.
        if (m_client->canResume())
            m_roomsHeld = true;
        else if (m_roomManager)
            m_roomManager->streamEnded();
        if (m_quitting || m_releaseRequested || m_conflict)
            break;
        waitUntil(m_reconnectDelayMs, [this] { return m_quitting || m_releaseRequested || m_connected; });
    }
    qDebug().noquote() << QStringLiteral("%1退出连接线程！").arg(now()) << threadId();
    // Stopped before inactive: a connect that finds the thread gone starts
    // the next one only after this one has stopped counting as running, or a
    // release would take the new thread's client for an idle one.
    m_connThreadStopped = true;
    m_active = false;
    wakeWaiters();
}

void HVImAccount::runStream()
{
    m_pingsRequested = 0;
    m_disconnectRequested = false;
    prepareTls();
    m_client->prepareStream();
    m_client->prepareConnection();
    if (!m_client->connect(false))
        return;
    if (const int socket = m_client->socketDescriptor(); socket >= 0) {
        // Small stanzas go out at once: with stream management every received
        // stanza is acknowledged, and Nagle would hold the next send until the
        // server's delayed ACK of that acknowledgement (40 ms).
        const int on = 1;
        if (::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0)
            qCWarning(lcXmpp) << "TCP_NODELAY not set:" << errno;
    }
    gloox::ConnectionError error = gloox::ConnNoError;
    while (error == gloox::ConnNoError) {
        runPosted();
        if (m_releaseRequested) {
            runPosted();
            // Closed without onDisconnect: the listener goes first.
            m_client->removeConnectionListener(this);
            m_client->logInstance().removeLogHandler(this);
            m_client->disconnect();
            m_connected = false;
            return;
        }
        if (const int pings = m_pingsRequested.exchange(0); pings > 0) {
            for (int i = 0; i < pings; ++i)
                m_client->xmppPing(gloox::JID(m_client->jid().bare()), this);
            // gloox keeps a copy of every stanza sent until the server
            // acknowledges it (XEP-0198), and the server only does when asked:
            // once a beat, so that the copies do not pile up for the life of
            // the stream.
            m_client->sendStreamManagement();
        }
        if (m_disconnectRequested.exchange(false)) {
            // A dead stream: its session may still be resumed.
            m_client->closeStream();
            return;
        }
        if (m_client->resumeOverdue()) {
            // No answer to the request to resume: the next attempt binds a
            // fresh session rather than wait on this one.
            qCWarning(lcXmpp) << "the server did not answer the request to resume the session";
            m_client->forgetSession();
            m_client->disconnect();
            return;
        }
        // Before waiting: what came in is passed on and what was queued is
        // out, so the answer is back before the next send as a rule.
        m_client->askForAckWhenDue();
        // While the stream is set up the waits are short, so that a request
        // to resume left unanswered is seen in time.
        const int slice = m_connected ? m_receiveSliceMs.load() : std::min(m_receiveSliceMs.load(), 500);
        if (m_wakeFd >= 0 && m_client->socketDescriptor() >= 0) {
            // Whichever comes first: data on the stream or queued work. Woken
            // for work alone, the work runs without a look at the socket.
            if (waitForStream(slice)) {
                // The rooms' rows are saved once for what one read brought
                // (a backlog comes many lines a read), not once a line.
                HVContextServiceImpl::LineBurst burst(HVPlatform::instance()->getContextServiceImpl());
                error = m_client->recv(0);
                quickAck();
            }
        } else {
            error = m_client->recv(slice * 1000);
        }
    }
}

void HVImAccount::quickAck()
{
    // The server may write its answer to an acknowledgement request and then
    // the next stanza as two small segments; if it holds the second until
    // the first is acknowledged, a delayed acknowledgement here would hold
    // that stanza for 40 ms. The kernel drops the flag by itself: set it
    // after every read.
    const int on = 1;
    if (const int socket = m_client->socketDescriptor(); socket >= 0)
        ::setsockopt(socket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof(on));
}

bool HVImAccount::waitForStream(int ms)
{
    pollfd fds[2] = { { m_client->socketDescriptor(), POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
    const int ready = ::poll(fds, 2, ms);
    if (ready > 0 && (fds[1].revents & POLLIN)) {
        // One read empties the counter.
        quint64 count = 0;
        if (::read(m_wakeFd, &count, sizeof(count)) < 0) {
        }
    }
    // Only the wake-up: nothing for the stream to read. Otherwise (data, the
    // peer's end, an error, a timeout) the stream looks itself.
    return ready <= 0 || fds[0].revents != 0;
}

void HVImAccount::wakeStream()
{
    if (m_wakeFd < 0)
        return;
    const quint64 one = 1;
    // A full counter (it never is) would still leave the descriptor readable.
    if (::write(m_wakeFd, &one, sizeof(one)) < 0) {
    }
}

void HVImAccount::prepareTls()
{
    // gloox drops the CA list of its own TLS object; this one carries it, and
    // the name it checks is the XMPP domain, not the socket's address.
    auto* tls = new gloox::TLSDefault(
        m_client.get(), HVConfiger::instance()->getBaseDomain().toStdString(), gloox::TLSDefault::VerifyingClient);
    tls->init();
    gloox::StringList cas;
    for (const QString& file : qAsConst(m_caFiles)) {
        if (QFile::exists(file))
            cas.push_back(file.toStdString());
        else
            qCWarning(lcXmpp).noquote() << "CA file not found:" << file;
    }
    tls->setCACerts(cas);
    m_client->setEncryptionImpl(tls);
}

void HVImAccount::onConnect()
{
    m_attempts = 0;
    m_missedPings = 0;
    m_lossReported = false;
    platformLog(QStringLiteral("IM连接成功。(%1,%2)").arg(QStringLiteral("HVImAccount::onConnect")).arg(398));
    qDebug().noquote() << QStringLiteral("%1IM连接成功！").arg(now());
    // A new stream before the flag: a send accepted from now on is for it.
    ++m_connectionSerial;
    m_connected = true;
    wakeWaiters();
    // A resumed session is the one that was cut: its carbons, rooms and
    // presence are as they were, and the server has replayed what it sent
    // meanwhile. Nothing is asked again and nothing is caught up.
    const bool resumed = m_client->resumed();
    if (resumed) {
        qCInfo(lcXmpp) << "stream resumed";
        m_roomsHeld = false;
    } else {
        enableCarbons();
    }
    if (m_connectedOnce) {
        finishedLogin(8);
        m_client->sendStreamManagement();
    } else {
        m_connectedOnce = true;
        finishedLogin(7);
    }
    // The rooms the user belongs to, asked on each new session (a request
    // queued before the stream was up went nowhere) unless the bind did.
    if (m_roomManager && !resumed)
        m_roomManager->getRoomList();
    resendUnacknowledged();
    // The platform's own user is now online on the desktop.
    if (IContextService* context = HVPlatform::instance()->getContextService()) {
        if (HVUser* me = context->GetMySelf())
            context->OnRosterPresence(true, me->getID(), QStringLiteral("tkpc"));
    }
    startTask([this] { checkHeartThread(); });
}

void HVImAccount::enableCarbons()
{
    if (!m_client)
        return;
    // Carbon copies are parsed by the client's stand-in (HVLeanFilter); a
    // forward on its own is nothing this client handles.
    // To our own server (empty recipient); the server refuses an IQ without
    // an id. Sent right after the initial presence, its answer (result or
    // error) follows what the server sends for that presence: the messages
    // kept while the user was away, which the rooms wait for.
    gloox::IQ iq(gloox::IQ::Set, gloox::JID(), m_client->getID());
    iq.addExtension(new gloox::Carbons(gloox::Carbons::Enable));
    if (m_roomManager)
        m_client->send(iq, m_roomManager, HVRoomManager::kBacklogEnd);
    else
        m_client->send(iq);
}

bool HVImAccount::backlogOpen() const
{
    return m_roomManager && m_roomManager->backlogOpen();
}

void HVImAccount::fetchVcard(QString id)
{
    if (!m_vcardManager || id.isEmpty())
        return;
    if (!id.contains(QLatin1Char('@')))
        id += HVConfiger::instance()->getDomain();
    QMutexLocker lock(&m_vcardMutex);
    m_vcardManager->fetchVCard(gloox::JID(id.toStdString()), m_vcardHandler);
}

void HVImAccount::storeVcard(const HVUser& user)
{
    if (!m_vcardManager)
        return;
    QMutexLocker lock(&m_vcardMutex);
    auto* card = new gloox::VCard();
    card->setFormattedname((user.getID() + HVConfiger::instance()->getDomain()).toStdString());
    card->setNickname(user.getUserName().toStdString());
    card->addAddress(std::string(), std::string(), user.getAddr().toStdString(), std::string(), std::string(),
        std::string(), std::string(), gloox::VCard::AddrTypeWork);
    card->addEmail(user.getEmail().toStdString(), gloox::VCard::AddrTypeWork);
    if (!user.getAvatar().isEmpty())
        card->setPhoto("image/jpeg", user.getAvatar().toStdString());
    card->addTelephone(user.getPhone().toStdString(), gloox::VCard::AddrTypeWork);
    card->setGeo(user.getGeo().toStdString(), " ");
    m_vcardManager->storeVCard(card, m_vcardHandler);
}

void HVImAccount::checkHeartThread()
{
    const int serial = m_connectionSerial;
    ++m_heartbeats;
    qDebug().noquote() << QStringLiteral("%1启动心跳检测！").arg(now());
    const auto ended = [this, serial] { return m_quitting || !m_connected || serial != m_connectionSerial; };
    while (!ended()) {
        if (waitUntil(m_heartbeatMs, ended))
            break;
        ++m_pingsRequested;
        if (++m_missedPings > m_maxMissedPings) {
            qCWarning(lcImHeartbeat) << "心跳超时，将断开连接进行重连";
            m_disconnectRequested = true;
            m_missedPings = 0;
            wakeStream();
            break;
        }
        wakeStream();
    }
    qDebug().noquote() << QStringLiteral("%1结束心跳检测！").arg(now());
    --m_heartbeats;
    wakeWaiters();
}

void HVImAccount::handleEvent(const gloox::Event& event)
{
    if (event.eventType() == gloox::Event::PingPong)
        m_missedPings = 0;
}

void HVImAccount::onDisconnect(gloox::ConnectionError e)
{
    qCInfo(lcImDisconnect).nospace() << "连接已经断开, error code " << int(e);
    const bool wasConnected = m_connected.exchange(false);
    wakeWaiters();
    if (wasConnected) {
        m_lossReported = true;
        finishedLogin(9);
    }
    reportRefusal(e);
    if (e == gloox::ConnStreamError && m_client && m_client->streamError() == gloox::StreamErrorConflict) {
        // Signed in elsewhere: retrying would knock the other client off in turn.
        m_conflict = true;
        finishedLogin(10);
        return;
    }
    if (m_connectedOnce)
        reconnect();
}

void HVImAccount::resendUnacknowledged()
{
    IContextService* context = HVPlatform::instance()->getContextService();
    IHVCodec* codec = HVPlatform::instance()->getCodecImpl();
    for (gloox::Tag* tag : m_client->takeUnacknowledged()) {
        const std::unique_ptr<gloox::Tag> owned(tag);
        const gloox::JID to(tag->findAttribute("to"));
        const bool group = tag->findAttribute("type") == "groupchat";
        const QString sessionId = QString::fromStdString(to.username());
        QString id = QString::fromStdString(tag->findAttribute("id"));
        if (group && codec) {
            // A room line carries its id in the body.
            HVMessage decoded;
            codec->Decode(decoded, QString::fromStdString(tag->findCData("/message/body")));
            id = decoded.getID();
        }
        const HVMessage* stored = context && !id.isEmpty() ? context->GetHVMessage(sessionId, id) : nullptr;
        if (!stored) {
            qCWarning(lcXmpp).noquote() << "an unacknowledged message of the refused session is not known:" << id;
            continue;
        }
        // Its echo or delivery report came: the server took it.
        if (stored->getSendStatus() == HVMessage::Sent)
            continue;
        HVMessage again;
        again.copy(*stored);
        qCInfo(lcXmpp).noquote() << "the server did not acknowledge message" << id << "before its session ended: sent again";
        const bool queued = group ? m_roomManager && m_roomManager->sendGroupMessage(again)
                                  : m_messageManager && m_messageManager->sendChatMessage(again);
        if (!queued)
            markFailed(again);
    }
}

void HVImAccount::reportRefusal(gloox::ConnectionError e)
{
    const HVClient::Refusal refusal = m_client ? m_client->refusal() : HVClient::Refusal::None;
    QString info;
    if (e == gloox::ConnTlsNotAvailable || refusal == HVClient::Refusal::NoTls) {
        qCCritical(lcXmpp).noquote() << "connection refused: the server offers no TLS (STARTTLS); the password is "
                                        "never sent unencrypted";
        info = QStringLiteral("服务器未提供加密连接(TLS)，已拒绝登录");
    } else if (e == gloox::ConnNoSupportedAuth || refusal == HVClient::Refusal::NoSasl) {
        qCCritical(lcXmpp).noquote() << "connection refused: the server offers no SASL login over TLS; the old "
                                        "non-SASL login (password in an IQ) is never used";
        info = QStringLiteral("服务器未提供安全的登录方式(SASL)，已拒绝登录");
    } else {
        return;
    }
    // One event 9 per run of refused attempts (or after a lost stream's own).
    if (!m_lossReported.exchange(true))
        finishedLogin(9, info);
}

void HVImAccount::onResourceBind(const std::string& resource)
{
    qCDebug(lcXmpp).noquote() << " resource bind :" << QString::fromStdString(resource);
    // A fresh session: the server no longer holds the old one, nor has her
    // in its rooms.
    if (std::exchange(m_roomsHeld, false) && m_roomManager)
        m_roomManager->streamEnded();
    // Asked before the initial presence, whose answer may be every message
    // kept while the user was away: the list comes first, not after them.
    if (m_roomManager) {
        m_roomManager->backlogBegins();
        m_roomManager->askRoomList();
    }
}

bool HVImAccount::onTLSConnect(const gloox::CertInfo& info)
{
    if (info.status == gloox::CertOk)
        return true;
    qCWarning(lcXmpp).noquote() << QStringLiteral("server certificate refused (status %1, issuer %2)")
                                       .arg(info.status)
                                       .arg(QString::fromStdString(info.issuer));
    return false;
}

void HVImAccount::handleLog(gloox::LogLevel level, gloox::LogArea /*area*/, const std::string& message)
{
    // Every stanza passes here: no work for lines nobody writes.
    switch (level) {
    case gloox::LogLevelDebug:
        if (!lcGloox().isDebugEnabled())
            return;
        break;
    case gloox::LogLevelWarning:
        if (!lcGloox().isWarningEnabled())
            return;
        break;
    case gloox::LogLevelError:
        if (!lcGloox().isCriticalEnabled())
            return;
        break;
    }
    QString text = QString::fromStdString(message);
    if (text.startsWith(QLatin1String("<message"))) {
        text.replace(QLatin1String("&amp;"), QLatin1String("&"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""));
    }
    // SASL payloads and secrets in message bodies stay out of the log.
    text = LogRedactor::redact(text);
    switch (level) {
    case gloox::LogLevelDebug:
        qCDebug(lcGloox).noquote() << text;
        break;
    case gloox::LogLevelWarning:
        qCWarning(lcGloox).noquote() << text;
        break;
    case gloox::LogLevelError:
        qCCritical(lcGloox).noquote() << text;
        break;
    }
}

void HVImAccount::finishedLogin(unsigned type, const QString& info)
{
    if (!m_events)
        return;
    HVEventMessage msg;
    msg.setInfoString(info.isEmpty() ? QStringLiteral("未知错误") : info);
    m_events->Notify(type, msg);
}

void HVImAccount::platformLog(const QString& text) const
{
    if (m_events)
        m_events->NotifyLog(text);
}

void HVImAccount::startTask(std::function<void()> task)
{
    QMutexLocker lock(&m_tasksMutex);
    // Finished tasks need no waiting any more.
    for (auto it = m_tasks.begin(); it != m_tasks.end();)
        it = it->isFinished() ? m_tasks.erase(it) : it + 1;
    m_tasks.append(QtConcurrent::run(&m_threads, std::move(task)));
}

bool HVImAccount::waitUntil(int ms, const std::function<bool()>& done)
{
    QDeadlineTimer deadline(ms);
    QMutexLocker lock(&m_waitMutex);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        m_stateChanged.wait(&m_waitMutex, deadline);
    }
    return true;
}

void HVImAccount::wakeWaiters()
{
    QMutexLocker lock(&m_waitMutex);
    m_stateChanged.wakeAll();
}

void HVImAccount::post(std::function<void()> call)
{
    {
        QMutexLocker lock(&m_postMutex);
        m_posted.append(Posted { std::move(call), {}, -1 });
    }
    wakeStream();
}

bool HVImAccount::postSend(std::function<void()> call, std::function<void()> dropped)
{
    {
        QMutexLocker lock(&m_postMutex);
        // The stream's end clears the flag before it fails what is queued.
        if (!m_connected)
            return false;
        m_posted.append(Posted { std::move(call), std::move(dropped), m_connectionSerial.load() });
    }
    wakeStream();
    return true;
}

void HVImAccount::markFailed(const HVMessage& msg)
{
    HVMessage failed;
    failed.copy(msg);
    failed.setSendStatus(HVMessage::SendFailed);
    qCWarning(lcXmpp).noquote() << "the stream ended before message" << failed.getID() << "went out: failed";
    if (IContextService* context = HVPlatform::instance()->getContextService())
        context->OnUpdateMessage(failed);
}

void HVImAccount::runPosted()
{
    // Held until the stream is up; a release still runs the farewells.
    if (!m_connected && !m_releaseRequested)
        return;
    QList<Posted> calls;
    {
        QMutexLocker lock(&m_postMutex);
        calls.swap(m_posted);
    }
    const int serial = m_connectionSerial;
    for (const Posted& posted : qAsConst(calls)) {
        if (posted.serial >= 0 && (posted.serial != serial || !m_connected)) {
            if (posted.dropped)
                posted.dropped();
        } else if (posted.call) {
            posted.call();
        }
    }
}

void HVImAccount::failQueuedSends()
{
    QList<Posted> sends;
    {
        QMutexLocker lock(&m_postMutex);
        for (auto it = m_posted.begin(); it != m_posted.end();) {
            if (it->serial >= 0) {
                sends.append(*it);
                it = m_posted.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Posted& send : qAsConst(sends)) {
        if (send.dropped)
            send.dropped();
    }
}

QString HVImAccount::requestUniqueRoomName()
{
    return m_roomManager ? m_roomManager->requestUniqueRoomName() : QString();
}

void HVImAccount::addFriend(const QString& id, const QString& text)
{
    if (id.isEmpty())
        return;
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    const std::string ownName = me ? me->getName().toStdString() : std::string();
    const std::string jid = (id + HVConfiger::instance()->getDomain()).toStdString();
    post([this, jid, ownName, text] {
        if (gloox::RosterManager* roster = m_client->rosterManager())
            HVRosterRequests::SendAddRosterRequest(m_client.get(), roster, gloox::JID(jid), ownName,
                                                   text.toStdString());
    });
}

void HVImAccount::removeFriend(const QString& id)
{
    if (id.isEmpty())
        return;
    const std::string jid = (id + HVConfiger::instance()->getDomain()).toStdString();
    post([this, jid] {
        if (gloox::RosterManager* roster = m_client->rosterManager())
            roster->remove(gloox::JID(jid));
    });
}

void HVImAccount::processFriendReq(const QString& id, bool accept)
{
    if (id.isEmpty())
        return;
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    const std::string ownName = me ? me->getName().toStdString() : std::string();
    const std::string jid = (id + HVConfiger::instance()->getDomain()).toStdString();
    post([this, jid, accept, ownName] {
        if (gloox::RosterManager* roster = m_client->rosterManager()) {
            roster->ackSubscriptionRequest(gloox::JID(jid), accept);
            HVRosterRequests::SendAckSubscriptionRequest(m_client.get(), gloox::JID(jid), accept, ownName);
        }
    });
}

void HVImAccount::sendMessage(HVMessage msg, bool group)
{
    if (msg.getID().isEmpty())
        msg.setID(HVUtils::createObjGuid());
    msg.setSendStatus(HVMessage::Sending);
    // Known before it leaves: the server's delivery report can come back on
    // the stream's thread before this one gets on.
    IContextService* context = HVPlatform::instance()->getContextService();
    if (context)
        context->OnAddMessage(msg, true);
    bool queued = true;
    if (group) {
        if (m_roomManager)
            queued = m_roomManager->sendGroupMessage(msg);
    } else if (m_messageManager) {
        queued = m_messageManager->sendChatMessage(msg);
    }
    if (!queued) {
        // Not held for a later stream: the chat's failure and resend path
        // takes it from here.
        HVMessage failed;
        failed.copy(msg);
        failed.setSendStatus(HVMessage::SendFailed);
        qCWarning(lcXmpp).noquote() << "not connected: message" << failed.getID() << "failed at once";
        if (context)
            context->OnUpdateMessage(failed);
    }
}

void HVImAccount::createRoom(const HVSession& session)
{
    if (session.getType() == HV_SESSION_ROOM) {
        if (m_roomManager)
            m_roomManager->createRoom(session);
    } else if (m_messageManager) {
        m_messageManager->addSession(session.getID(), session.getName());
    }
}

void HVImAccount::getRoomMembers(const HVSession& session)
{
    if (m_roomManager)
        m_roomManager->getRoomMembers(session);
}

void HVImAccount::joinRoom(const QString& roomId)
{
    if (m_roomManager)
        m_roomManager->joinRoom(roomId);
}

void HVImAccount::modifyMembers(const HVSession& session)
{
    if (m_roomManager)
        m_roomManager->modifyMembers(session);
}

void HVImAccount::modifyMember(const HVSession& session, const QString& memberId, bool remove)
{
    if (m_roomManager)
        m_roomManager->modifyMemeber(session, memberId, remove);
}

void HVImAccount::quitRoom(const QString& roomId)
{
    if (m_roomManager)
        m_roomManager->quitRoom(roomId);
}
