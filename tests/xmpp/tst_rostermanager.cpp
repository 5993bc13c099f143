// The roster manager turns gloox roster items, presence and vCards into users,
// presence and notices of the context service: first with hand-made gloox
// values, then once live through prosody with two probes that befriend each
// other.
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVImAccount.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVRosterManager.h"
#include "HVUser.h"
#include "IContextService.h"
#include "ProsodyServer.h"
#include "TestHome.h"
#include "XmppProbe.h"

#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <gloox/rosteritem.h>
#include <gloox/rostermanager.h>
#include <gloox/vcard.h>

#include <memory>
#include <vector>

namespace {

// Domain of the hand-made JIDs and of the account that stays offline. The live test takes its
// domain from prosody instead.
constexpr auto kDomain = "quorvel.test";
constexpr auto kMe = "u100";

gloox::JID jidOf(const QString& text)
{
    return gloox::JID(text.toStdString());
}

QString bare(const QString& id)
{
    return id + QLatin1Char('@') + QLatin1String(kDomain);
}

// The second argument of setSubscription is gloox's "ask" value. Left empty, it means no request
// is pending, so "both", "to", "from" and "none" become the plain subscription states. Each group
// is passed on as one string, separators included.
std::unique_ptr<gloox::RosterItem> rosterItem(
    const QString& id, const QString& name, const QString& subscription, const QStringList& groups = {})
{
    auto item = std::make_unique<gloox::RosterItem>(bare(id).toStdString(), name.toStdString());
    item->setSubscription(subscription.toStdString(), std::string());
    gloox::StringList list;
    for (const QString& group : groups)
        list.push_back(group.toStdString());
    item->setGroups(list);
    return item;
}

// The items of a gloox roster stay owned here.
struct RosterFixture
{
    void add(std::unique_ptr<gloox::RosterItem> item)
    {
        // The map is keyed by bare JID and holds raw pointers, so the fixture has to outlive each
        // handleRoster call that reads it. The pointer is taken before the move; moving a
        // unique_ptr leaves the item at the same address. With a repeated id, emplace would keep
        // the first entry.
        roster.emplace(item->jidJID().bare(), item.get());
        items.push_back(std::move(item));
    }
    gloox::Roster roster;
    std::vector<std::unique_ptr<gloox::RosterItem>> items;
};

// The manager as the live test registers it, with the requests it was asked
// to answer; the handlers run on the probe's receive thread.
class RecordingRosterManager final : public HVRosterManager
{
public:
    RecordingRosterManager()
        : HVRosterManager(nullptr)
    {
    }
    using HVRosterManager::handleSubscriptionRequest;

    // Overrides the four-argument form; the using declaration above keeps the other overload
    // visible, which this override would otherwise hide. The base class decides before the lock is
    // taken, so the mutex covers just the list. The bool is formatted as a number: a refusal from
    // eve is noted as her bare JID followed by ":0".
    bool handleSubscriptionRequest(
        const gloox::JID& jid, const std::string& msg, const std::string& nick, const std::string& group) override
    {
        const bool answer = HVRosterManager::handleSubscriptionRequest(jid, msg, nick, group);
        QMutexLocker lock(&m_mutex);
        m_requests << QStringLiteral("%1:%2").arg(QString::fromStdString(jid.bare())).arg(answer);
        return answer;
    }

    // Returns a copy made under the lock, so the test thread can poll it while the receive thread
    // appends.
    QStringList requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_requests;
};

// The other side: accepts every friend request and notes the approvals.
class AcceptingRoster final : public gloox::RosterListener
{
public:
    void handleItemAdded(const gloox::JID&) override { }
    // Called when a contact approves a request of this side. The resource is dropped, so the test
    // can look for a plain bare JID.
    void handleItemSubscribed(const gloox::JID& jid) override
    {
        QMutexLocker lock(&m_mutex);
        m_subscribed << QString::fromStdString(jid.bare());
    }
    void handleItemRemoved(const gloox::JID&) override { }
    void handleItemUpdated(const gloox::JID&) override { }
    void handleItemUnsubscribed(const gloox::JID&) override { }
    void handleRoster(const gloox::Roster&) override { }
    void handleRosterPresence(
        const gloox::RosterItem&, const std::string&, gloox::Presence::PresenceType, const std::string&) override
    {
    }
    void handleSelfPresence(
        const gloox::RosterItem&, const std::string&, gloox::Presence::PresenceType, const std::string&) override
    {
    }
    // The result counts as an answer because the live test registers this listener as synchronous:
    // gloox then sends the returned value back as approval or refusal.
    bool handleSubscriptionRequest(const gloox::JID&, const std::string&) override { return true; }
    bool handleUnsubscriptionRequest(const gloox::JID&, const std::string&) override { return true; }
    void handleNonrosterPresence(const gloox::Presence&) override { }
    void handleRosterError(const gloox::IQ&) override { }

