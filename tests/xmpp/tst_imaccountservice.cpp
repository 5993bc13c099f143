// The IM account service against a real prosody: one-to-one messages both
// ways, delivery reports, carbons, pubsub pushes, rooms with their members,
// stanzas that are not messages and sends while the stream is down.
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVImAccount.h"
#include "HVImAccountServiceImpl.h"
#include "ImTestConfig.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IHVCodec.h"
#include "ProsodyServer.h"
#include "TestHome.h"
#include "XmppProbe.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <gloox/tag.h>

#include <csignal>
#include <ctime>
#include <memory>

namespace {

// Replies pass through prosody and two threads: on a loaded machine they take
// far longer than they do alone, and a wait only costs time when it fails.
constexpr int kWaitMs = 60000;

// The peer-made wrapper in carbonsOnlyFromTheOwnAccount carries this namespace, so it looks like a
// carbon in everything but its sender.
constexpr auto kCarbonsNs = "urn:xmpp:carbons:2";

// Bodies on the wire: {"id":..,"body":..}.
class JsonCodec final : public IHVCodec
{
public:
    // The body travels inside a JSON object with the ID beside it: ID "m1" and body "hi" become
    // {"body":"hi","id":"m1"}, since QJsonObject keeps its keys sorted. The quotes round the ID
    // are why tests search bodies for "\"g1\"" and not for g1.
    QString Encode(HVMessage message) override
    {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"id", message.getID()}, {"body", message.getBody()}})
                                     .toJson(QJsonDocument::Compact));
    }
    // Text that is no JSON object parses to an empty object here, so the message ends with an
    // empty body and the ID it had before.
    void Decode(HVMessage& message, QString body) override
    {
        const QJsonObject object = QJsonDocument::fromJson(body.toUtf8()).object();
        // An ID already on the message survives a body that brings none.
        if (object.contains("id"))
            message.setID(object.value("id").toString());
        message.setBody(object.value("body").toString());
    }
    // What the application's codec reads: "content", or event -> items ->
    // item -> content, a JSON object with "type" and "seq"; kept whole.
    void DecodePubSub(HVMessage& notice, QHash<QString, QVariant> item) override
    {
        // The key alone counts, whatever its value. The flag is set before the checks below, so it
        // stays even when one of them returns early.
        if (item.contains("delay"))
            notice.setDelay(true);
        QString content;
        // A top-level "content" wins, and the nested form is not looked at. In the nested form a
        // missing or empty level ends the decoding with type, ID and msg_map untouched.
        if (item.contains("content")) {
            content = item.value("content").toString();
        } else {
            const QHash<QString, QVariant> event = item.value("event").toHash();
            if (event.isEmpty())
                return;
            const QHash<QString, QVariant> items = event.value("items").toHash();
            if (items.isEmpty())
                return;
            const QHash<QString, QVariant> one = items.value("item").toHash();
            if (one.isEmpty())
                return;
            content = one.value("content").toString();
        }
        // Broken JSON, an array and an empty object all stop here, so the code below can rely on
        // an object with at least one key.
        const QJsonDocument document = QJsonDocument::fromJson(content.toUtf8());
        if (document.isNull() || document.isEmpty() || !document.isObject())
            return;
        const QJsonObject object = document.object();
        // Going through QVariant lets a number and a string count alike: 1, "1" and " 1 " all give
        // "1".
        const QString type = object.value("type").toVariant().toString().trimmed();
        // Wire types count from one and notice types from zero, so "1" becomes 0 and "2" becomes
        // 1. With another value the notice keeps the type it came with.
        if (type == "1")
            notice.setType(0);
        else if (type == "2")
            notice.setType(1);
        // A missing or blank "seq" leaves the notice's ID alone. The ID matters because
        // pubsubOnlyFromTheService finds its notice by it.
        const QString seq = object.value("seq").toVariant().toString().trimmed();
        if (!seq.isEmpty())
            notice.setID(seq);
        // The whole object is stored, so fields this codec never reads, such as the "title" the
        // pubsub test checks, can still be fetched from the notice.
        notice.setExtendParam("msg_map", object.toVariantMap(), "business");
    }
};

// Gives a peer's text the same form JsonCodec::Encode gives the account's own, so that Decode
// finds both ID and body in it.
QString json(const QString& id, const QString& body)
{
    return JsonCodec().Encode([&] {
        HVMessage m;
        m.setID(id);
        m.setBody(body);
        return m;
    }());
}

