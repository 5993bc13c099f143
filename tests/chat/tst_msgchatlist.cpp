// The conversation list: rows at start and their order, pinned rows, row
// menus, unread counts on selection, rows brought back or moved by events
// and notices, search, closing, the unread total, the staff's service
// sessions and the lazy detail loads.
#include "Announcement.h"
#include "ApiServiceBase.h"
#include "CChatListBase.h"
#include "CHVList.h"
#include "CLineEditSearch.h"
#include "CListItemWidgetData.h"
#include "CMsgChatList.h"
#include "CStickMsgItem.h"
#include "ChatListItemWidget.h"
#include "FakeRestServer.h"
#include "HVAvatar.h"
#include "HVConfiger.h"
#include "HVContextServiceImpl.h"
#include "HVOrganize.h"
#include "HVSessionListManager.h"
#include "JsOperations.h"
#include "MsgPageFixture.h"
#include "PlainCodec.h"
#include "PushMessageReceiver.h"
#include "ServiceOrganInfo.h"
#include "ServicePhoneWnd.h"
#include "SessionData.h"
#include "TestHome.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSemaphore>
#include <QThread>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

using namespace msgpage;

namespace {

// A session update of id, once every task it started is done and the
// events it posted are handled.
bool updatedAndSettled(const QString& id)
{
    sendEvent(19, id);
    if (!QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 20000))
        return false;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return true;
}

// The list on screen at the width the main window gives it.
bool shownAtItsSize(CMsgChatList& list)
{
    list.resize(261, 400);
    list.show();
    return QTest::qWaitForWindowExposed(&list);
}

constexpr auto kServiceRoom = "jzt_0_service";
const QString kMyBuid = QStringLiteral("1001");

FakeRestServer::Reply ok(const QVariant& result)
{
    return FakeRestServer::json(
        QVariantMap { { QStringLiteral("retCode"), QStringLiteral("200") }, { QStringLiteral("result"), result } });
}

// A test's own answers end with it.
struct HandlerGuard
{
    FakeRestServer& server;
    ~HandlerGuard() { server.setHandler({}); }
};

// The room service's newest line of each room, written at the time timeOf
// gives it; any other request gets the service room.
FakeRestServer::Reply newestLineReply(
    const FakeRestServer::Recorded& call, const std::function<qint64(const QString&)>& timeOf)
{
    if (!call.request.path.endsWith(QLatin1String("/rms004")))
        return ok(QVariantMap { { QStringLiteral("roomId"), QString::fromLatin1(kServiceRoom) } });
    const QString room = call.map().value(QStringLiteral("param")).toMap().value(QStringLiteral("roomId")).toString();
    const QVariantMap record { { QStringLiteral("sengderJid"), QStringLiteral("2002") },
        { QStringLiteral("timePeg"), timeOf(room) }, { QStringLiteral("body"), QStringLiteral("hi") } };
    return ok(QVariantMap { { QStringLiteral("roomId"), room }, { QStringLiteral("msgList"), QVariantList { record } } });
}

// A room's history as the room service keeps it, oldest first: each line's
// sender and whether the user is on its read list.
struct HistoryLine
{
    QString sender;
    bool readByMe = false;
};
using History = QList<HistoryLine>;

// The service's answer to a request for a room's lines: the newest, as
// many as the request's size, newest first; or, asked oldest first, those
// written after its time peg. Line i written at start + i seconds (an hour
// ago by default), with the id "line<i>".
FakeRestServer::Reply historyReply(
    const FakeRestServer::Recorded& call, const QString& roomId, const History& history, qint64 start = 0)
{
    const QVariantMap param = call.map().value(QStringLiteral("param")).toMap();
    const int size = param.value(QStringLiteral("size")).toInt();
    const bool forward = param.value(QStringLiteral("orderMode")).toString() == QLatin1String("asc");
    const qint64 peg = param.value(QStringLiteral("timePeg")).toLongLong();
    if (start == 0)
        start = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    QVariantList records;
    const auto record = [&](int i) {
        const QString id = QStringLiteral("line%1").arg(i);
        return QVariantMap { { QStringLiteral("sengderJid"), history.at(i).sender },
            { QStringLiteral("timePeg"), start + i * 1000 }, { QStringLiteral("body"), id + QStringLiteral("|") + id },
            { QStringLiteral("roommates"), QStringLiteral("1001,2002") },
            { QStringLiteral("readmates"), history.at(i).readByMe ? QStringLiteral("2002,1001") : QString() } };
    };
    if (forward) {
        for (int i = 0; i < history.size() && records.size() < size; ++i) {
            if (start + i * 1000 > peg)
                records << record(i);
        }
    } else {
        for (int i = history.size() - 1; i >= 0 && records.size() < size; --i)
            records << record(i);
    }
    return ok(QVariantMap { { QStringLiteral("roomId"), roomId }, { QStringLiteral("msgList"), records } });
}

// lines of another, the newest last.
History othersLines(int lines)
{
    History history;
    for (int i = 0; i < lines; ++i)
        history << HistoryLine { QStringLiteral("2002"), false };
    return history;
}

// Line i of a history written from start, as the chat server delivers it
// from the user's offline store (kept) or a join's history.
HVMessage deliveredLine(const QString& roomId, const History& history, int i, qint64 start, bool kept = true)
{
    HVMessage line;
    line.setID(QStringLiteral("line%1").arg(i));
    line.setType(1);
    line.setSessionId(roomId);
    line.setSenderId(history.at(i).sender);
    line.setBody(QStringLiteral("line%1").arg(i));
    line.setTime(static_cast<unsigned long long>(start + i * 1000));
    line.setDelay(true);
    line.setKept(kept);
    return line;
}

// A line of the room written at time (milliseconds), stored as it came.
void addLineAt(const QString& sessionId, const QString& id, qint64 time)
{
    HVMessage message;
    message.setID(id);
    message.setType(1);
    message.setSessionId(sessionId);
    message.setSenderId(QStringLiteral("2002"));
    message.setBody(QStringLiteral("hello"));
    message.setTime(static_cast<unsigned long long>(time));
    ctx()->OnAddMessage(message, false);
}

// A room this home's store held at login, with one line of another
// member's written at time (milliseconds); that line is returned.
HVMessage holdRoomAtLogin(RecordingPersistence* store, const QString& roomId, qint64 time)
{
    HVMessage old;
    old.setID(QStringLiteral("old"));
    old.setType(1);
    old.setSessionId(roomId);
    old.setSenderId(QStringLiteral("2002"));
    old.setTime(static_cast<unsigned long long>(time));
    old.setSendStatus(HVMessage::Sent);
    store->stored[roomId].insert(old.getID(), old);
    HVSession stored;
    stored.setID(roomId);
    stored.setType(HV_SESSION_ROOM);
    stored.setLastTime(old.getTime());
    ctx()->OnBatchSession({ { roomId, stored } });
    return old;
}

struct SingleGroupGuard
{
    QString saved = HVConfiger::instance()->getSingleGroup();
    ~SingleGroupGuard() { HVConfiger::instance()->setSingleGroup(saved); }
};

QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QString() : action->text());
    return texts;
}

void addNotice(const QString& id, int category, const QVariant& readed)
{
    HVMessage notice;
    notice.setID(id);
    notice.setExtendParam(QStringLiteral("msg_map"),
                          QVariantMap { { QStringLiteral("noticeType"), category },
                                        { QStringLiteral("content"), id } },
                          QStringLiteral("business"));
    if (readed.isValid())
        notice.setExtendParam(QStringLiteral("Readed"), readed, QStringLiteral("business"));
    ctx()->OnAddNotifyMessage(notice);
}

} // namespace

Q_DECLARE_METATYPE(History)

class TestMsgChatList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsAtStartInRecencyOrder_data();
    void rowsAtStartInRecencyOrder();
    void pinnedRowsStayAboveUserPins();
    void pinsComeBackWithTheList();
    void rowMenus_data();
    void rowMenus();
    void selectingResetsUnread();
    void badgeCountsEachUnreadMessageOnce();
    void roomBroughtByItsFirstMessagesCountsEachOnce();
    void roomListedWithoutItsLinesShowsItsNewestLine_data();
    void roomListedWithoutItsLinesShowsItsNewestLine();
    void wideBadgeLeavesTheTitleClear_data();
    void wideBadgeLeavesTheTitleClear();
    void roomsStoredWithoutTheirLinesGetThem_data();
    void roomsStoredWithoutTheirLinesGetThem();
    void historyOfOneMillisecondKeepsItsOrder();
    void newHomeCountsNothingItsHistoryBrings_data();
    void newHomeCountsNothingItsHistoryBrings();
    void newHomeCountsAlikeWhateverComesFirst_data();
    void newHomeCountsAlikeWhateverComesFirst();
    void linesThatComeWhileTheHistoryIsAskedCountOnce_data();
    void linesThatComeWhileTheHistoryIsAskedCountOnce();
    void roomNewToTheRunningClientCountsWhatCameLive_data();
    void roomNewToTheRunningClientCountsWhatCameLive();
    void roomsHeldBeforeCountWhatCameWithoutHistory();
    void aRoomPastTheLoginsPagesMarksWhatItLeftOut();
    void pinnedRowClicks();
    void messageBringsBackOrMovesRow_data();
    void messageBringsBackOrMovesRow();
    void sessionOpenAndPushEventsMoveRows();
    void roomsTheServerListsComeInByLastActivity();
    void manyRoomsOfOneListComeInByLastActivity();
    void rowsRankByTheFullTimeOfTheirNewestLine();
    void linesKeptWhileAwayDoNotLiftTheirRooms();
    void aLineMovesItsRowAlone_data();
    void aLineMovesItsRowAlone();
    void aRowOnTopLeavesTheUsersScrollAlone_data();
    void aRowOnTopLeavesTheUsersScrollAlone();
    void searchNeedsEveryKeyword_data();
    void searchNeedsEveryKeyword();
    void sessionUpdatesHideOrShowRows();
    void closingHidesSessionAndReportsRow();
    void unreadTotal();
    void staffSeeTheirServiceSessionsAndTheirRooms();
    void detailsLoadForRowsInSightAfterScrolling();
    void webPagesReadTheListedSessions();
    void onlyRowsInSightHoldWidgets();
    void idleListLoadsNoDetailsAgain();
    void updateOfAShownRowRepaintsThatRowOnly();
    void aCatchUpThatBringsNothingLeavesItsRowUnpainted();
    void restartedListRepaintsOnlyWhatChanged_data();
    void restartedListRepaintsOnlyWhatChanged();

private:
    QStringList rows(CMsgChatList& list) const
    {
        QStringList order = rowOrder(list.list());
        order.removeAll(QString::fromLatin1(kServiceRoom));
        return order;
    }

    // A shown list and a room new to it whose history the service holds back.
    struct WaitingHistory
    {
        std::unique_ptr<CMsgChatList> list;
        HVSession* room = nullptr;
        // The history requests made before the room was listed.
        int requestsBefore = 0;
    };
    // The service answers the room's history once gate lets it (at most
    // 20 s), anything else with the service room; with atFirstSave, deliver
    // runs as the store saves the room's first line, once, and sets
    // delivered. The room is null when it was not listed.
    WaitingHistory listRoomWhoseHistoryWaits(const QString& roomId, const History& history, qint64 start,
        const std::shared_ptr<QSemaphore>& gate, bool atFirstSave, const std::function<void()>& deliver,
        bool& delivered);

    TestHome m_home;
    FakeRestServer m_server;
    RecordingPersistence* m_store = nullptr;
    QList<QPair<QString, bool>> m_loads;
};

void TestMsgChatList::initTestCase()
{
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVConfiger::instance()->setSingleGroup(QString());
    m_server.setReply(QStringLiteral("/ctx/tks2/cs001"), ok(QVariantMap { { QStringLiteral("roomId"), kServiceRoom } }));

    m_store = new RecordingPersistence;
    // History lines keep their ids (bodies "<id>|<text>").
    HVPlatform::instance()->init(nullptr, m_store, new PlainCodec);
    ctx()->DefineList(QStringLiteral("Session"), new HVSessionListManager);
    ctx()->GetMySelf()->setID(kMyBuid);
    ctx()->GetMySelf()->setPhone(QStringLiteral("13800001001"));
    UserInfo me;
    me.buID = kMyBuid;
    SessionData::setUserInfo(me);
    // The customer-service session is found once per run.
    QVERIFY(ChatSession::getServiceSession());

    qRegisterMetaType<CHVListItem*>();
    CMsgChatList::setDetailLoader([this](const QString& id, bool force) { m_loads.append({ id, force }); });
}

void TestMsgChatList::init()
{
    removeAllSessions();
    HVSession* service = ChatSession::findSession(QString::fromLatin1(kServiceRoom));
    if (!service)
        service = addSession(QString::fromLatin1(kServiceRoom), 0);
    service->setInc(0);
    m_loads.clear();
    m_store->clear();
    SessionData::setCustomerService(false);
    SessionData::setServiceOrganInfo(ServiceOrganInfo());
}

