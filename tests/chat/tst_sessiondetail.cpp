// Completing sessions from the service, room history and the stored
// messages' trim, and the customer-service session and its notice.
#include "ApiService.h"
#include "ApiServiceBase.h"
#include "ChatMemberInfo.h"
#include "ChatSession.h"
#include "DefaultPersistenceService.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVSessionListManager.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IHVCodec.h"
#include "MessageDB.h"
#include "MsgRecordsBody.h"
#include "PlainCodec.h"
#include "RosterProvider.h"
#include "SessionData.h"
#include "TestHome.h"

#include <QtTest>

namespace {

// Three of the paths lie under the API base set in initTestCase; the room title is asked for under
// /ctx/hct/, outside that base.
constexpr auto kDetail = "/ctx/tks2/rms002";
constexpr auto kSessionInfo = "/ctx/tks2/sys009";
constexpr auto kRoomTitle = "/ctx/hct/pxt005";
constexpr auto kHistory = "/ctx/tks2/rms004";

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// One roster entry that feeds both the local user record (addUser) and the server's member map
// (member), so the two sides agree. buid is the id that member lists hold; ext is the number that
// appears in organ_ and union_ session ids and goes out as userId.
struct Person
{
    QString buid;
    int ext;
    int organ;
    QString nick;
    QString abbr;
    bool enterprise;
};

// The groups matter to the expected names: Wu shares organisation 7 with me, Li, Zhao, Fang and
// 方、芳 are in 12, and Solo alone is in 9 and outside an enterprise.
const Person kMe { "1001", 11, 7, "Me", "MY", true };
const Person kLi { "2002", 3, 12, "Li", "ABC", true };
const Person kWu { "3003", 40, 7, "Wu", "MY", true };
const Person kSolo { "4004", 55, 9, "Solo", "S", false };
const Person kZhao { "5005", 66, 12, "Zhao", "ABC", true };
const Person kFang { "6006", 77, 12, "Fang", "ABC", true };
// A name that holds the title's separator.
const Person kFangFang { "7007", 88, 12, "方、芳", "ABC", true };

// Puts the person in the context, where the sessions' names and avatars can find them. The avatar
// path follows from the id, 2002 giving /avatars/2002.png, and the avatar tests rely on that form.
void addUser(const Person& p)
{
    HVUser user;
    user.setID(p.buid);
    user.setExtID(p.ext);
    user.setNick(p.nick);
    user.setOrgId(QString::number(p.organ));
    user.setOrgsName(p.abbr);
    user.setAvatar(QStringLiteral("/avatars/%1.png").arg(p.buid));
    user.setBelongingtoEnterprise(p.enterprise);
    ctx()->OnAddUser(user);
}

// Builds the person as the service lists them in a room. mode runs opposite to the flag: 0 for an
// enterprise, 1 otherwise. An isDomains of 1 makes the member an administrator in group and
// cooperation rooms.
QVariantMap member(const Person& p, int isDomains = 0)
{
    return { { "buId", p.buid }, { "userId", p.ext }, { "organId", p.organ }, { "nickName", p.nick },
        { "organAbbr", p.abbr }, { "isDomains", isDomains }, { "mode", p.enterprise ? 0 : 1 } };
}

// Success is told by the retCode inside the JSON body, with the payload under result.
FakeRestServer::Reply ok(const QVariant& result)
{
    return FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", result } });
}

FakeRestServer::Reply failed()
{
    return FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "down" } });
}

// Without info the room has no title, owner or group. The duty map is the same in each reply, so a
// test can check that it reached the session.
FakeRestServer::Reply roomDetail(const QVariantList& members, const QVariantMap& info = {})
{
    return ok(QVariantMap { { "info", info }, { "list", members }, { "dutyMap", QVariantMap { { "k", "v" } } } });
}

// The session built here is a local, so the tests work with the pointer that OnAddSession returns,
// which stays usable for the rest of the run.
HVSession* addSession(const QString& id)
{
    HVSession session;
    session.setID(id);
    return ctx()->OnAddSession(session);
}

// Keeps the type and session id of each context event so that tests can count them. Events may be
// raised on worker threads and the slot is connected directly, so each access to the list takes
// the mutex.
class EventLog : public QObject
{
    Q_OBJECT
public:
    int count(uint type, const QString& id) const
    {
        QMutexLocker locker(&mutex);
        int n = 0;
        for (const auto& e : events)
            n += e.first == type && e.second == id;
        return n;
    }
    // Public, together with its mutex, so that a test can empty the list under the lock before the
    // step whose events it counts.
    QList<QPair<uint, QString>> events;
    mutable QMutex mutex;
public slots:
    void onEvent(uint type, HVEventMessage msg)
    {
        QMutexLocker locker(&mutex);
        events.append({ type, msg.getID() });
    }
};

} // namespace

// Drives ChatSession against a fake REST server and a real store, then compares the session in
// memory, the stored copy, the requests sent and the events raised. The context, the store and the
// sessions live for the whole run and slots run in the order declared, so each test uses session
// ids of its own. init() resets just the replies, requests, events and mode flags.
class TestSessionDetail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void groupChatFromRoomDetail();
    void groupChatAvatars_data();
    void groupChatAvatars();
    void completedOncePerRun();
    void pushAndMalformedSessions();
    void organChatAsPrincipal();
    void organChatAsObserver_data();
    void organChatAsObserver();
    void businessGroupNames();
    void cooperationRoomTitle();
    void serviceChatPeerForStaff();
    void staffTellTheirChatFromAServiceSession();
    void myOrganMember();
    void renamedPeerReachesItsSessions();
    void aNameWithTheSeparatorStaysOneName();

    void historyMergeStripsTheDomain();
    void historyTrim_data();
    void historyTrim();
    void historyTrimIsAtomic();
    void historyLoadsOncePerRun();

    void serviceSessionFailureIsNotCached();
    void serviceSessionCreatedForTheGroup();
    void serviceNotice_data();
    void serviceNotice();