// An empty id or body leaves out the attribute or element altogether instead of writing an empty
// one; the tests for bodyless and ID-less messages depend on that. Child tags built with a parent
// belong to that parent in gloox, so only the returned tag has to be handed on.
gloox::Tag* chatTag(const QString& to, const QString& id, const QString& body)
{
    auto* tag = new gloox::Tag("message");
    tag->addAttribute("to", to.toStdString());
    tag->addAttribute("type", "chat");
    if (!id.isEmpty())
        tag->addAttribute("id", id.toStdString());
    if (!body.isEmpty())
        new gloox::Tag(tag, "body", body.toStdString());
    return tag;
}

// One-to-one sending is the account's: every session reports itself as a room
// to the service.
// Reaches the account's protected sending through a member pointer: the
// account is no AccountAccess, so a cast to one would be undefined.
class AccountAccess : public HVImAccount
{
public:
    // Naming sendMessage through the derived class satisfies the protected check, while the member
    // pointer can still be applied to a plain HVImAccount.
    static void send(HVImAccount* account, const HVMessage& msg)
    {
        (account->*&AccountAccess::sendMessage)(msg, false);
    }
};

} // namespace

// The three lists run in parallel: index i in each describes the same event. eventCount and
// factoryCreatesTheService match entries by index, so an event has to append to all of them or to
// none.
class EventSink : public QObject
{
    Q_OBJECT
public:
    QList<uint> types;
    QStringList ids;
    QStringList infos;
public slots:
    // The connection in initTestCase is an automatic one, so an event raised on another thread is
    // queued to the thread this object lives in. The lists have no lock and rely on that, and such
    // events show up only once the event loop runs.
    void onEvent(uint type, HVEventMessage msg)
    {
        types << type;
        ids << msg.getID();
        infos << msg.getInfoString();
    }
};

class TestImAccountService : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs these slots in the order they are declared, and they share one server, one
    // context and one bob. The order matters: chatMessagesBothWays counts on bob having received
    // nothing yet, and memberChangeWithoutAnswerWaitsAsleep leaves the server stopped, so it has
    // to stay last.
    void initTestCase();
    void cleanupTestCase();

    void factoryCreatesTheService();
    void chatMessagesBothWays();
    void aPeersDelayKeepsNoLine_data();
    void aPeersDelayKeepsNoLine();
    void aLineTheServerKeptIsKept();
    void deliveryReportsComeOnlyFromTheServer();
    void carbonsOnlyFromTheOwnAccount();
    void secondResourceIsDelivered();
    void pubsubOnlyFromTheService();
    void roomsWithMembers();
    void sendToUnknownSessionSendsNothing();
    void platformInitIgnoresSigPipe();
    void bodylessChatStanzasAreNotMessages();
    void messagesWithoutAnyIdAreKept();
    void sendsWhileTheStreamIsDownFailAtOnce();
    void memberChangeWithoutAnswerWaitsAsleep();

private:
    int eventCount(uint type, const QString& id) const;
    QList<HVMessage*> messagesWithBody(const QString& session, const QString& body);
    IContextService* ctx() { return HVPlatform::instance()->getContextService(); }
    std::unique_ptr<XmppProbe> probe(const QString& user, const QString& password, const QString& resource);
    void addSingle(const QString& id);
    void sendChat(const QString& to, const QString& id, const QString& body);

    // Members are destroyed in reverse order, so the home directory and the server declared here
    // outlive the service and the probe that use them.
    TestHome m_home;
    ProsodyServer m_prosody{[] {
        ProsodyServer::Options o;
        o.fixtureDir = QStringLiteral(XMPP_FIXTURE_DIR);
        o.fixtureModules = QStringList{"hvstamp", "hvamp", "hvpush"};
        return o;
    }()};
    // aLineTheServerKeptIsKept destroys this service and builds a new one, so an account pointer
    // must not be kept from one test to the next.
    std::unique_ptr<HVImAccountServiceImpl> m_service;
    std::unique_ptr<XmppProbe> m_bob;
    EventSink m_events;
    bool m_sigPipeIgnoredByInit = false;
};

// Counts the positions where both type and ID fit. Events still queued for the sink are missing
// from the result, so callers wait or process events first.
int TestImAccountService::eventCount(uint type, const QString& id) const
{
    int n = 0;
    for (int i = 0; i < m_events.types.size(); ++i)
        n += m_events.types.at(i) == type && m_events.ids.at(i) == id;
    return n;
}

// Compares the whole body, so an empty string finds the messages that have none. The pointers are
// those the context handed out; the caller must not delete them.
QList<HVMessage*> TestImAccountService::messagesWithBody(const QString& session, const QString& body)
{
    QList<HVMessage*> found;
    for (HVMessage* m : ctx()->GetHVMessageList(session))
        if (m->getBody() == body)
            found << m;
    return found;
}

