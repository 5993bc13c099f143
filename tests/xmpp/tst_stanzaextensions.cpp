// The server's own message elements and the extended client operations that
// parse them, alone and on messages routed by prosody.
#include "HVAmpReport.h"
#include "HVLeanFilter.h"
#include "HVMessageHandler.h"
#include "HVMessageManager.h"
#include "HVOccupantId.h"
#include "HVPubSubBridge.h"
#include "HVRoommates.h"
#include "HVStamp.h"
#include "HVUniqueName.h"
#include "ProsodyServer.h"
#include "XmppProbe.h"

#include <QMutex>
#include <QtTest>

#include <gloox/carbons.h>
#include <gloox/client.h>
#include <gloox/delayeddelivery.h>
#include <gloox/error.h>
#include <gloox/iq.h>
#include <gloox/iqhandler.h>
#include <gloox/mucroom.h>
#include <gloox/parser.h>
#include <gloox/pubsubevent.h>
#include <gloox/softwareversion.h>
#include <gloox/tag.h>
#include <gloox/taghandler.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Parses one element the way gloox hands it to an extension.
std::unique_ptr<gloox::StanzaExtension> parse(
    const gloox::StanzaExtension& prototype, const QString& name, const QString& text)
{
    // The element lives only until this function returns, while the extension lives on with the
    // caller, so an extension must copy the text it needs. A refused element gives a null pointer,
    // which callers test where refusal is possible.
    gloox::Tag element(name.toStdString(), text.toStdString());
    return std::unique_ptr<gloox::StanzaExtension>(prototype.newInstance(&element));
}

// Parses one stanza from its text.
std::unique_ptr<gloox::Tag> stanzaFrom(const std::string& xml)
{
    struct Keeper final : gloox::TagHandler
    {
        // The parser owns the tag and deletes it after this call, so only a clone can outlive the
        // parsing.
        void handleTag(gloox::Tag* tag) override { kept.reset(tag->clone()); }
        std::unique_ptr<gloox::Tag> kept;
    } keeper;
    gloox::Parser parser(&keeper);
    // The parser takes its input as a non-const reference and may change it, so it gets a copy of
    // the caller's text.
    std::string text = xml;
    parser.feed(text);
    // Null when the text did not hold one complete element; the tests check this before using the
    // stanza. The move is written out because a member of a local is not moved implicitly.
    return std::move(keeper.kept);
}

// What a prototype makes of a stanza, as gloox's extension factory asks it:
// one line per element its filter finds and it parses.
QStringList madeFrom(const gloox::StanzaExtension& prototype, const gloox::Tag& stanza)
{
    // The type comes first in each line, so that callers can read it back with section(' ', 0, 0).
    // Lines keep the order in which the filter found the elements, and callers rely on that to
    // pick the first of a type.
    QStringList made;
    for (const gloox::Tag* element : stanza.findTagList(prototype.filterString())) {
        // The filter only proposes elements: newInstance may still refuse one by returning null,
        // and such an element leaves no line.
        std::unique_ptr<gloox::StanzaExtension> ext(prototype.newInstance(element));
        if (!ext)
            continue;
        QString line = QStringLiteral("%1 %2 %3").arg(ext->extensionType()).arg(
            QString::fromStdString(element->name()), QString::fromStdString(element->findAttribute("xmlns")));
        // A delay's line also carries its stamp. With an older and a newer delay in one stanza,
        // this shows that the value was read from the element chosen as well as which element that
        // was.
        if (ext->extensionType() == gloox::ExtDelay)
            line += QLatin1Char(' ') + QString::fromStdString(static_cast<gloox::DelayedDelivery*>(ext.get())->stamp());
        made << line;
    }
    return made;
}

