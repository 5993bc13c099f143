// The session view: kinds from ids, ids of two users, display names, the
// peer's data and the merge of a received message, message order, and the
// push sessions with their notifications.
#include "ApiService.h"
#include "ApiServiceBase.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "PushMessage.h"
#include "SessionData.h"
#include "TestHome.h"

#include <QtTest>

namespace {

// Looks the service up again on each call, so helpers built on it can be used only once
// initTestCase has run the platform's init.
IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// A complete roster user: the roster provider then never asks the server.
void addUser(const QString& buid, int ext, const QString& organId, const QString& nick, const QString& abbr,
    bool enterprise = true)
{
    // A user has two numbers that tests must not mix up. The buid ("2002") is the key for lookups,
    // sender ids and admins, while the ext id (3) is the one that ends up inside organ and union
    // session ids. The short organisation name goes in through setOrgsName and the full one
    // through setOrgName, so "ABC" gives "ABC" and "ABC Ltd".
    HVUser user;
    user.setID(buid);
    user.setExtID(ext);
    user.setNick(nick);
    user.setName(nick);
    user.setOrgId(organId);
    user.setOrgsName(abbr);
    user.setOrgName(abbr + QStringLiteral(" Ltd"));
    user.setAvatar(QStringLiteral("/avatars/%1.png").arg(buid));
    user.setAvatarUrl(QStringLiteral("logo/user/%1").arg(buid));
    user.setBelongingtoEnterprise(enterprise);
    ctx()->OnAddUser(user);
}

// Returns the pointer handed back by the context, not the local object, which dies here. Sessions
// added this way outlive the test function and its data rows, so each caller picks an id that no
// other row uses.
HVSession* addSession(const QString& id, const QString& name = QString())
{
    HVSession session;
    session.setID(id);
    session.setName(name);
    return ctx()->OnAddSession(session);
}

// A notice time without a zone, read on the server's clock (UTC+8).
QDateTime serverTime(const char* text)
{
    // fromString yields a time in the zone of the machine running the test. Only its date and
    // clock fields are reused, with the server's offset, so 08:00:00 becomes 00:00:00 UTC wherever
    // the test runs.
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd hh:mm:ss");
    return QDateTime(local.date(), local.time(), Qt::OffsetFromUTC, PushMessage::kServerUtcOffset);
}

// The id is also stored as the content, which lets a test recognise a parsed notice by either. The
// result is fetched back by id, so callers hold the context's own object and can compare pointers
// with it.
HVMessage* addNotice(
    const QString& id, unsigned long long time, int noticeType, const QString& createTime, int deleted = 0)
{
    HVMessage notice;
    notice.setID(id);
    notice.setTime(time);
    QVariantMap map { { QStringLiteral("noticeType"), noticeType }, { QStringLiteral("content"), id } };
    // An empty createTime leaves the key out altogether, the case of a notice that carries no time
    // of its own.
    if (!createTime.isEmpty())
        map.insert(QStringLiteral("createTime"), createTime);
    notice.setExtendParam(QStringLiteral("msg_map"), map, QStringLiteral("business"));
    // The flag is written only when set, so ordinary notices have no isDeleted parameter and the
    // filter has to treat its absence as not deleted.
    if (deleted)
        notice.setExtendParam(QStringLiteral("isDeleted"), deleted, QStringLiteral("business"));
    ctx()->OnAddNotifyMessage(notice);
    return ctx()->GetNotifyMessage(id);
}

// Records what the context announces so that tests can count events. It reduces each event to its
// type number and id, and the list grows until someone clears it, so a test clears it just before
// the call it wants to measure.
class EventLog : public QObject
{
    Q_OBJECT
public:
    int count(uint type, const QString& id) const
    {
        int n = 0;
        // Both the type and the id must match; the comparison yields 0 or 1, which is added to the
        // count.
        for (const auto& e : events)
            n += e.first == type && e.second == id;
        return n;
    }
    QList<QPair<uint, QString>> events;
public slots:
    void onEvent(uint type, HVEventMessage msg) { events.append({ type, msg.getID() }); }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration, and they all work on one
// process-wide context. Sessions and notices left by one test are still there for the next, so
// tests keep apart by using their own session ids and notice types.
class TestChatSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before every test function and again before every data row, whereas
    // initTestCase runs once at the start.
    void init();