// The probe is started but may not be connected yet: callers wait on m_connected before they post
// anything to it.
std::unique_ptr<XmppProbe> TestImAccountService::probe(const QString& user, const QString& password,
                                                       const QString& resource)
{
    auto p = std::make_unique<XmppProbe>(m_prosody, user, password, resource);
    p->start();
    return p;
}

// Many tests add bob again, which lets each of them be run by itself; OnAddSession therefore often
// gets an ID that an earlier test has already added.
void TestImAccountService::addSingle(const QString& id)
{
    HVSession session;
    session.setID(id);
    session.setName(id);
    session.setType(HV_SESSION_SINGLE);
    ctx()->OnAddSession(session);
}

// Calls the account directly instead of the service's SendIMMessage. The body is given in plain
// text; chatMessagesBothWays shows that it reaches the peer as JSON with the ID inside. The sender
// is fixed because the service is logged in as alice.
void TestImAccountService::sendChat(const QString& to, const QString& id, const QString& body)
{
    HVMessage msg;
    msg.setID(id);
    msg.setSessionId(to);
    msg.setSenderId("alice");
    msg.setBody(body);
    AccountAccess::send(m_service->account(), msg);
}

void TestImAccountService::initTestCase()
{
    // A failed check in initTestCase makes QtTest skip all the test functions, so none of them has
    // to cope with a missing user or server.
    QVERIFY(m_prosody.registerUser("alice", "pw-a") && m_prosody.registerUser("bob", "pw-b")
            && m_prosody.registerUser("carol", "pw-c"));
    QVERIFY2(m_prosody.start(), qPrintable(m_prosody.lastError()));
    QVERIFY(configureImServer(m_prosody, m_home));
    // The platform's start-up ignores SIGPIPE for the whole process.
    std::signal(SIGPIPE, SIG_DFL);
    HVPlatform::instance()->init(nullptr, nullptr, new JsonCodec);
    struct sigaction now {};
    // With no new action given, sigaction only reads the current handler. SIGPIPE was put back to
    // its default just before init, so finding SIG_IGN here proves that init set it.
    // platformInitIgnoresSigPipe checks the stored result later.
    m_sigPipeIgnoredByInit = sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
    ctx()->GetMySelf()->setID(QStringLiteral("alice"));
    // Connected before the service logs in, or the event that puts alice online could be raised
    // before anyone listens.
    QObject::connect(HVPlatform::instance()->getContextServiceImpl()->eventHub(), &HVContextEvent::HVEvent, &m_events,
                     &EventSink::onEvent);

    m_service = std::make_unique<HVImAccountServiceImpl>();
    m_service->Initalize(QStringLiteral("alice"), QStringLiteral("pw-a"));
    m_bob = probe("bob", "pw-b", "probe");
    // Both sides must be online before the first test, since the tests post to bob and send from
    // alice without checking again.
    QTRY_VERIFY_WITH_TIMEOUT(m_service->IsActive(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->m_connected.load(), kWaitMs);
}

// The service and the probe go while the server object and the event sink still exist.
void TestImAccountService::cleanupTestCase()
{
    m_service.reset();
    XmppProbe::release(m_bob);
}

void TestImAccountService::factoryCreatesTheService()
{
    // Once connected, the own user is online on the desktop (event 15).
    QTRY_VERIFY(m_events.types.contains(15u));
    // indexOf gives the first event of type 15, and the same index in ids tells whom it was about.
    QCOMPARE(m_events.ids.at(m_events.types.indexOf(15u)), QStringLiteral("alice"));
    QVERIFY(ctx()->GetMySelf()->getPCStatus());

    // A second Initalize keeps the first account.
    HVImAccount* first = m_service->account();
    // Other credentials are used on purpose: had the account been replaced, the pointer would
    // differ and the later tests would run as bob.
    m_service->Initalize(QStringLiteral("bob"), QStringLiteral("pw-b"));
    QCOMPARE(m_service->account(), first);
}

void TestImAccountService::chatMessagesBothWays()
{
    addSingle("bob");
    for (const QString& id : {QStringLiteral("m1"), QStringLiteral("m2")}) {
        sendChat("bob", id, "hello " + id);
        // There is no wait here: the message must be in the context as soon as the send returns,
        // whether or not it has reached bob.
        QVERIFY(ctx()->GetHVMessage("bob", id));
    }
    // The exact count holds only because nothing has been sent to this probe before.
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->messages().size(), 2, kWaitMs);
    QStringList threads;
    for (int i = 0; i < 2; ++i) {
        const QString xml = m_bob->messages().at(i).xml;
        const QString id = i == 0 ? "m1" : "m2";
        QVERIFY2(xml.contains(QStringLiteral("id='%1'").arg(id)), qPrintable(xml));
        // The probe re-serialises <amp> without its rules; the server's reports
        // (next test) show the rules arrived.
        QVERIFY2(xml.contains("http://jabber.org/protocol/amp"), qPrintable(xml));
        QCOMPARE(QJsonDocument::fromJson(m_bob->messages().at(i).body.toUtf8()).object().value("id").toString(), id);
        const int start = xml.indexOf("<thread>");
        QVERIFY2(start >= 0, qPrintable(xml));
        // Cuts from the opening tag up to just before the closing one. Both pieces start with the
        // same "<thread>", so comparing them compares the thread ids.
        threads << xml.mid(start, xml.indexOf("</thread>") - start);
    }
    // One thread id per peer.
    QCOMPARE(threads.at(0), threads.at(1));

    // The stanza's id is "x" while the body carries "r1". Finding the message under "r1" shows
    // that the ID in the body is the one that counts.
    m_bob->post([this] { m_bob->client().send(chatTag(m_prosody.jid("alice"), "x", json("r1", "hi alice"))); });
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage("bob", "r1"), kWaitMs);
    HVMessage* reply = ctx()->GetHVMessage("bob", "r1");
    QCOMPARE(reply->getBody(), QStringLiteral("hi alice"));
    QCOMPARE(reply->getSenderId(), QStringLiteral("bob"));
    QCOMPARE(reply->getSendStatus(), 2u);
}

