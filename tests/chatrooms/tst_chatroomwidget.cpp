// The chat-room member panel: grouping and order of the tree, search, the
// rows' hover buttons, the buttons per room kind, invitations and removals
// with their notices, the removal-notice rule, the complaint rule per
// business group and the background look-up of unknown users.
#include "ApiServiceBase.h"
#include "CLineEditSearch.h"
#include "ChatMessage.h"
#include "ChatRoomItemWidget.h"
#include "ChatRoomOrganItemWidget.h"
#include "ChatRoomWidget.h"
#include "ChatSession.h"
#include "ComplainDlg.h"
#include "DefaultPersistenceService.h"
#include "EventMessageReceiver.h"
#include "EventUpdateUI.h"
#include "FakeLogin.h"
#include "FakePlugins.h"
#include "FakeRestServer.h"
#include "HVAvatar.h"
#include "HVCodecImpl.h"
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "MessageBoxWatcher.h"
#include "NoticeMessage.h"
#include "QIconPushButton.h"
#include "SessionData.h"
#include "TestHome.h"

#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The services the panel calls: removing a member, listing a room's members, looking up one user,
// and listing a business group's organisations. Replies are set and requests counted by these
// paths.
constexpr auto kRemove = "/ctx/tks2/rms006";
constexpr auto kDetail = "/ctx/tks2/rms002";
constexpr auto kUserInfo = "/ctx/tks2/oum114";
constexpr auto kGroupMembers = "/ctx/tks2/gis013";
// The user who logs in. The store's record for this id is completed in initTestCase().
constexpr auto kMe = "1001";

// Asks the platform at each call and keeps no pointer, so it is of use only between the login and
// uninit().
IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// The fields of an outgoing message that the tests compare, copied out so that no message object
// has to be kept.
struct Sent
{
    QString room;
    QString businessType;
    QString subtype;
    QString text;
    QString linkNo;
    QString sender;
};

// Stands in for the chat server and writes down what the panel asks of it: messages in one list,
// membership changes in another, both in call order. Calls may come from pool threads while a test
// reads, so both lists are reached under the lock, and the readers return copies.
class RecordingIm : public FakeImService
{
public:
    void SendIMMessage(const QString& room, HVMessage message) override
    {
        // The message is unpacked before the lock is taken, so only the append is guarded.
        const ChatMessage chat(message);
        QMutexLocker locker(&m_lock);
        m_sent << Sent { room, chat.getBusinessType(), chat.getBusinessParam(QStringLiteral("subtype")).toString(),
            chat.getText(), chat.getLinkNo(), message.getSenderId() };
    }
    // Changes are kept as plain text such as "add jzt_1_4 3001". Tests compare the whole list,
    // which checks the order and the number of calls too.
    void AddMembers(const QString& room, const QString& id) override
    {
        record(QStringLiteral("add ") + room + ' ' + id);
    }
    void RemoveMembers(const QString& room, const QString& id) override
    {
        record(QStringLiteral("remove ") + room + ' ' + id);
    }
    void ModifyMembers(const QString& room) override { record(QStringLiteral("modify ") + room); }
    // As the chat server does: the new room reaches the context.
    void CreateSession(const HVSession& session) override
    {
        // record() has let go of the lock before the context is told, so a reaction to the new
        // session may call back into this object without a deadlock.
        record(QStringLiteral("create ") + session.getID());
        ctx()->OnAddSession(session);
    }
    QList<Sent> sent()
    {
        QMutexLocker locker(&m_lock);
        return m_sent;
    }
    QStringList changes()
    {
        QMutexLocker locker(&m_lock);
        return m_changes;
    }
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_sent.clear();
        m_changes.clear();
        // quits belongs to the base class and has to be emptied as well, since exitAsksFirst()
        // compares the whole list.
        quits.clear();
    }

private:
    // Takes the lock itself. QMutex is not recursive by default, so a caller must not hold it
    // already.
    void record(const QString& change)
    {
        QMutexLocker locker(&m_lock);
        m_changes << change;
    }
    QMutex m_lock;
    QList<Sent> m_sent;
    QStringList m_changes;
};

// Puts a user into the store. The id has to be numeric, because it also becomes the external id:
// "3001" gives 3001. Without enterprise the user is listed under the personal heading, and strict
// 2 gives the separate heading with the badge.
void addUser(const QString& buId, const QString& nick, const QString& organId, const QString& organName,
    bool enterprise = true, int strict = 0)
{
    HVUser user;
    user.setID(buId);
    user.setExtID(buId.toInt());
    user.setNick(nick);
    user.setOrgId(organId);
    user.setOrgName(organName);
    user.setOrgsName(organName);
    user.setBelongingtoEnterprise(enterprise);
    user.setStrictSelect(strict);
    ctx()->OnAddUser(user);
}

// Wraps a result in the success envelope, which is told by the retCode in the body.
FakeRestServer::Reply ok(const QVariant& result)
{
    return FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", result } });
}

// A refusal by the service: a complete reply whose retCode is 500, with a message and no result.
FakeRestServer::Reply failed()
{
    return FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "服务繁忙" } });
}

// The services take their arguments inside a "param" object, so the tests look there and not at
// the top of the body.
QVariantMap param(const FakeRestServer::Recorded& request)
{
    return request.map().value(QStringLiteral("param")).toMap();
}

// A member as the room-detail service lists it, from the store's user.
QVariant member(const QString& buId, int isDomains = 0)
{
    // The user has to be in the store already, since the pointer is used straight away. An id such
    // as 3999 cannot be passed here.
    const HVUser* user = ctx()->GetUser(buId);
    // mode runs the other way round from the store's flag: 0 for an enterprise user, 1 for a
    // personal one.
    return QVariantMap { { "buId", buId }, { "isDomains", isDomains }, { "userId", user->getExtID() },
        { "nickName", user->getNick() }, { "organId", user->getOrgId().toInt() }, { "organName", user->getOrgName() },
        { "organAbbr", user->getOrgsName() }, { "mode", user->BelongingtoEnterprise() ? 0 : 1 },
        { "strictSelection", user->getStrictSelect() } };
}

// The room-detail reply listing members.
FakeRestServer::Reply roomDetail(const QVariantList& members)
{
    return ok(QVariantMap { { "info", QVariantMap { { "title", "t" }, { "grpId", 0 } } }, { "list", members } });
}