    // A slot ending in _data fills a table first; the slot of the same name without the suffix
    // then runs once per row and reads the columns with QFETCH.
    void kindFromId_data();
    void kindFromId();
    void viewWritesIntoTheStoredSession();
    void organIdsIgnoreArgumentOrder();
    void unknownUserGivesNoId();
    void newIdsWithoutImService_data();
    void newIdsWithoutImService();
    void displayName_data();
    void displayName();
    void peerUserByKind_data();
    void peerUserByKind();
    void messageMerge_data();
    void messageMerge();
    void messageOrder();
    void waitForEndsAtTheDeadline();

    void pushSessionPerCategory();
    void pushMessagesSortedWithoutDeleted();
    void systemPushSessionFromNewestNotice();

private:
    // These live as long as the test object, so the server and the event log are shared by all
    // tests.
    TestHome m_home;
    FakeRestServer m_server;
    EventLog m_events;
};

// The order matters: the server must be listening before its address is known, the address is set
// before the platform starts, and the event hub and roster are reached only after init. A failed
// QVERIFY here makes Qt Test skip the tests.
void TestChatSession::initTestCase()
{
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    // With a direct connection the slot runs inside the emit, so an event is in the log by the
    // time the emitting call returns and tests can count without spinning an event loop.
    connect(HVPlatform::instance()->getContextServiceImpl()->eventHub(), &HVContextEvent::HVEvent, &m_events,
        &EventLog::onEvent, Qt::DirectConnection);
    // The own identity is held in two places, the context's own user and SessionData, and again in
    // the roster entry below. All three must agree on 1001, and the last two also on ext id 11 and
    // organisation 7, because tests compare peers with this user.
    ctx()->GetMySelf()->setID(QStringLiteral("1001"));
    UserInfo me;
    me.buID = QStringLiteral("1001");
    me.id = 11;
    me.organID = 7;
    SessionData::setUserInfo(me);
    // The users are chosen for their contrasts: 2002 is in another organisation (12), 3003 shares
    // organisation 7 with the own user, and 4004 belongs to no enterprise. Ext ids 3 and 40 and
    // organisations 12 and 7 reappear literally in the expected session ids.
    addUser(QStringLiteral("1001"), 11, QStringLiteral("7"), QStringLiteral("Me"), QStringLiteral("MY"));
    addUser(QStringLiteral("2002"), 3, QStringLiteral("12"), QStringLiteral("Li"), QStringLiteral("ABC"));
    addUser(QStringLiteral("3003"), 40, QStringLiteral("7"), QStringLiteral("Wu"), QStringLiteral("MY"));
    addUser(QStringLiteral("4004"), 55, QStringLiteral("9"), QStringLiteral("Solo"), QStringLiteral("S"), false);
}

void TestChatSession::init()
{
    m_events.events.clear();
    // The staff flag is global and some displayName rows turn it on; resetting it keeps those rows
    // from changing later ones.
    SessionData::setCustomerService(false);
}

void TestChatSession::kindFromId_data()
{
    // Kind 0 is the result for an id that fits no known prefix, the empty id included.
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("kind");
    QTest::newRow("organisation") << "organ_0_12_7_40_3" << 1;
    QTest::newRow("organisation prefix alone") << "organ_0_" << 1;
    // The text "organ_0_" occurs in this id too, but only the start of the id decides, so the
    // result is 6 and not 1.
    QTest::newRow("union before organ") << "union_5_organ_0_1_2_3_4" << 6;
    QTest::newRow("platform service") << "jzt_0_abc" << 2;
    QTest::newRow("group 1") << "jzt_1_abc" << 3;
    QTest::newRow("group 2") << "jzt_2_anything" << 3;
    // Prefixes are matched with regard to case: the same id in small letters gives 3.
    QTest::newRow("group 2 in capitals") << "JZT_2_anything" << 0;
    QTest::newRow("keyed group") << "jzt_3_88_abc" << 4;
    QTest::newRow("group service") << "jzt_4_abc" << 5;
    QTest::newRow("project room") << "hctprojectroom_1" << 7;
    QTest::newRow("cooperation room") << "hctcoroom_1" << 8;
    QTest::newRow("push") << "pushSession_300" << 9;
    QTest::newRow("prefix not at the start") << "x_union_1" << 0;
    QTest::newRow("unknown jzt") << "jzt_5_abc" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestChatSession::kindFromId()
{
    QFETCH(QString, id);
    QFETCH(int, kind);
    // The static function and the member must agree; the member takes the id from the wrapped
    // session, which operator-> reaches.
    QCOMPARE(ChatSession::getSessionKind(id), kind);
    ChatSession local;
    local->setID(id);
    QCOMPARE(local.getSessionKind(), kind);
}

void TestChatSession::viewWritesIntoTheStoredSession()
{
    // A new local session carries the defaults; a view adds nothing.
    ChatSession local;
    // A ChatSession built without an argument has its own session filled with defaults such as
    // union id "0". One built on a pointer writes no defaults, which is why the same getter gives
    // an empty string for the stored session further down.
    QCOMPARE(local.getUnionId(), QStringLiteral("0"));
    QVERIFY(local->containsExtendParam(QStringLiteral("unionName"), QStringLiteral("business")));
    QCOMPARE(local.getIsHidden(), false);

    HVSession* stored = addSession(QStringLiteral("jzt_1_view"));
    ChatSession view(stored);
    QCOMPARE(view.session(), stored);
    QCOMPARE(view.getUnionId(), QString());
    view.setNick(QStringLiteral("Li"));
    view.setSubType(200);
    view.setDetailLoaded(true);
    // A second view, made from a fresh lookup, sees the nick. That shows the setter wrote into the
    // session held by the context and not into a copy.
    QCOMPARE(ChatSession(ctx()->GetSession(QStringLiteral("jzt_1_view"))).getNick(), QStringLiteral("Li"));
    QCOMPARE(stored->getExtendParam(QStringLiteral("subType"), QStringLiteral("business")).toInt(), 200);
    // Saved parameters travel with the session; run state does not.
    HVSession restored;
    // The round trip through toMap and loadMap stands for saving and loading. Nick and sub type
    // come back, while the detail-loaded flag is lost in the copy yet remains set on the original
    // view.
    restored.loadMap(stored->toMap());
    QCOMPARE(ChatSession(&restored).getNick(), QStringLiteral("Li"));
    QCOMPARE(ChatSession(&restored).getSubType(), 200);
    QVERIFY(!ChatSession(&restored).isDetailLoaded());
    QVERIFY(view.isDetailLoaded());
}

void TestChatSession::organIdsIgnoreArgumentOrder()
{
    // The two organisations and the two ext ids are ordered as separate pairs, the larger number
    // first: 12 and 7, then 40 and 3. Here 12 belongs to user 2002 but 40 to user 3003, so a
    // position in the id does not tell which organisation goes with which user. The order is
    // numeric: as text, "7" would sort after "12" while "40" still sorts after "3".
    const QString ab = ChatSession::privateSessionId(QStringLiteral("2002"), QStringLiteral("3003"));
    const QString ba = ChatSession::privateSessionId(QStringLiteral("3003"), QStringLiteral("2002"));
    QCOMPARE(ab, QStringLiteral("organ_0_12_7_40_3"));
    QCOMPARE(ba, ab);
    // Six parts: the word, the 0, two organisations and two ext ids. A seventh would shift the
    // fields for code that splits the id.
    QCOMPARE(ab.split(QLatin1Char('_')).size(), 6);

    const QString u1
        = ChatSession::unionSessionId(QStringLiteral("17"), QStringLiteral("2002"), QStringLiteral("3003"));
    const QString u2
        = ChatSession::unionSessionId(QStringLiteral("17"), QStringLiteral("3003"), QStringLiteral("2002"));
    // The union's number takes the place of the 0; the rest is built as in the private id.
    QCOMPARE(u1, QStringLiteral("union_17_12_7_40_3"));
    QCOMPARE(u2, u1);
    QCOMPARE(ChatSession::getSessionKind(u1), 6);
}

void TestChatSession::unknownUserGivesNoId()
{
    // The roster asks the server, which does not know the user.
    m_server.setDefaultReply(FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "no user" } }));
    // One unknown user is enough to get an empty id instead of a partial one, whether it is the
    // second argument here or the first of the pair below.
    QCOMPARE(ChatSession::privateSessionId(QStringLiteral("2002"), QStringLiteral("9999")), QString());
    QCOMPARE(
        ChatSession::unionSessionId(QStringLiteral("3"), QStringLiteral("9999"), QStringLiteral("2002")), QString());
}