// What a client that never connects makes of an iq: "type element" for each
// extension, as its handlers get them. With the stand-in or gloox's own
// prototypes, a room object having registered the room ones.
QStringList iqExtensions(const gloox::Tag& stanza, bool standIn)
{
    // Declared before the client that keeps a pointer to it, so the client is destroyed first and
    // never holds a dangling handler.
    struct Recorder final : gloox::IqHandler
    {
        bool handleIq(const gloox::IQ& iq) override
        {
            for (const gloox::StanzaExtension* ext : iq.extensions()) {
                // tag() builds a new element that the caller must delete. An extension that
                // serialises to nothing is still recorded, as its type followed by an empty
                // string.
                const std::unique_ptr<gloox::Tag> tag(ext->tag());
                made << QStringLiteral("%1 %2").arg(ext->extensionType()).arg(QString::fromStdString(tag ? tag->xml() : std::string()));
            }
            // Returning true marks the iq as handled, so gloox does not offer it again for its
            // other extensions. The recorder is registered for eight types and lists every
            // extension on each call; otherwise an iq with three of them would be recorded three
            // times over.
            return true;
        }
        void handleIqID(const gloox::IQ&, int) override { }
        QStringList made;
    } recorder;
    gloox::Client client(std::string("quorvel.test"));
    { gloox::MUCRoom room(&client, gloox::JID("room@conference.quorvel.test/n"), nullptr, nullptr); }
    if (standIn)
        HVLeanFilter::registerWith(&client);
    // gloox calls an iq handler by the type of the extensions it parsed. An iq with none of these
    // types never reaches the recorder and gives an empty list, which is what the rows expecting 0
    // check.
    const int types[] = { gloox::ExtResourceBind, gloox::ExtPing, gloox::ExtDiscoInfo, gloox::ExtDiscoItems,
        gloox::ExtMUCOwner, gloox::ExtMUCAdmin, gloox::ExtError, gloox::ExtVersion };
    for (int type : types)
        client.registerIqHandler(&recorder, type);
    // The stanza is const and each row runs it through two clients, so each client works on its
    // own copy. Dispatch happens inside handleTag, so the recorder is complete when it returns and
    // no connection or event loop is needed.
    std::unique_ptr<gloox::Tag> copy(stanza.clone());
    client.handleTag(copy.get());
    // The order of different types follows their registration; readers take
    // the first of a type.
    std::stable_sort(recorder.made.begin(), recorder.made.end(),
        [](const QString& a, const QString& b) { return a.section(QLatin1Char(' '), 0, 0).toInt() < b.section(QLatin1Char(' '), 0, 0).toInt(); });
    return recorder.made;
}

// Keeps what the bridge delivers in three parallel lists: index i in items, hashes and delays
// describes the same event. One mutex guards all three, and they are appended to under a single
// lock, so a reader holding it never sees lists of different lengths.
class PushRecorder final : public HVMessageHandler
{
public:
    void handleMessage(const gloox::Message&, gloox::MessageSession*) override { }
    void handleEvent(const gloox::Tag* event, const char* delay) override
    {
        // Parsing happens before the lock is taken. Only copies are stored, so nothing here refers
        // to the event after the call; a null delay becomes an empty string.
        QHash<QString, QVariant> hash;
        HVMessageManager::parseTag(event, hash);
        QMutexLocker lock(&mutex);
        items << QString::fromStdString(event->xml());
        hashes << hash;
        delays << QString::fromLatin1(delay);
    }
    QMutex mutex;
    QStringList items;
    QList<QHash<QString, QVariant>> hashes;
    QStringList delays;
};

} // namespace

// The parsing tests work on elements built in memory. The last three route messages through the
// shared prosody, each with new connections for alice and bob, so they depend on initTestCase
// having started it.
class TestStanzaExtensions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void textElements_data();
    void textElements();
    void filtersAndTypes();
    void copiesKeepTheText();
    void ampReportElement();
    void standInsMakeWhatGlooxMakes_data();
    void standInsMakeWhatGlooxMakes();
    void iqStandInsMakeWhatGlooxMakes_data();
    void iqStandInsMakeWhatGlooxMakes();
    void serverStampsRoutedMessages();
    void ampReportOnReceivedMessage();
    void pubSubItemsReachTheHandler();

private:
    // The options are built by a lambda that is called on the spot, because the server object
    // takes them at construction, before initTestCase runs. The fixture module named here is
    // loaded for all routed tests.
    ProsodyServer m_prosody { [] {
        ProsodyServer::Options o;
        o.fixtureDir = QStringLiteral(XMPP_FIXTURE_DIR);
        o.fixtureModules = QStringList { QStringLiteral("hvstamp") };
        return o;
    }() };
    // Set once in initTestCase and checked first by each test that needs the server.
    bool m_ready = false;
};

void TestStanzaExtensions::initTestCase()
{
    // The chain stops at the first failure, so the server is not started unless both users were
    // registered. A failure only warns here: the parsing tests still run, and the routed ones fail
    // on their own check of m_ready.
    m_ready = m_prosody.registerUser("alice", "pw|a#1") && m_prosody.registerUser("bob", "pw|b#2") && m_prosody.start();
    if (!m_ready)
        qWarning().noquote() << m_prosody.lastError();
}

void TestStanzaExtensions::textElements_data()
{
    QTest::addColumn<bool>("stamp");
    QTest::addColumn<QString>("text");

    QTest::newRow("hvstamp") << true << QStringLiteral("2024-05-01T08:00:00.123Z");
    QTest::newRow("hvstamp empty") << true << QString();
    QTest::newRow("roommates") << false << QStringLiteral("u1,u2,张三");
    QTest::newRow("roommates empty") << false << QString();
    // The text is given unescaped and must come back unescaped; escaping belongs to the serialised
    // form alone.
    QTest::newRow("roommates markup") << false << QStringLiteral("a<b>&\"c\"");
}