void TestImAccountService::aPeersDelayKeepsNoLine_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("delayFrom");
    // Each row has its own ID because messages stay in the context: with a shared one, the second
    // row would find the first row's message and pass without waiting.
    QTest::newRow("in the server's name") << "late1" << m_prosody.domain();
    QTest::newRow("in his own name") << "late2" << m_prosody.jid("bob");
    QTest::newRow("in no name") << "late3" << QString();
}

void TestImAccountService::aPeersDelayKeepsNoLine()
{
    // A line that comes live is no line the server kept while she was away,
    // whatever delay its sender put on it.
    QFETCH(QString, id);
    QFETCH(QString, delayFrom);
    addSingle("bob");
    // The ID and the sender are captured by value, so the posted work does not depend on this
    // function's locals.
    m_bob->post([this, id, delayFrom] {
        gloox::Tag* line = chatTag(m_prosody.jid("alice"), "x", json(id, "dated back"));
        auto* delay = new gloox::Tag(line, "delay", "xmlns", "urn:xmpp:delay");
        delay->addAttribute("stamp", "2026-01-02T03:04:05Z");
        if (!delayFrom.isEmpty())
            delay->addAttribute("from", delayFrom.toStdString());
        m_bob->client().send(line);
    });
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage("bob", id), kWaitMs);
    QVERIFY(!ctx()->GetHVMessage("bob", id)->isKept());
}

void TestImAccountService::aLineTheServerKeptIsKept()
{
    addSingle("bob");
    // alice is away while bob writes: the server keeps his line for her and
    // hands it over when she is back, before the answer to her carbons.
    m_service.reset();
    m_bob->post([this] {
        m_bob->client().send(chatTag(m_prosody.jid("alice"), "x", json("kept1", "while she was away")));
        m_bob->client().send(chatTag(m_prosody.jid("bob"), "x", json("kept1mark", "after it")));
    });
    // bob sends the second line to himself over the same stream, after the one for alice. Once it
    // is back, the server has already dealt with the first, so alice cannot log in too early and
    // get that line live.
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody("\"kept1mark\""), kWaitMs);
    m_service = std::make_unique<HVImAccountServiceImpl>();
    m_service->Initalize(QStringLiteral("alice"), QStringLiteral("pw-a"));
    QTRY_VERIFY_WITH_TIMEOUT(m_service->IsActive(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage("bob", "kept1"), kWaitMs);
    QVERIFY(ctx()->GetHVMessage("bob", "kept1")->isKept());
}