private:
    DefaultPersistenceService* store() const { return m_store; }
    // Counts rows in the store, not the session's list in memory; the history tests need to see
    // the two differ.
    int storedMessages(const QString& sessionId) const { return m_store->LoadMessages(sessionId, 0).size(); }

    TestHome m_home;
    FakeRestServer m_server;
    EventLog m_events;
    // The same object that is handed to HVPlatform::init, kept for direct queries and not deleted
    // here.
    DefaultPersistenceService* m_store = nullptr;
};

// The server has to be listening before its base URL is read, and the platform has to be
// initialised before the context is used for lists, events or users.
void TestSessionDetail::initTestCase()
{
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    // The domain im.test is the one historyMergeStripsTheDomain expects to see cut from a sender,
    // while other.test stays.
    HVConfiger::instance()->setImServer(QStringLiteral("im.test"), QStringLiteral("127.0.0.1"), 1);
    m_store = new DefaultPersistenceService;
    HVPlatform::instance()->init(nullptr, m_store, new PlainCodec);
    // What the program lists its sessions by.
    ctx()->DefineList(QStringLiteral("Session"), new HVSessionListManager);
    // A direct connection runs the slot in the thread that raises the event, so an event is logged
    // at once, without waiting for this thread's event loop.
    connect(HVPlatform::instance()->getContextServiceImpl()->eventHub(), &HVContextEvent::HVEvent, &m_events,
        &EventLog::onEvent, Qt::DirectConnection);
    HVUser* me = ctx()->GetMySelf();
    me->setID(kMe.buid);
    me->setOrgId(QString::number(kMe.organ));
    me->setNick(kMe.nick);
    // The signed-in person is held twice, as an HVUser with a text organisation and as a UserInfo
    // with numbers. Both must describe kMe, since ext 11 and organisation 7 decide which side of
    // an organ_ chat is mine.
    UserInfo info;
    info.buID = kMe.buid;
    info.id = kMe.ext;
    info.organID = kMe.organ;
    SessionData::setUserInfo(info);
    for (const Person& p : { kMe, kLi, kWu, kSolo, kZhao, kFang, kFangFang })
        addUser(p);
}

// Runs before each test and before each data row, so a reply, request count or mode flag from one
// row doesn't leak into the next.
void TestSessionDetail::init()
{
    m_server.clearRequests();
    m_server.setDefaultReply(failed());
    // These paths get replies of their own in the tests, and a path's own reply would outlive a
    // change of the default, so each is set back to failure by name.
    for (const char* path : { kDetail, kSessionInfo, kRoomTitle, kHistory })
        m_server.setReply(QLatin1String(path), failed());
    // Display names depend on the customer-service flag, so a test that turns it on would change
    // the names the next one expects.
    SessionData::setCustomerService(false);
    HVConfiger::instance()->setSingleGroup(QString());
    QMutexLocker locker(&m_events.mutex);
    m_events.events.clear();
}

void TestSessionDetail::groupChatFromRoomDetail()
{
    const QString id = QStringLiteral("jzt_1_group");
    HVSession* session = addSession(id);
    // This member isn't in the server's list and must be gone after the load, which shows that the
    // list is replaced and not merged.
    session->addUser(QStringLiteral("stale"));
    // Li and Wu are both administrators, but Wu is in my organisation 7, so the peer's number has
    // to come out as Li's 3. The domains entry 2002 becomes the owner.
    m_server.setReply(kDetail,
        roomDetail({ member(kMe), member(kLi, 1), member(kWu, 1), member(kSolo) },
            { { "domains", "2002" }, { "title", "Parts" }, { "grpAbbr", "GA" }, { "grpId", 5 } }));
    ChatSession::loadSessionDetail(id, false);

    ChatSession chat(session);
    QCOMPARE(m_server.lastRequest(kDetail).map().value("param").toMap(),
        (QVariantMap { { "roomId", id }, { "qryGrp", 1 } }));
    QCOMPARE(session->getOwner(), QStringLiteral("2002"));
    QCOMPARE(session->getName(), QStringLiteral("Parts"));
    QCOMPARE(chat.getUnionName(), QStringLiteral("GA"));
    QCOMPARE(chat.getUnionId(), QStringLiteral("5"));
    // Members keep the order of the server's list, and administrators are the subset flagged
    // there.
    QCOMPARE(QStringList(session->members()), (QStringList { "1001", "2002", "3003", "4004" }));
    QCOMPARE(QStringList(session->admins()), (QStringList { "2002", "3003" }));
    // Only an administrator of another organisation names the peer.
    QCOMPARE(chat.getUserId(), QStringLiteral("3"));
    QVERIFY(chat.isDetailLoaded());
    // Completing a session also writes it to the store, without a separate save by the caller.
    QVERIFY(store()->LoadSessions().contains(id));
}

void TestSessionDetail::groupChatAvatars_data()
{
    QTest::addColumn<int>("members");
    QTest::addColumn<QString>("avatars");
    QTest::newRow("none") << 0 << "";
    // In a group chat each path ends with a semicolon, even a single one; an organisation chat's
    // two paths are joined without the last one.
    QTest::newRow("one") << 1 << "/avatars/2002.png;";
    QTest::newRow("five: the first two") << 5 << "/avatars/2002.png;/avatars/3003.png;";
}