    QStringList subscribed() const
    {
        QMutexLocker lock(&m_mutex);
        return m_subscribed;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_subscribed;
};

} // namespace

// Collects what the context's event hub emits, so that a test can count events by type and, where
// it matters, by the id of the user or notice concerned.
class RosterEventSink : public QObject
{
    Q_OBJECT
public:
    // In arrival order, as type and message id. In the tests below 11 follows a handled roster, 13
    // a removed item, 14 a vCard, 15 a change of presence and 23 an approval.
    QList<QPair<uint, QString>> events;
    // Searches from the newest event back: with (23, "a"), (11, ""), (23, "b") stored, lastId(23)
    // is "b". Without a match the result is a null string.
    QString lastId(uint type) const
    {
        for (auto it = events.crbegin(); it != events.crend(); ++it) {
            if (it->first == type)
                return it->second;
        }
        return QString();
    }
    // A null id, the default, matches every event of the type. An empty but non-null id is no
    // wildcard and matches just events with an empty id. With (15, "u501") and (15, "eve") stored,
    // count(15) is 2 and count(15, "eve") is 1.
    int count(uint type, const QString& id = QString()) const
    {
        int n = 0;
        for (const auto& event : events)
            n += event.first == type && (id.isNull() || event.second == id);
        return n;
    }
public slots:
    void onEvent(uint type, HVEventMessage msg) { events.append({ type, msg.getID() }); }
};

class TestRosterManager : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs initTestCase once at the start, init before each test function and each data
    // row, and cleanupTestCase once at the end.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void rosterBecomesOneBatchOfFriends_data();
    void rosterBecomesOneBatchOfFriends();
    void rosterBatchSkipsOwnIdAndNonMutualItems();
    void itemAddedNeedsAClientWithRoster();
    void itemRemovedEndsTheFriendship();
    void approvalBecomesANotice();
    void rosterPresence_data();
    void rosterPresence();
    void vcardUpdatesTheUser_data();
    void vcardUpdatesTheUser();
    void subscriptionRequestsAreLeftUnanswered();
    void livePassThroughTheServer();

private:
    IContextService* ctx() { return HVPlatform::instance()->getContextService(); }
    HVContextEvent* hub() { return HVPlatform::instance()->getContextServiceImpl()->eventHub(); }

    TestHome m_home;
    ProsodyServer m_prosody;
    std::unique_ptr<HVImAccount> m_account;
    RosterEventSink m_events;
};

// The settings file has to exist before HVConfiger reads it, and HVPlatform has to be set up
// before ctx() and hub() are used, since both go through it.
void TestRosterManager::initTestCase()
{
    QVERIFY(m_home.writeFile(QStringLiteral("config/jztwfn.sys"), "[General]\n"));
    HVConfiger::instance()->init(m_home.filePath(QStringLiteral("config/jztwfn.sys")));
    // The port is only known once prosody runs; the live test sets it again.
    HVConfiger::instance()->setImServer(QLatin1String(kDomain), m_prosody.host(), 5222);
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    // The batch test sends a roster item with this id to show that the own entry is skipped. The
    // name set next is how the tests notice an unwanted overwrite.
    ctx()->GetMySelf()->setID(QLatin1String(kMe));
    ctx()->GetMySelf()->setUserName(QStringLiteral("Myself"));
    // The default connection type calls the slot directly for signals from the test thread and
    // queues those from a probe's thread to the thread of the sink. The list therefore needs no
    // lock, but queued events arrive only while the test processes events, as the QTRY macros do.
    QObject::connect(hub(), &HVContextEvent::HVEvent, &m_events, &RosterEventSink::onEvent);
    // Never connected: its client is the account's own, with the roster off.
    m_account = std::make_unique<HVImAccount>(QLatin1String(kMe), QStringLiteral("pw"), hub());
}