void TestMsgChatList::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
}

void TestMsgChatList::rowsAtStartInRecencyOrder_data()
{
    QTest::addColumn<QString>("singleGroup");
    QTest::addColumn<QStringList>("expected");
    // The push session keeps seconds: t0 + 4 s sits between t0 + 5000 ms and t0 + 3000 ms.
    QTest::newRow("no single group: kind 2 is the service")
        << QString() << QStringList { "#cs", "jzt_1_b", "pushSession_100", "organ_0_1_2_3_4", "jzt_4_7_x", "union_1_2_3_4_5" };
    QTest::newRow("single group: kind 5 is the service")
        << QStringLiteral("7") << QStringList { "#cs", "jzt_0_x", "jzt_1_b", "pushSession_100", "organ_0_1_2_3_4", "union_1_2_3_4_5" };
}

void TestMsgChatList::rowsAtStartInRecencyOrder()
{
    QFETCH(QString, singleGroup);
    QFETCH(QStringList, expected);
    SingleGroupGuard guard;
    HVConfiger::instance()->setSingleGroup(singleGroup);

    const unsigned long long t0 = 1700000000000ull;
    addSession(QStringLiteral("organ_0_1_2_3_4"), t0 + 3000);
    addSession(QStringLiteral("jzt_1_b"), t0 + 5000);
    addSession(QStringLiteral("union_1_2_3_4_5"), t0 + 1000);
    addSession(QStringLiteral("jzt_1_hidden"), t0 + 9000, 0, true);
    addSession(QStringLiteral("abc"), t0 + 8000);
    addSession(QStringLiteral("jzt_0_x"), t0 + 7000);
    addSession(QStringLiteral("jzt_4_7_x"), t0 + 2500);
    addPushSession(100, t0 / 1000 + 4);
    HVSession* noCategory = addSession(QStringLiteral("pushSession_0"), t0 + 9500);
    ChatSession(noCategory).setSubType(0);

    CMsgChatList list;
    QCOMPARE(rows(list), expected);
    // Rooms of business groups are typed apart from ordinary rows.
    QCOMPARE(list.findItemBySessionId(QStringLiteral("union_1_2_3_4_5"))->getItemType(), 1);
    QCOMPARE(list.findItemBySessionId(QStringLiteral("jzt_1_b"))->getItemType(), 0);
    // Details of every row at start (fewer than fifteen), none forced.
    m_loads.removeAll({ QString::fromLatin1(kServiceRoom), false });
    QCOMPARE(m_loads.size(), expected.size() - 1);
    for (const auto& load : qAsConst(m_loads))
        QVERIFY(!load.second);
    // The announcement bar sits between the search box and the rows.
    QCOMPARE(list.mainLayout()->indexOf(list.announcementHost()), 1);
    QVERIFY(list.announcement()->isHidden());
}

void TestMsgChatList::pinnedRowsStayAboveUserPins()
{
    const QStringList ids { "jzt_1_a", "jzt_1_b", "jzt_1_c", "jzt_1_d" };
    for (int i = 0; i < ids.size(); ++i)
        addSession(ids.at(i), 4000 - i * 1000);
    ServiceOrganInfo organ;
    organ.organ.id = 88;
    organ.organ.organAbbr = QStringLiteral("服务商");
    organ.role = 1;
    organ.organ.organName = QStringLiteral("服务商有限公司");
    organ.user.buID = QStringLiteral("5005");
    organ.user.id = 55;
    organ.user.nickName = QStringLiteral("小王");
    organ.user.organID = 88;
    m_server.setReply(QStringLiteral("/ctx/tks2/ofm027"), ok(organ.toMap()));

    CMsgChatList list;
    QVERIFY(!list.serviceOrganRow());
    list.requestStickOrgan();
    QTRY_VERIFY(list.serviceOrganRow());
    auto* organRow = qobject_cast<CStickMsgItem*>(list.list()->itemWidget(list.serviceOrganRow()));
    QCOMPARE(organRow->nameLabel()->text(), QStringLiteral("服务商"));
    QVERIFY(!organRow->roleBadge()->isHidden());
    QCOMPARE(SessionData::getServiceOrganInfo().organ.id, 88);
    // The organisation and its agent enter the context store.
    HVOrganize* stored = ctx()->GetOrg(QStringLiteral("88"));
    QVERIFY(stored);
    QCOMPARE(stored->getName(), QStringLiteral("服务商有限公司"));
    HVUser* agent = ctx()->GetUser(QStringLiteral("5005"));
    QVERIFY(agent);
    QCOMPARE(agent->getNick(), QStringLiteral("小王"));
    QCOMPARE(agent->getOrgsName(), QStringLiteral("服务商"));
    QCOMPARE(agent->getExtID(), 55);

    QSignalSpy stuck(&list, &CChatListBase::sg_chatItemStick);
    for (const QString& id : { ids.at(0), ids.at(1), ids.at(2) }) {
        list.list()->setCurrentItem(list.findItemBySessionId(id));
        list.OnSetStick();
    }
    // The latest pin leads; the earlier pins follow in the order they were pinned.
    QCOMPARE(rows(list), (QStringList { "#cs", "#organ", "jzt_1_c", "jzt_1_a", "jzt_1_b", "jzt_1_d" }));
    QCOMPARE(stuck.size(), 3);
    QCOMPARE(stuck.last().at(1).toBool(), true);
    auto* widget = dynamic_cast<ChatListItemWidget*>(list.findItemBySessionId(ids.at(2))->getWidget());
    QVERIFY(!widget->stickOverlay()->isHidden());

    // Unpinned, a row goes back to its recency place.
    list.list()->setCurrentItem(list.findItemBySessionId(ids.at(2)));
    list.OnCancelStick();
    QCOMPARE(rows(list), (QStringList { "#cs", "#organ", "jzt_1_a", "jzt_1_b", "jzt_1_c", "jzt_1_d" }));
    QVERIFY(widget->stickOverlay()->isHidden());

    // A second reply refreshes the pinned row instead of adding one.
    list.requestStickOrgan();
    QTRY_COMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/ofm027")), 2);
    QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rows(list).count(QStringLiteral("#organ")), 1);
    m_server.setReply(QStringLiteral("/ctx/tks2/ofm027"), FakeRestServer::empty());
}

void TestMsgChatList::pinsComeBackWithTheList()
{
    const QStringList ids { "jzt_1_a", "jzt_1_b", "jzt_1_c", "jzt_1_d" };
    for (int i = 0; i < ids.size(); ++i)
        addSession(ids.at(i), 4000 - i * 1000);
    const QStringList pinned { "#cs", "jzt_1_a", "jzt_1_c", "jzt_1_b", "jzt_1_d" };
    {
        CMsgChatList list;
        // From the row menu; one pinned and unpinned again; then the
        // conversation's own pin (its button, an agreed request).
        list.list()->setCurrentItem(list.findItemBySessionId(ids.at(2)));
        list.OnSetStick();
        list.list()->setCurrentItem(list.findItemBySessionId(ids.at(1)));
        list.OnSetStick();
        list.OnCancelStick();
        list.selectItem(list.findItemBySessionId(ids.at(0)));
        list.onStickItem(true);
        QCOMPARE(rows(list), pinned);
        // Each change is stored at once.
        for (const QString& id : { ids.at(0), ids.at(1), ids.at(2) })
            QVERIFY2(m_store->saved.contains(id), qPrintable(id));
    }
    // The next run's list: the same pins, the newest leading.
    CMsgChatList again;
    QCOMPARE(rows(again), pinned);
    auto* widget = dynamic_cast<ChatListItemWidget*>(again.findItemBySessionId(ids.at(2))->getWidget());
    QVERIFY(!widget->stickOverlay()->isHidden());
}

void TestMsgChatList::rowMenus_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("height");
    QTest::newRow("conversation") << "jzt_1_a" << QStringList { "置顶", "", "关闭会话" } << 60;
    QTest::newRow("pinned conversation") << "stuck" << QStringList { "取消置顶", "", "关闭会话" } << 60;
    QTest::newRow("service organisation") << "#organ" << QStringList { "", "关闭会话" } << 30;
    QTest::newRow("customer service") << "#cs" << QStringList() << -1;
}

void TestMsgChatList::rowMenus()
{
    QFETCH(QString, row);
    QFETCH(QStringList, texts);
    QFETCH(int, height);
    addSession(QStringLiteral("jzt_1_a"), 2000);
    addSession(QStringLiteral("jzt_1_b"), 1000);
    CMsgChatList list;
    list.addServiceOrganRow();

    CHVListItem* target = nullptr;
    if (row == QLatin1String("#cs")) {
        target = list.serviceRow();
    } else if (row == QLatin1String("#organ")) {
        target = list.serviceOrganRow();
    } else if (row == QLatin1String("stuck")) {
        target = list.findItemBySessionId(QStringLiteral("jzt_1_b"));
        list.list()->setCurrentItem(target);
        list.OnSetStick();
    } else {
        target = list.findItemBySessionId(row);
    }
    QVERIFY(target);
    std::unique_ptr<QMenu> menu(list.createContextMenu(target));
    QCOMPARE(menuTexts(menu.get()), texts);
    if (height > 0)
        QCOMPARE(menu->height(), height);
    QCOMPARE(list.isClosable(), !texts.isEmpty());
}

void TestMsgChatList::selectingResetsUnread()
{
    HVSession* chat = addSession(QStringLiteral("jzt_1_chat"), 3000, 5);
    HVSession* group = addPushSession(200, 2);
    group->setInc(9);
    addNotice(QStringLiteral("bg-unread-1"), 200, false);
    addNotice(QStringLiteral("bg-unread-2"), 200, false);
    addNotice(QStringLiteral("bg-read"), 200, true);
    addNotice(QStringLiteral("bg-unflagged"), 200, QVariant());
    addNotice(QStringLiteral("deal-unread"), 100, false);

    CMsgChatList list;
    QSignalSpy clicked(&list, &CChatListBase::sg_chatItemClicked);
    CHVListItem* chatRow = list.findItemBySessionId(chat->getID());

    // Hidden: the selection is reported but nothing is read.
    list.OnItemClicked(chatRow);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(chat->getInc(), 5u);

    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    m_store->clear();
    list.OnItemClicked(chatRow);
    QCOMPARE(chat->getInc(), 0u);
    QVERIFY(m_store->wasSaved(chat->getID(), 0));
    QCOMPARE(list.list()->currentItem(), chatRow);

    // Business-group notices are unread until flagged read, unflagged ones too.
    list.OnItemClicked(list.findItemBySessionId(group->getID()));
    QCOMPARE(group->getInc(), 3u);
    QVERIFY(m_store->wasSaved(group->getID(), 3));
}

void TestMsgChatList::badgeCountsEachUnreadMessageOnce()
{
    HVSession* open = addSession(QStringLiteral("jzt_1_open"), 3000);
    HVSession* other = addSession(QStringLiteral("jzt_1_other"), 2000);
    CMsgChatList list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const auto badgeOf = [&list](HVSession* session) {
        auto* row = dynamic_cast<ChatListItemWidget*>(list.list()->getItemWidget(list.findItemBySessionId(session->getID())));
        return row && !row->badge()->isHidden() ? row->badge()->text() : QString();
    };

    // Two messages to a conversation in the background: two on its badge,
    // and the same message again counts for nothing.
    for (const QString& id : { QStringLiteral("o1"), QStringLiteral("o2"), QStringLiteral("o2") }) {
        addMessage(other->getID(), id, QStringLiteral("2002"));
        sendEvent(16, other->getID(), id);
    }
    QCOMPARE(other->getInc(), 2u);
    QCOMPARE(badgeOf(other), QStringLiteral("2"));

    // The open conversation stays read as its messages arrive.
    list.OnItemClicked(list.findItemBySessionId(open->getID()));
    addMessage(open->getID(), QStringLiteral("p1"), QStringLiteral("2002"));
    sendEvent(16, open->getID(), QStringLiteral("p1"));
    QCOMPARE(open->getInc(), 0u);
    QCOMPARE(badgeOf(open), QString());

    // A click clears the badge at once.
    list.OnItemClicked(list.findItemBySessionId(other->getID()));
    QCOMPARE(other->getInc(), 0u);
    QCOMPARE(badgeOf(other), QString());
    QCOMPARE(list.getUnreadTotal(), 0);
}