// Top-level headings, each "name:member,member" ("name*" for the strict group).
QStringList treeText(const ChatRoomWidget& panel)
{
    // Turns the tree into strings such as "北京汽配*:3007", so one comparison covers the headings,
    // their order and the members below them. An item without the expected widget gives "?", which
    // fails the comparison and does not crash it.
    QStringList out;
    QTreeWidget* tree = panel.treeWidgetChatMemberList;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* heading = tree->topLevelItem(i);
        // The visible rows are widgets attached to the items, so names and ids are read from the
        // widgets and not from the item text.
        auto* organ = qobject_cast<ChatRoomOrganItemWidget*>(tree->itemWidget(heading, 0));
        QStringList ids;
        for (int j = 0; j < heading->childCount(); ++j) {
            auto* row = qobject_cast<ChatRoomItemWidget*>(tree->itemWidget(heading->child(j), 0));
            ids << (row ? row->buId() : QStringLiteral("?"));
        }
        const QString name
            = organ ? organ->organName() + (organ->isStrict() ? QStringLiteral("*") : QString()) : QStringLiteral("?");
        out << name + QLatin1Char(':') + ids.join(QLatin1Char(','));
    }
    return out;
}

// Rows of the tree's current items (rows of cleared items wait for deletion).
template <typename Row> QList<Row*> rowsOf(const ChatRoomWidget& panel)
{
    QList<Row*> rows;
    QTreeWidget* tree = panel.treeWidgetChatMemberList;
    // The iterator visits headings and members alike, and the cast keeps those of the wanted type.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (auto* row = qobject_cast<Row*>(tree->itemWidget(*it, 0)))
            rows << row;
    }
    return rows;
}

// Returns null when the member has no row, which the removal tests rely on. A rebuild replaces the
// rows, so look the row up again afterwards and do not keep the pointer.
ChatRoomItemWidget* memberRow(const ChatRoomWidget& panel, const QString& buId)
{
    for (ChatRoomItemWidget* row : rowsOf<ChatRoomItemWidget>(panel)) {
        if (row->buId() == buId)
            return row;
    }
    return nullptr;
}

// Returns the first heading of that name. An organisation may have a strict and an ordinary
// heading with the same name, and then the upper one is found.
ChatRoomOrganItemWidget* organRow(const ChatRoomWidget& panel, const QString& name)
{
    for (ChatRoomOrganItemWidget* row : rowsOf<ChatRoomOrganItemWidget>(panel)) {
        if (row->organName() == name)
            return row;
    }
    return nullptr;
}

// The complaint button of an organisation's heading is shown.
bool complaintOffered(const ChatRoomWidget& panel, const QString& organ)
{
    // A missing heading gives false as well, so a test that expects no button also checks that the
    // heading exists. isHidden() is used because these panels are never shown, and isVisible()
    // would be false for their buttons in any case.
    ChatRoomOrganItemWidget* row = organRow(panel, organ);
    return row && !row->complainButton()->isHidden();
}

// The panels are not on screen and get no real mouse movement, so the event is sent by hand.
// sendEvent() returns after it was handled, and the buttons can be checked at once.
void hover(QWidget* widget, bool enter)
{
    QEvent event(enter ? QEvent::Enter : QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// All tests share one login, one store and one fake server. Rooms and users added by a test stay
// in the store, so addRoom() numbers its rooms, and init() resets the server, the recorder and the
// member chooser.
class TestChatRoomWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void treeGroupsByOrganisation();
    void searchMatchesNickOrOrganisation_data();
    void searchMatchesNickOrOrganisation();
    void rowButtonsOnHover_data();
    void rowButtonsOnHover();
    void memberChatOpensThePrivateConversation_data();
    void memberChatOpensThePrivateConversation();
    void panelButtonsByRoomKind_data();
    void panelButtonsByRoomKind();
    void exitAsksFirst();
    void inviteAddsOnlyNewMembers_data();
    void inviteAddsOnlyNewMembers();
    void removeAfterTheServerAgrees_data();
    void removeAfterTheServerAgrees();
    void removalFinishesAfterTheRoomChanged();
    void removalNoticeTrustedOnlyFromManagersOrTheLeaver_data();
    void removalNoticeTrustedOnlyFromManagersOrTheLeaver();
    void addMemberNoticeReloadsTheMembers_data();
    void addMemberNoticeReloadsTheMembers();
    void complaintButtonPerBusinessGroup();
    void unknownUsersFetchedOnceInTheBackground();
    void unknownRoomLeavesTheTreeEmpty();
    void rowFollowsProfileUpdates();

private:
    HVSession* addRoom(const QString& id, const QStringList& members, const QStringList& admins = {},
        const QString& unionId = QString());
    void deliverNotice(ChatRoomWidget& panel, const QString& room, const QString& sender, const QString& businessType,
        const QString& linkNo);

    // Waits for the pool's tasks and delivers their results.
    void settle()
    {
        // Compares with the idle count measured after the login and not with zero, since zero
        // would never be an idle pool here.
        QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), m_idleThreads, 20000);
        // Results come back to this thread as queued events, so the panels change only when these
        // are handled.
        QCoreApplication::processEvents();
    }

    TestHome m_home;
    FakeRestServer m_server;
    // Set by the factory during the login. The tests only look at it here and do not delete it.
    RecordingIm* m_im = nullptr;
    // Never reset, so room ids stay different for the whole run.
    int m_rooms = 0;
    int m_idleThreads = 0;
};