void TestSessionDetail::groupChatAvatars()
{
    QFETCH(int, members);
    QFETCH(QString, avatars);
    // The row's number is part of the id, because a session is completed once per run and a shared
    // id would leave the later rows without a load.
    const QString id = QStringLiteral("jzt_2_avatars%1").arg(members);
    HVSession* session = addSession(id);
    const QVariantList all { member(kLi), member(kWu), member(kSolo), member(kZhao), member(kMe) };
    m_server.setReply(kDetail, roomDetail(all.mid(0, members)));
    ChatSession::loadSessionDetail(id, false);
    QCOMPARE(ChatSession(session).getAvatarLocal(), avatars);
    QCOMPARE(session->members().size(), members);
}

// The request counts run on through the whole test: one after the two plain loads, two after the
// forced one, three after the four threads.
void TestSessionDetail::completedOncePerRun()
{
    const QString id = QStringLiteral("jzt_3_9_once");
    addSession(id);
    ChatSession::loadSessionDetail(id, false);
    ChatSession::loadSessionDetail(id, false);
    // A failed request is not retried in the same run either.
    QCOMPARE(m_server.requestCount(kDetail), 1);
    // The second argument forces a new load although the session has already been tried.
    ChatSession::loadSessionDetail(id, true);
    QCOMPARE(m_server.requestCount(kDetail), 2);

    // Concurrent completions of one session run one after the other.
    const QString other = QStringLiteral("jzt_1_concurrent");
    addSession(other);
    // The delay keeps the first request open while the other threads arrive, so they have to wait
    // for it; without it they might run after each other by chance.
    m_server.setReply(kDetail, FakeRestServer::delayed(200, roomDetail({ member(kLi) })));
    QList<QThread*> threads;
    for (int i = 0; i < 4; ++i)
        threads << QThread::create([other] { ChatSession::loadSessionDetail(other, false); });
    for (QThread* thread : threads)
        thread->start();
    for (QThread* thread : threads) {
        // The time limit turns a deadlock between the completions into a failure instead of a
        // hang.
        QVERIFY(thread->wait(60000));
        delete thread;
    }
    // Two requests came from the first session, so the four threads together added one.
    QCOMPARE(m_server.requestCount(kDetail), 3);
}

void TestSessionDetail::pushAndMalformedSessions()
{
    HVSession* push = ChatSession::getPushSession(100, true);
    QVERIFY(push);
    // Set in memory alone, as a marker: were the load to save the push session, this nick would
    // show up in the stored copy.
    ChatSession(push).setNick(QStringLiteral("unsaved"));
    ChatSession::loadSessionDetail(push->getID(), true);
    QVERIFY(!ChatSession(push).isDetailLoaded());
    // The subscript gives an empty session when the id isn't stored, so the check holds for a
    // missing row too. The pointer goes into a temporary map and is valid for this statement only.
    QCOMPARE(ChatSession(&store()->LoadSessions()[push->getID()]).getNick(), QString());
    QCOMPARE(m_server.requests().size(), 0);

    // Five parts: warned about, and still saved and marked.
    const QString id = QStringLiteral("organ_0_12_7_40");
    ChatSession(addSession(id)).setNick(QStringLiteral("saved"));
    // Has to stand before the load. It also makes the test fail if the warning does not come; the
    // pattern leaves the hexadecimal value open because it varies.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^invalid session : 0x[0-9a-f]+$")));
    ChatSession::loadSessionDetail(id, false);
    QVERIFY(ChatSession(ChatSession::findSession(id)).isDetailLoaded());
    // The counterpart of the push session above: here the nick set before the load does reach the
    // store, though no request was sent.
    QCOMPARE(ChatSession(&store()->LoadSessions()[id]).getNick(), QStringLiteral("saved"));
    QCOMPARE(m_server.requests().size(), 0);

    // Unknown ids change nothing.
    ChatSession::loadSessionDetail(QStringLiteral("jzt_1_unknown"), true);
    ChatSession::loadRoomMembers(QStringLiteral("jzt_1_unknown"));
    QCOMPARE(m_server.requests().size(), 0);
}

void TestSessionDetail::organChatAsPrincipal()
{
    // Li (ext 3) and me (ext 11); the room also holds one of Li's staff.
    const QString id = QStringLiteral("organ_0_12_7_11_3");
    // The id reads as organisations 12 and 7, then ext 11 and 3, which makes me one of the two
    // people the chat is between.
    HVSession* session = addSession(id);
    m_server.setReply(kDetail, roomDetail({ member(kMe), member(kLi), member(kZhao) }));
    ChatSession::loadSessionDetail(id, false);

    ChatSession chat(session);
    QCOMPARE(QStringList(session->members()), (QStringList { "1001", "2002", "5005" }));
    // No member carries the isDomains flag here; the administrators are the two people named in
    // the id, and Zhao stays a plain member.
    QCOMPARE(QStringList(session->admins()), (QStringList { "1001", "2002" }));
    QCOMPARE(chat.getBuid(), QStringLiteral("2002"));
    QCOMPARE(chat.getNick(), QStringLiteral("Li"));
    QCOMPARE(chat.getUserId(), QStringLiteral("3"));
    // The title is the peer's nickname and organisation joined by a hyphen, without my own name.
    QCOMPARE(session->getName(), QStringLiteral("Li-ABC"));
    QCOMPARE(session->dutyMap().value("k").toString(), QStringLiteral("v"));
    // The names come from the members, so the session name service isn't needed for this kind of
    // chat.
    QCOMPARE(m_server.requestCount(kSessionInfo), 0);
    // I am a principal; the peer's organisation is an enterprise.
    QCOMPARE(chat.getDisplayName(), QStringLiteral("Li-ABC"));
}