void TestMsgChatList::roomBroughtByItsFirstMessagesCountsEachOnce()
{
    // The room's newest line, as the room service keeps it, is fetched for
    // a room that comes without its messages.
    const HandlerGuard guard { m_server };
    const QString roomId = QStringLiteral("jzt_1_brought");
    m_server.setHandler([=](const FakeRestServer::Recorded& call) {
        if (!call.request.path.endsWith(QLatin1String("/rms004")))
            return ok(QVariantMap { { QStringLiteral("roomId"), QString::fromLatin1(kServiceRoom) } });
        // The same two lines, newest first.
        QVariantList records;
        for (const QString& id : { QStringLiteral("2002_k2"), QStringLiteral("2002_k1") }) {
            records << QVariantMap { { QStringLiteral("sengderJid"), QStringLiteral("2002") },
                { QStringLiteral("timePeg"), QDateTime::currentMSecsSinceEpoch() },
                { QStringLiteral("body"), id + QLatin1Char('|') + id } };
        }
        return ok(QVariantMap { { QStringLiteral("roomId"), roomId }, { QStringLiteral("msgList"), records } });
    });
    HVSession* open = addSession(QStringLiteral("jzt_1_reading"), 3000);
    CMsgChatList list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.OnItemClicked(list.findItemBySessionId(open->getID()));

    // Two lines to a room this client has no conversation for: the first
    // brings the room. The room's join then hands both out again from its
    // history.
    const auto deliver = [&](const QString& id) {
        HVMessage message;
        message.setID(id);
        message.setType(2);
        message.setSessionId(roomId);
        message.setSenderId(QStringLiteral("2002"));
        message.setBody(id);
        ctx()->OnAddMessage(message, true);
    };
    for (const QString& id : { QStringLiteral("2002_k1"), QStringLiteral("2002_k2"), QStringLiteral("2002_k1"),
             QStringLiteral("2002_k2") })
        deliver(id);
    QTRY_VERIFY(list.findItemBySessionId(roomId));
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    HVSession* room = ChatSession::findSession(roomId);
    QVERIFY(room);
    QCOMPARE(room->getInc(), 2u);
    auto* row = dynamic_cast<ChatListItemWidget*>(list.list()->getItemWidget(list.findItemBySessionId(roomId)));
    QVERIFY(row);
    QVERIFY(!row->badge()->isHidden());
    QCOMPARE(row->badge()->text(), QStringLiteral("2"));
    QCOMPARE(list.getUnreadTotal(), 2);
}

void TestMsgChatList::roomListedWithoutItsLinesShowsItsNewestLine_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<uint>("unread");
    QTest::newRow("another's line") << QStringLiteral("2002") << 0u;
    QTest::newRow("my own line") << kMyBuid << 0u;
}

// A room this client never stored comes without its lines (the server's
// list at a first login on a new computer, a room made while away): the
// newest line fills its row; read or not on another computer, nothing the
// server kept for the user says it came while she was away, so no badge,
// nothing in the total, and the session is stored so.
void TestMsgChatList::roomListedWithoutItsLinesShowsItsNewestLine()
{
    QFETCH(QString, sender);
    QFETCH(uint, unread);
    const HandlerGuard guard { m_server };
    const QString roomId = QStringLiteral("jzt_1_listed");
    m_server.setHandler([=](const FakeRestServer::Recorded& call) {
        if (!call.request.path.endsWith(QLatin1String("/rms004")))
            return ok(QVariantMap { { QStringLiteral("roomId"), QString::fromLatin1(kServiceRoom) } });
        const QVariantMap record { { QStringLiteral("sengderJid"), sender },
            { QStringLiteral("timePeg"), QDateTime::currentMSecsSinceEpoch() },
            { QStringLiteral("body"), QStringLiteral("newest") } };
        return ok(QVariantMap { { QStringLiteral("roomId"), roomId }, { QStringLiteral("msgList"), QVariantList { record } } });
    });
    CMsgChatList list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy totals(&list, &CChatListBase::sg_notifyMsgNumber);

    HVSession listed;
    listed.setID(roomId);
    listed.setType(HV_SESSION_ROOM);
    ctx()->OnAddSession(listed);
    HVSession* room = ChatSession::findSession(roomId);
    QVERIFY(room);
    QTRY_COMPARE(room->getMsgList().size(), 1);
    QTRY_VERIFY(list.findItemBySessionId(roomId));
    QCOMPARE(room->getInc(), unread);
    auto* row = dynamic_cast<ChatListItemWidget*>(list.findItemBySessionId(roomId)->getWidget());
    QVERIFY(row);
    QCOMPARE(row->badge()->isHidden() ? 0u : row->badge()->text().toUInt(), unread);
    QCOMPARE(list.getUnreadTotal(), static_cast<int>(unread));
    QTRY_VERIFY(m_store->wasSaved(roomId, unread));
}

void TestMsgChatList::wideBadgeLeavesTheTitleClear_data()
{
    QTest::addColumn<uint>("unread");
    QTest::newRow("one digit") << 9u;
    QTest::newRow("four digits") << 1190u;
    QTest::newRow("five digits") << 10100u;
}

// However many digits the badge shows, the row's title begins clear of where
// the badge ends: laid out beside it and drawn so.
void TestMsgChatList::wideBadgeLeavesTheTitleClear()
{
    QFETCH(uint, unread);
    // The program's font.
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
    const QString roomId = QStringLiteral("jzt_1_badge%1").arg(unread);
    addSession(roomId, QDateTime::currentMSecsSinceEpoch(), unread, false, QStringLiteral("华东汽配刘洋"));
    CMsgChatList list;
    list.resize(260, 500);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTRY_VERIFY(list.findItemBySessionId(roomId));
    auto* row = dynamic_cast<ChatListItemWidget*>(list.findItemBySessionId(roomId)->getWidget());
    QVERIFY(row);
    QLabel* badge = row->badge();
    QLabel* title = row->titleLabel();
    QTRY_COMPARE(badge->text(), QString::number(unread));
    // The room's title, isolated as every name a peer chose.
    QTRY_COMPARE(title->text(), QStringLiteral("\u2068华东汽配刘洋\u2069"));
    QVERIFY(badge->isVisible());
    const int titleLeft = title->mapTo(row, QPoint(0, 0)).x();
    QTRY_VERIFY2(titleLeft - (badge->geometry().right() + 1) >= 3,
        qPrintable(QStringLiteral("badge ends at %1, title begins at %2").arg(badge->geometry().right()).arg(titleLeft)));

    // Drawn: the badge's last orange column and the title's first dark one,
    // across the title's height.
    const QImage shot = row->grab().toImage();
    const QRect band(0, title->mapTo(row, QPoint(0, 0)).y(), shot.width(), title->height());
    int badgeEnd = -1;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = 0; x < shot.width() / 2; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 180 && c.blue() < 120)
                badgeEnd = qMax(badgeEnd, x);
        }
    }
    QVERIFY(badgeEnd >= 0);
    int inkStart = shot.width();
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = badgeEnd + 1; x < inkStart; ++x) {
            if (shot.pixelColor(x, y).lightness() < 150)
                inkStart = x;
        }
    }
    QVERIFY2(inkStart - badgeEnd > 3, qPrintable(QStringLiteral("badge to %1, title from %2").arg(badgeEnd).arg(inkStart)));
}

void TestMsgChatList::roomsStoredWithoutTheirLinesGetThem_data()
{
    QTest::addColumn<bool>("agent");
    QTest::newRow("an agent's list") << true;
    QTest::newRow("a user's list") << false;
}

// Rooms in the store without a line when the list is made: listed by the
// server before an agent's list waited out her service sessions, or stored
// so by an earlier run. Each gets its history's newest line and time as a
// room listed later does, and keeps them; its history counts nothing.
void TestMsgChatList::roomsStoredWithoutTheirLinesGetThem()
{
    QFETCH(bool, agent);
    const HandlerGuard guard { m_server };
    const QString roomId = QStringLiteral("organ_0_102_101_2002_1001");
    m_server.setHandler([=](const FakeRestServer::Recorded& call) {
        if (call.request.path.endsWith(QLatin1String("/rms004")))
            return historyReply(call, roomId, othersLines(1));
        if (call.request.path.endsWith(QLatin1String("/cs011")))
            return ok(QVariantMap { { QStringLiteral("list"), QVariantList {} } });
        return ok(QVariantMap { { QStringLiteral("roomId"), QString::fromLatin1(kServiceRoom) } });
    });
    SessionData::setCustomerService(agent);
    // Dated by when it was listed, as the store dates a session without lines.
    HVSession* room = addSession(roomId, static_cast<unsigned long long>(QDateTime::currentMSecsSinceEpoch()));

    CMsgChatList list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTRY_COMPARE(room->getMsgList().size(), 1);
    QTRY_VERIFY(list.findItemBySessionId(roomId));
    QCOMPARE(room->getInc(), 0u);
    QCOMPARE(room->getLastTime(), static_cast<unsigned long long>(room->getMsgList().constFirst()->getTime()));
    QTRY_VERIFY(m_store->wasSaved(roomId, 0));
    auto* row = dynamic_cast<ChatListItemWidget*>(list.findItemBySessionId(roomId)->getWidget());
    QVERIFY(row);
    QVERIFY(row->badge()->isHidden());
}

// A burst of one millisecond, the service's newest first: merged in the
// archive's order, it is held, stored and previewed as written.
void TestMsgChatList::historyOfOneMillisecondKeepsItsOrder()
{
    const HandlerGuard guard { m_server };
    const QString roomId = QStringLiteral("jzt_1_burst");
    const qint64 time = QDateTime::currentMSecsSinceEpoch() - 60 * 1000;
    m_server.setHandler([=](const FakeRestServer::Recorded& call) {
        if (!call.request.path.endsWith(QLatin1String("/rms004")))
            return ok(QVariantMap { { QStringLiteral("roomId"), QString::fromLatin1(kServiceRoom) } });
        // After a time oldest first, the newest newest first.
        QStringList ids { QStringLiteral("b0"), QStringLiteral("b1"), QStringLiteral("b2") };
        const QVariantMap param = call.map().value(QStringLiteral("param")).toMap();
        if (param.value(QStringLiteral("orderMode")).toString() == QLatin1String("desc"))
            std::reverse(ids.begin(), ids.end());
        QVariantList records;
        for (const QString& id : qAsConst(ids)) {
            records << QVariantMap { { QStringLiteral("sengderJid"), QStringLiteral("2002") },
                { QStringLiteral("timePeg"), time }, { QStringLiteral("body"), id + QLatin1Char('|') + id } };
        }
        return ok(QVariantMap { { QStringLiteral("roomId"), roomId }, { QStringLiteral("msgList"), records } });
    });
    QStringList saved;
    QMutex savedLock;
    m_store->onSaveMessage = [&](HVMessage* message) {
        if (message->getSessionId() != roomId)
            return;
        QMutexLocker locker(&savedLock);
        saved << message->getID();
    };
    // Held at login with an older line: it asks what came after it.
    holdRoomAtLogin(m_store, roomId, time - 60 * 1000);
    CMsgChatList list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTRY_VERIFY(list.findItemBySessionId(roomId));
    HVSession* room = ChatSession::findSession(roomId);
    QVERIFY(room);
    QTRY_COMPARE(room->getMsgList().size(), 1 + 3);
    m_store->onSaveMessage = nullptr;
    QStringList held;
    for (HVMessage* message : ChatSession::getSortedMessages(room))
        held << message->getID();
    const QStringList written { QStringLiteral("b0"), QStringLiteral("b1"), QStringLiteral("b2") };
    QCOMPARE(held, QStringList { QStringLiteral("old") } + written);
    QCOMPARE(saved, written);
    QCOMPARE(room->getLastMessage()->getID(), QStringLiteral("b2"));
}

void TestMsgChatList::newHomeCountsNothingItsHistoryBrings_data()
{
    QTest::addColumn<History>("history");

    const HistoryLine mine { kMyBuid, false };
    const HistoryLine read { QStringLiteral("2002"), true };
    QTest::newRow("whole history of others") << othersLines(5);
    QTest::newRow("past her own line") << (History { mine } + othersLines(3));
    QTest::newRow("past a line she read") << (othersLines(4) + History { read } + othersLines(2));
    QTest::newRow("newest line read") << (othersLines(4) + History { read });
    QTest::newRow("read point past the first page") << (History { mine } + othersLines(30));
    QTest::newRow("first page exactly, no read point") << othersLines(20);
    QTest::newRow("read point at the bound") << (History { read } + othersLines(ChatSession::kUnreadBound));
    QTest::newRow("no read point within the bound") << (History { read } + othersLines(ChatSession::kUnreadBound + 1));
    QTest::newRow("many more") << othersLines(1100);
}