void TestChatRoomWidget::initTestCase()
{
    QVERIFY(m_server.start());
    // Calls that no test cares about, those of the login among them, get an empty success.
    m_server.setDefaultReply(ok(QVariantMap()));
    useFakePeers(m_home, m_server);
    // Has to be set before the login, which creates the service. From then on m_im points to the
    // recorder in use.
    HVPlatform::instance()->setImServiceFactory([this] {
        m_im = new RecordingIm;
        return m_im;
    });
    QVERIFY(
        logInWithPlugins(new FakeBusiness, new DefaultPersistenceService, new HVCodecImpl, QString::fromLatin1(kMe)));
    // The login gives up one pool thread for good: that is the idle count.
    QTRY_VERIFY(QThreadPool::globalInstance()->activeThreadCount() < 0);
    // Read only after the count has fallen below zero, so settle() compares with the lasting value
    // and not with one taken during the login.
    m_idleThreads = QThreadPool::globalInstance()->activeThreadCount();
    // The panel is driven by hand here: the program's own handling of
    // platform events (details loaded for new sessions) stays out of the way.
    QObject::disconnect(HVPlatform::instance()->getContextServiceImpl()->eventHub(), nullptr,
        EventMessageReceiver::instance(), nullptr);

    // The two organisation names are used in different places: 镇江汽配 is the heading in the tree,
    // 乙公司 follows the nick in the notices.
    HVUser* me = ctx()->GetMySelf();
    QVERIFY(me);
    me->setNick(QStringLiteral("王五"));
    me->setOrgId(QStringLiteral("22"));
    me->setOrgName(QStringLiteral("镇江汽配"));
    me->setOrgsName(QStringLiteral("乙公司"));
    me->setBelongingtoEnterprise(true);
    me->setExtID(1001);
    // The session data names the same user and organisation as the store, 1001 and 22. Keep the
    // two in step.
    UserInfo mine;
    mine.buID = QString::fromLatin1(kMe);
    mine.organID = 22;
    SessionData::setUserInfo(mine);

    // 3003, 3004 and 3007 share organisation 31, with 3007 strict. 3002 is the personal user, and
    // 3008 has a Latin nick for the search. 3999, 4001 and 4002 must not be added here, because
    // tests need them unknown.
    addUser("3001", "张三", "11", "甲公司");
    addUser("3002", "李四", "0", QString(), false);
    addUser("3003", "老赵", "31", "北京汽配");
    addUser("3004", "小钱", "31", "北京汽配");
    addUser("3005", "孙总", "32", "中国汽车");
    addUser("3006", "周工", "33", "广州汽配");
    addUser("3007", "吴经理", "31", "北京汽配", true, 2);
    addUser("3008", "QPmaster", "34", "沪东配件");
}

void TestChatRoomWidget::init()
{
    m_server.clearRequests();
    // Removes the handler of an earlier test, which would otherwise go on answering in this one.
    m_server.setHandler(nullptr);
    m_server.setDefaultReply(ok(QVariantMap()));
    // Users the store lacks stay unknown unless a test says otherwise.
    m_server.setReply(QString::fromLatin1(kUserInfo), failed());
    m_im->clear();
    // The chooser is set on the class and outlives a panel. inviteAddsOnlyNewMembers() installs
    // one that refers to its local variables, so it must not be left in place.
    ChatRoomWidget::setMemberChooser(nullptr);
}

void TestChatRoomWidget::cleanup()
{
    // Running tasks are waited for first, so that none reaches into the next test.
    settle();
    QCoreApplication::sendPostedEvents();
    // Objects given to deleteLater() are destroyed only when this event type is asked for or an
    // event loop takes them, so it is named here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestChatRoomWidget::cleanupTestCase()
{
    HVPlatform::instance()->uninit();
}

// Adds a room with a new id: the prefix decides its kind, and the counter is appended, so "jzt_1_"
// becomes "jzt_1_1" for the first room. Returns the store's own object, so a test sees later
// changes through the pointer.
HVSession* TestChatRoomWidget::addRoom(
    const QString& prefix, const QStringList& members, const QStringList& admins, const QString& unionId)
{
    HVSession room;
    room.setID(prefix + QString::number(++m_rooms));
    room.setType(HV_SESSION_ROOM);
    for (const QString& id : members)
        room.addUser(id);
    for (const QString& id : admins)
        room.addAdmin(id);
    // The union id is written to the stored session and not to the local one, as the panel reads
    // the stored one. It has to be there before setRoomId().
    HVSession* stored = ctx()->OnAddSession(room);
    if (stored && !unionId.isEmpty())
        ChatSession(stored).setUnionId(unionId);
    return stored;
}

// Plays the arrival of a notice. The event carries ids only, the room's and the message's, so the
// notice has to be in the session's list before the panel is told.
void TestChatRoomWidget::deliverNotice(ChatRoomWidget& panel, const QString& room, const QString& sender,
    const QString& businessType, const QString& linkNo)
{
    HVSession* session = ctx()->GetSession(room);
    NoticeMessage notice;
    // The length of the list makes the id unique within the room: the first notice in an empty
    // room ends in "_n0", the next in "_n1".
    notice.setID(room + QStringLiteral("_n") + QString::number(session->getMsgList().size()));
    notice.setSessionId(room);
    notice.setSenderId(sender);
    notice.setBusinessType(businessType);
    notice.setContentParam(QStringLiteral("linkNo"), linkNo);
    session->addMessage(notice);
    HVEventMessage event;
    event.setID(room);
    event.setInfoString(notice.getID());
    // The panel's slot is called directly, so the reaction starts before this function returns.
    panel.onUpdateMember(16, event);
}

void TestChatRoomWidget::treeGroupsByOrganisation()
{
    // 3999 is unknown and cannot be fetched: not listed, but counted.
    HVSession* room = addRoom("jzt_1_", { "3003", kMe, "3999", "3002", "3006", "3004", "3007" }, { "3005" });
    ChatRoomWidget panel;
    panel.setRoomId(room->getID());
    const QStringList expected { QStringLiteral("中国汽车:3005"), QStringLiteral("北京汽配*:3007"),
        QStringLiteral("北京汽配:3003,3004"), QStringLiteral("广州汽配:3006"), QStringLiteral("镇江汽配:1001"),
        QStringLiteral("个人用户:3002") };
    // The admin's organisation comes first, although 中国汽车 (ZGQC) would sort late. The strict
    // heading follows, then the others by initials, 北京 (B), 广州 (G), 镇江 (Z), and the personal users
    // last.
    QCOMPARE(treeText(panel), expected);
    // Seven listed members and the admin make 8. The admin counts although addRoom() did not add
    // 3005 as a member, and so does the unknown 3999.
    QCOMPARE(panel.labelTitle->text(), QStringLiteral("聊天成员(8)"));
    // The look-up of 3999 has to have happened and failed before the second comparison, or an
    // unchanged tree would prove nothing.
    QVERIFY(m_server.waitForRequests(QString::fromLatin1(kUserInfo), 1));
    settle();
    QCOMPARE(treeText(panel), expected);
    // chopped(1) takes the star off, leaving the plain name. Two headings have that name, and the
    // strict one stands first, so it is the one found.
    QVERIFY(organRow(panel, QStringLiteral("北京汽配*").chopped(1))->strictBadge() != nullptr);

    // An admin's row carries the mark.
    ChatRoomItemWidget* admin = memberRow(panel, "3005");
    QVERIFY(admin->isAdmin());
    // U+2068 and U+2069 isolate the name, so direction marks in a nick cannot reorder the text
    // around it. The admin mark stands outside the isolated part, and the tool tip goes without
    // it.
    QCOMPARE(admin->nameLabel()->text(), QStringLiteral("\u2068孙总\u2069 (群主)"));
    QCOMPARE(admin->toolTip(), QStringLiteral("\u2068孙总\u2069"));
    QCOMPARE(memberRow(panel, "3003")->nameLabel()->text(), QStringLiteral("\u2068老赵\u2069"));
}

void TestChatRoomWidget::searchMatchesNickOrOrganisation_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("shown");
    // 汽配 has the initials QP too, so more rows would appear here if initials were searched. Only
    // the nick QPmaster contains the key.
    QTest::newRow("nick, any case") << QStringLiteral("qp") << QStringList { QStringLiteral("沪东配件:3008") };
    QTest::newRow("organisation") << QStringLiteral("汽配")
                                  << QStringList { QStringLiteral("北京汽配:3003"), QStringLiteral("广州汽配:3006") };
    QTest::newRow("no pinyin initials") << QStringLiteral("bjqp") << QStringList();
    // By initials 中国汽车 (ZGQC) comes last, though 中 is the smallest code unit.
    QTest::newRow("cleared") << QString()
                             << QStringList { QStringLiteral("北京汽配:3003"), QStringLiteral("广州汽配:3006"),
                                    QStringLiteral("沪东配件:3008"), QStringLiteral("中国汽车:3005"),
                                    QStringLiteral("个人用户:3002") };
}