void TestChatSession::newIdsWithoutImService_data()
{
    // Each pattern fixes the prefix and a body of exactly 35 letters or digits. The extra text is
    // used for the keyed group alone, where it follows the body: prefix, 35 characters, then
    // "_88".
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("service") << 2 << ""
                             << "^jzt_0_[0-9a-z]{35}$";
    QTest::newRow("group") << 3 << ""
                           << "^jzt_1_[0-9a-z]{35}$";
    QTest::newRow("keyed group") << 4 << "88"
                                 << "^jzt_3_[0-9a-z]{35}_88$";
    QTest::newRow("group service: no prefix") << 5 << ""
                                              << "^[0-9a-z]{35}$";
    QTest::newRow("union") << 6 << ""
                           << "^union_[0-9a-z]{35}$";
    QTest::newRow("project room") << 7 << ""
                                  << "^hctprojectroom_[0-9a-z]{35}$";
    QTest::newRow("cooperation room") << 8 << ""
                                      << "^hctcoroom_[0-9a-z]{35}$";
    // The extra "x" is passed but must not show up: the id is still exactly 35 characters long.
    QTest::newRow("other") << 0 << "x"
                           << "^[0-9a-z]{35}$";
}

void TestChatSession::newIdsWithoutImService()
{
    QFETCH(int, kind);
    QFETCH(QString, extra);
    QFETCH(QString, pattern);
    // Guards the precondition of the whole table: the platform was started without an IM service,
    // so the ids have to be made locally.
    QVERIFY(!HVPlatform::instance()->getImAccountService());
    const QString id = ChatSession::newSessionId(kind, extra);
    // The id is lowered first because the patterns list small letters only; the case of the
    // letters is left open.
    QVERIFY2(QRegularExpression(pattern).match(id.toLower()).hasMatch(), qPrintable(id));
    // Two calls with the same arguments must differ, or two new rooms would share one session.
    QVERIFY(id != ChatSession::newSessionId(kind, extra));
}