// A room that comes to a new home without lines, and with none the server
// kept for the user, was read or left unread on another computer: it shows
// its newest line and time, with no badge, whatever its read lists say, for
// one request, and holds that line alone until it is opened.
void TestMsgChatList::newHomeCountsNothingItsHistoryBrings()
{
    QFETCH(History, history);
    const uint unread = 0;
    const QString badge;
    const int requests = 1;
    const HandlerGuard guard { m_server };
    const QString roomId = QStringLiteral("jzt_1_newhome");
    m_server.setHandler([=](const FakeRestServer::Recorded& call) {
        if (call.request.path.endsWith(QLatin1String("/rms004")))
            return historyReply(call, roomId, history);
        return ok(QVariantMap { { QStringLiteral("roomId"), QString::fromLatin1(kServiceRoom) } });
    });
    CMsgChatList list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const int before = m_server.requestCount(QStringLiteral("/ctx/tks2/rms004"));

    HVSession listed;
    listed.setID(roomId);
    listed.setType(HV_SESSION_ROOM);
    ctx()->OnAddSession(listed);
    QTRY_VERIFY(list.findItemBySessionId(roomId));
    HVSession* room = ChatSession::findSession(roomId);
    QVERIFY(room);
    QCOMPARE(room->getInc(), unread);
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/rms004")) - before, requests);
    QTRY_VERIFY(m_store->wasSaved(roomId, unread));
    auto* row = dynamic_cast<ChatListItemWidget*>(list.findItemBySessionId(roomId)->getWidget());
    QVERIFY(row);
    QCOMPARE(row->badge()->isHidden() ? QString() : row->badge()->text(), badge);
    QCOMPARE(list.getUnreadTotal(), static_cast<int>(unread));
    QCOMPARE(room->getLastMessage()->getID(), QStringLiteral("line%1").arg(history.size() - 1));
    QCOMPARE(room->getMsgList().size(), 1);

    // Read, the count starts again from nothing.
    list.OnItemClicked(list.findItemBySessionId(roomId));
    QCOMPARE(room->getInc(), 0u);
    QVERIFY(row->badge()->isHidden());
    QVERIFY(!ChatSession(room).getUnreadBeyondBound());
}

void TestMsgChatList::newHomeCountsAlikeWhateverComesFirst_data()
{
    QTest::addColumn<History>("history");
    QTest::addColumn<int>("kept");
    QTest::addColumn<bool>("historyFirst");
    QTest::addColumn<uint>("unread");
    QTest::addColumn<QString>("badge");

    const HistoryLine mine { kMyBuid, false };
    const HistoryLine read { QStringLiteral("2002"), true };
    const int bound = ChatSession::kUnreadBound;
    const struct
    {
        const char* name;
        History history;
        int kept; // its newest lines, also kept for the user while away
        uint unread;
        const char* badge;
    } cases[] = {
        { "never read", othersLines(5), 2, 2, "2" },
        { "never read, every line kept", othersLines(5), 5, 5, "5" },
        { "past her own line", History { mine } + othersLines(4), 3, 3, "3" },
        { "past a line she read", othersLines(3) + History { read } + othersLines(2), 2, 2, "2" },
        { "read point past the first page", History { mine } + othersLines(30), 4, 4, "4" },
        { "beyond the bound", othersLines(150), 5, 5, "5" },
        { "more kept than the first page", othersLines(150), bound + 21, bound + 21, "120" },
    };
    for (const auto& c : cases) {
        for (const bool historyFirst : { false, true }) {
            QTest::addRow("%s, %s first", c.name, historyFirst ? "history" : "kept lines")
                << c.history << c.kept << historyFirst << c.unread << QString::fromLatin1(c.badge);
        }
    }
}

// A room new in this home (none of it stored before this login) counts
// the lines the server kept for her while she was away from every
// computer, each once, whether they or the room's history come first; the
// history's older lines came to another computer, read there or not. Every
// kept line is held, also those older than the history's newest page.
void TestMsgChatList::newHomeCountsAlikeWhateverComesFirst()
{
    QFETCH(History, history);
    QFETCH(int, kept);
    QFETCH(bool, historyFirst);
    QFETCH(uint, unread);
    QFETCH(QString, badge);
    const HandlerGuard guard { m_server };
    const QString roomId = QStringLiteral("jzt_1_anyorder");
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    // Requests for this room alone: the room above it asks for its own
    // history whenever its seeding comes round.
    const auto roomRequests = std::make_shared<std::atomic<int>>(0);
    m_server.setHandler([=](const FakeRestServer::Recorded& call) {
        if (call.request.path.endsWith(QLatin1String("/rms004"))) {
            const bool asked
                = call.map().value(QStringLiteral("param")).toMap().value(QStringLiteral("roomId")).toString() == roomId;
            if (asked)
                ++*roomRequests;
            return historyReply(call, roomId, asked ? history : History(), start);
        }
        return ok(QVariantMap { { QStringLiteral("roomId"), QString::fromLatin1(kServiceRoom) } });
    });
    // A room with a newer line above it: the history's older lines move
    // no row.
    addSession(QStringLiteral("jzt_1_newer"), static_cast<unsigned long long>(QDateTime::currentMSecsSinceEpoch()));
    addLineAt(QStringLiteral("jzt_1_newer"), QStringLiteral("newer"), QDateTime::currentMSecsSinceEpoch());
    ChatSession::findSession(QStringLiteral("jzt_1_newer"))->setInc(0);
    CMsgChatList list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // The same lines as the history's, delivered as the chat server does,
    // a room's in one burst.
    const auto deliverKept = [&] {
        HVContextServiceImpl::LineBurst burst(HVPlatform::instance()->getContextServiceImpl());
        for (int i = history.size() - kept; i < history.size(); ++i)
            ctx()->OnAddMessage(deliveredLine(roomId, history, i, start), true);
    };
    HVSession* room = nullptr;
    if (historyFirst) {
        HVSession listed;
        listed.setID(roomId);
        listed.setType(HV_SESSION_ROOM);
        ctx()->OnAddSession(listed);
        // Listed once its history is in.
        QTRY_VERIFY(list.findItemBySessionId(roomId));
        room = ChatSession::findSession(roomId);
        QVERIFY(room);
        QVERIFY(!room->getMsgList().isEmpty());
        deliverKept();
    } else {
        deliverKept();
        room = ChatSession::findSession(roomId);
        QVERIFY(room);
        // Listed at once with the kept lines.
        QTRY_VERIFY(list.findItemBySessionId(roomId));
    }
    // Its history is asked for either way.
    QTRY_VERIFY(*roomRequests > 0);
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QTRY_COMPARE(room->getInc(), unread);
    // Asked first, its history brings its newest line alone; asked after
    // a kept line, a page of its newest. The server kept every line from
    // the oldest kept one to the newest: once the line or page's oldest
    // line is known kept, nothing between is asked; asked before that (the
    // kept lines were still coming), the kept lines older than the page
    // come a page of 100 at a time, until a page reaches the newest page.
    QTRY_COMPARE(room->getMsgList().size(), historyFirst ? kept : std::max(kept, std::min<int>(history.size(), 20)));
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    if (kept > 20 && !historyFirst) {
        QTRY_VERIFY(roomRequests->load() == 1 || roomRequests->load() == 3);
    } else {
        QTRY_COMPARE(roomRequests->load(), 1);
    }
    QTRY_VERIFY(m_store->wasSaved(roomId, unread));
    QCOMPARE(rows(list).filter(QStringLiteral("jzt_1_")), (QStringList { QStringLiteral("jzt_1_newer"), roomId }));
    auto* row = dynamic_cast<ChatListItemWidget*>(list.findItemBySessionId(roomId)->getWidget());
    QVERIFY(row);
    QTRY_COMPARE(row->badge()->isHidden() ? QString() : row->badge()->text(), badge);
    QCOMPARE(list.getUnreadTotal(), static_cast<int>(unread));
    // Its newest line, once, gives the row its text.
    QCOMPARE(room->getLastMessage()->getID(), QStringLiteral("line%1").arg(history.size() - 1));
}

void TestMsgChatList::linesThatComeWhileTheHistoryIsAskedCountOnce_data()
{
    QTest::addColumn<bool>("whileMerged");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("keptFirst");
    QTest::newRow("while the service answers") << false << 53 << 20;
    QTest::newRow("while its answer is stored") << true << 53 << 20;
    // The store full after 150: the lines between are three pages back.
    QTest::newRow("past a full offline store") << false << 300 << 150;
}

// A room listed without lines asks for its history; before its answer is
// in, the oldest lines kept for the user arrive (a full offline store keeps
// the oldest), and the join's history brings the newest. Every line since
// the oldest kept one came while she was away: the lines between are asked
// forward from it, held and counted, each once, and nothing that comes
// again counts.
void TestMsgChatList::linesThatComeWhileTheHistoryIsAskedCountOnce()
{
    QFETCH(bool, whileMerged);
    QFETCH(int, lines);
    QFETCH(int, keptFirst);
    const HandlerGuard guard { m_server };
    // The kept lines fill the server's store.
    HVContextServiceImpl* impl = HVPlatform::instance()->getContextServiceImpl();
    impl->SetKeptLineLimit(keptFirst);
    const auto restoreLimit = qScopeGuard([impl] { impl->SetKeptLineLimit(10000); });
    const QString roomId = QStringLiteral("jzt_1_inflight");
    const History history = othersLines(lines);
    const int joinHistory = 20;
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    const auto deliverFirst = [=] {
        for (int i = 0; i < keptFirst; ++i)
            ctx()->OnAddMessage(deliveredLine(roomId, history, i, start), true);
        for (int i = history.size() - joinHistory; i < history.size(); ++i)
            ctx()->OnAddMessage(deliveredLine(roomId, history, i, start, false), true);
    };
    // The first answer waits for the lines.
    auto gate = std::make_shared<QSemaphore>(whileMerged ? 1 : 0);
    bool delivered = false;
    const WaitingHistory held
        = listRoomWhoseHistoryWaits(roomId, history, start, gate, whileMerged, deliverFirst, delivered);
    CMsgChatList& list = *held.list;
    HVSession* room = held.room;
    QVERIFY(room);
    if (!whileMerged) {
        QTRY_VERIFY(m_server.requestCount(QStringLiteral("/ctx/tks2/rms004")) > held.requestsBefore);
        delivered = true;
        deliverFirst();
        QCOMPARE(room->getInc(), static_cast<uint>(keptFirst + joinHistory));
        gate->release();
    }
    QTRY_VERIFY(delivered);
    QTRY_COMPARE(room->getMsgList().size(), history.size());
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
    m_store->onSaveMessage = nullptr;
    QCOMPARE(room->getInc(), static_cast<uint>(history.size()));
    // The rest of the kept lines, delivered after, are the history's again.
    for (int i = keptFirst; i < history.size(); ++i)
        ctx()->OnAddMessage(deliveredLine(roomId, history, i, start), true);
    QCOMPARE(room->getInc(), static_cast<uint>(history.size()));
    QTRY_VERIFY(m_store->wasSaved(roomId, static_cast<uint>(history.size())));
    auto* row = dynamic_cast<ChatListItemWidget*>(list.findItemBySessionId(roomId)->getWidget());
    QVERIFY(row);
    QTRY_COMPARE(row->badge()->text(), QString::number(history.size()));
}

TestMsgChatList::WaitingHistory TestMsgChatList::listRoomWhoseHistoryWaits(const QString& roomId,
    const History& history, qint64 start, const std::shared_ptr<QSemaphore>& gate, bool atFirstSave,
    const std::function<void()>& deliver, bool& delivered)
{
    m_server.setHandler([=](const FakeRestServer::Recorded& call) {
        if (call.request.path.endsWith(QLatin1String("/rms004"))) {
            gate->tryAcquire(1, 20000);
            gate->release();
            return historyReply(call, roomId, history, start);
        }
        return ok(QVariantMap { { QStringLiteral("roomId"), QString::fromLatin1(kServiceRoom) } });
    });
    if (atFirstSave) {
        m_store->onSaveMessage = [&delivered, roomId, deliver](HVMessage* message) {
            if (delivered || message->getSessionId() != roomId)
                return;
            delivered = true;
            deliver();
        };
    }
    WaitingHistory held;
    held.list = std::make_unique<CMsgChatList>();
    held.list->show();
    if (!QTest::qWaitForWindowExposed(held.list.get()))
        return held;
    held.requestsBefore = m_server.requestCount(QStringLiteral("/ctx/tks2/rms004"));

    HVSession listed;
    listed.setID(roomId);
    listed.setType(HV_SESSION_ROOM);
    ctx()->OnAddSession(listed);
    held.room = ChatSession::findSession(roomId);
    return held;
}

void TestMsgChatList::roomNewToTheRunningClientCountsWhatCameLive_data()
{
    QTest::addColumn<int>("order");
    QTest::newRow("lines while the service answers") << 0;
    QTest::newRow("lines while its answer is stored") << 1;
    QTest::newRow("lines after the history") << 2;
}