void TestStanzaExtensions::textElements()
{
    QFETCH(bool, stamp);
    QFETCH(QString, text);
    const QString name = stamp ? QStringLiteral("hvstamp") : QStringLiteral("roommates");
    const HVStamp stampPrototype;
    const HVRoommates roommatesPrototype;
    // The cast gives both branches the common base as their type, so the result is a reference to
    // one of the two prototypes and no object is copied or sliced.
    const gloox::StanzaExtension& prototype
        = stamp ? static_cast<const gloox::StanzaExtension&>(stampPrototype) : roommatesPrototype;

    // An empty element still parses into an extension with empty text. Only writing it back
    // differs, as checked below.
    auto parsed = parse(prototype, name, text);
    QVERIFY(parsed);
    QCOMPARE(parsed->extensionType(), stamp ? 100 : 101);
    const std::string& got
        = stamp ? static_cast<HVStamp*>(parsed.get())->text() : static_cast<HVRoommates*>(parsed.get())->text();
    QCOMPARE(QString::fromStdString(got), text);

    std::unique_ptr<gloox::Tag> out(parsed->tag());
    // An extension without text writes no element at all, so tag() returns null and there is
    // nothing to take round the wire.
    if (text.isEmpty()) {
        QVERIFY(!out);
        return;
    }
    QVERIFY(out);
    QCOMPARE(QString::fromStdString(out->name()), name);
    // No attributes also means no namespace declaration: the element goes out as bare as the
    // server's own.
    QVERIFY(out->attributes().empty());
    QCOMPARE(QString::fromStdString(out->cdata()), text);
    // Round trip through the wire form.
    auto again = parse(prototype, name, QString::fromStdString(out->cdata()));
    std::unique_ptr<gloox::Tag> outAgain(again->tag());
    QCOMPARE(QString::fromStdString(outAgain->xml()), QString::fromStdString(out->xml()));
}

void TestStanzaExtensions::filtersAndTypes()
{
    QCOMPARE(QString::fromStdString(HVStamp().filterString()), QStringLiteral("/message/hvstamp"));
    QCOMPARE(QString::fromStdString(HVRoommates().filterString()), QStringLiteral("/message/roommates"));
    QCOMPARE(HVStamp().extensionType(), 100);
    QCOMPARE(HVRoommates().extensionType(), 101);
    QVERIFY(HVStamp().text().empty());
    QVERIFY(!std::unique_ptr<gloox::Tag>(HVRoommates().tag()));
    // Built once for the process.
    QCOMPARE(&HVStamp().filterString(), &HVStamp().filterString());
}

void TestStanzaExtensions::copiesKeepTheText()
{
    gloox::Tag element("hvstamp", "2023-01-02T03:04:05Z");
    const HVStamp original(&element);
    const HVStamp copy(original);
    std::unique_ptr<gloox::StanzaExtension> cloned(original.clone());
    QCOMPARE(copy.text(), original.text());
    QCOMPARE(static_cast<HVStamp*>(cloned.get())->text(), original.text());
    QCOMPARE(cloned->extensionType(), 100);

    gloox::Tag members("roommates", "a,b");
    // The temporary that was cloned is destroyed at the end of this statement, so the clone must
    // hold its own copy of the text for the next check to work.
    std::unique_ptr<gloox::StanzaExtension> room(HVRoommates(&members).clone());
    QCOMPARE(static_cast<HVRoommates*>(room.get())->text(), std::string("a,b"));
}

void TestStanzaExtensions::ampReportElement()
{
    gloox::Tag amp("amp");
    amp.setXmlns(HVAmpReport::kXmlns);
    amp.addAttribute("status", "notify");
    amp.addAttribute("to", "room1@quorvel.test");
    amp.addAttribute("from", "u7@quorvel.test/tkpc");
    std::unique_ptr<gloox::StanzaExtension> parsed(HVAmpReport().newInstance(&amp));
    const auto* report = static_cast<HVAmpReport*>(parsed.get());
    QCOMPARE(report->to(), std::string("room1@quorvel.test"));
    QCOMPARE(report->from(), std::string("u7@quorvel.test/tkpc"));
    QCOMPARE(report->status(), std::string("notify"));
    std::unique_ptr<gloox::Tag> out(report->tag());
    QCOMPARE(out->findAttribute("to"), std::string("room1@quorvel.test"));
    QCOMPARE(out->xmlns(), std::string(HVAmpReport::kXmlns));

    // An amp element of another namespace is no report.
    gloox::Tag other("amp");
    // The status attribute is the same kind as in the accepted element, so the namespace is what
    // decides the refusal.
    other.setXmlns("urn:example:amp");
    other.addAttribute("status", "notify");
    QVERIFY(!std::unique_ptr<gloox::StanzaExtension>(HVAmpReport().newInstance(&other)));
}