void TestChatRoomWidget::searchMatchesNickOrOrganisation()
{
    QFETCH(QString, key);
    QFETCH(QStringList, shown);
    HVSession* room = addRoom("jzt_1_", { "3003", "3006", "3008", "3005", "3002" });
    ChatRoomWidget panel;
    panel.setRoomId(room->getID());
    // Setting an empty text on an empty field changes nothing and sends no signal. Typing "x"
    // first makes the "cleared" row remove a real filter.
    panel.lineEditSearch->setText(QStringLiteral("x"));
    panel.lineEditSearch->setText(key);
    QStringList tree = treeText(panel);
    // 沪 sorts after 广 both by code unit and by initials (H after G).
    QCOMPARE(tree, shown);
    // The title counts the room's members, not the rows that the filter left.
    QCOMPARE(panel.labelTitle->text(), QStringLiteral("聊天成员(5)"));
}

// Chat is offered on anyone's row but my own. Removal needs me to be an admin, and is not offered
// for another admin or for myself.
void TestChatRoomWidget::rowButtonsOnHover_data()
{
    QTest::addColumn<bool>("iAmAdmin");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("chat");
    QTest::addColumn<bool>("remove");
    QTest::newRow("admin, other member") << true << "3001" << true << true;
    QTest::newRow("admin, own row") << true << kMe << false << false;
    QTest::newRow("admin, another admin") << true << "3005" << true << false;
    QTest::newRow("member, other member") << false << "3001" << true << false;
    QTest::newRow("member, own row") << false << kMe << false << false;
}

void TestChatRoomWidget::rowButtonsOnHover()
{
    QFETCH(bool, iAmAdmin);
    QFETCH(QString, row);
    QFETCH(bool, chat);
    QFETCH(bool, remove);
    QStringList admins { "3005" };
    if (iAmAdmin)
        admins << kMe;
    HVSession* room = addRoom("jzt_1_", { kMe, "3001" }, admins);
    ChatRoomWidget panel;
    panel.setRoomId(room->getID());
    ChatRoomItemWidget* item = memberRow(panel, row);
    QVERIFY(item);
    QVERIFY(item->chatButton()->isHidden() && item->deleteButton()->isHidden());
    // The buttons were hidden before, so what shows now is the effect of the pointer entering the
    // row.
    hover(item, true);
    QCOMPARE(!item->chatButton()->isHidden(), chat);
    QCOMPARE(!item->deleteButton()->isHidden(), remove);
    hover(item, false);
    QVERIFY(item->chatButton()->isHidden() && item->deleteButton()->isHidden());
}

// The expected ids show how the private conversation is named. In organ_0_31_22_3003_1001, 31 and
// 22 are the two users' organisations, 3003 and 1001 the users. In an alliance room the prefix
// becomes union and its id takes the place of the 0, as in union_7_33_22_3006_1001.
void TestChatRoomWidget::memberChatOpensThePrivateConversation_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("unionId");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("byAvatar");
    QTest::addColumn<QString>("opened");
    QTest::newRow("new conversation") << "3003" << QString() << false << false << "organ_0_31_22_3003_1001";
    QTest::newRow("conversation held already") << "3004" << QString() << true << false << "organ_0_31_22_3004_1001";
    QTest::newRow("alliance room") << "3006" << "7" << false << false << "union_7_33_22_3006_1001";
    QTest::newRow("by the avatar") << "3005" << QString() << false << true << "organ_0_32_22_3005_1001";
    // My own row has no chat button, so this goes by the avatar. The empty id means that nothing
    // may open.
    QTest::newRow("own row") << kMe << QString() << false << true << QString();
}

void TestChatRoomWidget::memberChatOpensThePrivateConversation()
{
    QFETCH(QString, member);
    QFETCH(QString, unionId);
    QFETCH(bool, known);
    QFETCH(bool, byAvatar);
    QFETCH(QString, opened);
    // The conversation is put into the store before the click, so the panel has to find it there
    // and must not create it again.
    if (known) {
        HVSession held;
        held.setID(opened);
        held.setType(HV_SESSION_ROOM);
        QVERIFY(ctx()->OnAddSession(held));
    }
    HVSession* room = addRoom("jzt_1_", { kMe, member }, {}, unionId);
    ChatRoomWidget panel;
    panel.setRoomId(room->getID());
    ChatRoomItemWidget* row = memberRow(panel, member);
    QVERIFY(row);
    // Started after the panel was built and before the click, so it holds only what the click
    // caused.
    QSignalSpy events(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived);

    hover(row, true);
    if (byAvatar)
        QTest::mouseClick(row->avatar(), Qt::LeftButton);
    else
        QTest::mouseClick(row->chatButton(), Qt::LeftButton);

    QStringList requests;
    for (const QList<QVariant>& event : qAsConst(events)) {
        // This 1001 is the number of the event and has nothing to do with the user id in kMe,
        // which looks the same.
        if (event.at(0).toUInt() == 1001)
            requests << event.at(1).value<HVEventMessage>().getID();
    }
    // The message page is asked to open the two members' own conversation,
    // made on the server first unless it is held already.
    QCOMPARE(requests, opened.isEmpty() ? QStringList() : QStringList { opened });
    const QStringList expectedChanges
        = known || opened.isEmpty() ? QStringList() : QStringList { QStringLiteral("create ") + opened };
    // The order to create the room is already recorded when the click returns, so no waiting is
    // needed.
    QCOMPARE(m_im->changes(), expectedChanges);
    if (!opened.isEmpty())
        QVERIFY(ctx()->GetSession(opened));
}