void TestRosterManager::init()
{
    // Only the events start afresh. Users and notices stay in the context from one test to the
    // next, so the tests use separate id ranges (u2xx, u3xx and so on) or compare with a count
    // taken beforehand.
    m_events.events.clear();
}

void TestRosterManager::cleanupTestCase()
{
    // Released here because m_events is declared after the account and would otherwise be
    // destroyed before it.
    m_account.reset();
}

void TestRosterManager::rosterBecomesOneBatchOfFriends_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QStringList>("org"); // id, name, short name

    // Null strings are enough here: QString compares null and empty as equal, so it makes no
    // difference which of the two a getter returns.
    const QStringList noOrg { QString(), QString(), QString() };
    QTest::newRow("named, no groups") << "u201"
                                      << "Tom Lin" << QStringList() << "Tom Lin" << noOrg;
    QTest::newRow("no name falls back to the id") << "u202"
                                                  << "" << QStringList() << "u202" << noOrg;
    // A group carries an organisation when it splits at "|" into exactly three parts: id, name and
    // short name.
    QTest::newRow("organisation group") << "u203"
                                        << "Kim" << QStringList { "o1|Parts Ltd|PL" } << "Kim"
                                        << QStringList { "o1", "Parts Ltd", "PL" };
    // "o2||" still has three parts, two of them empty, so the id is taken and both names are
    // empty.
    QTest::newRow("empty parts are kept") << "u204"
                                          << "Joe" << QStringList { "o2||" } << "Joe" << QStringList { "o2", "", "" };
    // Here the id is the empty part; name and short name are taken all the same.
    QTest::newRow("empty middle part") << "u205"
                                       << "Lou" << QStringList { "|Brakes Co|BC" } << "Lou"
                                       << QStringList { "", "Brakes Co", "BC" };
    // One separator gives two parts, so the group is treated as an ordinary one and the user has
    // no organisation.
    QTest::newRow("two parts are ignored") << "u206"
                                           << "Sue" << QStringList { "o3|Gears" } << "Sue" << noOrg;
    QTest::newRow("four parts are ignored") << "u207"
                                            << "Ned" << QStringList { "o4|X|Y|Z" } << "Ned" << noOrg;
    // "Friends" is a single part and is passed over; the organisation is found although it is not
    // the only group.
    QTest::newRow("plain group beside the organisation")
        << "u208"
        << "Rex" << QStringList { "Friends", "o5|Wheels|WH" } << "Rex" << QStringList { "o5", "Wheels", "WH" };
    QTest::newRow("short name null stays in the roster")
        << "u209"
        << "Vic" << QStringList { "o6|Lamps|null" } << "Vic" << QStringList { "o6", "Lamps", "null" };
}

void TestRosterManager::rosterBecomesOneBatchOfFriends()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QStringList, groups);
    QFETCH(QString, userName);
    QFETCH(QStringList, org);

    RosterFixture fixture;
    fixture.add(rosterItem(id, name, "both", groups));
    // No account is needed here: the whole batch is built from the roster that is passed in.
    HVRosterManager manager(nullptr);
    manager.handleRoster(fixture.roster);

    QCOMPARE(m_events.count(11), 1);
    HVUser* user = ctx()->GetUser(id);
    QVERIFY(user);
    QCOMPARE(user->getUserName(), userName);
    QVERIFY(user->getFriend());
    QCOMPARE(user->getOrgId(), org.at(0));
    QCOMPARE(user->getOrgName(), org.at(1));
    QCOMPARE(user->getOrgsName(), org.at(2));
}