void TestStanzaExtensions::standInsMakeWhatGlooxMakes_data()
{
    // The second column counts the distinct extension types made, not the elements found: a stanza
    // with three delay elements still expects 1, while a delay beside a room element expects 2.
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("made");
    const QString stamp = QStringLiteral(" stamp='2024-05-01T08:00:00Z'");
    const QString legacy = QStringLiteral(" stamp='20240501T08:00:00'");
    QTest::newRow("message delay") << "<message type='chat'><body>b</body><delay xmlns='urn:xmpp:delay'" + stamp + "/></message>" << 1;
    QTest::newRow("presence delay") << "<presence><delay xmlns='urn:xmpp:delay'" + stamp + "/></presence>" << 1;
    QTest::newRow("message legacy delay") << "<message><x xmlns='jabber:x:delay'" + legacy + "/></message>" << 1;
    QTest::newRow("presence legacy delay") << "<presence><x xmlns='jabber:x:delay'" + legacy + "/></presence>" << 1;
    QTest::newRow("both delays, legacy first") << "<message><x xmlns='jabber:x:delay'" + legacy + "/><delay xmlns='urn:xmpp:delay'" + stamp + "/></message>" << 1;
    QTest::newRow("both delays, legacy last") << "<presence><delay xmlns='urn:xmpp:delay'" + stamp + "/><x xmlns='jabber:x:delay'" + legacy + "/></presence>" << 1;
    QTest::newRow("several older stamps around the newer") << "<message><x xmlns='jabber:x:delay'" + legacy + "/><delay xmlns='urn:xmpp:delay'" + stamp
            + "/><x xmlns='jabber:x:delay'" + legacy + "/></message>" << 1;
    // Name and namespace must match as a pair: the older namespace goes with an x element, so this
    // delay element gives nothing.
    QTest::newRow("delay of the legacy namespace") << "<message><delay xmlns='jabber:x:delay'" + stamp + "/></message>" << 0;
    QTest::newRow("invitation") << QStringLiteral("<message><x xmlns='http://jabber.org/protocol/muc#user'><invite from='a@quorvel.test'/></x></message>") << 1;
    QTest::newRow("room presence") << QStringLiteral("<presence><x xmlns='http://jabber.org/protocol/muc#user'><item affiliation='member' role='participant'/></x></presence>") << 1;
    QTest::newRow("join") << QStringLiteral("<presence><x xmlns='http://jabber.org/protocol/muc'/></presence>") << 1;
    QTest::newRow("join element in a message") << QStringLiteral("<message><x xmlns='http://jabber.org/protocol/muc'/></message>") << 0;
    QTest::newRow("room history") << "<message type='groupchat'><body>b</body><delay xmlns='urn:xmpp:delay'" + stamp + "/><x xmlns='http://jabber.org/protocol/muc#user'/></message>" << 2;
    QTest::newRow("in an iq") << "<iq type='result'><x xmlns='jabber:x:delay'" + legacy + "/><delay xmlns='urn:xmpp:delay'" + stamp + "/></iq>" << 0;
    // The one extension is the pubsub event. The delay inside it is not a child of the message and
    // must not be taken for the message's own; if it were, the count would be 2.
    QTest::newRow("nested deeper") << "<message><event xmlns='http://jabber.org/protocol/pubsub#event'><delay xmlns='urn:xmpp:delay'" + stamp + "/></event></message>" << 1;
    // By XML rules the x element inherits this namespace, but the filter looks for it on the
    // element itself, so nothing is made.
    QTest::newRow("namespace of the parent only") << QStringLiteral("<message xmlns='jabber:x:delay'><x/></message>") << 0;
    QTest::newRow("plain chat") << QStringLiteral("<message type='chat'><body>b</body></message>") << 0;
    // Only the carbons element counts. The message forwarded inside it is content, and its
    // children are not parsed as extensions of the outer one.
    QTest::newRow("carbon copy") << QStringLiteral("<message><received xmlns='urn:xmpp:carbons:2'><forwarded xmlns='urn:xmpp:forward:0'>"
                                                   "<message type='chat' from='a@quorvel.test/x' to='b@quorvel.test'><body>b</body></message>"
                                                   "</forwarded></received></message>") << 1;
    QTest::newRow("carbons element in a presence") << QStringLiteral("<presence><received xmlns='urn:xmpp:carbons:2'/></presence>") << 0;
    QTest::newRow("pubsub push") << QStringLiteral("<message from='pubsub.quorvel.test'><event xmlns='http://jabber.org/protocol/pubsub#event'>"
                                                   "<items node='n'><item id='1'><content>c</content></item></items></event></message>") << 1;
    QTest::newRow("stanza errors") << QStringLiteral("<iq type='error'><error type='cancel'><item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>") << 1;
    QTest::newRow("message error") << QStringLiteral("<message type='error'><body>b</body><error type='cancel'/></message>") << 1;
    QTest::newRow("version query") << QStringLiteral("<iq type='get'><query xmlns='jabber:iq:version'/></iq>") << 1;
    QTest::newRow("query of another namespace") << QStringLiteral("<iq type='get'><query xmlns='jabber:iq:roster'/></iq>") << 0;
    // Four elements of four different types, so each must survive beside the others instead of the
    // first match ending the search.
    QTest::newRow("server's own elements") << QStringLiteral("<message><amp xmlns='http://jabber.org/protocol/amp' status='notify'/>"
                                                             "<hvstamp>2024-05-01T08:00:00Z</hvstamp><roommates>u1,u2</roommates>"
                                                             "<occupant-id xmlns='urn:xmpp:occupant-id:0' id='o1'/></message>") << 4;
    QTest::newRow("unique room name") << QStringLiteral("<iq type='result'><unique xmlns='http://jabber.org/protocol/muc#unique'>r1</unique></iq>") << 1;
    QTest::newRow("unique of another namespace") << QStringLiteral("<iq type='result'><unique xmlns='urn:example'>r1</unique></iq>") << 0;
    QTest::newRow("amp and occupant id of other namespaces") << QStringLiteral("<message><amp xmlns='urn:example:amp'/>"
                                                                               "<occupant-id xmlns='urn:example' id='o1'/></message>") << 0;
}