// A room new to the running client asks for its history while its first
// lines come live; the history's newest line may be one of them. Whichever
// comes first, the badge counts the lines that came, once each. (Counted
// from the history too, a loaded machine showed a room of two lines with
// 4.)
void TestMsgChatList::roomNewToTheRunningClientCountsWhatCameLive()
{
    QFETCH(int, order);
    const HandlerGuard guard { m_server };
    const QString roomId = QStringLiteral("jzt_1_newlive");
    const History history = othersLines(3);
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 60 * 1000;
    const auto deliverLive = [=] {
        for (int i = 1; i < history.size(); ++i) {
            HVMessage line = deliveredLine(roomId, history, i, start, false);
            line.setDelay(false);
            ctx()->OnAddMessage(line, true);
        }
    };
    auto gate = std::make_shared<QSemaphore>(order == 0 ? 0 : 1);
    bool delivered = false;
    const WaitingHistory held
        = listRoomWhoseHistoryWaits(roomId, history, start, gate, order == 1, deliverLive, delivered);
    CMsgChatList& list = *held.list;
    HVSession* room = held.room;
    QVERIFY(room);
    if (order == 0) {
        QTRY_VERIFY(m_server.requestCount(QStringLiteral("/ctx/tks2/rms004")) > held.requestsBefore);
        delivered = true;
        deliverLive();
        gate->release();
    }
    if (order == 2) {
        QTRY_COMPARE(room->getMsgList().size(), 1);
        QCOMPARE(room->getInc(), 0u);
        delivered = true;
        deliverLive();
    }
    QTRY_VERIFY(delivered);
    // Its history is in: the two that came live, the newest also the
    // history's.
    QTRY_VERIFY(!ChatSession(room).awaitsHistory());
    QTRY_COMPARE(room->getMsgList().size(), history.size() - 1);
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    m_store->onSaveMessage = nullptr;
    QCOMPARE(room->getInc(), 2u);
    QTRY_VERIFY(m_store->wasSaved(roomId, 2));
    auto* row = dynamic_cast<ChatListItemWidget*>(list.findItemBySessionId(roomId)->getWidget());
    QVERIFY(row);
    QTRY_COMPARE(row->badge()->text(), QStringLiteral("2"));
    QCOMPARE(list.getUnreadTotal(), 2);
}

// A room this home stored lines of before (a returning user): it asks once
// for what came after its newest held line, which another computer took
// (stored, not counted), and what the server kept for her while away or
// what comes live adds to its count.
void TestMsgChatList::roomsHeldBeforeCountWhatCameWithoutHistory()
{
    const HandlerGuard guard { m_server };
    const QString roomId = QStringLiteral("jzt_1_heldbefore");
    m_server.setHandler([=](const FakeRestServer::Recorded& call) {
        if (call.request.path.endsWith(QLatin1String("/rms004")))
            return historyReply(call, roomId, othersLines(8));
        return ok(QVariantMap { { QStringLiteral("roomId"), QString::fromLatin1(kServiceRoom) } });
    });
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const HVMessage old = holdRoomAtLogin(m_store, roomId, now - 7200 * 1000);
    HVSession* room = ChatSession::findSession(roomId);
    QVERIFY(room);
    QCOMPARE(room->getMsgList().size(), 1);

    const int before = m_server.requestCount(QStringLiteral("/ctx/tks2/rms004"));
    CMsgChatList list;
    QVERIFY(list.findItemBySessionId(roomId));
    addLineAt(roomId, QStringLiteral("kept1"), now - 60 * 1000);
    addLineAt(roomId, QStringLiteral("kept2"), now - 30 * 1000);
    sendEvent(16, roomId, QStringLiteral("kept2"));
    QTRY_COMPARE(room->getInc(), 2u);
    QTRY_COMPARE(room->getMsgList().size(), 3 + 8);
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::processEvents();
    QCOMPARE(room->getInc(), 2u);
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/rms004")), before + 1);
    const QVariantMap asked = m_server.requests(QStringLiteral("/ctx/tks2/rms004")).constLast().map()
                                  .value(QStringLiteral("param")).toMap();
    QCOMPARE(asked.value(QStringLiteral("orderMode")).toString(), QStringLiteral("asc"));
    QCOMPARE(asked.value(QStringLiteral("timePeg")).toLongLong(), static_cast<qint64>(old.getTime()) - 1);
}

// More came after the newest held line than the pages a login asks for:
// the room holds those pages and its newest lines, and marks the stretch
// between, kept with the session, to be fetched as she scrolls.
void TestMsgChatList::aRoomPastTheLoginsPagesMarksWhatItLeftOut()
{
    const HandlerGuard guard { m_server };
    const QString roomId = QStringLiteral("jzt_1_pastpages");
    const History history = othersLines(1150);
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    m_server.setHandler([=](const FakeRestServer::Recorded& call) {
        if (call.request.path.endsWith(QLatin1String("/rms004")))
            return historyReply(call, roomId, history, start);
        return ok(QVariantMap { { QStringLiteral("roomId"), QString::fromLatin1(kServiceRoom) } });
    });
    const HVMessage old = holdRoomAtLogin(m_store, roomId, start - 60 * 1000);
    HVSession* room = ChatSession::findSession(roomId);
    QVERIFY(room);

    CMsgChatList list;
    QTRY_VERIFY(room->getMessage(QStringLiteral("line1149")));
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::processEvents();
    // The pages forward, then the newest page of 20 but its oldest
    // millisecond, which goes with the stretch between (whole, it keeps
    // its order).
    const auto held = [room](int i) { return room->getMessage(QStringLiteral("line%1").arg(i)) != nullptr; };
    int taken = 0;
    while (held(taken))
        ++taken;
    QVERIFY2(taken > 900 && taken <= 1000, qPrintable(QString::number(taken)));
    for (int i = taken; i <= 1130; ++i)
        QVERIFY2(!held(i), qPrintable(QString::number(i)));
    for (int i = 1131; i < 1150; ++i)
        QVERIFY2(held(i), qPrintable(QString::number(i)));
    const QList<ChatSession::HistoryGap> gaps = ChatSession(room).historyGaps();
    QCOMPARE(gaps.size(), 1);
    QCOMPARE(gaps.first().from, start + (taken - 1) * 1000ll);
    QCOMPARE(gaps.first().to, start + 1130 * 1000ll);
    QVERIFY(m_store->wasSaved(roomId, 0));
}

void TestMsgChatList::pinnedRowClicks()
{
    CMsgChatList list;
    QTRY_COMPARE(list.serviceRow()->getSessionID(), QString::fromLatin1(kServiceRoom));
    list.addServiceOrganRow();
    QSignalSpy clicked(&list, &CChatListBase::sg_chatItemClicked);
    QSignalSpy events(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived);

    auto* organ = qobject_cast<CStickMsgItem*>(list.list()->itemWidget(list.serviceOrganRow()));
    organ->setUnread(1);
    QVERIFY(!organ->unreadDot()->isHidden());
    // The dot goes before the click is reported.
    connect(&list, &CChatListBase::sg_chatItemClicked, this,
            [organ](CHVListItem*) { QVERIFY(organ->unreadDot()->isHidden()); });
    organ->click();
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.last().at(0).value<CHVListItem*>(), list.serviceOrganRow());
    QCOMPARE(events.size(), 0);

    auto* service = qobject_cast<CStickMsgItem*>(list.list()->itemWidget(list.serviceRow()));
    QVERIFY(service->phoneButton());
    QVERIFY(!organ->phoneButton());
    QCOMPARE(service->nameLabel()->text(), QStringLiteral("锦栈通客服"));
    service->click();
    QCOMPARE(clicked.size(), 2);
    QCOMPARE(clicked.last().at(0).value<CHVListItem*>(), list.serviceRow());
    QCOMPARE(list.list()->currentItem(), list.serviceRow());
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().at(0).toUInt(), 1019u);
    QCOMPARE(events.first().at(1).value<HVEventMessage>().getOptionEnum(), 5u);

    // The hotline popup is made once and shown under the button.
    list.on_pushButtonServiceTel_clicked(5, QPoint(10, 10));
    QVERIFY(!list.servicePhoneWnd());
    list.on_pushButtonServiceTel_clicked(4, QPoint(30, 40));
    QVERIFY(list.servicePhoneWnd());
    QVERIFY(list.servicePhoneWnd()->isVisible());
    QCOMPARE(list.servicePhoneWnd()->pos(), QPoint(30, 40));
}

void TestMsgChatList::messageBringsBackOrMovesRow_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("onTop");
    QTest::newRow("visible, from a peer") << false << "2002" << true << true;
    QTest::newRow("visible, from me") << false << kMyBuid << true << true;
    QTest::newRow("hidden, from a peer") << true << "2002" << true << true;
    QTest::newRow("hidden, from me on another device") << true << kMyBuid << true << false;
    QTest::newRow("not shown") << false << "2002" << false << false;
}

void TestMsgChatList::messageBringsBackOrMovesRow()
{
    QFETCH(bool, hidden);
    QFETCH(QString, sender);
    QFETCH(bool, shown);
    QFETCH(bool, onTop);
    const QString id = QStringLiteral("jzt_1_target");
    HVSession* target = addSession(id, 1000, 0, hidden);
    addSession(QStringLiteral("jzt_1_newer"), 5000);
    CMsgChatList list;
    QCOMPARE(list.findItemBySessionId(id) != nullptr, !hidden);
    m_loads.clear();
    QSignalSpy notified(&list, &CChatListBase::sg_notifyMsgNumber);

    addMessage(id, QStringLiteral("m1"), sender, shown);
    sendEvent(16, id, QStringLiteral("m1"));

    QCOMPARE(rows(list).value(1) == id, onTop);
    QCOMPARE(ChatSession(target).getIsHidden(), hidden && !onTop);
    QCOMPARE(notified.isEmpty(), !onTop);
    // A reopened session reloads its details in the background.
    QCOMPARE(m_loads.contains({ id, true }), hidden && onTop);
    // An unknown message changes nothing.
    sendEvent(16, QStringLiteral("jzt_1_newer"), QStringLiteral("missing"));
    QCOMPARE(rows(list).value(1) == id, onTop);
}

void TestMsgChatList::sessionOpenAndPushEventsMoveRows()
{
    addSession(QStringLiteral("jzt_1_old"), 1000);
    CMsgChatList list;
    QSignalSpy clicked(&list, &CChatListBase::sg_chatItemClicked);
    QSignalSpy notified(&list, &CChatListBase::sg_notifyMsgNumber);

    // 18: a new session comes in by its last activity (a room the service
    // keeps no line of keeps the time it came with, which the store makes
    // now); a hidden or service one does not.
    addSession(QStringLiteral("jzt_1_new"), 1500);
    sendEvent(18, QStringLiteral("jzt_1_new"));
    addSession(QStringLiteral("jzt_1_quiet"), 600, 0, true);
    sendEvent(18, QStringLiteral("jzt_1_quiet"));
    addSession(QStringLiteral("jzt_0_other"), 700);
    sendEvent(18, QStringLiteral("jzt_0_other"));
    sendEvent(18, QStringLiteral("jzt_1_unknown"));
    // A room without messages is listed once its newest message was asked for.
    QTRY_COMPARE(rows(list), (QStringList { "#cs", "jzt_1_new", "jzt_1_old" }));

    // 1001: a hidden session without a row is shown, moved up and selected.
    HVSession* closed = addSession(QStringLiteral("jzt_1_closed"), 100, 0, true);
    sendEvent(1001, closed->getID());
    QCOMPARE(rows(list), (QStringList { "#cs", "jzt_1_closed", "jzt_1_new", "jzt_1_old" }));
    QVERIFY(!ChatSession(closed).getIsHidden());
    QVERIFY(m_loads.contains({ closed->getID(), true }));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().at(0).value<CHVListItem*>()->getSessionID(), closed->getID());
    QCOMPARE(list.list()->currentItem(), list.findItemBySessionId(closed->getID()));

    // A pushed notice brings its category's row to the top and unhides it.
    HVSession* deals = addPushSession(100, 1);
    ChatSession(deals).setIsHidden(true);
    m_store->clear();
    notified.clear();
    PushMessage push;
    push.noticeType = 100;
    emit PushMessageReceiver::instance()->messageReceived(push);
    QCOMPARE(rows(list).value(1), deals->getID());
    QVERIFY(!ChatSession(deals).getIsHidden());
    QVERIFY(m_store->saved.contains(deals->getID()));
    QCOMPARE(notified.size(), 1);

    // A new message moves an existing row up.
    addMessage(QStringLiteral("jzt_1_old"), QStringLiteral("m-old"), QStringLiteral("2002"));
    sendEvent(16, QStringLiteral("jzt_1_old"), QStringLiteral("m-old"));
    QCOMPARE(rows(list).value(1), QStringLiteral("jzt_1_old"));
}