void TestChatSession::displayName_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("staff");
    QTest::addColumn<QStringList>("admins");
    QTest::addColumn<QString>("organId"); // the session's peer organisation
    QTest::addColumn<QString>("buid"); // the session's peer
    QTest::addColumn<QString>("expected");

    // Contains the own user 1001, which makes me a principal of the session. The first row leaves
    // 1001 out and so gets the plain session name whatever the peer is.
    const QStringList mine { "1001", "2002" };
    QTest::newRow("organ, not a principal") << "organ_0_a1" << false << QStringList { "2002" } << "12"
                                            << "2002"
                                            << "name";
    // The peer 3003 is not in the admin list; it is found through the session's buid. Its
    // organisation 7 is also mine, so the nick is shown.
    QTest::newRow("organ, peer of my organisation") << "organ_0_a2" << false << mine << "7"
                                                    << "3003"
                                                    << "nick";
    // Organisation 12 is not mine and 2002 belongs to an enterprise, so the session name wins over
    // the nick.
    QTest::newRow("organ, peer of an enterprise") << "organ_0_a3" << false << mine << "12"
                                                  << "2002"
                                                  << "name";
    QTest::newRow("organ, peer without enterprise") << "organ_0_a4" << false << mine << "9"
                                                    << "4004"
                                                    << "nick";
    // With no buid there is no peer to judge, and the result falls back to the session name.
    QTest::newRow("organ, peer unknown") << "organ_0_a5" << false << mine << "9"
                                         << ""
                                         << "name";
    QTest::newRow("service, user") << "jzt_0_a" << false << QStringList() << ""
                                   << ""
                                   << "锦栈通客服";
    // The same kind of session reads differently on each side: a customer sees a fixed service
    // label, staff see who the customer is, as nick and organisation abbreviation.
    QTest::newRow("service, staff") << "jzt_0_b" << true << QStringList() << ""
                                    << ""
                                    << "nick-abbr";
    QTest::newRow("group service, user") << "jzt_4_a" << false << QStringList() << ""
                                         << ""
                                         << "客服-union";
    QTest::newRow("group service, staff") << "jzt_4_b" << true << QStringList() << ""
                                          << ""
                                          << "nick-abbr";
    // Nick and abbreviation are used here even though the staff flag is off.
    QTest::newRow("project room") << "hctprojectroom_a" << false << QStringList() << ""
                                  << ""
                                  << "nick-abbr";
    QTest::newRow("group") << "jzt_1_a" << false << QStringList() << ""
                           << ""
                           << "name";
    QTest::newRow("keyed group") << "jzt_3_1_a" << false << QStringList() << ""
                                 << ""
                                 << "name";
    QTest::newRow("union") << "union_1_a" << false << mine << ""
                           << ""
                           << "name";
    QTest::newRow("cooperation room") << "hctcoroom_a" << false << QStringList() << ""
                                      << ""
                                      << "name";
    // Kinds without a naming rule give an empty string although the session does have a name.
    QTest::newRow("other") << "plain" << false << QStringList() << ""
                           << ""
                           << "";
    QTest::newRow("push") << "pushSession_100" << false << QStringList() << ""
                          << ""
                          << "";
}