void TestStanzaExtensions::standInsMakeWhatGlooxMakes()
{
    // The client's one stand-in makes, of every stanza, the same extension of
    // each type as the prototypes it replaces, each with its own filter:
    // readers (findExtension) take the first of a type.
    QFETCH(QString, xml);
    QFETCH(int, made);
    const std::unique_ptr<gloox::Tag> stanza = stanzaFrom(xml.toStdString());
    QVERIFY(stanza);
    std::vector<std::unique_ptr<gloox::StanzaExtension>> replaced;
    replaced.emplace_back(new gloox::DelayedDelivery());
    replaced.emplace_back(new gloox::MUCRoom::MUCUser());
    replaced.emplace_back(new gloox::MUCRoom::MUC());
    replaced.emplace_back(new gloox::Carbons());
    replaced.emplace_back(new gloox::PubSub::Event());
    replaced.emplace_back(new gloox::Error());
    replaced.emplace_back(new gloox::SoftwareVersion());
    replaced.emplace_back(new HVAmpReport());
    replaced.emplace_back(new HVStamp());
    replaced.emplace_back(new HVRoommates());
    replaced.emplace_back(new HVOccupantId());
    replaced.emplace_back(new HVUniqueName());
    std::map<int, QString> expected;
    for (const auto& prototype : replaced) {
        // Each prototype makes a single type, so its first line is what findExtension would
        // return. A prototype that makes nothing gets no entry, and a missing type is therefore
        // compared as well.
        const QStringList lines = madeFrom(*prototype, *stanza);
        if (!lines.isEmpty())
            expected[prototype->extensionType()] = lines.first();
    }
    const std::unique_ptr<HVLeanFilter> standIn = HVLeanFilter::standIn();
    std::map<int, QString> ours;
    for (const QString& line : madeFrom(*standIn, *stanza)) {
        const int type = line.section(QLatin1Char(' '), 0, 0).toInt();
        if (!ours.count(type))
            ours[type] = line;
    }
    QCOMPARE(ours, expected);
    // The comparison above would also pass if both sides made nothing, so the row's own count pins
    // the result.
    QCOMPARE(int(ours.size()), made);

    // It serves exactly the types it replaces, those and the iq ones of
    // gloox's that only gloox can make: registering it removes those.
    std::vector<int> types = standIn->types();
    // These six are listed by number because their prototypes cannot be built here; how they parse
    // is compared through a whole client in the iq test.
    std::vector<int> replacedTypes { gloox::ExtResourceBind, gloox::ExtPing, gloox::ExtDiscoInfo, gloox::ExtDiscoItems,
        gloox::ExtMUCOwner, gloox::ExtMUCAdmin };
    for (const auto& prototype : replaced)
        replacedTypes.push_back(prototype->extensionType());
    // Sorting makes the order of types() irrelevant, while comparing vectors instead of sets still
    // catches a type listed twice.
    std::sort(types.begin(), types.end());
    std::sort(replacedTypes.begin(), replacedTypes.end());
    QCOMPARE(types, replacedTypes);
}