void TestRosterManager::rosterBatchSkipsOwnIdAndNonMutualItems()
{
    RosterFixture fixture;
    fixture.add(rosterItem("u211", "Both One", "both"));
    fixture.add(rosterItem("u212", "Both Two", "both", { "o9|Axles|AX" }));
    fixture.add(rosterItem("u213", "Only To", "to"));
    fixture.add(rosterItem("u214", "Only From", "from"));
    fixture.add(rosterItem("u215", "None", "none"));
    fixture.add(rosterItem(kMe, "Not Me", "both", { "o8|Other|OT" }));
    // Earlier tests have left users behind, so growth is measured. Of the six items only u211 and
    // u212 are mutual and not the own id, hence before + 2.
    const int before = ctx()->getUsers().size();

    HVRosterManager manager(nullptr);
    manager.handleRoster(fixture.roster);

    // All users arrive in one batch.
    QCOMPARE(m_events.count(11), 1);
    QCOMPARE(ctx()->getUsers().size(), before + 2);
    QCOMPARE(ctx()->GetUser("u211")->getUserName(), QStringLiteral("Both One"));
    QCOMPARE(ctx()->GetUser("u212")->getOrgId(), QStringLiteral("o9"));
    for (const char* id : { "u213", "u214", "u215" })
        QVERIFY2(!ctx()->GetUser(id), id);
    HVUser* me = ctx()->GetMySelf();
    QCOMPARE(me->getUserName(), QStringLiteral("Myself"));
    QVERIFY(me->getOrgId().isEmpty());

    // An empty roster still reports the (empty) batch.
    manager.handleRoster(gloox::Roster());
    QCOMPARE(m_events.count(11), 2);
    // Users of the earlier batch stay: an empty roster removes nobody from the context.
    QCOMPARE(ctx()->getUsers().size(), before + 2);
}

void TestRosterManager::itemAddedNeedsAClientWithRoster()
{
    // The account's client runs without gloox's roster, so an added item has
    // no roster entry to read a user from; with no account there is no client.
    HVRosterManager withAccount(m_account.get());
    // The copy has to behave like its source, so it goes through the same calls.
    HVRosterManager copy(withAccount);
    HVRosterManager withoutAccount(nullptr);
    for (HVRosterManager* manager : { &withAccount, &copy, &withoutAccount }) {
        manager->handleItemAdded(jidOf(bare("u301") + "/tkpc"));
        manager->handleItemAdded(jidOf(bare(kMe)));
    }
    QCOMPARE(m_events.count(12), 0);
    QCOMPARE(m_events.count(14), 0);
    QVERIFY(!ctx()->GetUser("u301"));
    QCOMPARE(ctx()->GetMySelf()->getUserName(), QStringLiteral("Myself"));
}

void TestRosterManager::itemRemovedEndsTheFriendship()
{
    HVUser friendUser;
    friendUser.setID("u311");
    friendUser.setUserName("Old Friend");
    friendUser.setFriend(true);
    ctx()->OnAddUser(friendUser);
    // Drops whatever adding the user emitted, so that the counts below belong to the removal
    // alone.
    m_events.events.clear();

    HVRosterManager manager(m_account.get());
    manager.handleItemRemoved(jidOf(bare("u311") + "/tkpc"));
    // The event carries "u311": domain and resource of the JID are gone. The user stays in the
    // context with name intact and only the friend flag cleared.
    QCOMPARE(m_events.count(13, "u311"), 1);
    HVUser* stored = ctx()->GetUser("u311");
    QVERIFY(stored);
    QVERIFY(!stored->getFriend());
    QCOMPARE(stored->getUserName(), QStringLiteral("Old Friend"));

    // An unknown user is announced as well, and not added.
    manager.handleItemRemoved(jidOf(bare("u312")));
    QCOMPARE(m_events.count(13, "u312"), 1);
    QVERIFY(!ctx()->GetUser("u312"));
}