// The prefix decides both whether members may be added and how the exit button is worded. An admin
// can add but not leave, and someone outside the room can do neither.
void TestChatRoomWidget::panelButtonsByRoomKind_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("member");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("exit");
    QTest::addColumn<QString>("exitText");
    QTest::newRow("organisation chat") << "organ_0_" << true << false << false << true << "删除并退出";
    QTest::newRow("union chat") << "union_" << true << false << false << true << "删除并退出";
    QTest::newRow("group") << "jzt_1_" << true << false << true << true << "退出主题群";
    QTest::newRow("keyed group") << "jzt_3_k_" << true << false << true << true << "退出主题群";
    QTest::newRow("co-room") << "hctcoroom_" << true << false << true << true << "删除并退出";
    QTest::newRow("admin") << "jzt_1_" << true << true << true << false << "退出主题群";
    QTest::newRow("not a member") << "jzt_1_" << false << false << false << false << "退出主题群";
}

void TestChatRoomWidget::panelButtonsByRoomKind()
{
    QFETCH(QString, prefix);
    QFETCH(bool, member);
    QFETCH(bool, admin);
    QFETCH(bool, add);
    QFETCH(bool, exit);
    QFETCH(QString, exitText);
    QStringList members { "3001" };
    if (member)
        members << kMe;
    HVSession* room = addRoom(prefix, members, admin ? QStringList { kMe } : QStringList());
    ChatRoomWidget panel;
    // Choosing the room sets the buttons. Their state is read with isHidden() because the panel
    // itself is not shown.
    panel.setRoomId(room->getID());
    QCOMPARE(!panel.pushButtonAdd->isHidden(), add);
    QCOMPARE(!panel.pushButtonDelAndExit->isHidden(), exit);
    QCOMPARE(panel.pushButtonDelAndExit->text(), exitText);
    // A rebuild keeps the admin's exit button hidden.
    panel.updateMemberTree(room->getID());
    QCOMPARE(!panel.pushButtonDelAndExit->isHidden(), exit);
}

void TestChatRoomWidget::exitAsksFirst()
{
    HVSession* room = addRoom("jzt_1_", { kMe, "3001" });
    ChatRoomWidget panel;
    panel.setRoomId(room->getID());
    MessageBoxWatcher boxes;
    // The watcher answers a message box by the object name of the button to press.
    boxes.answer = QStringLiteral("msgBox_btnCancel");
    panel.pushButtonDelAndExit->click();
    // After cancelling nothing may have been sent. The same click is then repeated with the other
    // answer.
    QVERIFY(m_im->quits.isEmpty());
    boxes.answer = QStringLiteral("msgBox_btnYes");
    panel.pushButtonDelAndExit->click();
    QCOMPARE(m_im->quits, QStringList { room->getID() });
    // Index 1 is the second box, since the cancelled one was recorded too. value() gives an empty
    // string if there was no second box, so the comparison fails without an assertion in the list.
    QCOMPARE(boxes.texts.value(1), QStringLiteral("退出后将不会再接收此群聊消息，确认退出该聊天室？"));
    // Leaving is announced with the same business type as being removed.
    QCOMPARE(m_im->sent().value(0).businessType, QStringLiteral("muc_removemember"));
}

// chosen is what the chooser returns, changes those who are really added. Members already in the
// room and users the store lacks drop out. In the notice the added names are joined by 、, and 李四
// stands without an organisation because a personal user has none.
void TestChatRoomWidget::inviteAddsOnlyNewMembers_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("notice");
    // Each name of a user's choosing cleaned and isolated, as rows show it.
    QTest::newRow("two new") << QStringList { "3001", "3002", "3003" } << QStringList { "3001", "3002" }
                             << QStringLiteral("\u2068王五\u2069-\u2068乙公司\u2069 邀请 \u2068张三\u2069-\u2068甲公司\u2069、"
                                               "\u2068李四\u2069 加入群聊");
    QTest::newRow("existing only") << QStringList { "3003" } << QStringList() << QString();
    QTest::newRow("unknown user skipped") << QStringList { "3999", "3001" } << QStringList { "3001" }
                                          << QStringLiteral("\u2068王五\u2069-\u2068乙公司\u2069 邀请 "
                                                            "\u2068张三\u2069-\u2068甲公司\u2069 加入群聊");
    QTest::newRow("names written to mislead") << QStringList { "3009" } << QStringList { "3009" }
                                              << QStringLiteral("\u2068王五\u2069-\u2068乙公司\u2069 邀请 "
                                                                "\u2068赵六\u2069-\u2068丙公司\u2069 加入群聊");
    QTest::newRow("nothing chosen") << QStringList() << QStringList() << QString();
}