void TestStanzaExtensions::iqStandInsMakeWhatGlooxMakes_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("made");
    const QString bind = QStringLiteral(" xmlns='urn:ietf:params:xml:ns:xmpp-bind'");
    QTest::newRow("bound") << "<iq type='result' id='b'><bind" + bind + "><jid>alice@quorvel.test/pc</jid></bind></iq>" << 1;
    QTest::newRow("unbind") << "<iq type='result' id='b'><unbind" + bind + "><resource>pc</resource></unbind></iq>" << 1;
    QTest::newRow("bind of another namespace") << QStringLiteral("<iq type='result' id='b'><bind xmlns='urn:example'/></iq>") << 0;
    QTest::newRow("ping") << QStringLiteral("<iq type='result' id='p'><ping xmlns='urn:xmpp:ping'/></iq>") << 1;
    QTest::newRow("disco info") << QStringLiteral("<iq type='result' id='d'><query xmlns='http://jabber.org/protocol/disco#info' node='n'>"
                                                  "<identity category='conference' type='text' name='询价群'/>"
                                                  "<feature var='http://jabber.org/protocol/muc'/></query></iq>") << 1;
    QTest::newRow("disco items") << QStringLiteral("<iq type='result' id='d'><query xmlns='http://jabber.org/protocol/disco#items'>"
                                                   "<item jid='room@conference.quorvel.test/u1' name='u1'/><item jid='room@conference.quorvel.test/u2'/>"
                                                   "</query></iq>") << 1;
    QTest::newRow("room configuration form") << QStringLiteral("<iq type='result' id='o'><query xmlns='http://jabber.org/protocol/muc#owner'>"
                                                               "<x xmlns='jabber:x:data' type='form'><field var='muc#roomconfig_roomname' type='text-single'>"
                                                               "<value>群</value></field></x></query></iq>") << 1;
    QTest::newRow("member list") << QStringLiteral("<iq type='result' id='a'><query xmlns='http://jabber.org/protocol/muc#admin'>"
                                                   "<item affiliation='member' jid='u1@quorvel.test' nick='u1' role='participant'/></query></iq>") << 1;
    // Both the query sent back and the error beside it must be parsed, hence 2: a reader of the
    // failure may need either.
    QTest::newRow("error with its query") << QStringLiteral("<iq type='error' id='o'><query xmlns='http://jabber.org/protocol/muc#owner'/>"
                                                            "<error type='auth'><forbidden xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>") << 2;
    QTest::newRow("several queries") << QStringLiteral("<iq type='result' id='m'><query xmlns='http://jabber.org/protocol/disco#items'/>"
                                                       "<query xmlns='http://jabber.org/protocol/muc#admin'/><ping xmlns='urn:xmpp:ping'/></iq>") << 3;
    QTest::newRow("query of another namespace") << QStringLiteral("<iq type='result' id='r'><query xmlns='jabber:iq:roster'/></iq>") << 0;
    // The query sits one level too deep. Only direct children of the iq count, so the handler is
    // never called.
    QTest::newRow("nested deeper") << QStringLiteral("<iq type='result' id='n'><x><query xmlns='http://jabber.org/protocol/disco#info'/></x></iq>") << 0;
}

void TestStanzaExtensions::iqStandInsMakeWhatGlooxMakes()
{
    // gloox's own prototypes of these cannot be made outside it: the
    // stand-in's copies must parse as a client parses with the originals.
    QFETCH(QString, xml);
    QFETCH(int, made);
    const std::unique_ptr<gloox::Tag> stanza = stanzaFrom(xml.toStdString());
    QVERIFY(stanza);
    const QStringList ours = iqExtensions(*stanza, true);
    QCOMPARE(ours, iqExtensions(*stanza, false));
    // Two empty lists would compare equal, so the count is checked separately from the agreement
    // of the two clients.
    QCOMPARE(ours.size(), made);
}