void TestImAccountService::deliveryReportsComeOnlyFromTheServer()
{
    addSingle("bob");
    // The server's report sets the status of the sent message.
    sendChat("bob", "d1", "report me");
    // Stored before it leaves, as sending; the report may already be in.
    HVMessage* sent = ctx()->GetHVMessage("bob", "d1");
    QVERIFY(sent);
    QVERIFY2(sent->getSendStatus() == HVMessage::Sending || sent->getSendStatus() == HVMessage::Sent,
             qPrintable(QString::number(sent->getSendStatus())));
    QTRY_COMPARE_WITH_TIMEOUT(ctx()->GetHVMessage("bob", "d1")->getSendStatus(), 2u, kWaitMs);

    // A report made up by a peer changes nothing.
    HVMessage pending;
    // d2 is put into the context without being sent, so the server has no cause to report on it. A
    // change of its status could only come from the stanza bob makes up below.
    pending.setID("d2");
    pending.setSessionId("bob");
    pending.setSenderId("alice");
    pending.setSendStatus(HVMessage::Sending);
    ctx()->OnAddMessage(pending, false);
    m_bob->post([this] {
        gloox::Tag* forged = chatTag(m_prosody.jid("alice"), "d2", QString());
        auto* amp = new gloox::Tag(forged, "amp");
        amp->setXmlns("http://jabber.org/protocol/amp");
        amp->addAttribute("status", "notify");
        amp->addAttribute("to", m_prosody.jid("bob").toStdString());
        amp->addAttribute("from", m_prosody.jid("alice").toStdString());
        m_bob->client().send(forged);
        // A stream keeps its order, so once d3 has arrived the forged report before it has been
        // handled as well. Several tests below use such a closing message instead of a fixed
        // delay.
        m_bob->client().send(chatTag(m_prosody.jid("alice"), "x", json("d3", "after")));
    });
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage("bob", "d3"), kWaitMs);
    QCOMPARE(ctx()->GetHVMessage("bob", "d2")->getSendStatus(), 0u);
}

void TestImAccountService::carbonsOnlyFromTheOwnAccount()
{
    addSingle("bob");
    // alice's other resource writes to bob: the carbon reaches the account.
    auto other = probe("alice", "pw-a", "other");
    QTRY_VERIFY_WITH_TIMEOUT(other->m_connected.load(), kWaitMs);
    other->post([&] { other->client().send(chatTag(m_prosody.jid("bob"), "c1", json("c1", "from my phone"))); });
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage("bob", "c1"), kWaitMs);
    // The message is filed under bob, the one it was written to, yet alice remains its sender.
    QCOMPARE(ctx()->GetHVMessage("bob", "c1")->getSenderId(), QStringLiteral("alice"));

    // bob wraps a message as if it were a carbon of carol's.
    m_bob->post([this] {
        auto* wrapper = chatTag(m_prosody.jid("alice"), "w1", QString());
        auto* received = new gloox::Tag(wrapper, "received");
        received->setXmlns(kCarbonsNs);
        auto* forwarded = new gloox::Tag(received, "forwarded");
        forwarded->setXmlns("urn:xmpp:forward:0");
        auto* inner = chatTag(m_prosody.jid("alice"), "f1", json("f1", "forged"));
        inner->addAttribute("from", (m_prosody.jid("carol") + "/x").toStdString());
        // Without a namespace of its own the inner message would inherit that of the forward
        // element and would not count as a client stanza. The forgery has to be well formed, so
        // that only its sender can be the reason to drop it.
        inner->setXmlns("jabber:client");
        forwarded->addChild(inner);
        m_bob->client().send(wrapper);
        m_bob->client().send(chatTag(m_prosody.jid("alice"), "x", json("c2", "after")));
    });
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage("bob", "c2"), kWaitMs);
    // Accepting the forgery could show in two ways, as a new session for carol or as a message in
    // bob's, so both are checked.
    QVERIFY(!ctx()->GetSession("carol"));
    QVERIFY(!ctx()->GetHVMessage("bob", "f1"));
}

void TestImAccountService::secondResourceIsDelivered()
{
    auto second = probe("bob", "pw-b", "second");
    QTRY_VERIFY_WITH_TIMEOUT(second->m_connected.load(), kWaitMs);
    second->post([&] {
        gloox::Tag* tag = chatTag(m_prosody.jid("alice"), "s1", json("s1", "from the second resource"));
        // The thread differs from the one bob's first resource has been using, and the message
        // must still land in the session named bob.
        new gloox::Tag(tag, "thread", "another-thread");
        second->client().send(tag);
    });
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage("bob", "s1"), kWaitMs);
}