void TestChatSession::displayName()
{
    QFETCH(QString, id);
    QFETCH(bool, staff);
    QFETCH(QStringList, admins);
    QFETCH(QString, organId);
    QFETCH(QString, buid);
    QFETCH(QString, expected);

    // Any lookup that goes beyond the roster gets a failure reply, so no row depends on data from
    // the server.
    m_server.setDefaultReply(FakeRestServer::json(QVariantMap { { "retCode", "500" } }));
    SessionData::setCustomerService(staff);
    ChatSession chat;
    chat->setID(id);
    // Every field holds its own name as its value, so the expected text shows directly which
    // fields were used.
    chat->setName(QStringLiteral("name"));
    chat.setNick(QStringLiteral("nick"));
    chat.setOrganAbbr(QStringLiteral("abbr"));
    chat.setUnionName(QStringLiteral("union"));
    chat.setOrganId(organId);
    chat.setBuid(buid);
    for (const QString& admin : admins)
        chat->addAdmin(admin);
    QCOMPARE(chat.getDisplayName(), expected);
}

void TestChatSession::peerUserByKind_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("buid");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("avatars");
    QTest::addColumn<QString>("storedBuid");
    QTest::newRow("group: unchanged") << "jzt_1_p"
                                      << "" << false << false << "";
    QTest::newRow("keyed group: unchanged") << "jzt_3_1_p"
                                            << "" << false << false << "";
    // A buid passed by the caller is stored as it is, here "2002a5". When it is empty the user's
    // own id, 2002, is stored instead, as the next rows show.
    QTest::newRow("organ: with avatars") << "organ_0_p"
                                         << "2002a5" << true << true << "2002a5";
    QTest::newRow("union: with avatars") << "union_1_p"
                                         << "" << true << true << "2002";
    QTest::newRow("project room: with avatars") << "hctprojectroom_p"
                                                << "" << true << true << "2002";
    QTest::newRow("service: no avatars") << "jzt_0_p"
                                         << "" << true << false << "2002";
    // Push and service sessions take the peer's names but leave both avatar fields empty.
    QTest::newRow("push: no avatars") << "pushSession_100"
                                      << "x" << true << false << "x";
}

void TestChatSession::peerUserByKind()
{
    QFETCH(QString, id);
    QFETCH(QString, buid);
    QFETCH(bool, changed);
    QFETCH(bool, avatars);
    QFETCH(QString, storedBuid);

    ChatSession chat;
    chat->setID(id);
    chat.setPeerUser(ctx()->GetUser(QStringLiteral("2002")), buid);
    QCOMPARE(chat.getNick(), changed ? QStringLiteral("Li") : QString());
    // The user id of a chat is the peer's ext id, 3, and not the buid 2002, which is kept
    // separately.
    QCOMPARE(chat.getUserId(), changed ? QStringLiteral("3") : QString());
    QCOMPARE(chat.getOrganId(), changed ? QStringLiteral("12") : QString());
    QCOMPARE(chat.getOrganAbbr(), changed ? QStringLiteral("ABC") : QString());
    QCOMPARE(chat.getOrganName(), changed ? QStringLiteral("ABC Ltd") : QString());
    QCOMPARE(chat.getBuid(), storedBuid);
    QCOMPARE(chat.getAvatarLocal(), avatars ? QStringLiteral("/avatars/2002.png") : QString());
    QCOMPARE(chat.getAvatarUrl(), avatars ? QStringLiteral("logo/user/2002") : QString());
}