void TestRosterManager::approvalBecomesANotice()
{
    HVRosterManager manager(nullptr);
    // Notices stay in the context, so the new ones are found as the keys that were not there
    // before.
    const QStringList known = ctx()->GetAllNotifyMessage().keys();
    // The two clock readings enclose both calls. A notice time in any unit but milliseconds since
    // the epoch would fall outside them.
    const quint64 before = quint64(QDateTime::currentMSecsSinceEpoch());
    manager.handleItemSubscribed(jidOf(bare("u401") + "/tkpc"), "glad to");
    manager.handleItemSubscribed(jidOf(bare("u401")), std::string());
    const quint64 after = quint64(QDateTime::currentMSecsSinceEpoch());

    QCOMPARE(m_events.count(23), 2);
    QStringList ids;
    const QHash<QString, HVMessage*> all = ctx()->GetAllNotifyMessage();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!known.contains(it.key()))
            ids << it.key();
    }
    QCOMPARE(ids.size(), 2);
    // The sender's id, an underscore and 32 lower-case hex digits. The suffix keeps two approvals
    // by the same user apart, which the count of two new keys relies on.
    const QRegularExpression idForm(QStringLiteral("^u401_[0-9a-f]{32}$"));
    for (const QString& id : qAsConst(ids)) {
        QVERIFY2(idForm.match(id).hasMatch(), qPrintable(id));
        const HVMessage* notice = all.value(id);
        QCOMPARE(notice->getSenderId(), QStringLiteral("u401"));
        QVERIFY2(
            notice->getTime() >= before && notice->getTime() <= after, qPrintable(QString::number(notice->getTime())));
        // The text sent with the first approval, "glad to", is not carried into the notice.
        QVERIFY(notice->getBody().isEmpty());
    }
}

void TestRosterManager::rosterPresence_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("presence");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<bool>("online");

    QTest::newRow("available on the desktop") << "u501" << int(gloox::Presence::Available) << "tkpc" << true;
    QTest::newRow("available on the phone") << "u502" << int(gloox::Presence::Available) << "mobile" << true;
    // Of the presence types only Available counts as online; even Chat, a more willing form of it,
    // switches the device off.
    QTest::newRow("chat is not available") << "u503" << int(gloox::Presence::Chat) << "tkpc" << false;
    QTest::newRow("away") << "u504" << int(gloox::Presence::Away) << "tkpc" << false;
    QTest::newRow("away on the phone") << "u505" << int(gloox::Presence::Away) << "mobile" << false;
    QTest::newRow("do not disturb") << "u506" << int(gloox::Presence::DND) << "mobile" << false;
    QTest::newRow("extended away") << "u507" << int(gloox::Presence::XA) << "tkpc" << false;
    QTest::newRow("unavailable") << "u508" << int(gloox::Presence::Unavailable) << "tkpc" << false;
}

void TestRosterManager::rosterPresence()
{
    QFETCH(QString, id);
    QFETCH(int, presence);
    QFETCH(QString, resource);
    QFETCH(bool, online);

    // Both devices start in the opposite state; only the named one changes.
    HVUser seed;
    seed.setID(id);
    // The returned pointer refers to the user held by the context, so the states set below are the
    // ones the manager finds.
    HVUser* user = ctx()->OnAddUser(seed);
    QVERIFY(user);
    user->setPCStatus(!online);
    user->setPhoneStatus(!online);
    // The overall flag starts in line with both devices. For u501 all three are off, the desktop
    // comes on and one event follows. For u504 all three are on, the desktop goes off, the phone
    // still counts and no event follows.
    user->setStatus(!online);
    m_events.events.clear();

    auto item = rosterItem(id, "", "both");
    HVRosterManager manager(m_account.get());
    manager.handleRosterPresence(*item, resource.toStdString(), gloox::Presence::PresenceType(presence), "status");

    // The resource picks the device: "tkpc" is the desktop, and the other one used here, "mobile",
    // is the phone.
    const bool desktop = resource == QLatin1String("tkpc");
    QCOMPARE(user->getPCStatus(), desktop ? online : !online);
    QCOMPARE(user->getPhoneStatus(), desktop ? !online : online);
    // Going online on one device changes the overall status; going offline
    // on one while the other stays on does not.
    QCOMPARE(m_events.count(15, id), online ? 1 : 0);
}