void TestSessionDetail::organChatAsObserver_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("avatars");
    QTest::addColumn<bool>("myOrganMember");
    // Li: ext 3, organisation 12; Wu: ext 40, my organisation; Solo: ext 55, organisation 9.
    QTest::newRow("my organisation's user second") << "organ_0_12_7_40_3"
                                                   << "Li-ABC、Wu-MY"
                                                   << "/avatars/2002.png;/avatars/3003.png" << true;
    // The id names Solo (55) and Li (3), neither from organisation 7, so the larger ext goes
    // first. The avatars follow the order of the names.
    QTest::newRow("neither of mine: larger ext first") << "organ_0_12_9_55_3"
                                                       << "Solo、Li-ABC"
                                                       << "/avatars/4004.png;/avatars/2002.png" << false;
}

void TestSessionDetail::organChatAsObserver()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, avatars);
    QFETCH(bool, myOrganMember);
    HVSession* session = addSession(id);
    // Both rows get the same three members in the same order, so the order of the names must come
    // from the id and the organisations, not from this list.
    m_server.setReply(kDetail, roomDetail({ member(kLi), member(kWu), member(kSolo) }));
    ChatSession::loadSessionDetail(id, false);
    QCOMPARE(session->getName(), name);
    QCOMPARE(ChatSession(session).getAvatarLocal(), avatars);
    QCOMPARE(ChatSession::hasMyOrganMember(id), myOrganMember);
}

// Three loads that share one set of replies. The requests are cleared between them so that each
// count covers a single load.
void TestSessionDetail::businessGroupNames()
{
    // Alliance chat in group 17: the name comes from the session service.
    m_server.setReply(kDetail, roomDetail({ member(kLi), member(kWu) }));
    m_server.setReply(kSessionInfo,
        ok(QVariantMap {
            { "sessionInfoList", QVariantList { QVariantMap { { "abbr", "Group17" }, { "sessionKey", "3_17" } } } } }));
    // The second part of a union_ id is the group, 17, and the service is asked for it under the
    // key 3_17.
    const QString unionChat = QStringLiteral("union_17_12_7_40_3");
    HVSession* a = addSession(unionChat);
    ChatSession::loadSessionDetail(unionChat, false);
    QCOMPARE(ChatSession(a).getUnionId(), QStringLiteral("17"));
    QCOMPARE(ChatSession(a).getUnionName(), QStringLiteral("Group17"));
    QCOMPARE(m_server.lastRequest(kSessionInfo).map().value("param").toMap().value("sessionKeys").toList(),
        QVariantList { "3_17" });

    // The local transfer group is named here, without asking.
    m_server.clearRequests();
    // Group -1 is the case that is not looked up: the name is fixed, yet the members are still
    // requested, hence one detail request and no name request.
    const QString local = QStringLiteral("union_-1_12_7_40_3");
    HVSession* b = addSession(local);
    ChatSession::loadSessionDetail(local, false);
    QCOMPARE(ChatSession(b).getUnionId(), QStringLiteral("-1"));
    QCOMPARE(ChatSession(b).getUnionName(), QStringLiteral("本地调货"));
    QCOMPARE(m_server.requestCount(kSessionInfo), 0);
    QCOMPARE(m_server.requestCount(kDetail), 1);
    QCOMPARE(b->members().size(), 2);

    // A business group's customer service.
    m_server.clearRequests();
    // In a jzt_4_ id the group is the third part, here 17. Its name is shown behind a
    // customer-service prefix.
    const QString service = QStringLiteral("jzt_4_17_room");
    HVSession* c = addSession(service);
    ChatSession::loadSessionDetail(service, false);
    QCOMPARE(ChatSession(c).getUnionId(), QStringLiteral("17"));
    QCOMPARE(ChatSession(c).getUnionName(), QStringLiteral("Group17"));
    QCOMPARE(ChatSession(c).getDisplayName(), QStringLiteral("客服-Group17"));
}

// The title and the members of such a room come from two separate requests, so either can fail
// without the other.
void TestSessionDetail::cooperationRoomTitle()
{
    const QString id = QStringLiteral("hctcoroom_7");
    HVSession* session = addSession(id);
    m_server.setReply(kRoomTitle, ok(QVariantMap { { "roomTitle", "Co-op" } }));
    m_server.setReply(kDetail, roomDetail({ member(kLi, 1), member(kWu) }));
    ChatSession::loadSessionDetail(id, false);
    QCOMPARE(session->getName(), QStringLiteral("Co-op"));
    // This service spells its parameter roomID, unlike the roomId of the room detail.
    QCOMPARE(m_server.lastRequest(kRoomTitle).map().value("param").toMap().value("roomID").toString(), id);
    QCOMPARE(QStringList(session->admins()), QStringList { "2002" });

    // Without a title the members still load.
    const QString other = QStringLiteral("hctcoroom_8");
    HVSession* second = addSession(other);
    // The title request now fails while the detail reply from above still stands, so an empty name
    // with two members shows that the load went on.
    m_server.setReply(kRoomTitle, failed());
    ChatSession::loadSessionDetail(other, false);
    QCOMPARE(second->getName(), QString());
    QCOMPARE(second->members().size(), 2);
}