void TestChatRoomWidget::inviteAddsOnlyNewMembers()
{
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, changes);
    QFETCH(QString, notice);
    // The store lasts for all the rows, so the user is added only once. The nick contains a
    // right-to-left override, a line break and a combining grapheme joiner, the organisation a
    // Hangul filler and a zero-width space. The notice has to show plain 赵六 and 丙公司.
    if (!ctx()->GetUser("3009"))
        addUser("3009", QStringLiteral("赵\u202e六\n\u034f"), "39", QStringLiteral("丙\u3164公司\u200b"));
    HVSession* room = addRoom("jzt_3_k_", { kMe, "3003" }, {}, QStringLiteral("5"));
    const QString id = room->getID();
    // Starts at a value that is no group id, so the check below also fails if the chooser was
    // never called.
    int chooserUnion = -1;
    // Takes the place of the selection dialog. It refers to local variables of this function,
    // which is why init() takes it away before the next test.
    ChatRoomWidget::setMemberChooser([&](QWidget*, int unionId) {
        chooserUnion = unionId;
        return chosen;
    });
    ChatRoomWidget panel;
    panel.setRoomId(id);
    panel.pushButtonAdd->click();
    // The union id is stored as the text "5" and reaches the chooser as a number.
    QCOMPARE(chooserUnion, 5);
    QStringList expected;
    for (const QString& member : changes)
        expected << QStringLiteral("add ") + id + ' ' + member;
    settle();
    QTRY_COMPARE(m_im->changes(), expected);
    for (const QString& member : changes)
        QVERIFY(memberRow(panel, member));
    QCOMPARE(panel.labelTitle->text(), QStringLiteral("聊天成员(%1)").arg(2 + changes.size()));
    const QList<Sent> sent = m_im->sent();
    // When nobody was added, nothing may be announced in the room.
    if (notice.isEmpty()) {
        QVERIFY(sent.isEmpty());
        return;
    }
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).room, id);
    QCOMPARE(sent.at(0).businessType, QStringLiteral("muc_addmember"));
    QCOMPARE(sent.at(0).subtype, QStringLiteral("all"));
    QCOMPARE(sent.at(0).sender, QString::fromLatin1(kMe));
    QCOMPARE(sent.at(0).text, notice);
}

// A removal needs both the user's yes and the server's. In the cancelled row the server would
// agree, so only the answer in the box can stop it.
void TestChatRoomWidget::removeAfterTheServerAgrees_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("serverAgrees");
    QTest::newRow("removed") << "msgBox_btnYes" << true;
    QTest::newRow("refused by the server") << "msgBox_btnYes" << false;
    QTest::newRow("cancelled") << "msgBox_btnCancel" << true;
}

void TestChatRoomWidget::removeAfterTheServerAgrees()
{
    QFETCH(QString, answer);
    QFETCH(bool, serverAgrees);
    // The reply is chosen before the click, because the request goes out as soon as the question
    // is answered.
    m_server.setReply(QString::fromLatin1(kRemove), serverAgrees ? ok(QVariantMap()) : failed());
    HVSession* room = addRoom("jzt_1_", { kMe, "3001", "3003" }, { kMe });
    const QString id = room->getID();
    ChatRoomWidget panel;
    panel.setRoomId(id);
    MessageBoxWatcher boxes;
    boxes.answer = answer;
    // The row has to be hovered first, as its delete button is hidden until then.
    ChatRoomItemWidget* row = memberRow(panel, "3001");
    hover(row, true);
    row->deleteButton()->click();
    QTRY_COMPARE(boxes.texts, QStringList { QStringLiteral("确认移出该聊天成员？") });
    const bool asked = answer == QLatin1String("msgBox_btnYes");
    if (asked)
        QVERIFY(m_server.waitForRequests(QString::fromLatin1(kRemove), 1));
    settle();
    // Counted after the pool is idle, so that a request sent by mistake after cancelling would be
    // seen.
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kRemove)), asked ? 1 : 0);
    // Only now may the store, the tree, the chat server and the notice change. In the other two
    // cases all four stay as they were.
    const bool removed = asked && serverAgrees;
    QCOMPARE(room->hasUser("3001"), !removed);
    QCOMPARE(memberRow(panel, "3001") != nullptr, !removed);
    if (!removed) {
        QVERIFY(m_im->sent().isEmpty());
        QVERIFY(m_im->changes().isEmpty());
        return;
    }
    const QVariantMap sent = param(m_server.lastRequest(QString::fromLatin1(kRemove)));
    QCOMPARE(sent.value("roomId").toString(), id);
    // The request names the room and lists the removed users, here a list of one.
    QCOMPARE(sent.value("type").toInt(), 1);
    QCOMPARE(sent.value("buIds").toStringList(), QStringList { "3001" });
    QCOMPARE(m_im->changes(), QStringList { QStringLiteral("remove ") + id + QStringLiteral(" 3001") });
    const QList<Sent> notices = m_im->sent();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).businessType, QStringLiteral("muc_removemember"));
    QCOMPARE(notices.at(0).subtype, QStringLiteral("all"));
    // The link number names the removed user, which is how a receiver of the notice knows whom to
    // take out.
    QCOMPARE(notices.at(0).linkNo, QStringLiteral("3001"));
    QCOMPARE(notices.at(0).text,
        QStringLiteral("\u2068张三\u2069-\u2068甲公司\u2069 被群主 \u2068王五\u2069-\u2068乙公司\u2069 移出群聊"));
    QCOMPARE(panel.labelTitle->text(), QStringLiteral("聊天成员(2)"));
}

// The user moves to another room while the server is still deciding. The removal must be finished
// for the room it was asked in, and the panel must go on showing the new one.
void TestChatRoomWidget::removalFinishesAfterTheRoomChanged()
{
    // The 300 ms delay leaves time to change the room before the answer comes.
    m_server.setReply(QString::fromLatin1(kRemove), FakeRestServer::delayed(300, ok(QVariantMap())));
    HVSession* room = addRoom("jzt_1_", { kMe, "3001" }, { kMe });
    HVSession* next = addRoom("jzt_1_", { kMe, "3003" });
    ChatRoomWidget panel;
    panel.setRoomId(room->getID());
    MessageBoxWatcher boxes;
    panel.onDelMember(QStringLiteral("3001"));
    // The request has to be on its way before the switch, or the test would not cover an answer
    // that comes late.
    QVERIFY(m_server.waitForRequests(QString::fromLatin1(kRemove), 1));
    panel.setRoomId(next->getID());
    QTRY_COMPARE(m_im->sent().size(), 1);
    QVERIFY(!room->hasUser("3001"));
    // The notice goes to the old room, although the panel shows the next one by now.
    QCOMPARE(m_im->sent().at(0).room, room->getID());
    QCOMPARE(m_im->changes(), QStringList { QStringLiteral("remove ") + room->getID() + QStringLiteral(" 3001") });
    // The panel still shows the room it moved to.
    QVERIFY(memberRow(panel, "3003"));
}