void TestMsgChatList::roomsTheServerListsComeInByLastActivity()
{
    // The chat server's room list adds sessions without messages, the room
    // with the older last message first; each row waits for its newest
    // message and the newest activity ends on top. That message, which came
    // to another computer if to any, is not counted here.
    const qint64 older = 1700000000000;
    const qint64 newer = 1700000600000;
    const HandlerGuard guard { m_server };
    const QHash<QString, qint64> times { { QStringLiteral("jzt_1_busy"), newer },
        { QStringLiteral("jzt_1_quiet"), older }, { QStringLiteral("jzt_1_between"), (older + newer) / 2 },
        { QStringLiteral("jzt_1_oldest"), older - 600000 } };
    m_server.setHandler([times](const FakeRestServer::Recorded& call) {
        return newestLineReply(call, [&](const QString& room) { return times.value(room); });
    });
    CMsgChatList list;
    addSession(QStringLiteral("jzt_1_mine"), 100);
    addMessage(QStringLiteral("jzt_1_mine"), QStringLiteral("m-mine"), QStringLiteral("2002"));
    sendEvent(18, QStringLiteral("jzt_1_mine"));
    for (const QString& id : { QStringLiteral("jzt_1_busy"), QStringLiteral("jzt_1_quiet") }) {
        HVSession* room = addSession(id, 0);
        // As the store adds a session: its time is now until a message says otherwise.
        room->setLastTime(QDateTime::currentMSecsSinceEpoch());
        sendEvent(18, id);
    }
    // A session that came with its message is listed at once (the rooms'
    // catch-ups run beside it and may have answered already).
    QCOMPARE(rows(list).mid(0, 2), (QStringList { "#cs", "jzt_1_mine" }));
    // Its message is from now: it stays the newest.
    QTRY_COMPARE(rows(list), (QStringList { "#cs", "jzt_1_mine", "jzt_1_busy", "jzt_1_quiet" }));
    QCOMPARE(ChatSession::findSession(QStringLiteral("jzt_1_busy"))->getLastTime(), static_cast<unsigned long long>(newer));
    for (const QString& id : { QStringLiteral("jzt_1_busy"), QStringLiteral("jzt_1_quiet") }) {
        HVSession* room = ChatSession::findSession(id);
        QCOMPARE(room->getMsgList().size(), 1);
        QCOMPARE(room->getInc(), 0u);
    }

    // Rooms of a later burst take their places among the rows already
    // listed rather than the top.
    for (const QString& id : { QStringLiteral("jzt_1_oldest"), QStringLiteral("jzt_1_between") }) {
        HVSession* room = addSession(id, 0);
        room->setLastTime(QDateTime::currentMSecsSinceEpoch());
        sendEvent(18, id);
    }
    QTRY_COMPARE(rows(list),
        (QStringList { "#cs", "jzt_1_mine", "jzt_1_busy", "jzt_1_between", "jzt_1_quiet", "jzt_1_oldest" }));
}

void TestMsgChatList::manyRoomsOfOneListComeInByLastActivity()
{
    // A user with many rooms: their newest messages are asked for in parts
    // side by side, which may come back in any order; the list ends in the
    // order of last activity all the same, each room once.
    constexpr int kRooms = 90;
    const qint64 base = 1700000000000;
    // Activity times in an order unlike the rooms' own.
    auto timeOf = [base](int i) { return base + static_cast<qint64>((i * 37) % kRooms) * 60000; };
    const HandlerGuard guard { m_server };
    m_server.setHandler([=](const FakeRestServer::Recorded& call) {
        return newestLineReply(call, [&](const QString& room) {
            const int i = room.mid(QStringLiteral("jzt_1_many").size()).toInt();
            // Earlier parts answer later.
            QThread::msleep(static_cast<unsigned long>((kRooms - i) / 10));
            return timeOf(i);
        });
    });
    CMsgChatList list;
    QStringList expected;
    for (int i = 0; i < kRooms; ++i) {
        const QString id = QStringLiteral("jzt_1_many%1").arg(i);
        HVSession* room = addSession(id, 0);
        room->setLastTime(QDateTime::currentMSecsSinceEpoch());
        sendEvent(18, id);
        expected << id;
    }
    std::sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
        return timeOf(a.mid(10).toInt()) > timeOf(b.mid(10).toInt());
    });
    expected.prepend(QStringLiteral("#cs"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(list), expected, 20000);
}

void TestMsgChatList::rowsRankByTheFullTimeOfTheirNewestLine()
{
    // Rows of one second rank by their milliseconds; a push session keeps
    // whole seconds, which count as the second's first millisecond. Two
    // rooms whose newest lines share a millisecond rank as the lines came.
    const qint64 t0 = 1700000000000;
    addSession(QStringLiteral("jzt_1_early"), t0 + 100);
    addSession(QStringLiteral("jzt_1_late"), t0 + 900);
    addSession(QStringLiteral("jzt_1_mid"), t0 + 500);
    // A category no notice of an earlier test has given a newer time.
    addPushSession(500, t0 / 1000);
    for (const QString& id : { QStringLiteral("jzt_1_first"), QStringLiteral("jzt_1_second") }) {
        addSession(id, 0);
        addLineAt(id, id + QStringLiteral("-line"), t0 + 700);
    }
    CMsgChatList list;
    QCOMPARE(rows(list),
        (QStringList {
            "#cs", "jzt_1_late", "jzt_1_second", "jzt_1_first", "jzt_1_mid", "jzt_1_early", "pushSession_500" }));

    // Live: a line of the millisecond of the top row's came later; a line
    // older than its room's newest moves nothing.
    addLineAt(QStringLiteral("jzt_1_early"), QStringLiteral("early-2"), t0 + 900);
    sendEvent(16, QStringLiteral("jzt_1_early"), QStringLiteral("early-2"));
    addLineAt(QStringLiteral("jzt_1_mid"), QStringLiteral("mid-old"), t0 + 50);
    sendEvent(16, QStringLiteral("jzt_1_mid"), QStringLiteral("mid-old"));
    QCOMPARE(rows(list),
        (QStringList {
            "#cs", "jzt_1_early", "jzt_1_late", "jzt_1_second", "jzt_1_first", "jzt_1_mid", "pushSession_500" }));
}

void TestMsgChatList::linesKeptWhileAwayDoNotLiftTheirRooms()
{
    // A first login meets a backlog: the listed rooms get their newest lines
    // from the room service, and then the lines kept while the user was
    // away arrive, some in rooms new to the list, some older than other
    // rooms' newest lines, two of one millisecond. Every row ranks by its
    // newest line.
    const qint64 t0 = 1700000000000;
    const HandlerGuard guard { m_server };
    const QHash<QString, qint64> times { { QStringLiteral("jzt_1_a"), t0 + 5600 },
        { QStringLiteral("jzt_1_b"), t0 + 3000 }, { QStringLiteral("jzt_1_c"), t0 + 1000 } };
    m_server.setHandler([times](const FakeRestServer::Recorded& call) {
        return newestLineReply(call, [&](const QString& room) { return times.value(room); });
    });
    CMsgChatList list;
    for (const QString& id : { QStringLiteral("jzt_1_c"), QStringLiteral("jzt_1_a"), QStringLiteral("jzt_1_b") }) {
        HVSession* room = addSession(id, 0);
        room->setLastTime(QDateTime::currentMSecsSinceEpoch());
        sendEvent(18, id);
    }
    QTRY_COMPARE(rows(list), (QStringList { "#cs", "jzt_1_a", "jzt_1_b", "jzt_1_c" }));

    // Rooms that come with their kept lines.
    const QList<QPair<QString, qint64>> kept { { QStringLiteral("jzt_1_k1"), t0 + 2000 },
        { QStringLiteral("jzt_1_k2"), t0 + 3900 }, { QStringLiteral("jzt_1_k3"), t0 + 2500 },
        { QStringLiteral("jzt_1_k4"), t0 + 2500 } };
    for (const auto& room : kept) {
        addSession(room.first, 0);
        addLineAt(room.first, room.first + QStringLiteral("-kept"), room.second);
        sendEvent(18, room.first);
    }
    // A kept line of a listed room, older than its rows' neighbours above.
    addLineAt(QStringLiteral("jzt_1_c"), QStringLiteral("c-kept"), t0 + 1500);
    sendEvent(16, QStringLiteral("jzt_1_c"), QStringLiteral("c-kept"));
    const QStringList expected { "#cs", "jzt_1_a", "jzt_1_k2", "jzt_1_b", "jzt_1_k4", "jzt_1_k3", "jzt_1_k1",
        "jzt_1_c" };
    QCOMPARE(rows(list), expected);
    // The store's own announcements of the same rooms and lines change nothing.
    QCoreApplication::processEvents();
    QCOMPARE(rows(list), expected);
}

void TestMsgChatList::aLineMovesItsRowAlone_data()
{
    QTest::addColumn<QString>("room");
    QTest::addColumn<qint64>("at"); // after the first room's newest line
    QTest::addColumn<QStringList>("expected");
    // Rooms r1..r5 whose newest lines came a second apart, r1 the newest.
    QTest::newRow("the newest line lifts its row to the top")
        << "jzt_1_r4" << qint64(1000) << QStringList { "jzt_1_r4", "jzt_1_r1", "jzt_1_r2", "jzt_1_r3", "jzt_1_r5" };
    QTest::newRow("a backlog line goes below the rows with newer lines")
        << "jzt_1_r5" << qint64(-1500) << QStringList { "jzt_1_r1", "jzt_1_r2", "jzt_1_r5", "jzt_1_r3", "jzt_1_r4" };
    QTest::newRow("a line older than its room's newest moves nothing")
        << "jzt_1_r2" << qint64(-9000) << QStringList { "jzt_1_r1", "jzt_1_r2", "jzt_1_r3", "jzt_1_r4", "jzt_1_r5" };
    QTest::newRow("a line of another row's millisecond that came later goes above it")
        << "jzt_1_r4" << qint64(-1000) << QStringList { "jzt_1_r1", "jzt_1_r4", "jzt_1_r2", "jzt_1_r3", "jzt_1_r5" };
    QTest::newRow("a line of the top row's millisecond lifts its row to the top")
        << "jzt_1_r5" << qint64(0) << QStringList { "jzt_1_r5", "jzt_1_r1", "jzt_1_r2", "jzt_1_r3", "jzt_1_r4" };
    QTest::newRow("the top room's line keeps it there")
        << "jzt_1_r1" << qint64(500) << QStringList { "jzt_1_r1", "jzt_1_r2", "jzt_1_r3", "jzt_1_r4", "jzt_1_r5" };
}

void TestMsgChatList::aLineMovesItsRowAlone()
{
    // A line takes its room's row to its place among rows that keep theirs:
    // one row moves, the list is not sorted again (which for hundreds of
    // rooms and a backlog of lines costs the square of the rooms).
    QFETCH(QString, room);
    QFETCH(qint64, at);
    QFETCH(QStringList, expected);
    const qint64 t0 = 1700000000000;
    for (int i = 1; i <= 5; ++i) {
        const QString id = QStringLiteral("jzt_1_r%1").arg(i);
        addSession(id, 0);
        addLineAt(id, id + QStringLiteral("-newest"), t0 - (i - 1) * 1000);
    }
    CMsgChatList list;
    // Whatever the list asks of the room service at start has come back.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::processEvents();
    expected.prepend(QStringLiteral("#cs"));
    QCOMPARE(rows(list), (QStringList { "#cs", "jzt_1_r1", "jzt_1_r2", "jzt_1_r3", "jzt_1_r4", "jzt_1_r5" }));

    QSignalSpy sorted(list.list()->model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy moved(list.list()->model(), &QAbstractItemModel::rowsMoved);
    addLineAt(room, QStringLiteral("line"), t0 + at);
    sendEvent(16, room, QStringLiteral("line"));
    QCOMPARE(rows(list), expected);
    QCOMPARE(sorted.size(), 0);
    QVERIFY(moved.size() <= 1);

    // The next line of another room finds every row where it was put.
    addLineAt(QStringLiteral("jzt_1_r3"), QStringLiteral("later"), t0 + 60000);
    sendEvent(16, QStringLiteral("jzt_1_r3"), QStringLiteral("later"));
    expected.removeAll(QStringLiteral("jzt_1_r3"));
    expected.insert(1, QStringLiteral("jzt_1_r3"));
    QCOMPARE(rows(list), expected);
    QCOMPARE(sorted.size(), 0);
}

void TestMsgChatList::aRowOnTopLeavesTheUsersScrollAlone_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("kept");
    QTest::newRow("scrolled by the user's wheel") << "wheel" << true;
    QTest::newRow("held by the user at the bar") << "held" << true;
    QTest::newRow("moved by the program") << "program" << false;
}

void TestMsgChatList::aRowOnTopLeavesTheUsersScrollAlone()
{
    // A notice brings its row to the top: the list shows its top unless its
    // user is reading further down or holds the bar.
    QFETCH(QString, how);
    QFETCH(bool, kept);
    for (int i = 0; i < 30; ++i)
        addSession(QStringLiteral("jzt_1_s%1").arg(i), 1700000000000 + i * 1000);
    addPushSession(200, 1600000000);
    CMsgChatList list;
    QVERIFY(shownAtItsSize(list));
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::processEvents();
    QScrollBar* bar = list.list()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 5);
    if (how == QLatin1String("wheel")) {
        QWidget* viewport = list.list()->viewport();
        const QPoint inside = viewport->rect().center();
        QWheelEvent wheel(inside, viewport->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    } else {
        bar->setSliderDown(how == QLatin1String("held"));
        bar->setValue(3);
    }
    const int value = bar->value();
    QVERIFY(value > 0);

    PushMessage push;
    push.noticeType = 200;
    emit PushMessageReceiver::instance()->messageReceived(push);
    QCOMPARE(rows(list).value(1), ChatSession::getPushSession(200, false)->getID());
    QCOMPARE(bar->value(), kept ? value : 0);
    bar->setSliderDown(false);
}