// The room's member list is filled by hand, and the detail service keeps its failure reply from
// init(). The peer therefore has to come from the members the session already holds.
void TestSessionDetail::serviceChatPeerForStaff()
{
    const QString id = QStringLiteral("jzt_0_staff");
    HVSession* session = addSession(id);
    session->addUser(kMe.buid);
    session->addUser(kWu.buid);
    session->addUser(kLi.buid);
    ChatSession::loadSessionDetail(id, false);
    // For an ordinary user the members name no peer; the same session does name one once the user
    // is staff.
    QCOMPARE(ChatSession(session).getNick(), QString());

    SessionData::setCustomerService(true);
    // Forced, because the first load has already used up the once-per-run completion. Wu is the
    // first member after me, and he is named, not Li.
    ChatSession::loadSessionDetail(id, true);
    QCOMPARE(ChatSession(session).getNick(), QStringLiteral("Wu"));
    QCOMPARE(ChatSession(session).getDisplayName(), QStringLiteral("Wu-MY"));
}

// A staff member can see the same customer in two places, and the two rows must not read alike.
// The chat's title changes from one name to two when the flag is set, while the service session
// shows just the customer.
void TestSessionDetail::staffTellTheirChatFromAServiceSession()
{
    // Zhao (ext 66, organisation 12) in my chat with him and in his service
    // session with me.
    const QString chatId = QStringLiteral("organ_0_12_7_66_11");
    const QString serviceId = QStringLiteral("jzt_0_zhao");
    HVSession* chat = addSession(chatId);
    m_server.setReply(kDetail, roomDetail({ member(kMe), member(kZhao) }));
    ChatSession::loadSessionDetail(chatId, false);
    HVSession* service = addSession(serviceId);
    service->addUser(kMe.buid);
    service->addUser(kZhao.buid);
    QCOMPARE(ChatSession(chat).getDisplayName(), QStringLiteral("Zhao-ABC"));

    // The chat is not loaded again after this, so its second form of name is worked out from the
    // flag when it is read. init() clears the flag before the next test.
    SessionData::setCustomerService(true);
    ChatSession::loadSessionDetail(serviceId, true);
    QCOMPARE(ChatSession(service).getDisplayName(), QStringLiteral("Zhao-ABC"));
    // The chat names both its members, the way others' chats are named.
    QCOMPARE(ChatSession(chat).getDisplayName(), QStringLiteral("Zhao-ABC、Me-MY"));
}

void TestSessionDetail::myOrganMember()
{
    QCOMPARE(ChatSession::hasMyOrganMember(QString()), false);
    // A group chat is never an organisation chat.
    addSession(QStringLiteral("jzt_1_notorgan"));
    QCOMPARE(ChatSession::hasMyOrganMember(QStringLiteral("jzt_1_notorgan")), false);

    // An unknown id becomes a hidden session (after the wait for the server).
    const QString id = QStringLiteral("organ_0_12_7_11_3x");
    QVERIFY(!ChatSession::findSession(id));
    // The answer is ignored because the side effect is what counts here: asking about an unknown
    // id creates its session, which must stay hidden from the user.
    ChatSession::hasMyOrganMember(id);
    HVSession* created = ChatSession::findSession(id);
    QVERIFY(created);
    QVERIFY(ChatSession(created).getIsHidden());
}

// A new nickname that arrives through the roster has to reach each organisation chat that shows
// the person, in memory and in the store, with one event per chat.
void TestSessionDetail::renamedPeerReachesItsSessions()
{
    // Fang (ext 77) in a chat of mine, in a chat of Wu's and in a room.
    const QString mine = QStringLiteral("organ_0_12_7_77_11");
    const QString wus = QStringLiteral("organ_0_12_7_77_40");
    HVSession* chat = addSession(mine);
    m_server.setReply(kDetail, roomDetail({ member(kMe), member(kFang) }));
    ChatSession::loadSessionDetail(mine, false);
    HVSession* observed = addSession(wus);
    m_server.setReply(kDetail, roomDetail({ member(kWu), member(kFang) }));
    ChatSession::loadSessionDetail(wus, false);
    // The room is given the very text of the chat's title, so a rename that simply replaced
    // matching titles would be caught here.
    HVSession* room = addSession(QStringLiteral("jzt_1_renamed"));
    room->setName(QStringLiteral("Fang-ABC"));
    QCOMPARE(chat->getName(), QStringLiteral("Fang-ABC"));
    QCOMPARE(observed->getName(), QStringLiteral("Fang-ABC、Wu-MY"));
    {
        // The loads above may have raised events of their own; from here on the counts cover the
        // rename alone.
        QMutexLocker locker(&m_events.mutex);
        m_events.events.clear();
    }

    // A room's member list brings her new nickname.
    Person renamed = kFang;
    renamed.nick = QStringLiteral("FangJie");
    ChatMemberInfo info;
    info.loadMap(member(renamed));
    RosterProvider::instance()->updateUser(info);

    // Title, header name and the stored copy follow; the room's own title stays.
    QTRY_COMPARE(ChatSession(chat).getNick(), QStringLiteral("FangJie"));
    QCOMPARE(chat->getName(), QStringLiteral("FangJie-ABC"));
    QCOMPARE(ChatSession(chat).getDisplayName(), QStringLiteral("FangJie-ABC"));
    QCOMPARE(observed->getName(), QStringLiteral("FangJie-ABC、Wu-MY"));
    QCOMPARE(room->getName(), QStringLiteral("Fang-ABC"));
    QCOMPARE(m_events.count(19, mine), 1);
    QCOMPARE(m_events.count(19, wus), 1);
    QCOMPARE(m_events.count(19, room->getID()), 0);
    // Read after the titles in memory have changed, so that it shows what the rename itself wrote.
    const QList<HVSession> stored = m_store->LoadSessions().values();
    const auto storedName = [&](const QString& id) {
        for (const HVSession& s : stored) {
            if (s.getID() == id)
                return s.getName();
        }
        return QString();
    };
    QCOMPARE(storedName(mine), QStringLiteral("FangJie-ABC"));

    // The same name again changes nothing.
    RosterProvider::instance()->updateUser(info);
    // Lets an update that is still queued run first; without it the count could stay at one merely
    // because nothing had happened yet.
    QCoreApplication::processEvents();
    QCOMPARE(m_events.count(19, mine), 1);
}