void TestChatSession::messageMerge_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QStringList>("admins");
    QTest::addColumn<QString>("nick"); // in the message; the session has "Old"
    QTest::addColumn<QString>("organId");
    QTest::addColumn<bool>("notify");
    QTest::addColumn<QString>("expectedNick");
    QTest::addColumn<QString>("expectedBuid");
    QTest::addColumn<int>("events");

    // A message is merged only when both its sender and the own user are principals. This list
    // satisfies that for sender 2002; the last rows break the rule from either side.
    const QStringList both { "1001", "2002" };
    QTest::newRow("changed nick") << "organ_0_m1"
                                  << "2002" << both << "New"
                                  << "" << true << "New"
                                  << "2002" << 1;
    // The flag governs only the announcement: the new nick and the buid are stored all the same.
    QTest::newRow("changed, not announced") << "organ_0_m2"
                                            << "2002" << both << "New"
                                            << "" << false << "New"
                                            << "2002" << 0;
    QTest::newRow("union chat") << "union_1_m3"
                                << "2002" << both << "New"
                                << "" << true << "New"
                                << "2002" << 1;
    QTest::newRow("empty nick keeps the old") << "organ_0_m4"
                                              << "2002" << both << ""
                                              << "" << true << "Old"
                                              << "2002" << 0;
    // Nick "Old" and organisation "12" equal what the session already holds. The buid is filled
    // in, but that alone does not raise an event.
    QTest::newRow("known values: only the buid") << "organ_0_m5"
                                                 << "2002" << both << "Old"
                                                 << "12" << true << "Old"
                                                 << "2002" << 0;
    // The empty nick is ignored and the organisation goes from 12 to 13; a change in one field is
    // enough for one event.
    QTest::newRow("organisation changed") << "organ_0_m6"
                                          << "2002" << both << ""
                                          << "13" << true << "Old"
                                          << "2002" << 1;
    // My own messages describe me and not the peer, so merging them would put my nick on the other
    // side of the chat.
    QTest::newRow("from myself") << "organ_0_m7"
                                 << "1001" << both << "New"
                                 << "" << true << "Old"
                                 << "" << 0;
    QTest::newRow("group chat") << "jzt_1_m8"
                                << "2002" << both << "New"
                                << "" << true << "Old"
                                << "" << 0;
    QTest::newRow("sender not a principal") << "organ_0_m9"
                                            << "5005" << both << "New"
                                            << "" << true << "Old"
                                            << "" << 0;
    QTest::newRow("I am no principal") << "organ_0_m10"
                                       << "2002" << QStringList { "2002", "3003" } << "New"
                                       << "" << true << "Old"
                                       << "" << 0;
}

void TestChatSession::messageMerge()
{
    QFETCH(QString, id);
    QFETCH(QString, sender);
    QFETCH(QStringList, admins);
    QFETCH(QString, nick);
    QFETCH(QString, organId);
    QFETCH(bool, notify);
    QFETCH(QString, expectedNick);
    QFETCH(QString, expectedBuid);
    QFETCH(int, events);

    HVSession* session = addSession(id, QStringLiteral("room"));
    ChatSession chat(session);
    chat.setNick(QStringLiteral("Old"));
    chat.setOrganId(QStringLiteral("12"));
    for (const QString& admin : admins)
        session->addAdmin(admin);
    // Cleared after the setup, so only events raised by the merge are counted.
    m_events.events.clear();

    ChatMessage message;
    message.setSessionId(id);
    message.setSenderId(sender);
    message.setContentParam(QStringLiteral("nick"), nick);
    message.setContentParam(QStringLiteral("organId"), organId);
    chat.updateFromMessage(&message, notify);

    QCOMPARE(chat.getNick(), expectedNick);
    QCOMPARE(chat.getBuid(), expectedBuid);
    // Matching on the session id as well keeps events about other sessions out of the count.
    QCOMPARE(m_events.count(19, id), events);
}