void TestMsgChatList::searchNeedsEveryKeyword_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    const QStringList all { "#cs", "jzt_1_name", "jzt_1_abbr", "jzt_1_union", "jzt_1_one", "pushSession_300" };
    QTest::newRow("two words in any case") << "ALPHA brake"
                                           << QStringList { "#cs", "jzt_1_name", "jzt_1_abbr", "jzt_1_union" };
    QTest::newRow("one word") << "alpha" << QStringList { "#cs", "jzt_1_name", "jzt_1_abbr", "jzt_1_union", "jzt_1_one" };
    QTest::newRow("push row by its title") << "系统" << QStringList { "#cs", "pushSession_300" };
    QTest::newRow("cleared") << "" << all;
}

void TestMsgChatList::searchNeedsEveryKeyword()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    addSession(QStringLiteral("jzt_1_name"), 6000, 0, false, QStringLiteral("Alpha Brake parts"));
    HVSession* abbr = addSession(QStringLiteral("jzt_1_abbr"), 5000, 0, false, QStringLiteral("Shop"));
    ChatSession(abbr).setOrganAbbr(QStringLiteral("brake-alpha"));
    HVSession* unionRow = addSession(QStringLiteral("jzt_1_union"), 4000, 0, false, QStringLiteral("Room"));
    ChatSession(unionRow).setUnionName(QStringLiteral("Alpha 刹车 brake"));
    addSession(QStringLiteral("jzt_1_one"), 3000, 0, false, QStringLiteral("alpha only"));
    addPushSession(300, 2);
    CMsgChatList list;
    // A session hidden after the start stays hidden whatever the search.
    ChatSession(ChatSession::findSession(QStringLiteral("jzt_1_one"))).setIsHidden(text.isEmpty());

    list.searchEdit()->setText(QStringLiteral("x"));
    list.searchEdit()->setText(text);
    QStringList want = expected;
    if (text.isEmpty())
        want.removeAll(QStringLiteral("jzt_1_one"));
    QCOMPARE(rows(list), want);
}

void TestMsgChatList::sessionUpdatesHideOrShowRows()
{
    HVSession* a = addSession(QStringLiteral("jzt_1_a"), 2000, 0, false, QStringLiteral("alpha"));
    addSession(QStringLiteral("jzt_1_b"), 1000, 0, false, QStringLiteral("beta"));
    CMsgChatList list;
    CHVListItem* row = list.findItemBySessionId(a->getID());
    list.OnItemClicked(row);

    ChatSession(a).setIsHidden(true);
    sendEvent(20, a->getID());
    QVERIFY(row->isHidden());
    QCOMPARE(list.currentItem(), nullptr);
    ChatSession(a).setIsHidden(false);
    sendEvent(19, a->getID());
    QVERIFY(!row->isHidden());

    // While a search is on, a matching update does not show a filtered row.
    list.searchEdit()->setText(QStringLiteral("beta"));
    QVERIFY(row->isHidden());
    sendEvent(21, a->getID());
    QVERIFY(row->isHidden());
}

void TestMsgChatList::closingHidesSessionAndReportsRow()
{
    HVSession* a = addSession(QStringLiteral("jzt_1_a"), 2000, 4);
    CMsgChatList list;
    QSignalSpy closed(&list, &CChatListBase::sg_closeSession);
    CHVListItem* row = list.findItemBySessionId(a->getID());
    list.list()->setCurrentItem(row);
    list.OnCloseSession();
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.first().at(0).value<CHVListItem*>(), row);
    QVERIFY(ChatSession(a).getIsHidden());
    QCOMPARE(a->getInc(), 0u);
    list.removeItem(row);
    QCOMPARE(list.findItemBySessionId(a->getID()), nullptr);
    QVERIFY(!list.sessionItems().contains(row));
    QCOMPARE(list.currentItem(), nullptr);
}

void TestMsgChatList::unreadTotal()
{
    addSession(QStringLiteral("jzt_1_a"), 3000, 2, false, QStringLiteral("alpha"));
    addSession(QStringLiteral("jzt_1_b"), 2000, 3, false, QStringLiteral("beta"));
    addSession(QStringLiteral("jzt_1_h"), 1000, 7, true);
    ChatSession::findSession(QString::fromLatin1(kServiceRoom))->setInc(4);
    CMsgChatList list;
    QTRY_COMPARE(list.serviceRow()->getSessionID(), QString::fromLatin1(kServiceRoom));
    QCOMPARE(list.getUnreadTotal(), 9);
    // The service row's dot shows the unread it counts from the start.
    auto* service = qobject_cast<CStickMsgItem*>(list.list()->itemWidget(list.serviceRow()));
    QVERIFY(!service->unreadDot()->isHidden());
    // Searching changes what is listed, not what is unread.
    list.searchEdit()->setText(QStringLiteral("alpha"));
    QCOMPARE(list.getUnreadTotal(), 9);
}

void TestMsgChatList::staffSeeTheirServiceSessionsAndTheirRooms()
{
    // The server counts the requests of earlier tests too.
    const int serviceListsBefore = m_server.requestCount(QStringLiteral("/ctx/tks2/cs011"));
    addSession(QStringLiteral("jzt_1_mine"), 9000);
    HVSession* known = addSession(QStringLiteral("jzt_0_known"), 1000);
    const QVariantList list {
        QVariantMap { { "roomId", "jzt_0_new" }, { "nickName", "王五" }, { "organAbbr", "华东" }, { "organId", 31 },
                      { "userId", 41 }, { "userLastMsgTime", 1700000100 }, { "csLastMsgTime", 1700000300 } },
        QVariantMap { { "roomId", "" }, { "nickName", "无房间" }, { "userLastMsgTime", 1700000900 } },
        QVariantMap { { "roomId", "jzt_0_known" }, { "nickName", "赵六" }, { "organAbbr", "华南" }, { "organId", 32 },
                      { "userId", 42 }, { "userLastMsgTime", 1700000200 } },
        // Nobody has written in it yet.
        QVariantMap { { "roomId", "jzt_0_quiet" }, { "nickName", "孙七" }, { "organAbbr", "华北" }, { "organId", 33 },
                      { "userId", 43 } },
    };
    // Each room's newest line, as the room service keeps it.
    const HandlerGuard guard { m_server };
    m_server.setHandler([list](const FakeRestServer::Recorded& call) {
        if (!call.request.path.endsWith(QLatin1String("/rms004")))
            return ok(QVariantMap { { "list", list } });
        if (call.request.body.contains("jzt_0_quiet") || call.request.body.contains("jzt_1_mine"))
            return ok(QVariantMap { { "msgList", QVariantList {} } });
        const bool known = call.request.body.contains("jzt_0_known");
        const QVariantMap record { { "sengderJid", known ? "42" : "41" },
            { "timePeg", known ? 1700000200000ll : 1700000300000ll }, { "body", "last words" } };
        return ok(QVariantMap { { "msgList", QVariantList { record } } });
    });
    SessionData::setCustomerService(true);

    // Her service sessions and the room she had before, by last activity;
    // the session with no message has no time and comes last.
    CMsgChatList staff;
    QTRY_COMPARE(rows(staff), (QStringList { "jzt_0_new", "jzt_0_known", "jzt_1_mine", "jzt_0_quiet" }));
    // Rows with nothing stored get the room's newest line before they are opened.
    QTRY_COMPARE(ChatSession::findSession(QStringLiteral("jzt_0_new"))->getMsgList().size(), 1);
    QTRY_COMPARE(known->getMsgList().size(), 1);
    QCOMPARE(rows(staff), (QStringList { "jzt_0_new", "jzt_0_known", "jzt_1_mine", "jzt_0_quiet" }));
    m_server.setHandler({});
    QVERIFY(!staff.serviceRow());
    HVSession* created = ChatSession::findSession(QStringLiteral("jzt_0_new"));
    QVERIFY(created);
    QCOMPARE(ChatSession(created).getNick(), QStringLiteral("王五"));
    QCOMPARE(ChatSession(created).getOrganAbbr(), QStringLiteral("华东"));
    QCOMPARE(ChatSession(created).getUserId(), QStringLiteral("41"));
    // The later of the two times; seconds or, once the newest line is in, its milliseconds.
    QCOMPARE(QString::number(created->getLastTime()).left(10), QStringLiteral("1700000300"));
    QCOMPARE(ChatSession(known).getNick(), QStringLiteral("赵六"));
    QCOMPARE(ChatSession(known).getOrganId(), QStringLiteral("32"));
    HVSession* quiet = ChatSession::findSession(QStringLiteral("jzt_0_quiet"));
    QVERIFY(quiet);
    QCOMPARE(quiet->getLastTime(), 0ull);
    CListItemWidgetData texts;
    QCOMPARE(texts.getTimeText(staff.findItemBySessionId(QStringLiteral("jzt_0_quiet"))), QString());

    // A failed reply leaves the staff with the rooms she had; her service
    // sessions are listed by the service alone.
    m_server.setReply(QStringLiteral("/ctx/tks2/cs011"), FakeRestServer::json(QVariantMap { { "retCode", "500" } }));
    CMsgChatList failed;
    QTRY_COMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/cs011")), serviceListsBefore + 2);
    QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rows(failed), QStringList { "jzt_1_mine" });
}

void TestMsgChatList::detailsLoadForRowsInSightAfterScrolling()
{
    const QStringList ids = addRooms('s', 40);
    CMsgChatList list;
    QStringList loaded;
    for (const auto& load : qAsConst(m_loads))
        loaded << load.first;
    QCOMPARE(loaded, ids.mid(0, CMsgChatList::DetailRows));

    for (int i = 22; i < 25; ++i)
        ChatSession(ChatSession::findSession(ids.at(i))).setDetailLoaded(true);
    QVERIFY(shownAtItsSize(list));
    m_loads.clear();
    QCOMPARE(list.detailTimer().interval(), 1000);
    list.list()->scrollToItem(list.findItemBySessionId(ids.at(20)), QAbstractItemView::PositionAtTop);
    QVERIFY(list.detailTimer().isActive());
    QTRY_VERIFY(!m_loads.isEmpty());

    const auto* top = dynamic_cast<CHVListItem*>(list.list()->itemAt(0, 0));
    QVERIFY(top);
    const int first = ids.indexOf(top->getSessionID());
    QVERIFY(first > 15);
    QStringList expected;
    for (int i = first; i < std::min(first + CMsgChatList::DetailRows, ids.size()); ++i) {
        if (i < 22 || i >= 25)
            expected << ids.at(i);
    }
    loaded.clear();
    for (const auto& load : qAsConst(m_loads))
        loaded << load.first;
    QCOMPARE(loaded, expected);
}

void TestMsgChatList::webPagesReadTheListedSessions()
{
    addSession(QStringLiteral("jzt_1_a"), 4000);
    addSession(QStringLiteral("jzt_1_b"), 3000);
    addSession(QStringLiteral("jzt_1_c"), 2000);
    addPushSession(300, 1);
    QStringList listed;
    {
        CMsgChatList list;
        list.list()->setCurrentItem(list.findItemBySessionId(QStringLiteral("jzt_1_c")));
        list.OnSetStick();
        list.hideItem(list.findItemBySessionId(QStringLiteral("jzt_1_b")));
        const JsOperations::SessionProvider provider = JsOperations::sessionProvider();
        QVERIFY(provider);
        for (ChatSession* session : provider())
            listed << (*session)->getID();
        // Visible, unpinned conversations in row order; no push rows.
        QCOMPARE(listed, QStringList { "jzt_1_a" });
    }
    // Once the list is gone there is nothing to read.
    QVERIFY(JsOperations::sessionProvider()().isEmpty());
}