void TestStanzaExtensions::serverStampsRoutedMessages()
{
    QVERIFY(m_ready);
    XmppProbe alice(m_prosody, "alice", "pw|a#1");
    XmppProbe bob(m_prosody, "bob", "pw|b#2");
    alice.start();
    bob.start();
    QTRY_VERIFY_WITH_TIMEOUT(alice.m_connected && bob.m_connected, 15000);

    alice.sendChat(m_prosody.jid("bob") + "/probe", QStringLiteral("询价"));
    // The "room:" prefix makes the server add a member list, here u1,u2,u3. In the forged body
    // below, the list ends at the bar, so "room:u4|forged" gives just u4.
    alice.sendChat(m_prosody.jid("bob") + "/probe", QStringLiteral("room:u1,u2,u3"));
    // A stamp and member list of the sender's own, in any namespace, and
    // with a body that gets none from the server: only the server's remain.
    const std::string to = (m_prosody.jid("bob") + "/probe").toStdString();
    for (const char* body : { "room:u4|forged", "forged" }) {
        // The recipient and the body pointer are captured by value, so the lambda does not depend
        // on this iteration still running; the body points to a literal, which lives as long as
        // the program.
        alice.post([&alice, to, body] {
            auto* msg = new gloox::Tag("message");
            msg->addAttribute("to", to);
            msg->addAttribute("type", "chat");
            // Forged elements stand both before and after the body, and one carries a foreign
            // namespace, so removing just the first match or just the plain ones would leave a
            // trace. Child tags belong to msg, and send() takes ownership of msg.
            new gloox::Tag(msg, "hvstamp", "2001-01-01T00:00:00Z");
            new gloox::Tag(msg, "roommates", "mallory");
            new gloox::Tag(msg, "body", body);
            auto* other = new gloox::Tag(msg, "hvstamp", "2002-02-02T00:00:00Z");
            other->setXmlns("urn:example");
            new gloox::Tag(msg, "roommates", "eve");
            alice.client().send(msg);
        });
    }
    // Two ordinary and two forged messages. They come from one sender over one stream, so they
    // arrive in sending order and the checks below can use fixed indexes.
    QTRY_COMPARE_WITH_TIMEOUT(bob.messages().size(), 4, 10000);

    const ProbeMessage plain = bob.messages().at(0);
    QCOMPARE(plain.body, QStringLiteral("询价"));
    QVERIFY(plain.hasStamp);
    QVERIFY(!plain.hasRoommates);
    QVERIFY2(plain.stamp.left(4).toInt() > 2000, qPrintable(plain.stamp));
    const QDateTime when = QDateTime::fromString(plain.stamp, Qt::ISODate);
    QVERIFY(when.isValid());
    // The stamp must carry its UTC mark: without one, Qt would read it as local time.
    QCOMPARE(when.timeSpec(), Qt::UTC);

    const ProbeMessage room = bob.messages().at(1);
    QVERIFY(room.hasRoommates);
    QCOMPARE(room.roommates, QStringLiteral("u1,u2,u3"));
    // Serialised back in the same form the server sent.
    QVERIFY2(room.xml.contains(QStringLiteral("<roommates>u1,u2,u3</roommates>")), qPrintable(room.xml));

    for (int i : { 2, 3 }) {
        const ProbeMessage forged = bob.messages().at(i);
        for (const char* text : { "2001", "2002", "mallory", "eve", "urn:example" })
            QVERIFY2(!forged.xml.contains(QLatin1String(text)), qPrintable(forged.xml));
        // The forged stamps are from 2001 and 2002, so a year after 2020 can only be the server's.
        QVERIFY2(forged.stamp.left(4).toInt() > 2020, qPrintable(forged.xml));
        // Message 2 has the "room:" body and gets the server's list; message 3 has none, so the
        // sender's own list must vanish without a replacement.
        QCOMPARE(forged.hasRoommates, i == 2);
    }
    QCOMPARE(bob.messages().at(2).roommates, QStringLiteral("u4"));
}

void TestStanzaExtensions::ampReportOnReceivedMessage()
{
    QVERIFY(m_ready);
    XmppProbe alice(m_prosody, "alice", "pw|a#1");
    XmppProbe bob(m_prosody, "bob", "pw|b#2");
    QMutex mutex;
    QStringList seen;
    // Set before start(), so that no message can arrive while the callback is being assigned. The
    // lock is needed because the test reads the list while messages may still be coming in.
    bob.onMessage = [&](const gloox::Message& msg) {
        QMutexLocker lock(&mutex);
        seen << QStringLiteral("%1|%2|%3")
                    .arg(HVAmpReport::hasAmp(msg))
                    .arg(HVAmpReport::ampTo(msg), HVAmpReport::ampFrom(msg));
    };
    alice.start();
    bob.start();
    QTRY_VERIFY_WITH_TIMEOUT(alice.m_connected && bob.m_connected, 15000);

    gloox::Message report(gloox::Message::Normal, gloox::JID((m_prosody.jid("bob") + "/probe").toStdString()));
    report.setID("u7_abc");
    gloox::Tag amp("amp");
    amp.setXmlns(HVAmpReport::kXmlns);
    amp.addAttribute("status", "notify");
    amp.addAttribute("to", "s42@quorvel.test");
    amp.addAttribute("from", "u7@quorvel.test");
    // The message takes ownership of the new extension, while amp stays on the stack and is only
    // read.
    report.addExtension(HVAmpReport().newInstance(&amp));
    alice.send(report);
    alice.sendChat(m_prosody.jid("bob") + "/probe", QStringLiteral("plain"));

    // Copies the list under the lock, so the polling below never reads it while the callback
    // appends.
    auto snapshot = [&] {
        QMutexLocker lock(&mutex);
        return seen;
    };
    QTRY_COMPARE_WITH_TIMEOUT(snapshot().size(), 2, 10000);
    QCOMPARE(snapshot().at(0), QStringLiteral("1|s42@quorvel.test|u7@quorvel.test"));
    // A message without the element reads as no report with empty addresses: the flag is 0 and
    // both fields stay empty.
    QCOMPARE(snapshot().at(1), QStringLiteral("0||"));
}