// A removal notice is only a message that a member can send. It is applied when it comes from an
// admin or from the person it names, and otherwise the server is asked.
void TestChatRoomWidget::removalNoticeTrustedOnlyFromManagersOrTheLeaver_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("applied");
    QTest::newRow("from an admin") << "3005" << true;
    QTest::newRow("from the leaver") << "3001" << true;
    QTest::newRow("from another member") << "3003" << false;
}

void TestChatRoomWidget::removalNoticeTrustedOnlyFromManagersOrTheLeaver()
{
    QFETCH(QString, sender);
    QFETCH(bool, applied);
    HVSession* room = addRoom("jzt_1_", { kMe, "3001", "3003" }, { "3005" });
    const QString id = room->getID();
    // The server still lists 3001.
    m_server.setReply(
        QString::fromLatin1(kDetail), roomDetail({ member("3001"), member("3003"), member(kMe), member("3005", 1) }));
    ChatRoomWidget panel;
    panel.setRoomId(id);
    // The last argument names 3001 as the one who left, while the sender changes from row to row.
    deliverNotice(panel, id, sender, QStringLiteral("muc_removemember"), QStringLiteral("3001"));
    if (applied) {
        QVERIFY(!room->hasUser("3001"));
        QVERIFY(!memberRow(panel, "3001"));
        // An accepted notice is applied to the local room, and no member list is fetched.
        QCOMPARE(m_server.requestCount(QString::fromLatin1(kDetail)), 0);
        return;
    }
    // A notice from 3003 about 3001 is not applied. It makes the panel fetch the list, and as the
    // server still has 3001 there, the row stays.
    QTRY_COMPARE(m_server.requestCount(QString::fromLatin1(kDetail)), 1);
    settle();
    QVERIFY(room->hasUser("3001"));
    QVERIFY(memberRow(panel, "3001"));
}

// After my own invitation the panel waits before it reloads, and after someone else's it reloads
// at once.
void TestChatRoomWidget::addMemberNoticeReloadsTheMembers_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("delayed");
    QTest::newRow("mine, after a pause") << kMe << true;
    QTest::newRow("another member's, at once") << "3003" << false;
}

void TestChatRoomWidget::addMemberNoticeReloadsTheMembers()
{
    QFETCH(QString, sender);
    QFETCH(bool, delayed);
    // The server lists 3006, who is not in the local room, so a row for 3006 can only come from
    // the reload.
    m_server.setReply(QString::fromLatin1(kDetail), roomDetail({ member(kMe), member("3003"), member("3006") }));
    HVSession* room = addRoom("jzt_1_", { kMe, "3003" });
    ChatRoomWidget panel;
    panel.setRoomId(room->getID());
    QElapsedTimer clock;
    // Started before the notice is delivered, so that the whole pause is measured. The lower limit
    // used below, 1900 ms, is 2000 ms less the 5%.
    clock.start();
    deliverNotice(panel, room->getID(), sender, QStringLiteral("muc_addmember"), QString());
    QTRY_VERIFY_WITH_TIMEOUT(memberRow(panel, "3006"), 10000);
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kDetail)), 1);
    // A coarse timer may fire up to 5% early.
    if (delayed)
        QVERIFY(clock.elapsed() >= 1900);
}

void TestChatRoomWidget::complaintButtonPerBusinessGroup()
{
    // Builds a group's reply from organisation ids alone.
    auto groupReply = [](const QList<int>& organs) {
        QVariantList members;
        for (int organ : organs)
            members << QVariantMap { { "organId", organ } };
        return ok(QVariantMap { { "grpMembers", members } });
    };
    // One handler answers for both groups, told apart by the grpId in the request. The lambda is
    // copied into it, because the handler stays installed after this function has returned, until
    // init() removes it.
    m_server.setHandler([groupReply](const FakeRestServer::Recorded& request) {
        if (request.request.path != QLatin1String(kGroupMembers))
            return failed();
        const int grpId = param(request).value("grpId").toInt();
        // Group 6's answer comes last and lacks 北京汽配.
        return grpId == 5 ? groupReply({ 22, 31, 32 }) : FakeRestServer::delayed(200, groupReply({ 22, 33 }));
    });
    // The union id of a keyed room is the group that is asked for. The two rooms share
    // organisations but belong to different groups, so each panel has to use its own group's
    // answer.
    HVSession* keyed = addRoom("jzt_3_k_", { kMe, "3003", "3005", "3006", "3002" }, {}, QStringLiteral("5"));
    HVSession* other = addRoom("jzt_3_k_", { kMe, "3003", "3006" }, {}, QStringLiteral("6"));
    ChatRoomWidget first;
    first.setRoomId(keyed->getID());
    ChatRoomWidget second;
    second.setRoomId(other->getID());
    QTRY_VERIFY(complaintOffered(first, QStringLiteral("北京汽配")));
    QTRY_VERIFY(complaintOffered(second, QStringLiteral("广州汽配")));
    settle();
    // Rebuilt after group 6 has answered. If the panels shared the latest answer, 北京汽配 would lose
    // its button here and 广州汽配 would gain one.
    first.updateMemberTree(keyed->getID());

    QVERIFY(complaintOffered(first, QStringLiteral("北京汽配")));
    QVERIFY(complaintOffered(first, QStringLiteral("中国汽车")));
    // Organisation 33 is not in group 5, whose list is 22, 31 and 32, so its heading is there
    // without the button.
    QVERIFY(organRow(first, QStringLiteral("广州汽配")) && !complaintOffered(first, QStringLiteral("广州汽配")));
    // Never against my own organisation or the personal users.
    QVERIFY(organRow(first, QStringLiteral("镇江汽配")) && !complaintOffered(first, QStringLiteral("镇江汽配")));
    // The heading is checked first, because complaintOffered() is false for a missing heading as
    // well.
    QVERIFY(organRow(first, QStringLiteral("个人用户")) && !complaintOffered(first, QStringLiteral("个人用户")));
    QVERIFY(organRow(second, QStringLiteral("北京汽配")) && !complaintOffered(second, QStringLiteral("北京汽配")));
    // The organisations are kept per group id, so the later answer for group 6 has not replaced
    // these.
    QCOMPARE(ChatRoomWidget::busiGroupOrganIds(5), QList<int>({ 22, 31, 32 }));

    // The heading's button files the complaint against its organisation.
    m_server.clearRequests();
    // Queued before the click, because the click opens a modal dialog and does not return until it
    // is closed. The lambda runs inside the dialog's own event loop.
    QTimer::singleShot(0, this, [] {
        QTRY_VERIFY(qobject_cast<ComplainDlg*>(QApplication::activeModalWidget()));
        auto* dialog = qobject_cast<ComplainDlg*>(QApplication::activeModalWidget());
        // A complaint from a heading concerns an organisation and not an order, so the order
        // number is hidden.
        QVERIFY(dialog->labelOrderNo->isHidden());
        // Closing the dialog lets the click below return.
        dialog->close();
    });
    organRow(first, QStringLiteral("北京汽配"))->complainButton()->click();
    QTRY_COMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/osss003")), 1);
    // 31 is the organisation of the heading that was clicked.
    QCOMPARE(param(m_server.lastRequest(QStringLiteral("/ctx/tks2/osss003"))).value("organIds").toInt(), 31);

    // Only keyed-group rooms offer complaints.
    HVSession* plain = addRoom("jzt_1_", { kMe, "3003" }, {}, QStringLiteral("5"));
    ChatRoomWidget third;
    third.setRoomId(plain->getID());
    // Without waiting, the button could be missing only because an answer had not come yet.
    settle();
    QVERIFY(organRow(third, QStringLiteral("北京汽配")) && !complaintOffered(third, QStringLiteral("北京汽配")));
}