void TestImAccountService::pubsubOnlyFromTheService()
{
    // A peer's own pubsub event is dropped; the service's push becomes a notice.
    m_bob->post([this] {
        auto* msg = new gloox::Tag("message");
        msg->addAttribute("to", m_prosody.jid("alice").toStdString());
        msg->addAttribute("type", "headline");
        auto* event = new gloox::Tag(msg, "event");
        event->setXmlns("http://jabber.org/protocol/pubsub#event");
        auto* items = new gloox::Tag(event, "items");
        items->addAttribute("node", "notices");
        auto* item = new gloox::Tag(items, "item");
        item->addAttribute("id", "p8");
        // The content is one DecodePubSub would accept, with a "seq" and a known type, so a
        // missing p8 cannot be put down to a payload that failed to decode.
        new gloox::Tag(item, "content", "{\"seq\":\"p8\",\"type\":\"1\"}");
        m_bob->client().send(msg);
        m_bob->client().send(chatTag(m_prosody.jid("alice"), "x", "#push#p9"));
    });
    // The service's push, in the wire form the server sends, becomes a notice.
    QTRY_VERIFY2_WITH_TIMEOUT(ctx()->GetNotifyMessage("p9"), qPrintable(m_prosody.logText().right(3000)), kWaitMs);
    // p8 left before the line that leads to p9, so with p9 here it would have been handled
    // already.
    QVERIFY(!ctx()->GetNotifyMessage("p8"));
    HVMessage* notice = ctx()->GetNotifyMessage("p9");
    QCOMPARE(notice->getType(), 0u);
    const QVariantMap map = notice->getExtendParam("msg_map", "business").toMap();
    QCOMPARE(map.value("seq").toString(), QStringLiteral("p9"));
    QCOMPARE(map.value("title").toString(), QStringLiteral("notice p9"));
}

void TestImAccountService::roomsWithMembers()
{
    const QString roomId = m_service->RequestUniqueRoomName();
    QVERIFY(!roomId.isEmpty());
    QVERIFY(roomId != m_service->RequestUniqueRoomName());

    HVSession room;
    room.setID(roomId);
    room.setName("Parts talk");
    room.setType(HV_SESSION_ROOM);
    room.addUser("alice");
    room.addUser("bob");
    // The session appears in the context only some time after this call, hence the wait before the
    // room is used.
    m_service->CreateSession(room);
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetSession(roomId), kWaitMs);

    // bob enters; a group message goes both ways.
    const QString roomJid = roomId + "@" + m_prosody.mucDomain();
    m_bob->post([&] {
        auto* presence = new gloox::Tag("presence");
        presence->addAttribute("to", (roomJid + "/bob").toStdString());
        new gloox::Tag(presence, "x", "xmlns", "http://jabber.org/protocol/muc");
        m_bob->client().send(presence);
    });
    const int before = m_bob->messages().size();
    HVMessage msg;
    msg.setID("g1");
    msg.setSenderId("alice");
    msg.setBody("to the room");
    // The macro evaluates the lambda anew on each poll, so alice may send g1 several times under
    // the same ID. A single send could reach the room before bob has joined and be lost to him.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // bob's join and alice's message travel separately: resend until bob has one.
            if (m_bob->messages().size() == before)
                m_service->SendIMMessage(roomId, msg);
            return m_bob->hasBody("\"g1\"");
        }(),
        10000);
    m_bob->post([&] {
        auto* tag = new gloox::Tag("message");
        tag->addAttribute("to", roomJid.toStdString());
        tag->addAttribute("type", "groupchat");
        new gloox::Tag(tag, "body", json("g2", "from bob").toStdString());
        m_bob->client().send(tag);
    });
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage(roomId, "g2"), kWaitMs);
    // In a room the sender comes from the nickname after the slash, here roomJid + "/bob".
    QCOMPARE(ctx()->GetHVMessage(roomId, "g2")->getSenderId(), QStringLiteral("bob"));

    // Member changes end their wait on the server's answer.
    for (bool add : {true, false}) {
        QElapsedTimer clock;
        clock.start();
        if (add)
            m_service->AddMembers(roomId, "carol");
        else
            m_service->RemoveMembers(roomId, "carol");
        // Both calls block until the change is settled. The bound tells an answered change from
        // one that sat out its wait, and state 0 below shows that the session is no longer marked
        // as changing.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(ctx()->GetSession(roomId)->getState(), 0u);
    }

    // Deleting a session while its room is being created does not deadlock.
    const QString other = m_service->RequestUniqueRoomName();
    HVSession second;
    second.setID(other);
    second.setType(HV_SESSION_ROOM);
    second.addUser("bob");
    m_service->CreateSession(second);
    // Polls for at most 50 times 20 ms, one second, to delete the session as soon as it shows up.
    // If it never does, the deletion is skipped and only the check that the service is still
    // active remains.
    for (int i = 0; i < 50 && !ctx()->GetSession(other); ++i)
        QTest::qWait(20);
    if (HVSession* held = ctx()->GetSession(other))
        ctx()->OnDeleteSession(held);
    QVERIFY(m_service->IsActive());

    // Operations leave in order: once the marker reaches bob, alice is out.
    m_service->QuitRoom(roomId);
    sendChat("bob", "marker", "after quitting");
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody("\"marker\""), kWaitMs);
    m_bob->post([&] {
        auto* tag = new gloox::Tag("message");
        tag->addAttribute("to", roomJid.toStdString());
        tag->addAttribute("type", "groupchat");
        new gloox::Tag(tag, "body", json("g3", "nobody listens").toStdString());
        m_bob->client().send(tag);
        // Sent after g3 on the same stream: when q1 is in, a g3 meant for alice would have come
        // before it.
        m_bob->client().send(chatTag(m_prosody.jid("alice"), "x", json("q1", "after the room")));
    });
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage("bob", "q1"), kWaitMs);
    QVERIFY(!ctx()->GetHVMessage(roomId, "g3"));
}