// The title joins people with 、, so a nickname holding that character can't be recovered by
// splitting the title. The list of names has to be kept beside it, and kept in step when a person
// is renamed.
void TestSessionDetail::aNameWithTheSeparatorStaysOneName()
{
    // 方、芳 (ext 88) in a chat of Wu's and in a chat of mine.
    const QString wus = QStringLiteral("organ_0_12_7_88_40");
    const QString mine = QStringLiteral("organ_0_12_7_88_11");
    HVSession* observed = addSession(wus);
    m_server.setReply(kDetail, roomDetail({ member(kWu), member(kFangFang) }));
    ChatSession::loadSessionDetail(wus, false);
    HVSession* chat = addSession(mine);
    m_server.setReply(kDetail, roomDetail({ member(kMe), member(kFangFang) }));
    ChatSession::loadSessionDetail(mine, false);

    // Two people, not three; the title reads as it always did.
    QCOMPARE(ChatSession(observed).displayNames(), (QStringList { "方、芳-ABC", "Wu-MY" }));
    QCOMPARE(observed->getName(), QStringLiteral("方、芳-ABC、Wu-MY"));
    // One person, so an agent's own chat still names both its members.
    SessionData::setCustomerService(true);
    QCOMPARE(ChatSession(chat).displayNames(), (QStringList { "方、芳-ABC", "Me-MY" }));
    // Cleared before the rename, so that the rest of the test sees the names as an ordinary user
    // does.
    SessionData::setCustomerService(false);

    // Her next name reaches both titles, and the stored copy.
    Person renamed = kFangFang;
    renamed.nick = QStringLiteral("芳芳");
    ChatMemberInfo info;
    info.loadMap(member(renamed));
    RosterProvider::instance()->updateUser(info);
    QTRY_COMPARE(observed->getName(), QStringLiteral("芳芳-ABC、Wu-MY"));
    QCOMPARE(ChatSession(observed).displayNames(), (QStringList { "芳芳-ABC", "Wu-MY" }));
    QCOMPARE(chat->getName(), QStringLiteral("芳芳-ABC"));
    // value() returns a copy, which keeps the pointer given to ChatSession valid in the lines
    // below.
    HVSession stored = m_store->LoadSessions().value(wus);
    QCOMPARE(stored.getName(), QStringLiteral("芳芳-ABC、Wu-MY"));
    QCOMPARE(ChatSession(&stored).displayNames(), (QStringList { "芳芳-ABC", "Wu-MY" }));

    // A title changed by other means than a detail load reads as it says.
    observed->setName(QStringLiteral("甲、乙"));
    QCOMPARE(ChatSession(observed).displayNames(), (QStringList { "甲", "乙" }));
}

void TestSessionDetail::historyMergeStripsTheDomain()
{
    MsgRecordsBody body;
    MsgRecord a;
    a.sengderJid = QStringLiteral("2002@im.test");
    a.timePeg = 1000;
    // With PlainCodec the text before the bar becomes the message id and the rest its body, so
    // this record turns into message h1 with body hello.
    a.body = QStringLiteral("h1|hello");
    a.roommates = QStringLiteral("1001,2002");
    a.readmates = QStringLiteral("2002");
    MsgRecord b;
    // This domain is not the configured im.test, so the sender keeps its full address. Cutting at
    // any @ would fail here.
    b.sengderJid = QStringLiteral("3003@other.test");
    b.timePeg = 2000;
    b.body = QStringLiteral("h2|there");
    body.msgList = { a, b };

    // Stored session: through the context store, announced on request.
    HVSession* stored = addSession(QStringLiteral("jzt_1_history"));
    // The third argument asks for saving and the fourth for the event. Here nothing may reach the
    // store, and event 21 comes once for both messages.
    ChatSession::mergeHistoryMessages(stored, body, false, true);
    HVMessage* first = ChatSession::findMessage(QStringLiteral("jzt_1_history"), QStringLiteral("h1"));
    QVERIFY(first);
    QCOMPARE(first->getSenderId(), QStringLiteral("2002"));
    QCOMPARE(first->getTime(), 1000ull);
    QCOMPARE(first->getBody(), QStringLiteral("hello"));
    QCOMPARE(first->getSendStatus(), 2u);
    QCOMPARE(first->roommates(), QStringLiteral("1001,2002"));
    QCOMPARE(first->readmates(), QStringLiteral("2002"));
    QCOMPARE(ChatSession::findMessage(QStringLiteral("jzt_1_history"), QStringLiteral("h2"))->getSenderId(),
        QStringLiteral("3003@other.test"));
    QCOMPARE(m_events.count(21, QStringLiteral("jzt_1_history")), 1);
    QCOMPARE(storedMessages(QStringLiteral("jzt_1_history")), 0);

    // A session outside the store gets them itself, saved on request.
    HVSession loose;
    loose.setID(QStringLiteral("jzt_1_loose"));
    ChatSession::mergeHistoryMessages(&loose, body, true, true);
    QCOMPARE(loose.getMsgList().size(), 2);
    QCOMPARE(storedMessages(QStringLiteral("jzt_1_loose")), 2);
    // The event was requested here too, but a session that the context doesn't hold is not
    // announced.
    QCOMPARE(m_events.count(21, QStringLiteral("jzt_1_loose")), 0);
}