void TestChatRoomWidget::unknownUsersFetchedOnceInTheBackground()
{
    // 4001 is found after 100 ms and 4002 is refused. The delay makes sure that the first
    // comparison sees the tree before the answer.
    m_server.setHandler([](const FakeRestServer::Recorded& request) {
        if (request.request.path != QLatin1String(kUserInfo))
            return ok(QVariantMap());
        const QString buId = param(request).value("buId").toString();
        if (buId != QLatin1String("4001"))
            return failed();
        return FakeRestServer::delayed(100,
            ok(QVariantMap { { "userId", 4001 }, { "buId", "4001" }, { "organId", 33 }, { "organName", "广州汽配" },
                { "organAbbr", "广汽配" }, { "nickName", "新人" }, { "mode", 0 } }));
    });
    HVSession* room = addRoom("jzt_1_", { kMe, "4001", "4002", "3006" });
    ChatRoomWidget panel;
    panel.setRoomId(room->getID());
    // Built at once from what is known.
    QCOMPARE(treeText(panel), QStringList({ QStringLiteral("广州汽配:3006"), QStringLiteral("镇江汽配:1001") }));
    // The row for 4001 appears by itself, with no new call from the test. It goes under the
    // heading that 3006 already has, since both belong to organisation 33.
    QTRY_COMPARE_WITH_TIMEOUT(
        treeText(panel), QStringList({ QStringLiteral("广州汽配:4001,3006"), QStringLiteral("镇江汽配:1001") }), 10000);
    settle();
    // 4002 is still unknown at this rebuild, so this is where a second request would be made. The
    // expected 2 are one for 4001 and one for 4002.
    panel.updateMemberTree(room->getID());
    settle();
    // Each unknown user was asked for once, even after more rebuilds.
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kUserInfo)), 2);
}

// Starts with a room that has rows, so the empty tree afterwards shows that the old rows were
// cleared.
void TestChatRoomWidget::unknownRoomLeavesTheTreeEmpty()
{
    HVSession* room = addRoom("jzt_1_", { kMe, "3001" });
    ChatRoomWidget panel;
    panel.setRoomId(room->getID());
    QVERIFY(memberRow(panel, "3001"));
    panel.setRoomId(QStringLiteral("jzt_1_nosuchroom"));
    QCOMPARE(panel.treeWidgetChatMemberList->topLevelItemCount(), 0);
    QCOMPARE(panel.labelTitle->text(), QStringLiteral("聊天成员(0)"));
    HVEventMessage event;
    event.setID(QStringLiteral("jzt_1_nosuchroom"));
    // An event for a room the store does not have must be taken without a crash and without adding
    // rows.
    panel.onUpdateMember(20, event);
    QCOMPARE(panel.treeWidgetChatMemberList->topLevelItemCount(), 0);
}

void TestChatRoomWidget::rowFollowsProfileUpdates()
{
    // These two users are used in this test alone. Their nicks are changed in the store and stay
    // changed, which would upset other tests if it were done to the common users.
    addUser("3101", "赵", "31", "北京汽配");
    addUser("3102", "钱", "31", "北京汽配");
    HVSession* room = addRoom("jzt_1_", { kMe, "3101", "3102" }, { "3102" });
    ChatRoomWidget panel;
    panel.setRoomId(room->getID());
    // Forty wide characters, too long for either row, so both names have to be cut.
    const QString longNick(40, QChar(0x540D));
    ctx()->GetUser("3101")->setNick(longNick);
    ctx()->GetUser("3102")->setNick(longNick);
    // Both nicks have changed, but only 3101 is announced. The row of 3102 must keep its old text
    // until its own id is named.
    EventUpdateUI::instance()->notifyUpdateUI(QStringLiteral("3101"));
    ChatRoomItemWidget* member = memberRow(panel, "3101");
    ChatRoomItemWidget* admin = memberRow(panel, "3102");
    // The tool tip keeps the whole nick even though the label is cut.
    QCOMPARE(member->toolTip(), QStringLiteral("\u2068") + longNick + QStringLiteral("\u2069"));
    // Cut, then isolated whole.
    QVERIFY(member->nameLabel()->text().endsWith(QStringLiteral("\u2026\u2069")));
    QVERIFY(member->nameLabel()->text().size() < longNick.size());
    // Another user's update leaves the row alone.
    QCOMPARE(admin->nameLabel()->text(), QStringLiteral("\u2068钱\u2069 (群主)"));
    EventUpdateUI::instance()->notifyUpdateUI(QStringLiteral("3102"));
    // The admin mark adds 5 characters, a space and the four of (群主), which the last check takes
    // off again. The isolating marks and the ellipsis are in both labels and cancel out, so the
    // nicks themselves are compared.
    QVERIFY(admin->nameLabel()->text().endsWith(QStringLiteral("\u2026\u2069 (群主)")));
    // The admin's nick gets less room than a member's.
    QVERIFY(admin->nameLabel()->text().size() - 5 < member->nameLabel()->text().size());
}

QTEST_MAIN(TestChatRoomWidget)
#include "tst_chatroomwidget.moc"