void TestRosterManager::vcardUpdatesTheUser_data()
{
    QTest::addColumn<QString>("jid");
    QTest::addColumn<bool>("hasVcard");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QString>("id"); // empty: nothing happens
    QTest::addColumn<QString>("userName");

    QTest::newRow("nickname and photo") << bare("u601") << true << "Wheel Man"
                                        << "https://img.test/u601.png"
                                        << "u601"
                                        << "Wheel Man";
    // Without a nickname the id serves as user name, as it does for an unnamed roster item.
    QTest::newRow("no nickname, no photo") << bare("u602") << true << ""
                                           << ""
                                           << "u602"
                                           << "u602";
    QTest::newRow("full jid") << bare("u603") + "/tkpc" << true << "Lamp"
                              << "https://img.test/a.png"
                              << "u603"
                              << "Lamp";
    QTest::newRow("no vcard") << bare("u604") << false << "Ghost"
                              << ""
                              << ""
                              << "";
    QTest::newRow("empty jid") << "" << true << "Nobody"
                               << "https://img.test/n.png"
                               << ""
                               << "";
}

void TestRosterManager::vcardUpdatesTheUser()
{
    QFETCH(QString, jid);
    QFETCH(bool, hasVcard);
    QFETCH(QString, nickname);
    QFETCH(QString, photo);
    QFETCH(QString, id);
    QFETCH(QString, userName);

    gloox::VCard vcard;
    vcard.setNickname(nickname.toStdString());
    // The URL text goes in as the photo's binary value beside a media type, and the manager is
    // expected to hand it on unchanged as the avatar URL.
    if (!photo.isEmpty())
        vcard.setPhoto("image/png", photo.toStdString());
    const int users = ctx()->getUsers().size();

    HVRosterManager manager(nullptr);
    manager.handleVCard(jidOf(jid), hasVcard ? &vcard : nullptr);

    // Rows without an expected id, a null vCard or an empty JID, must leave both the events and
    // the users as they were.
    if (id.isEmpty()) {
        QCOMPARE(m_events.count(14), 0);
        QCOMPARE(ctx()->getUsers().size(), users);
        return;
    }
    QCOMPARE(m_events.count(14, id), 1);
    HVUser* user = ctx()->GetUser(id);
    QVERIFY(user);
    QCOMPARE(user->getUserName(), userName);
    // The avatar itself is the built-in default picture in each row, with or without a photo; the
    // photo only shows up in the separate URL.
    QCOMPARE(user->getAvatar(), QStringLiteral(":Resources/Chatview/default.png"));
    QCOMPARE(user->getAvatarUrl(), photo);
}

void TestRosterManager::subscriptionRequestsAreLeftUnanswered()
{
    HVRosterManager manager(m_account.get());
    // gloox calls the two-argument form through its listener interface, so that path is checked
    // beside the manager's own four-argument overload.
    gloox::RosterListener& stock = manager;
    const gloox::JID from = jidOf(bare("u701"));
    QVERIFY(!manager.handleSubscriptionRequest(from, "add me", "Nick", ""));
    QVERIFY(!stock.handleSubscriptionRequest(from, "add me"));
    QVERIFY(!manager.handleUnsubscriptionRequest(from, "bye"));
    QVERIFY(m_events.events.isEmpty());
    QVERIFY(!ctx()->GetUser("u701"));
}