void TestMsgChatList::onlyRowsInSightHoldWidgets()
{
    // Many conversations: every row in sight shows its title, time, badge,
    // pin, business-group tag and avatar, the rows out of sight hold no
    // widget, and scrolling brings the widgets along, handed from row to
    // row with nothing of the row before.
    constexpr int kRows = 120;
    const unsigned long long t0 = 1700000000000ull;
    QStringList ids;
    const auto unionOf = [](int i) { return i % 3 == 0 ? QStringLiteral("联盟%1").arg(i) : QString(); };
    const auto memberOf = [](int i) { return QStringLiteral("u%1").arg(i); };
    for (int i = 0; i < kRows; ++i) {
        ids << QStringLiteral("jzt_1_v%1").arg(i, 3, 10, QLatin1Char('0'));
        HVSession* session = addSession(ids.last(), t0 - i * 3600000ull, i % 7, false, QStringLiteral("群%1").arg(i));
        ChatSession(session).setUnionName(unionOf(i));
        session->addUser(memberOf(i));
    }
    CMsgChatList list;
    list.resize(261, 500);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    CHVList* rows = list.list();
    // A pinned row from the bottom of the list goes to the top.
    const QString pinned = ids.at(100);
    rows->setCurrentItem(list.findItemBySessionId(pinned));
    list.OnSetStick();

    const auto rowWidget = [rows](int i) { return dynamic_cast<ChatListItemWidget*>(rows->getItemWidget(rows->item(i))); };
    // The rows in sight, each with what it shows wrong; empty when all is right.
    const auto wrongInSight = [&] {
        QStringList wrong;
        int inSight = 0;
        for (int i = 0; i < rows->count(); ++i) {
            auto* row = dynamic_cast<CHVListItem*>(rows->item(i));
            if (row->isHidden() || !rows->visualItemRect(row).intersects(rows->viewport()->rect())
                || row->getItemType() == CChatListBase::ItemService)
                continue;
            ++inSight;
            const QString id = row->getSessionID();
            HVSession* session = ChatSession::findSession(id);
            ChatListItemWidget* widget = rowWidget(i);
            if (!widget) {
                wrong << id + QStringLiteral(": no widget");
                continue;
            }
            const int n = ids.indexOf(id);
            // The room's title shown isolated, as every name a peer chose.
            if (widget->titleLabel()->text() != QStringLiteral("\u2068群%1\u2069").arg(n))
                wrong << id + QStringLiteral(": title ") + widget->titleLabel()->text();
            if (widget->timeLabel()->text() != CListItemWidgetData::timeText(session->getLastTime()))
                wrong << id + QStringLiteral(": time ") + widget->timeLabel()->text();
            const QString badge = widget->badge()->isHidden() ? QString() : widget->badge()->text();
            if (badge != (n % 7 ? QString::number(n % 7) : QString()))
                wrong << id + QStringLiteral(": badge ") + badge;
            if (widget->stickOverlay()->isHidden() == (id == pinned))
                wrong << id + QStringLiteral(": pin");
            const QString tag = widget->unionTag()->isHidden() ? QString() : widget->unionTag()->text();
            if (tag != unionOf(n))
                wrong << id + QStringLiteral(": tag ") + tag;
            if (widget->avatar()->ids() != QStringList { memberOf(n) })
                wrong << id + QStringLiteral(": avatar ") + widget->avatar()->ids().join(QLatin1Char(','));
        }
        if (inSight < 5)
            wrong << QStringLiteral("%1 rows in sight").arg(inSight);
        return wrong;
    };
    // The row widget has no meta-object of its own: findChildren would see every widget.
    const auto widgetsMade = [rows] {
        int made = 0;
        for (QObject* child : rows->viewport()->children())
            made += dynamic_cast<ChatListItemWidget*>(child) != nullptr;
        return made;
    };

    QTRY_COMPARE(wrongInSight(), QStringList());
    QCOMPARE(rowOrder(rows).value(1), pinned);
    // A screen of rows and a few to spare, not one widget a row.
    QTRY_VERIFY2(widgetsMade() < 20, qPrintable(QString::number(widgetsMade())));

    // A row at a time, as a wheel scrolls: widgets go from row to row.
    for (int step = 0; step < 30; ++step) {
        rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->value() + rows->verticalScrollBar()->singleStep());
        QCoreApplication::processEvents();
        QCOMPARE(wrongInSight(), QStringList());
    }
    rows->scrollToBottom();
    QTRY_COMPARE(wrongInSight(), QStringList());
    QVERIFY(!rowWidget(2));
    QTRY_VERIFY2(widgetsMade() < 20, qPrintable(QString::number(widgetsMade())));

    // A row's widget asked for out of sight is made with its texts.
    CHVListItem* middle = list.findItemBySessionId(ids.at(50));
    auto* asked = dynamic_cast<ChatListItemWidget*>(middle->getWidget());
    QVERIFY(asked);
    QCOMPARE(asked->titleLabel()->text(), QStringLiteral("\u2068群50\u2069"));
    QCOMPARE(asked->badge()->text(), QStringLiteral("1"));
}

namespace {

// The rectangles a widget is asked to paint.
class PaintRecorder final : public QObject
{
public:
    explicit PaintRecorder(QWidget* widget)
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted << static_cast<QPaintEvent*>(event)->rect();
        return false;
    }

    QList<QRect> painted;
};

} // namespace

// A session update of a row that stays shown (a detail load, a rename) costs
// that row alone: the list is neither laid out again nor repainted whole.
void TestMsgChatList::updateOfAShownRowRepaintsThatRowOnly()
{
    const QStringList ids = addRooms('u', 40);
    CMsgChatList list;
    QVERIFY(shownAtItsSize(list));
    QCoreApplication::processEvents();
    CHVListItem* row = list.findItemBySessionId(ids.at(2));
    QVERIFY(row && !row->isHidden());
    // The list ranks its rows once, at the first update after it is filled,
    // and the rows in sight load their details: either may lay it out whole.
    QVERIFY(updatedAndSettled(ids.at(2)));
    const QRect rowRect = list.list()->visualItemRect(row);
    PaintRecorder viewport(list.list()->viewport());
    for (int type : { 19, 17 }) {
        sendEvent(uint(type), ids.at(2));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!row->isHidden());
        for (const QRect& painted : qAsConst(viewport.painted))
            QVERIFY2(rowRect.contains(painted), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                               .arg(painted.x())
                                                               .arg(painted.y())
                                                               .arg(painted.width())
                                                               .arg(painted.height())));
    }
    // Hidden and shown again, it is laid out and painted.
    ChatSession(ChatSession::findSession(ids.at(2))).setIsHidden(true);
    sendEvent(20, ids.at(2));
    QVERIFY(row->isHidden());
    ChatSession(ChatSession::findSession(ids.at(2))).setIsHidden(false);
    sendEvent(19, ids.at(2));
    QVERIFY(!row->isHidden());
    QTRY_VERIFY(!viewport.painted.isEmpty());
}

// A room's catch-up that brought nothing new paints nothing, its row stays
// where it is; one that made lines it held count repaints that row alone.
void TestMsgChatList::aCatchUpThatBringsNothingLeavesItsRowUnpainted()
{
    const QStringList ids = addRooms('c', 20);
    CMsgChatList list;
    QVERIFY(shownAtItsSize(list));
    CHVListItem* row = list.findItemBySessionId(ids.at(2));
    QVERIFY(row && !row->isHidden());
    QVERIFY(updatedAndSettled(ids.at(2)));
    const QStringList order = rowOrder(list.list());
    const QRect rowRect = list.list()->visualItemRect(row);
    const auto caughtUp = [&](uint outcome) {
        HVEventMessage event;
        event.setID(ids.at(2));
        event.setOptionEnum(outcome);
        EventMessageReceiver::instance()->sendEvent(27, event);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    PaintRecorder viewport(list.list()->viewport());
    caughtUp(1);
    QVERIFY2(viewport.painted.isEmpty(), "a catch-up that brought nothing repainted the list");
    QCOMPARE(rowOrder(list.list()), order);
    caughtUp(1 | 4);
    QTRY_VERIFY(!viewport.painted.isEmpty());
    for (const QRect& painted : qAsConst(viewport.painted))
        QVERIFY(rowRect.contains(painted));
    QCOMPARE(rowOrder(list.list()), order);
}

void TestMsgChatList::restartedListRepaintsOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("titleNow");
    QTest::addColumn<bool>("repaints");
    QTest::newRow("details as stored") << QStringLiteral("群 %1") << false;
    QTest::newRow("service silent") << QString() << false;
    QTest::newRow("a room renamed meanwhile") << QStringLiteral("新群 %1") << true;
}

// A restart loads the details of the rows in sight again: those that find
// them as the last run stored them, and the unread total counted again,
// repaint nothing once the list shows. Rows that come into sight after the
// first DetailRows are loaded by the detail timer, a second later.
void TestMsgChatList::restartedListRepaintsOnlyWhatChanged()
{
    QFETCH(QString, titleNow);
    QFETCH(bool, repaints);
    QString title = QStringLiteral("群 %1");
    HandlerGuard guard { m_server };
    m_server.setHandler([&title](const FakeRestServer::Recorded& call) {
        if (!call.request.path.endsWith(QLatin1String("/rms002")))
            return ok(QVariantMap { { QStringLiteral("roomId"), QString::fromLatin1(kServiceRoom) } });
        if (title.isEmpty())
            return FakeRestServer::json(QVariantMap { { QStringLiteral("retCode"), QStringLiteral("500") } });
        const QString room =
            call.map().value(QStringLiteral("param")).toMap().value(QStringLiteral("roomId")).toString();
        const QVariantMap info { { QStringLiteral("title"), title.arg(room) }, { QStringLiteral("grpAbbr"), QString() },
            { QStringLiteral("grpId"), 0 }, { QStringLiteral("domains"), kMyBuid } };
        return ok(QVariantMap { { QStringLiteral("info"), info }, { QStringLiteral("list"), QVariantList {} } });
    });
    const QStringList ids = addRooms('d', 30);
    for (const QString& id : ids) {
        // As the last run left it.
        ChatSession::loadSessionDetail(id, true);
        ChatSession(ChatSession::findSession(id)).setDetailLoaded(false);
    }
    title = titleNow;
    // The list's own loader this time.
    CMsgChatList::setDetailLoader({});
    CMsgChatList list;
    CMsgChatList::setDetailLoader([this](const QString& id, bool force) { m_loads.append({ id, force }); });
    QVERIFY(shownAtItsSize(list));
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    // Rows other than those loaded at start come into sight (ranked anew by
    // what came while away, or scrolled to).
    list.list()->verticalScrollBar()->setValue(list.list()->verticalScrollBar()->maximum());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The rows in sight without their details.
    const auto lacking = [&list] {
        QList<CHVListItem*> rows;
        for (int i = 0; i < list.list()->count(); ++i) {
            auto* row = CHVListItem::from(list.list()->item(i));
            HVSession* session = row ? ChatSession::findSession(row->getSessionID()) : nullptr;
            if (session && !ChatSession(session).isDetailLoaded()
                && list.list()->viewport()->rect().intersects(list.list()->visualItemRect(row)))
                rows << row;
        }
        return rows;
    };
    const QList<CHVListItem*> loadedLate = lacking();
    QVERIFY2(!loadedLate.isEmpty(), "every row in sight has its details already");
    CHVListItem* last = loadedLate.last();
    const QRect lastRow = list.list()->visualItemRect(last);

    PaintRecorder viewport(list.list()->viewport());
    list.on_updateTimeOut();
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QTRY_VERIFY(lacking().isEmpty());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    list.getUnreadTotal();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (repaints) {
        QCOMPARE(ChatSession::findSession(last->getSessionID())->getName(), titleNow.arg(last->getSessionID()));
        QTRY_VERIFY(std::any_of(viewport.painted.cbegin(), viewport.painted.cend(),
            [&lastRow](const QRect& painted) { return painted.intersects(lastRow); }));
    } else {
        QVERIFY2(viewport.painted.isEmpty(),
            qPrintable(QStringLiteral("%1 repaints, the first %2,%3 %4x%5")
                           .arg(viewport.painted.size())
                           .arg(viewport.painted.value(0).x())
                           .arg(viewport.painted.value(0).y())
                           .arg(viewport.painted.value(0).width())
                           .arg(viewport.painted.value(0).height())));
    }
}

QTEST_MAIN(TestMsgChatList)
#include "tst_msgchatlist.moc"


void TestMsgChatList::idleListLoadsNoDetailsAgain()
{
    const QStringList ids = addRooms('i', 30);
    // Notice rows end the list; a detail load leaves them as they were.
    addPushSession(100, 1);
    const auto loadAll = [this] {
        QStringList loaded;
        for (const auto& load : qAsConst(m_loads)) {
            loaded << load.first;
            if (!load.first.startsWith(QLatin1String("pushSession_")))
                ChatSession(ChatSession::findSession(load.first)).setDetailLoaded(true);
        }
        m_loads.clear();
        return loaded;
    };
    CMsgChatList list;
    loadAll();
    QVERIFY(shownAtItsSize(list));
    QScrollBar* bar = list.list()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);

    // A scroll to the end loads the rows it brings into sight, once.
    bar->setValue(bar->maximum());
    QVERIFY(list.detailTimer().isActive());
    QTRY_VERIFY(!m_loads.isEmpty());
    const QStringList loaded = loadAll();
    QVERIFY2(loaded.contains(ids.last()), qPrintable(loaded.join(',')));
    for (const QString& id : loaded)
        QVERIFY2(ids.indexOf(id) >= CMsgChatList::DetailRows, qPrintable(id));

    // Moves among rows that have their details start nothing: the list
    // sleeps, and its end is not loaded and repainted again.
    bar->setValue(bar->maximum() - 1);
    bar->setValue(bar->maximum());
    list.resize(261, 380);
    QCoreApplication::processEvents();
    QVERIFY(!list.detailTimer().isActive());
    list.on_updateTimeOut();
    QCOMPARE(m_loads, (QList<QPair<QString, bool>> {}));
}