void TestSessionDetail::historyTrim_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("kept");
    // With 499 held, the download makes 500 in memory, which is still within the limit. The store
    // stays at 499, so the new message isn't written when nothing is trimmed.
    QTest::newRow("500 after the download: nothing deleted") << 499 << 499;
    // One more passes the limit, and the store is rewritten with the newest 100, the downloaded
    // message among them.
    QTest::newRow("501 after the download: newest 100") << 500 << 100;
}

void TestSessionDetail::historyTrim()
{
    QFETCH(int, held);
    QFETCH(int, kept);
    const QString id = QStringLiteral("jzt_1_trim%1").arg(held);
    HVSession* session = addSession(id);
    QList<HVMessage> messages;
    for (int i = 0; i < held; ++i) {
        HVMessage message;
        message.setID(QStringLiteral("%1-%2").arg(id).arg(i));
        message.setSessionId(id);
        // Rising times make the index the age: the highest is 10499, well below the downloaded
        // message's 99999, which is therefore the newest.
        message.setTime(10000 + i);
        messages << message;
    }
    ctx()->OnBatchAddMessage(messages);
    // The pointers are taken once the list is complete, since appending may move its elements, and
    // the list must outlive the save.
    QList<HVMessage*> rows;
    for (HVMessage& message : messages)
        rows << &message;
    // Adding the messages to the context fills the session in memory; the rows in the store are
    // written separately here.
    QVERIFY(store()->messageDB()->saveList(MessageDB::kMessageTable, rows));
    QCOMPARE(storedMessages(id), held);

    MsgRecord newest;
    newest.sengderJid = QStringLiteral("2002@im.test");
    newest.timePeg = 99999;
    newest.body = id + QStringLiteral("-new|latest");
    m_server.setReply(kHistory, ok(QVariantMap { { "roomId", id }, { "msgList", QVariantList { newest.toMap() } } }));
    ChatSession::loadHistory(session, 100);

    const QVariantMap param = m_server.lastRequest(kHistory).map().value("param").toMap();
    QCOMPARE(param.value("size").toInt(), 100);
    QCOMPARE(param.value("orderMode").toString(), QStringLiteral("desc"));
    // The trim concerns the store alone; the session in memory keeps all its messages and the new
    // one.
    QCOMPARE(session->getMsgList().size(), held + 1);
    const QMap<QString, HVMessage> left = store()->LoadMessages(id, 0);
    QCOMPARE(left.size(), kept);
    if (kept == 100) {
        QVERIFY(left.contains(id + QStringLiteral("-new")));
        // The new message takes one of the 100 places, leaving 99 for old ones. Of 500 those are
        // 401 to 499, so 401 is the oldest kept and 400 the newest deleted.
        QVERIFY(left.contains(QStringLiteral("%1-%2").arg(id).arg(held - 99)));
        QVERIFY(!left.contains(QStringLiteral("%1-%2").arg(id).arg(held - 100)));
    }
    QCOMPARE(m_events.count(21, id), 1);
}

// Replacing a session's messages deletes the old rows and inserts the new ones. Both must succeed
// or fail together, or a refused row would cost the user the history.
void TestSessionDetail::historyTrimIsAtomic()
{
    const QString id = QStringLiteral("jzt_1_atomic");
    QList<HVMessage> messages;
    QList<HVMessage*> rows;
    for (int i = 0; i < 3; ++i) {
        HVMessage message;
        message.setID(QStringLiteral("atomic-%1").arg(i));
        message.setSessionId(id);
        messages << message;
    }
    for (HVMessage& message : messages)
        rows << &message;
    QVERIFY(store()->messageDB()->saveList(MessageDB::kMessageTable, rows));

    // A row the table refuses (no id): nothing is deleted either.
    HVMessage broken;
    broken.setSessionId(id);
    // The good row stands first, so by the time the broken one is refused there is already work to
    // undo. Finding three rows afterwards shows that all of it was.
    QVERIFY(!store()->replaceSessionMessages(id, { rows.at(0), &broken }));
    QCOMPARE(storedMessages(id), 3);

    QVERIFY(store()->replaceSessionMessages(id, { rows.at(2) }));
    // The replacement leaves exactly the rows it was given; the other two are gone.
    QCOMPARE(store()->LoadMessages(id, 0).keys(), QStringList { "atomic-2" });
}

void TestSessionDetail::historyLoadsOncePerRun()
{
    const QString id = QStringLiteral("jzt_1_async");
    HVSession* session = addSession(id);
    ChatSession::loadHistoryAsync(session, 100);
    // The mark is set by the call itself, before the download has ended, so a second call made
    // meanwhile does not start another.
    QVERIFY(ChatSession(session).isHistoryLoaded());
    // The failed download still announces the session.
    QTRY_COMPARE(m_events.count(21, id), 1);
    // The earlier download failed, yet it isn't tried again in this run. A null session is
    // accepted and asks nothing.
    ChatSession::loadHistoryAsync(session, 100);
    ChatSession::loadHistoryAsync(nullptr, 100);
    QTest::qWait(0);
    QCOMPARE(m_server.requestCount(kHistory), 1);

    // One day, oldest first, saved when asked.
    m_server.setReply(kHistory,
        ok(QVariantMap { { "msgList", QVariantList { QVariantMap { { "body", "d1|day" }, { "timePeg", 5 } } } } }));
    // Loading a single day isn't held back by the once-per-run mark. It works synchronously, so
    // the results can be checked right after the call.
    ChatSession::loadHistoryAscending(session, QDate(2024, 5, 1), true);
    const QVariantMap param = m_server.lastRequest(kHistory).map().value("param").toMap();
    QCOMPARE(param.value("day").toString(), QStringLiteral("2024-05-01"));
    QCOMPARE(param.value("orderMode").toString(), QStringLiteral("asc"));
    QVERIFY(ChatSession::findMessage(id, QStringLiteral("d1")));
    QCOMPARE(storedMessages(id), 1);
    // Still the one event from the failed download above: loading a day raises none.
    QCOMPARE(m_events.count(21, id), 1);
}