void TestRosterManager::livePassThroughTheServer()
{
    // "bob" and "eve" have no "a" after their first letter: such ids would
    // name sub-accounts in the context.
    QVERIFY(m_prosody.registerUser("bob", "pw-b") && m_prosody.registerUser("eve", "pw-e"));
    QVERIFY2(m_prosody.start(), qPrintable(m_prosody.lastError()));
    HVConfiger::instance()->setImServer(m_prosody.domain(), m_prosody.host(), m_prosody.port());
    const gloox::JID bobJid(m_prosody.jid("bob").toStdString());
    const gloox::JID eveJid(m_prosody.jid("eve").toStdString());
    const QString me = ctx()->GetMySelf()->getID();
    ctx()->GetMySelf()->setID(QStringLiteral("bob"));
    // Runs on each way out, including the early return of a failed check, so the context gets its
    // former id back.
    auto restoreMe = qScopeGuard([&] { ctx()->GetMySelf()->setID(me); });

    // Declared before the probes: their threads call it until they stop.
    RecordingRosterManager manager;
    AcceptingRoster eveRoster;
    // The resource "tkpc" makes eve's presence count as desktop presence, which the second login
    // checks.
    auto eve = std::make_unique<XmppProbe>(m_prosody, "eve", "pw-e", QStringLiteral("tkpc"), true);
    // Listeners are registered before start, so no roster callback can be missed. The true makes
    // gloox send the listener's return value as the answer.
    eve->client().rosterManager()->registerRosterListener(&eveRoster, true);
    eve->start();
    {
        XmppProbe bob(m_prosody, "bob", "pw-b", QStringLiteral("probe"), true);
        // With false gloox does not send the listener's return value, so the manager's refusal
        // stays local and bob can still approve later.
        bob.client().rosterManager()->registerRosterListener(&manager, false);
        bob.start();
        QTRY_VERIFY_WITH_TIMEOUT(bob.m_connected && eve->m_connected, 15000);
        // The (empty) roster of the first login.
        QTRY_COMPARE_WITH_TIMEOUT(m_events.count(11), 1, 10000);

        // Bob asks, eve accepts: the approval is a notice from eve.
        bob.post([&] { bob.client().rosterManager()->subscribe(eveJid, "Eve Example", { "o7|Oil Filters|OF" }); });
        QTRY_COMPARE_WITH_TIMEOUT(m_events.count(23), 1, 10000);
        const QString noticeId = m_events.lastId(23);
        QVERIFY2(noticeId.startsWith(QStringLiteral("eve_")), qPrintable(noticeId));
        QCOMPARE(ctx()->GetNotifyMessage(noticeId)->getSenderId(), QStringLiteral("eve"));

        // Eve asks; the manager leaves the answer to bob.
        eve->post([&] { eve->client().rosterManager()->subscribe(bobJid); });
        // The list must match exactly: one request, answered with false.
        QTRY_COMPARE_WITH_TIMEOUT(manager.requests(), QStringList { m_prosody.jid("eve") + ":0" }, 10000);
        // Bob's approval makes the subscription mutual. Without it eve would not be in the batch
        // of the next login, which takes only "both" items.
        bob.post([&] { bob.client().rosterManager()->ackSubscriptionRequest(eveJid, true); });
        QTRY_VERIFY_WITH_TIMEOUT(eveRoster.subscribed().contains(m_prosody.jid("bob")), 10000);
        // Without an account the added item made no user.
        QCOMPARE(m_events.count(12), 0);
        QVERIFY(!ctx()->GetUser("eve"));
    }

    // Next login: eve arrives in the roster batch, then her desktop presence.
    XmppProbe bob(m_prosody, "bob", "pw-b", QStringLiteral("probe2"), true);
    bob.client().rosterManager()->registerRosterListener(&manager, false);
    bob.start();
    // Events add up within one test: the first login gave one batch, this one makes it two.
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(11), 2, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(15, "eve"), 1, 10000);
    HVUser* user = ctx()->GetUser("eve");
    QVERIFY(user);
    QCOMPARE(user->getUserName(), QStringLiteral("Eve Example"));
    QVERIFY(user->getFriend());
    // The organisation comes from the group bob sent with his request. The server stored it and
    // returns it with the roster.
    QCOMPARE(user->getOrgId(), QStringLiteral("o7"));
    QCOMPARE(user->getOrgName(), QStringLiteral("Oil Filters"));
    QCOMPARE(user->getOrgsName(), QStringLiteral("OF"));
    QVERIFY(user->getPCStatus());

    eve.reset();
    // The desktop was eve's only device online, so its loss changes the overall status and gives a
    // second event, unlike the offline rows of rosterPresence.
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(15, "eve"), 2, 10000);
    QVERIFY(!user->getPCStatus());

    // Removing eve from the roster ends the friendship.
    bob.post([&] { bob.client().rosterManager()->remove(eveJid); });
    // The user pointer from above is still valid for the last check, as a removed friend stays in
    // the context.
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(13, "eve"), 1, 10000);
    QVERIFY(!user->getFriend());
}

QTEST_GUILESS_MAIN(TestRosterManager)
#include "tst_rostermanager.moc"