void TestImAccountService::sendToUnknownSessionSendsNothing()
{
    const int before = m_bob->messages().size();
    HVMessage msg;
    msg.setID("u1");
    msg.setSessionId("bob");
    // The message itself names bob as its session, but the session passed in is empty. The service
    // must not fall back on the message's own, or u1 would turn up under bob.
    m_service->SendIMMessage(QString(), msg);
    QVERIFY(!ctx()->GetHVMessage("bob", "u1"));
    QCOMPARE(m_bob->messages().size(), before);
}

void TestImAccountService::platformInitIgnoresSigPipe()
{
    QVERIFY(m_sigPipeIgnoredByInit);
}

void TestImAccountService::bodylessChatStanzasAreNotMessages()
{
    addSingle("bob");
    // Events of earlier messages can still be on their way: one more message
    // whose event has come marks where this case's events start.
    m_bob->post([this] { m_bob->client().send(chatTag(m_prosody.jid("alice"), "x", json("t0", "before the notices"))); });
    QTRY_VERIFY_WITH_TIMEOUT(m_events.infos.contains(QStringLiteral("t0")), kWaitMs);
    // These counts are taken only after the event for t0 has come, so whatever is added from here
    // on belongs to the stanzas sent below.
    const int before = eventCount(16, "bob");
    const int messages = ctx()->GetHVMessageList("bob").size();
    const int empty = messagesWithBody("bob", QString()).size();
    m_bob->post([this] {
        // A typing notice, a delivery receipt (XEP-0184), an empty chat stanza.
        gloox::Tag* typing = chatTag(m_prosody.jid("alice"), "t1", QString());
        new gloox::Tag(typing, "composing", "xmlns", "http://jabber.org/protocol/chatstates");
        m_bob->client().send(typing);
        gloox::Tag* receipt = chatTag(m_prosody.jid("alice"), "t2", QString());
        auto* received = new gloox::Tag(receipt, "received", "xmlns", "urn:xmpp:receipts");
        received->addAttribute("id", "m1");
        m_bob->client().send(receipt);
        // This stanza has neither id nor body, so it cannot be looked up afterwards. The message
        // count and the count of empty bodies are what would give it away.
        m_bob->client().send(chatTag(m_prosody.jid("alice"), QString(), QString()));
        m_bob->client().send(chatTag(m_prosody.jid("alice"), "x", json("t3", "after the notices")));
    });
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage("bob", "t3"), kWaitMs);
    // The events of the stanzas before it were raised before its own.
    QTRY_VERIFY_WITH_TIMEOUT(eventCount(16, "bob") >= before + 1, kWaitMs);
    // Delivers events still queued for the sink, so that a surplus one is counted. The expected
    // rise is exactly one, for t3.
    QCoreApplication::processEvents();
    QCOMPARE(eventCount(16, "bob"), before + 1);
    QCOMPARE(ctx()->GetHVMessageList("bob").size(), messages + 1);
    QVERIFY(!ctx()->GetHVMessage("bob", "t1"));
    QVERIFY(!ctx()->GetHVMessage("bob", "t2"));
    QCOMPARE(messagesWithBody("bob", QString()).size(), empty);
}