// A failure must leave nothing behind, so the second call asks the server again. This test has to
// run before the next one, which caches a service session for the rest of the run.
void TestSessionDetail::serviceSessionFailureIsNotCached()
{
    m_server.setReply(QStringLiteral("/ctx/tks2/cs001"), failed());
    QVERIFY(!ChatSession::getServiceSession());
    QVERIFY(!ChatSession::getServiceSession());
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/cs001")), 2);
}

void TestSessionDetail::serviceSessionCreatedForTheGroup()
{
    // Single-group mode, and the server knows no room yet.
    HVConfiger::instance()->setSingleGroup(QStringLiteral("5"));
    // An empty room id means that the group has no room, so the client makes up an id and
    // registers it with the second service.
    m_server.setReply(QStringLiteral("/ctx/tks2/gpcs001"), ok(QVariantMap { { "roomId", "" } }));
    m_server.setReply(QStringLiteral("/ctx/tks2/gpcs002"), ok(QVariant()));
    HVSession* session = ChatSession::getServiceSession();
    QVERIFY(session);
    const QVariantMap created = m_server.lastRequest(QStringLiteral("/ctx/tks2/gpcs002")).map();
    QCOMPARE(created.value("param").toMap().value("grpId").toInt(), 5);
    // The id is generated by the client and differs from run to run, so it is read back from the
    // request and compared with the session's.
    const QString roomId = created.value("param").toMap().value("roomId").toString();
    QCOMPARE(session->getID(), roomId);
    // The id is lowered before matching, so the pattern checks its length and characters but not
    // its case.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-z]{35}$")).match(roomId.toLower()).hasMatch());
    QCOMPARE(QStringList(session->members()), QStringList { kMe.buid });
    // The room has just been created with me as its one member, so no detail is requested for it.
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/rms002")), 0);

    // Cached for the run.
    m_server.clearRequests();
    // The same pointer comes back without a request, where a failed attempt would have asked
    // again.
    QCOMPARE(ChatSession::getServiceSession(), session);
    QCOMPARE(m_server.requests().size(), 0);
}

// The rows give the order of precedence: an agent found leaves the text empty even with a prompt,
// then comes the prompt, then a fixed text. A failed request has a different fixed text from an
// answer that names nobody.
void TestSessionDetail::serviceNotice_data()
{
    QTest::addColumn<QString>("unionId");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("text");
    QTest::newRow("agent found") << "0"
                                 << "cs003" << true << "9009"
                                 << "p"
                                 << "";
    QTest::newRow("prompt") << "0"
                            << "cs003" << true << ""
                            << "请稍等"
                            << "请稍等";
    QTest::newRow("nobody") << ""
                            << "cs003" << true << ""
                            << ""
                            << "客服暂时失联，请稍候再试...";
    QTest::newRow("service down") << "0"
                                  << "cs003" << false << ""
                                  << ""
                                  << "后台服务凌乱中，请稍候再试...";
    // A real group such as 17 is asked about on its own service, while an empty union id and 0
    // share the general one.
    QTest::newRow("business group") << "17"
                                    << "gpcs003" << true << ""
                                    << ""
                                    << "客服暂时失联，请稍候再试...";
}

void TestSessionDetail::serviceNotice()
{
    QFETCH(QString, unionId);
    QFETCH(QString, path);
    QFETCH(bool, success);
    QFETCH(QString, agent);
    QFETCH(QString, prompt);
    QFETCH(QString, text);

    const QString full = QStringLiteral("/ctx/tks2/") + path;
    m_server.setReply(full, success ? ok(QVariantMap { { "userJId", agent }, { "prompt", prompt } }) : failed());
    // A default-built ChatSession brings a session of its own, so the notice is made for one that
    // was never added to the context.
    ChatSession chat;
    chat->setID(QStringLiteral("jzt_0_notice"));
    chat.setUnionId(unionId);
    chat->addUser(kMe.buid);
    const NoticeMessage notice = ChatSession::makeServiceNotice(chat.session());

    QCOMPARE(m_server.requestCount(full), 1);
    // The notice's id is the session's id, an underscore and a further part that the test leaves
    // open.
    QVERIFY(notice.getID().startsWith(QStringLiteral("jzt_0_notice_")));
    QCOMPARE(notice.getType(), 12u);
    QCOMPARE(notice.getSenderId(), kMe.buid);
    QCOMPARE(notice.getSessionId(), QStringLiteral("jzt_0_notice"));
    QCOMPARE(notice.getSubtype(), 1); // "own"
    QCOMPARE(notice.getText(), text);
    // An agent who is found also joins the session, so the members go from one to two; an empty
    // agent id must not be added as a member.
    QCOMPARE(chat->members().contains(agent), !agent.isEmpty());
    QCOMPARE(chat->members().size(), agent.isEmpty() ? 1 : 2);
}

QTEST_GUILESS_MAIN(TestSessionDetail)
#include "tst_sessiondetail.moc"