void TestStanzaExtensions::pubSubItemsReachTheHandler()
{
    QVERIFY(m_ready);
    XmppProbe alice(m_prosody, "alice", "pw|a#1");
    XmppProbe bob(m_prosody, "bob", "pw|b#2");
    PushRecorder recorder;
    std::atomic_int delivered { 0 };
    std::atomic_int messages { 0 };
    bob.onMessage = [&](const gloox::Message& msg) {
        // deliver() returns how many events it handed over. The message is counted after that, so
        // once messages reaches 2, the deliveries of both are complete.
        delivered += HVPubSubBridge::deliver(msg, &recorder);
        ++messages;
    };
    alice.start();
    bob.start();
    QTRY_VERIFY_WITH_TIMEOUT(alice.m_connected && bob.m_connected, 15000);

    // <event><items node='push'><item id='1'>…</item><retract id='0'/><item id='2'>…</item></items></event>
    auto* eventTag = new gloox::Tag("event");
    eventTag->setXmlns("http://jabber.org/protocol/pubsub#event");
    auto* items = new gloox::Tag(eventTag, "items");
    items->addAttribute("node", "push");
    auto* first = new gloox::Tag(items, "item");
    first->addAttribute("id", "1");
    new gloox::Tag(first, "content", "{\"seq\":\"9\"}");
    (new gloox::Tag(items, "retract"))->addAttribute("id", "0");
    auto* second = new gloox::Tag(items, "item");
    second->addAttribute("id", "2");
    new gloox::Tag(second, "content", "two");
    gloox::Message push(gloox::Message::Normal, gloox::JID((m_prosody.jid("bob") + "/probe").toStdString()));
    // The extension is built from the tag without taking it over, which is why the tag is deleted
    // here after use.
    push.addExtension(new gloox::PubSub::Event(eventTag));
    push.addExtension(new gloox::DelayedDelivery(gloox::JID(), "2024-01-02T03:04:05Z"));
    delete eventTag;
    alice.send(push);
    // Sent after the push as a marker: once it has arrived, the push has been fully handled, and
    // it must add nothing to the deliveries itself.
    alice.sendChat(m_prosody.jid("bob") + "/probe", QStringLiteral("no push"));

    QTRY_COMPARE_WITH_TIMEOUT(messages.load(), 2, 10000);
    // Two items and a retraction in one event make two deliveries: the retraction is skipped.
    QCOMPARE(delivered.load(), 2);
    QMutexLocker lock(&recorder.mutex);
    // Each item in the event element it came in, as the codec reads it.
    const QString head = QStringLiteral("<event xmlns='http://jabber.org/protocol/pubsub#event'><items node='push'>");
    // Each item comes wrapped alone in its own copy of the event and items elements, with the node
    // kept. The quotes of the JSON text appear as entities because this is the serialised form;
    // the parsed hash below has them plain again.
    QCOMPARE(recorder.items,
        (QStringList { head + QStringLiteral("<item id='1'><content>{&quot;seq&quot;:&quot;9&quot;}</content></item></items></event>"),
            head + QStringLiteral("<item id='2'><content>two</content></item></items></event>") }));
    // parseTag nests hashes by element name, so the text is reached along event, items, item,
    // content. One item per event matters here, since a single key can hold just one.
    const auto content = [](const QHash<QString, QVariant>& hash) {
        return hash.value("event").toHash().value("items").toHash().value("item").toHash().value("content").toString();
    };
    QCOMPARE(content(recorder.hashes.at(0)), QStringLiteral("{\"seq\":\"9\"}"));
    QCOMPARE(content(recorder.hashes.at(1)), QStringLiteral("two"));
    // The delay belongs to the message, not to an item, so both deliveries carry the same stamp.
    QCOMPARE(recorder.delays,
        (QStringList { QStringLiteral("2024-01-02T03:04:05Z"), QStringLiteral("2024-01-02T03:04:05Z") }));
}

QTEST_GUILESS_MAIN(TestStanzaExtensions)
#include "tst_stanzaextensions.moc"