void TestChatSession::messageOrder()
{
    HVSession* session = addSession(QStringLiteral("jzt_1_order"));
    auto add = [session](const QString& id, unsigned long long time, const QString& createTime) {
        HVMessage message;
        message.setID(id);
        message.setTime(time);
        // Tests for null, not empty: a null string means the message gets no msg_map at all,
        // unlike an unreadable text, which is stored.
        if (!createTime.isNull())
            message.setExtendParam(
                QStringLiteral("msg_map"), QVariantMap { { "createTime", createTime } }, QStringLiteral("business"));
        session->addMessage(message);
    };
    add(QStringLiteral("late"), 3000, QString());
    // Equal times: a notice's createTime, readable ones first, then the
    // order the lines came in.
    add(QStringLiteral("tie-none"), 2000, QString());
    add(QStringLiteral("tie-bad"), 2000, QStringLiteral("not a time"));
    // Added before "tie-first" but one second later by createTime, so a sort by arrival alone
    // would fail here.
    add(QStringLiteral("tie-second"), 2000, QStringLiteral("2024-05-01 10:00:01"));
    add(QStringLiteral("tie-first"), 2000, QStringLiteral("2024-05-01 10:00:00"));
    // Its createTime is in 2030, yet it must come first: the message time of 1000 decides, and
    // createTime is looked at only when message times are equal.
    add(QStringLiteral("early"), 1000, QStringLiteral("2030-01-01 00:00:00"));
    // A burst of one millisecond (a forward of many lines): enough lines
    // that the session's table holds them in another order.
    QStringList burst;
    for (int i = 0; i < 40; ++i) {
        // Zero-padded to two digits, burst-00 to burst-39. Time 2500 puts the whole burst between
        // the ties at 2000 and "late" at 3000.
        burst << QStringLiteral("burst-%1").arg(i, 2, 10, QLatin1Char('0'));
        add(burst.last(), 2500, QString());
    }
    // One of them stored again keeps its place.
    add(burst.at(7), 2500, QString());

    // Works on pointers to the session's messages and returns a new list. The session holds 46
    // messages: early, four ties, 40 of the burst and late; storing burst-07 a second time
    // replaces it and adds none.
    const QList<HVMessage*> sorted = ChatSession::getSortedMessages(session);
    QStringList ids;
    for (HVMessage* message : sorted)
        ids << message->getID();
    QCOMPARE(ids,
        QStringList({ "early", "tie-first", "tie-second", "tie-none", "tie-bad" }) + burst + QStringList { "late" });
    // The session's own list is not reordered or shortened.
    QCOMPARE(session->getMsgList().size(), 46);
    // Positions 3 and 4 are "tie-none" and "tie-bad", which share a time and have no readable
    // createTime. The comparison itself must separate them by arrival, and in one direction only,
    // as a sort requires.
    QVERIFY(ChatSession::messageTimeLess(sorted.at(3), sorted.at(4)));
    QVERIFY(!ChatSession::messageTimeLess(sorted.at(4), sorted.at(3)));
}

void TestChatSession::waitForEndsAtTheDeadline()
{
    int calls = 0;
    // The counter is positive after the first call, so the condition can't become true. Even with
    // a limit of 0 it has to be tried at least once before the wait gives up.
    QVERIFY(!ChatSession::waitFor([&calls] { return ++calls < 0; }, 0, 10));
    QVERIFY(calls >= 1);
    bool later = false;
    // The timer fires only if events are processed while waiting; a wait that merely slept would
    // block this thread and run into its limit.
    QTimer::singleShot(30, this, [&later] { later = true; });
    // On the GUI thread the wait keeps the event loop running.
    QVERIFY(ChatSession::waitFor([&later] { return later; }, 5, 10));
}

void TestChatSession::pushSessionPerCategory()
{
    // Even when asked to create, the function returns null for 400, and the next check makes sure
    // that no session was left behind.
    QVERIFY(!ChatSession::getPushSession(400, true));
    QVERIFY(!ChatSession::findSession(QStringLiteral("pushSession_400")));
    // Without the create flag a session that does not exist yet is reported as null and not made.
    QVERIFY(!ChatSession::getPushSession(200, false));

    HVSession* first = ChatSession::getPushSession(200, true);
    QVERIFY(first);
    QCOMPARE(first->getID(), QStringLiteral("pushSession_200"));
    QCOMPARE(ChatSession(first).getSubType(), 200);
    QCOMPARE(ChatSession(first).getSessionKind(), 9);
    QCOMPARE(first->getInc(), 0u);
    QCOMPARE(ChatSession(first).getDisplayName(), QString());
    // Drops the events of the creation above, so the count at the end covers only the two repeated
    // lookups, which must return the same object and announce nothing.
    m_events.events.clear();
    QCOMPARE(ChatSession::getPushSession(200, true), first);
    QCOMPARE(ChatSession::getPushSession(200, false), first);
    QCOMPARE(m_events.count(18, QStringLiteral("pushSession_200")), 0);
}