void TestImAccountService::messagesWithoutAnyIdAreKept()
{
    addSingle("bob");
    // Neither a stanza id nor an id in the body.
    m_bob->post([this] {
        for (const char* text : {"no id one", "no id two"}) {
            const QString body = QString::fromUtf8(
                QJsonDocument(QJsonObject{{"body", QString::fromUtf8(text)}}).toJson(QJsonDocument::Compact));
            // Decode finds no "id" in this body and the stanza has none either, so the ID checked
            // below must have been given on arrival.
            m_bob->client().send(chatTag(m_prosody.jid("alice"), QString(), body));
        }
        m_bob->client().send(chatTag(m_prosody.jid("alice"), "x", json("n3", "after")));
    });
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage("bob", "n3"), kWaitMs);
    const QList<HVMessage*> one = messagesWithBody("bob", "no id one");
    const QList<HVMessage*> two = messagesWithBody("bob", "no id two");
    // One match each shows that neither message replaced the other or was stored twice.
    QCOMPARE(one.size(), 1);
    QCOMPARE(two.size(), 1);
    QVERIFY(!one.first()->getID().isEmpty());
    QVERIFY(!two.first()->getID().isEmpty());
    QVERIFY(one.first()->getID() != two.first()->getID());
}

void TestImAccountService::sendsWhileTheStreamIsDownFailAtOnce()
{
    addSingle("bob");
    m_service->account()->setReconnectDelay(300);
    m_prosody.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->IsActive(), kWaitMs);

    // Not held for later: failed at once, left to the chat's resend.
    sendChat("bob", "off1", "while the stream is down");
    QVERIFY(ctx()->GetHVMessage("bob", "off1"));
    // Checked straight after the send, without a wait: status 1 must be set before sendChat
    // returns.
    QCOMPARE(ctx()->GetHVMessage("bob", "off1")->getSendStatus(), 1u);

    QVERIFY2(m_prosody.start(), qPrintable(m_prosody.lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(m_service->IsActive(), kWaitMs);
    // Being connected again must not bring the failed message back to life.
    QCOMPARE(ctx()->GetHVMessage("bob", "off1")->getSendStatus(), 1u);
    // bob comes back (offline storage would hand him a late send) and gets
    // what is sent now, but never the failed message.
    m_bob = probe("bob", "pw-b", "probe");
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->m_connected.load(), kWaitMs);
    sendChat("bob", "on1", "after reconnecting");
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody("\"on1\""), kWaitMs);
    // on1 was sent after the reconnect. Had off1 been held and sent when the stream returned, it
    // would have gone out first and bob would have it by now.
    QVERIFY(!m_bob->hasBody("\"off1\""));
    QCOMPARE(ctx()->GetHVMessage("bob", "off1")->getSendStatus(), 1u);
}

void TestImAccountService::memberChangeWithoutAnswerWaitsAsleep()
{
    HVSession room;
    room.setID(QStringLiteral("quietroom"));
    room.setType(HV_SESSION_ROOM);
    // The room is added to the context only and never created on the server, which is enough for
    // AddMembers to find a session.
    ctx()->OnAddSession(room);
    m_prosody.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->IsActive(), kWaitMs);

    // No answer comes: the change waits its whole time, keeping the thread
    // asleep between its checks rather than polling an empty event queue.
    const auto threadCpuMs = [] {
        // This clock counts only the processor time of the calling thread, so work on other
        // threads does not disturb the result. Seconds and nanoseconds are joined into
        // milliseconds: 1 s and 250000000 ns give 1250.
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    };
    QElapsedTimer wall;
    wall.start();
    const qint64 cpuBefore = threadCpuMs();
    m_service->AddMembers(QStringLiteral("quietroom"), QStringLiteral("carol"));
    const qint64 cpu = threadCpuMs() - cpuBefore;
    const qint64 waited = wall.elapsed();
    // The 100 ms of slack allow for a wait that ends slightly early by this clock.
    QVERIFY2(waited >= HVImAccountServiceImpl::kMemberChangeWaitMs - 100, qPrintable(QString::number(waited)));
    // Without an answer the session stays marked as changing, unlike the answered changes in
    // roomsWithMembers, which end at 0.
    QCOMPARE(ctx()->GetSession(QStringLiteral("quietroom"))->getState(), unsigned(HV_SESSION_CHANGING));
    // At most a twentieth of the wait may be spent computing: for 10000 ms waited, less than 500
    // ms. A loop that spins instead of sleeping would use nearly all of it.
    QVERIFY2(cpu < waited / 20, qPrintable(QStringLiteral("%1 ms of processor in %2 ms").arg(cpu).arg(waited)));
}

// Runs on a QCoreApplication, so the tests need no display but still have the event loop that
// queued events and timed waits depend on.
QTEST_GUILESS_MAIN(TestImAccountService)
#include "tst_imaccountservice.moc"