void TestChatSession::pushMessagesSortedWithoutDeleted()
{
    // The notices go in out of order, and this one has the oldest createTime but the highest
    // message time, so it must end up last. "n-deleted" has the lowest time of its type and would
    // come first if it were not filtered out.
    addNotice(QStringLiteral("n-late"), 5000, 500, QStringLiteral("2024-01-01 00:00:00"));
    addNotice(QStringLiteral("n-tie-2"), 3000, 500, QStringLiteral("2024-01-01 00:00:02"));
    addNotice(QStringLiteral("n-tie-1"), 3000, 500, QStringLiteral("2024-01-01 00:00:01"));
    addNotice(QStringLiteral("n-deleted"), 1000, 500, QStringLiteral("2024-01-01 00:00:00"), 1);
    addNotice(QStringLiteral("n-other"), 2000, 100, QStringLiteral("2024-01-01 00:00:00"));
    addNotice(QStringLiteral("n-early"), 2000, 500, QString());

    const QList<PushMessage> pushes = ChatSession::getPushMessages(500);
    QStringList ids;
    for (const PushMessage& push : pushes) {
        // Checked before the pointer is used below; on failure QVERIFY leaves the function.
        QVERIFY(push.sourceMessage);
        QCOMPARE(push.noticeType, 500);
        ids << push.sourceMessage->getID();
    }
    QCOMPARE(ids, (QStringList { "n-early", "n-tie-1", "n-tie-2", "n-late" }));
    // Position 1 is "n-tie-1": it shares time 3000 with "n-tie-2" and is one second earlier by
    // createTime, although it was added later.
    QCOMPARE(pushes.at(1).content, QStringLiteral("n-tie-1"));
    QCOMPARE(pushes.at(1).createTime, serverTime("2024-01-01 00:00:01"));

    // A number outside the categories has no session but still filters.
    QCOMPARE(ChatSession::getPushMessages(100).size(), 1);
    // No notice of type 600 was added, which gives an empty list and not an error.
    QVERIFY(ChatSession::getPushMessages(600).isEmpty());
}

void TestChatSession::systemPushSessionFromNewestNotice()
{
    const QString id = QStringLiteral("pushSession_300");
    // Relies on no earlier test having added a notice of type 300; the ones before use 500 and
    // 100.
    ChatSession::initSystemPushSession();
    QVERIFY2(!ChatSession::findSession(id), "no system notices, no session");

    // The newest notice is added first, so taking the last one added would pick "s-old" and fail.
    HVMessage* newest = addNotice(QStringLiteral("s-new"), 9000, 300, QStringLiteral("2024-03-02 08:00:00"));
    addNotice(QStringLiteral("s-old"), 8000, 300, QStringLiteral("2024-03-01 08:00:00"));
    ChatSession::initSystemPushSession();
    HVSession* session = ChatSession::findSession(id);
    QVERIFY(session);
    // The one rule of every push session: its newest notice and that time.
    QCOMPARE(session->getLastMessage(), newest);
    const QDateTime created = serverTime("2024-03-02 08:00:00");
    // The session's time comes from the notice's createTime in whole seconds since 1970, here
    // 1709337600 for 08:00 at UTC+8, and not from the message time 9000.
    QCOMPARE(session->getLastTime(), static_cast<unsigned long long>(created.toSecsSinceEpoch()));

    // A value the function would not produce itself. If it is still 1 after the second call, the
    // existing session was left as it was and not built again.
    session->setLastTime(1);
    ChatSession::initSystemPushSession();
    QCOMPARE(ChatSession::findSession(id), session);
    QCOMPARE(session->getLastTime(), 1ull);
}

// Provides a main with a QCoreApplication and no GUI, enough for the timer and event loop used
// above. The moc file is included after it because the Q_OBJECT classes are defined in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestChatSession)
#include "tst_chatsession.moc"
