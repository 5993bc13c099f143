// The message page: one view per opened conversation, reused on later
// clicks and dropped on closing or deletion; the notification pages of push
// rows; the pinned service rows; the news button and the unread total; the
// shortcut strip's scripts.
#include "ApiServiceBase.h"
#include "AppMenuRoot.h"
#include "CChatListBase.h"
#include "CMsgChatList.h"
#include "CMsgChatPage.h"
#include "CMsgChatView.h"
#include "CTKSMainWindow.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVSessionListManager.h"
#include "MsgPageFixture.h"
#include "OrganInfo.h"
#include "QIconMenuButton.h"
#include "ServiceOrganInfo.h"
#include "SessionData.h"
#include "TestHome.h"
#include "HVOssInterface.h"
#include "UserFiles.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>

#include <QPointer>
#include <QStackedWidget>
#include <QtTest>

using namespace msgpage;

namespace {

constexpr auto kServiceRoom = "jzt_0_service";
const QString kMyBuid = QStringLiteral("1001");
// The newest news time the stand-in news page knows.
qint64 g_newsTime = 0;

FakeRestServer::Reply ok(const QVariant& result)
{
    return FakeRestServer::json(
        QVariantMap { { QStringLiteral("retCode"), QStringLiteral("200") }, { QStringLiteral("result"), result } });
}

void addUser(const QString& buid, int ext, const QString& organId, const QString& nick)
{
    HVUser user;
    user.setID(buid);
    user.setExtID(ext);
    user.setNick(nick);
    user.setName(nick);
    user.setOrgId(organId);
    user.setOrgsName(nick + QStringLiteral("配件"));
    ctx()->OnAddUser(user);
}

AppMenu menu(const QString& code, int mode, const QString& pcLink, const QString& toolsPcLink, int grpId,
             int grpSkip)
{
    AppMenu entry;
    entry.code = code;
    entry.name = QStringLiteral("菜单") + code;
    entry.mode = mode;
    entry.pcLink = pcLink;
    entry.toolsPcLink = toolsPcLink;
    entry.grpId = grpId;
    entry.grpSkip = grpSkip;
    return entry;
}

// Records what the page asks of its chat views.
struct ViewProbe
{
    int created = 0;
    QList<QPair<QWidget*, bool>> stickStates;
    QList<QWidget*> readOnly;
    QList<QWidget*> focused;

    CMsgChatPage::ChatViewFactory factory()
    {
        CMsgChatPage::ChatViewFactory f;
        f.create = [this](const QString& id, CMsgChatPage* page) {
            ++created;
            auto* view = new QWidget(page);
            view->setProperty("sessionId", id);
            return view;
        };
        f.setStickState = [this](QWidget* view, bool stuck) { stickStates.append({ view, stuck }); };
        f.hideInputArea = [this](QWidget* view) { readOnly.append(view); };
        f.focusInput = [this](QWidget* view) { focused.append(view); };
        return f;
    }
};

QList<QPair<uint, HVEventMessage>> eventsOf(const QSignalSpy& spy, uint type)
{
    QList<QPair<uint, HVEventMessage>> found;
    for (const QList<QVariant>& args : spy) {
        if (args.at(0).toUInt() == type)
            found.append({ type, args.at(1).value<HVEventMessage>() });
    }
    return found;
}

} // namespace

class TestMsgChatPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void viewMadeOncePerSessionAndReused();
    void closingShowsStartPageAndDropsTheView();
    void deletedSessionDropsItsViewAtOnce();
    void pushRowsShowTheirNotificationPage_data();
    void pushRowsShowTheirNotificationPage();
    void serviceRowOpensTheServiceSession();
    void serviceOrganRowOpensItsFirstEmployee();
    void stackOrderAndTheAdvertisementPage();
    void newsButtonAndUnreadTotal();
    void openingTheNewsMarksThemRead_data();
    void openingTheNewsMarksThemRead();
    void shortcutScripts_data();
    void shortcutScripts();
    void shortcutIconsStayInTheirFolder();
    void defaultShortcutsHaveIconsOfTheirOwn();
    void shortcutsFitTheirStrip_data();
    void shortcutsFitTheirStrip();

private:
    TestHome m_home;
    FakeRestServer m_server;
    RecordingPersistence* m_store = nullptr;
};

void TestMsgChatPage::initTestCase()
{
    qRegisterMetaType<CHVListItem*>();
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVConfiger::instance()->setSingleGroup(QString());
    m_server.setReply(QStringLiteral("/ctx/tks2/cs001"), ok(QVariantMap { { QStringLiteral("roomId"), kServiceRoom } }));

    m_store = new RecordingPersistence;
    HVPlatform::instance()->init(nullptr, m_store, nullptr);
    ctx()->DefineList(QStringLiteral("Session"), new HVSessionListManager);
    ctx()->GetMySelf()->setID(kMyBuid);
    ctx()->GetMySelf()->setPhone(QStringLiteral("13800001001"));
    UserInfo me;
    me.buID = kMyBuid;
    SessionData::setUserInfo(me);
    addUser(kMyBuid, 3, QStringLiteral("12"), QStringLiteral("张伟"));
    addUser(QStringLiteral("2002"), 40, QStringLiteral("7"), QStringLiteral("李娜"));
    QVERIFY(ChatSession::getServiceSession());
    CMsgChatList::setDetailLoader([](const QString&, bool) {});
    // No web engine offscreen: plain pages stand in for the web pages.
    const auto plain = [](const char* name) {
        return [name](QWidget* parent) -> QWidget* {
            auto* page = new QWidget(parent);
            page->setProperty("web", QString::fromLatin1(name));
            return page;
        };
    };
    CMsgChatPage::setWebPageFactory({ plain("news"), plain("audio"), plain("ads"), [] { return g_newsTime; } });
}

void TestMsgChatPage::init()
{
    removeAllSessions();
    if (!ChatSession::findSession(QString::fromLatin1(kServiceRoom)))
        addSession(QString::fromLatin1(kServiceRoom), 0);
    m_store->clear();
    SessionData::setAppMenuRoot(AppMenuRoot());
    SessionData::setServiceOrganInfo(ServiceOrganInfo());
}

void TestMsgChatPage::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
}

void TestMsgChatPage::viewMadeOncePerSessionAndReused()
{
    addSession(QStringLiteral("jzt_1_a"), 3000, 4);
    HVSession* b = addSession(QStringLiteral("jzt_1_b"), 2000);
    b->setExtendParam(QStringLiteral("isReadOnly"), true, QStringLiteral("business"));
    CMsgChatPage page;
    ViewProbe probe;
    page.setChatViewFactory(probe.factory());
    CMsgChatList* list = page.chatList();
    QCOMPARE(page.stack()->currentIndex(), int(CMsgChatPage::PageNone));

    CHVListItem* rowA = list->findItemBySessionId(QStringLiteral("jzt_1_a"));
    list->list()->setCurrentItem(rowA);
    list->OnSetStick();
    list->OnItemClicked(rowA);
    QWidget* viewA = page.stack()->currentWidget();
    QCOMPARE(viewA->property("sessionId").toString(), QStringLiteral("jzt_1_a"));
    QCOMPARE(rowA->getView(), viewA);
    QVERIFY(page.isChatView(viewA));
    QCOMPARE(probe.focused, QList<QWidget*> { viewA });
    QCOMPARE(probe.stickStates.value(0), qMakePair(viewA, true));
    QCOMPARE(ChatSession::findSession(QStringLiteral("jzt_1_a"))->getInc(), 0u);
    QVERIFY(m_store->wasSaved(QStringLiteral("jzt_1_a"), 0));

    list->OnItemClicked(list->findItemBySessionId(b->getID()));
    QWidget* viewB = page.stack()->currentWidget();
    QVERIFY(viewB != viewA);
    QCOMPARE(probe.readOnly, QList<QWidget*> { viewB });

    list->OnItemClicked(rowA);
    QCOMPARE(page.stack()->currentWidget(), viewA);
    QCOMPARE(probe.created, 2);
    QCOMPARE(page.currentRow(), rowA);

    // Unpinning from the menu reaches the open view.
    list->list()->setCurrentItem(rowA);
    list->OnCancelStick();
    QCOMPARE(probe.stickStates.last(), qMakePair(viewA, false));
}

void TestMsgChatPage::closingShowsStartPageAndDropsTheView()
{
    const QString id = QStringLiteral("jzt_1_a");
    addSession(id, 3000);
    addSession(QStringLiteral("jzt_1_b"), 2000);
    CMsgChatPage page;
    CMsgChatList* list = page.chatList();
    CHVListItem* row = list->findItemBySessionId(id);
    list->OnItemClicked(row);
    QPointer<QWidget> first = page.stack()->currentWidget();
    // Without a factory of its own the page opens session chat views.
    QVERIFY(qobject_cast<CMsgChatView*>(first.data()));

    list->list()->setCurrentItem(row);
    list->OnCloseSession();
    QVERIFY(first.isNull());
    QCOMPARE(page.stack()->currentIndex(), int(CMsgChatPage::PageNone));
    QCOMPARE(list->findItemBySessionId(id), nullptr);
    QCOMPARE(page.currentRow(), nullptr);
    QVERIFY(ChatSession(ChatSession::findSession(id)).getIsHidden());

    // A peer's message brings the row back; the next click makes a new view.
    addMessage(id, QStringLiteral("m-back"), QStringLiteral("2002"));
    sendEvent(16, id, QStringLiteral("m-back"));
    CHVListItem* back = list->findItemBySessionId(id);
    QVERIFY(back);
    QCOMPARE(back->getView(), nullptr);
    list->OnItemClicked(back);
    QWidget* second = page.stack()->currentWidget();
    QVERIFY(page.isChatView(second));
    QCOMPARE(back->getView(), second);

    // A view asking to close its own session is still running its own code:
    // it leaves the stack at once and is deleted from the event loop.
    QPointer<QWidget> asking = second;
    page.onCloseSession(id);
    QCOMPARE(list->findItemBySessionId(id), nullptr);
    QCOMPARE(page.stack()->currentIndex(), int(CMsgChatPage::PageNone));
    QVERIFY(!asking.isNull());
    QCOMPARE(page.stack()->indexOf(asking), -1);
    QVERIFY(asking->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(asking.isNull());
    page.onCloseSession(QStringLiteral("jzt_1_unknown"));
}

void TestMsgChatPage::deletedSessionDropsItsViewAtOnce()
{
    addSession(QStringLiteral("jzt_1_a"), 3000);
    addSession(QStringLiteral("jzt_1_b"), 2000);
    addSession(QStringLiteral("jzt_1_c"), 1000);
    CMsgChatPage page;
    CMsgChatList* list = page.chatList();
    CHVListItem* rowA = list->findItemBySessionId(QStringLiteral("jzt_1_a"));
    CHVListItem* rowB = list->findItemBySessionId(QStringLiteral("jzt_1_b"));
    list->OnItemClicked(rowA);
    QPointer<QWidget> viewA = rowA->getView();
    list->OnItemClicked(rowB);
    QPointer<QWidget> viewB = rowB->getView();

    // Gone before any event is processed: nothing paints the freed messages.
    sendEvent(25, QStringLiteral("jzt_1_a"));
    QVERIFY(viewA.isNull());
    QVERIFY(rowA->isHidden());
    QCOMPARE(rowA->getView(), nullptr);
    QCOMPARE(page.stack()->indexOf(viewB), page.stack()->count() - 1);

    // The current row's deletion shows the start page.
    page.stack()->setCurrentWidget(viewB);
    sendEvent(25, QStringLiteral("jzt_1_b"));
    QVERIFY(viewB.isNull());
    QCOMPARE(page.stack()->currentIndex(), int(CMsgChatPage::PageNone));
    QCOMPARE(list->currentItem(), nullptr);

    // A row without a view is only hidden; unknown ids change nothing.
    sendEvent(25, QStringLiteral("jzt_1_c"));
    QVERIFY(list->findItemBySessionId(QStringLiteral("jzt_1_c"))->isHidden());
    sendEvent(25, QString());
    sendEvent(25, QStringLiteral("jzt_1_none"));
}

void TestMsgChatPage::pushRowsShowTheirNotificationPage_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("page");
    QTest::addColumn<unsigned int>("unread");
    QTest::newRow("trade") << 100 << "pageDeal" << 0u;
    QTest::newRow("business group") << 200 << "pageBusiGroup" << 1u;
    QTest::newRow("system") << 300 << "pageSystem" << 0u;
    QTest::newRow("payment") << 500 << "pageDFT" << 0u;
    QTest::newRow("brand service") << 600 << "pageHCT" << 0u;
    QTest::newRow("unknown category") << 700 << "" << 0u;
}

void TestMsgChatPage::pushRowsShowTheirNotificationPage()
{
    QFETCH(int, category);
    QFETCH(QString, page);
    QFETCH(unsigned int, unread);
    HVSession* push = nullptr;
    if (category == 700) {
        push = addSession(QStringLiteral("pushSession_700"), 100, 3);
        ChatSession(push).setSubType(700);
    } else {
        push = addPushSession(category, 1);
        push->setInc(3);
    }
    HVMessage notice;
    notice.setID(QStringLiteral("notice-%1").arg(category));
    notice.setExtendParam(QStringLiteral("msg_map"), QVariantMap { { QStringLiteral("noticeType"), category } },
                          QStringLiteral("business"));
    notice.setExtendParam(QStringLiteral("Readed"), false, QStringLiteral("business"));
    ctx()->OnAddNotifyMessage(notice);

    CMsgChatPage msgPage;
    ViewProbe probe;
    msgPage.setChatViewFactory(probe.factory());
    CMsgChatList* list = msgPage.chatList();
    CHVListItem* row = list->findItemBySessionId(push->getID());
    QVERIFY(row);
    list->OnItemClicked(row);
    QCOMPARE(probe.created, 0);
    QCOMPARE(msgPage.stack()->currentWidget()->objectName(), page.isEmpty() ? QStringLiteral("pageNone") : page);
    QCOMPARE(push->getInc(), unread);
    QVERIFY(m_store->wasSaved(push->getID(), unread));
    if (page.isEmpty())
        return;

    // Closing a push row leaves the page's own notification page in place.
    QPointer<QWidget> shown = msgPage.stack()->currentWidget();
    list->list()->setCurrentItem(row);
    list->OnCloseSession();
    QVERIFY(!shown.isNull());
    QVERIFY(msgPage.stack()->indexOf(shown) > 0);
    QCOMPARE(msgPage.stack()->currentIndex(), int(CMsgChatPage::PageNone));
}

void TestMsgChatPage::serviceRowOpensTheServiceSession()
{
    HVSession* service = ChatSession::findSession(QString::fromLatin1(kServiceRoom));
    service->setInc(3);
    CMsgChatPage page;
    ViewProbe probe;
    page.setChatViewFactory(probe.factory());
    CMsgChatList* list = page.chatList();
    list->OnItemWidgetClicked(CChatListBase::ItemService);
    QTRY_COMPARE(probe.created, 1);
    CHVListItem* row = list->serviceRow();
    QCOMPARE(row->getSessionID(), QString::fromLatin1(kServiceRoom));
    QCOMPARE(page.stack()->currentWidget(), row->getView());
    QCOMPARE(row->getView()->property("sessionId").toString(), QString::fromLatin1(kServiceRoom));

    service->setInc(5);
    m_store->clear();
    list->OnItemWidgetClicked(CChatListBase::ItemService);
    QCOMPARE(probe.created, 1);
    QCOMPARE(service->getInc(), 0u);
    QVERIFY(m_store->wasSaved(QString::fromLatin1(kServiceRoom), 0));
}

void TestMsgChatPage::serviceOrganRowOpensItsFirstEmployee()
{
    const QString privateId = ChatSession::privateSessionId(QStringLiteral("2002"), kMyBuid);
    QVERIFY(!privateId.isEmpty());
    addSession(privateId, 1000, 0, true);
    ServiceOrganInfo organ;
    organ.organ.id = 88;
    organ.organ.isVek = 1;
    organ.organ.organAbbr = QStringLiteral("服务商");
    SessionData::setServiceOrganInfo(organ);
    const QString employees = QStringLiteral("/ctx/tks2/sps005");
    m_server.setReply(employees, ok(QVariantMap { { QStringLiteral("organEmployees"), QVariantList() } }));

    CMsgChatPage page;
    ViewProbe probe;
    page.setChatViewFactory(probe.factory());
    CMsgChatList* list = page.chatList();
    CHVListItem* organRow = list->addServiceOrganRow();

    // An empty employee list opens nothing.
    page.OnChatItemClicked(organRow);
    QVERIFY(m_server.waitForRequests(employees, 1));
    const QVariantMap param = m_server.lastRequest(employees).map().value(QStringLiteral("param")).toMap();
    QCOMPARE(param.value(QStringLiteral("queryOrganId")).toInt(), 88);
    QCOMPARE(param.value(QStringLiteral("type")).toInt(), 2);
    QCOMPARE(param.value(QStringLiteral("purchasing")).toInt(), 1);
    QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(list->findItemBySessionId(privateId), nullptr);

    // The first employee's private session opens and its row is selected.
    m_server.setReply(employees,
                      ok(QVariantMap { { QStringLiteral("organEmployees"),
                                         QVariantList { QVariantMap { { QStringLiteral("buId"), QStringLiteral("2002") } },
                                                        QVariantMap { { QStringLiteral("buId"), QStringLiteral("3003") } } } } }));
    page.OnChatItemClicked(organRow);
    QTRY_VERIFY(list->findItemBySessionId(privateId));
    CHVListItem* row = list->findItemBySessionId(privateId);
    QTRY_COMPARE(list->list()->currentItem(), row);
    QCOMPARE(probe.created, 1);
    QCOMPARE(page.stack()->currentWidget(), row->getView());
}

void TestMsgChatPage::stackOrderAndTheAdvertisementPage()
{
    addSession(QStringLiteral("jzt_1_a"), 3000);
    QStringList names;
    {
        CMsgChatPage page;
        for (int i = 0; i < page.stack()->count(); ++i) {
            QWidget* widget = page.stack()->widget(i);
            names << (widget->objectName().isEmpty() ? widget->property("web").toString() : widget->objectName());
        }
        QCOMPARE(names, (QStringList { "pageNone", "pageSystem", "pageNews", "pageDeal", "pageDFT", "pageBusiGroup",
                                       "pageHCT", "audio", "ads" }));
        QCOMPARE(page.stack()->widget(CMsgChatPage::PageNews)->property("web").toString(), QStringLiteral("news"));

        // With advertisements it shows over the start page, until a row is clicked.
        page.onAdsLoaded(true);
        QCOMPARE(page.stack()->currentWidget(), page.adsPage());
        QPointer<QWidget> ads = page.adsPage();
        page.chatList()->OnItemClicked(page.chatList()->findItemBySessionId(QStringLiteral("jzt_1_a")));
        QCOMPARE(page.adsPage(), nullptr);
        QCOMPARE(page.stack()->indexOf(ads), -1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(ads.isNull());
        page.onAdsLoaded(true);
    }
    {
        // Without any it goes at once.
        CMsgChatPage page;
        QPointer<QWidget> ads = page.adsPage();
        page.onAdsLoaded(false);
        QCOMPARE(page.adsPage(), nullptr);
        QCOMPARE(page.stack()->indexOf(ads), -1);
        QCOMPARE(page.stack()->currentIndex(), int(CMsgChatPage::PageNone));
    }
    {
        // Loaded while a conversation is shown, it does not cover it.
        CMsgChatPage page;
        page.stack()->setCurrentIndex(CMsgChatPage::PageSystem);
        page.onAdsLoaded(true);
        QCOMPARE(page.adsPage(), nullptr);
        QCOMPARE(page.stack()->currentIndex(), int(CMsgChatPage::PageSystem));
    }
}

void TestMsgChatPage::newsButtonAndUnreadTotal()
{
    AppMenuRoot root;
    root.tops << menu(QStringLiteral("1008"), 0, QStringLiteral("news"), QString(), 0, 0)
              << menu(QStringLiteral("1010"), 0, QStringLiteral("t_sales"), QString(), 0, 0);
    SessionData::setAppMenuRoot(root);
    addSession(QStringLiteral("jzt_1_a"), 3000, 2);
    CMsgChatPage page;
    QIconMenuButton* news = page.newsButton();
    QVERIFY(news);
    QCOMPARE(page.menuButton(QStringLiteral("1008")), news);
    QVERIFY(news->isCheckable());
    QVERIFY(!page.menuButton(QStringLiteral("1010"))->isCheckable());
    QCOMPARE(news->size(), QSize(65, 54));

    QSignalSpy events(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived);
    news->AppendMsgNum(3);
    page.onNotifyMsgNum();
    QCOMPARE(eventsOf(events, 1004).last().second.getInfoString(), QStringLiteral("5"));

    CMsgChatList* list = page.chatList();
    list->OnItemClicked(list->findItemBySessionId(QStringLiteral("jzt_1_a")));
    events.clear();
    news->click();
    QCOMPARE(page.stack()->currentWidget()->objectName(), QStringLiteral("pageNews"));
    QCOMPARE(news->GetMsgNum(), 0);
    QVERIFY(news->isChecked());
    QCOMPARE(list->list()->currentItem(), nullptr);
    QVERIFY(list->list()->selectedItems().isEmpty());
    QCOMPARE(events.first().at(0).toUInt(), 1019u);
    QCOMPARE(events.first().at(1).value<HVEventMessage>().getOptionEnum(), 2u);
    QCOMPARE(events.first().at(1).value<HVEventMessage>().getInfoString(), QStringLiteral("1008"));
    QCOMPARE(eventsOf(events, 1004).last().second.getInfoString(), QStringLiteral("0"));

    // A row click unchecks the news button; the list's queued count reaches 1004.
    events.clear();
    list->OnItemClicked(list->findItemBySessionId(QStringLiteral("jzt_1_a")));
    QVERIFY(!news->isChecked());
    QTRY_VERIFY(!eventsOf(events, 1004).isEmpty());
    // A read business-group notice makes the page count again.
    events.clear();
    sendEvent(1005, QString());
    QCOMPARE(eventsOf(events, 1004).size(), 1);
}

void TestMsgChatPage::openingTheNewsMarksThemRead_data()
{
    QTest::addColumn<QString>("before"); // the user's mark from an earlier run
    QTest::addColumn<qint64>("known");
    QTest::addColumn<QString>("after");
    QTest::newRow("first time") << QString() << qint64(2500) << QStringLiteral("2500");
    QTest::newRow("newer news") << QStringLiteral("1500") << qint64(2500) << QStringLiteral("2500");
    QTest::newRow("read further before") << QStringLiteral("3000") << qint64(2500) << QStringLiteral("3000");
    QTest::newRow("nothing known yet") << QString() << qint64(0) << QString();
}

void TestMsgChatPage::openingTheNewsMarksThemRead()
{
    QFETCH(QString, before);
    QFETCH(qint64, known);
    QFETCH(QString, after);
    const QString key = QStringLiteral("readTime_") + kMyBuid;
    QVERIFY(CTKSMainWindow::writeConfigValue(QStringLiteral("NEWS"), key, before));
    QVERIFY(CTKSMainWindow::writeConfigValue(QStringLiteral("NEWS"), QStringLiteral("readTime_2002"), "100"));
    AppMenuRoot root;
    root.tops << menu(QStringLiteral("1008"), 0, QStringLiteral("news"), QString(), 0, 0);
    SessionData::setAppMenuRoot(root);
    g_newsTime = known;
    CMsgChatPage page;
    // Listed, not opened: nothing is read yet.
    QCOMPARE(CTKSMainWindow::readConfigValue(QStringLiteral("NEWS"), key), before);
    page.newsButton()->click();
    QCOMPARE(CTKSMainWindow::readConfigValue(QStringLiteral("NEWS"), key), after);
    // Another user's mark stays.
    QCOMPARE(CTKSMainWindow::readConfigValue(QStringLiteral("NEWS"), QStringLiteral("readTime_2002")),
        QStringLiteral("100"));
}

void TestMsgChatPage::shortcutScripts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("grpId");
    QTest::addColumn<int>("grpSkip");
    QTest::addColumn<QString>("script");
    const auto open = [](const char* json) { return QStringLiteral("window.jsBundle.openTab('%1')").arg(QLatin1String(json)); };
    QTest::newRow("page link") << 0 << 0 << 2 << open(R"({"param":{},"type":"t_sales"})");
    QTest::newRow("tools link in mode 2") << 2 << 0 << 0 << open(R"({"param":{},"type":"t_tools"})");
    QTest::newRow("group, skip 1") << 0 << 5 << 1 << open(R"({"param":{"grpId":5},"type":"b_findSaler"})");
    QTest::newRow("group, skip 2") << 0 << 5 << 2 << open(R"({"param":{"grpId":5},"type":"zsp_index"})");
    QTest::newRow("group, skip 3") << 2 << 5 << 3 << open(R"({"param":{"grpId":5},"type":"t_groupmindex"})");
    QTest::newRow("group, other skip") << 0 << 5 << 4 << open(R"({"param":{"grpId":5},"type":"t_sales"})");
}

void TestMsgChatPage::shortcutScripts()
{
    QFETCH(int, mode);
    QFETCH(int, grpId);
    QFETCH(int, grpSkip);
    QFETCH(QString, script);
    AppMenuRoot root;
    root.tops << menu(QStringLiteral("1010"), mode, QStringLiteral("t_sales"), QStringLiteral("t_tools"), grpId, grpSkip);
    SessionData::setAppMenuRoot(root);
    CMsgChatPage page;
    QSignalSpy events(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived);
    page.menuButton(QStringLiteral("1010"))->click();
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.at(0).at(0).toUInt(), 1019u);
    QCOMPARE(events.at(1).at(0).toUInt(), 1006u);
    QCOMPARE(events.at(1).at(1).value<HVEventMessage>().getInfoString(), script);
}

void TestMsgChatPage::shortcutIconsStayInTheirFolder()
{
    AppMenuRoot root;
    root.tops << menu(QStringLiteral("1011"), 0, QStringLiteral("a"), QString(), 0, 0)
              << menu(QStringLiteral("../../evil"), 0, QStringLiteral("b"), QString(), 0, 0);
    root.tops[0].pcIcon = QStringLiteral("menu/icon-1011.png");
    root.tops[1].pcIcon = QStringLiteral("menu/icon-evil.png");
    SessionData::setAppMenuRoot(root);
    CMsgChatPage page;
    const QString folder = getUserFileDir(QStringLiteral("shortcutIcon"));
    QVERIFY(!folder.isEmpty());
    auto task = HVOssInterface::GetInstance()->getTaskItem(QStringLiteral("menu/icon-1011.png"));
    QVERIFY(task);
    QCOMPARE(task->info.local_path, folder + QStringLiteral("1011.png"));
    QVERIFY(!HVOssInterface::GetInstance()->getTaskItem(QStringLiteral("menu/icon-evil.png")));

    // The finished download sets the icon of its own button only.
    QImage icon(24, 24, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    QVERIFY(icon.save(folder + QStringLiteral("1011.png")));
    HVFileInfo file;
    file.local_path = folder + QStringLiteral("1011.png");
    page.OnDownloadShortcutMenuIconFinished(file, 200);
    // Decoded off the GUI thread: shown once ready.
    QTRY_VERIFY(page.menuButton(QStringLiteral("1011"))->iconLabel()->pixmap(Qt::ReturnByValue).isNull() == false);
    
}

void TestMsgChatPage::defaultShortcutsHaveIconsOfTheirOwn()
{
    // The default menu's buttons, without icons from the server.
    const QStringList codes { "1007", "1000", "1003", "5003", "1008" };
    AppMenuRoot root;
    for (const QString& code : codes)
        root.tops << menu(code, 0, QStringLiteral("t_") + code, QString(), 0, 0);
    SessionData::setAppMenuRoot(root);
    CMsgChatPage page;
    const QImage fallback = QImage(QStringLiteral(":/Resources/organization_smalldefaultavater.png"));
    QList<QImage> icons;
    for (const QString& code : codes) {
        QVERIFY2(page.menuButton(code), qPrintable(code));
        const QImage icon = page.menuButton(code)->iconLabel()->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY2(!icon.isNull(), qPrintable(code));
        QVERIFY2(icon.convertToFormat(QImage::Format_ARGB32)
                != fallback.scaled(icon.size()).convertToFormat(QImage::Format_ARGB32),
            qPrintable(code));
        for (const QImage& other : qAsConst(icons))
            QVERIFY2(icon != other, qPrintable(code));
        icons << icon;
    }
}

void TestMsgChatPage::shortcutsFitTheirStrip_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("four") << QStringList { "询价", "收到的报价", "订单", "对账" };
    QTest::newRow("five, with the news") << QStringList { "询价", "收到的报价", "订单", "对账", "资讯" };
    QTest::newRow("seven") << QStringList { "询价", "收到的报价", "订单", "对账", "资讯", "我的采购单", "库存" };
}

void TestMsgChatPage::shortcutsFitTheirStrip()
{
    QFETCH(QStringList, names);
    AppMenuRoot root;
    for (int i = 0; i < names.size(); ++i) {
        root.tops << menu(QString::number(1100 + i), 0, QStringLiteral("t_%1").arg(i), QString(), 0, 0);
        root.tops.last().name = names.at(i);
    }
    SessionData::setAppMenuRoot(root);
    CMsgChatPage page;
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* strip = page.findChild<QFrame*>(QStringLiteral("frameMenu"));
    QVERIFY(strip);
    for (int i = 0; i < names.size(); ++i) {
        QIconMenuButton* button = page.menuButton(QString::number(1100 + i));
        QVERIFY(button);
        button->AppendMsgNum(3);
        // The button, its badge and its whole name inside the strip.
        const QRect inStrip(button->mapTo(strip, QPoint(0, 0)), button->size());
        QVERIFY2(strip->rect().contains(inStrip), qPrintable(names.at(i)));
        for (QLabel* part : button->findChildren<QLabel*>()) {
            if (part->isVisible())
                QVERIFY2(button->rect().contains(part->geometry()), qPrintable(names.at(i) + part->text()));
        }
        // Whole, or cut with the whole name in the tip.
        QLabel* text = button->textLabel();
        QVERIFY2(QFontMetrics(text->font()).horizontalAdvance(text->text()) <= text->width(), qPrintable(names.at(i)));
        QVERIFY(text->text() == names.at(i) || button->toolTip() == names.at(i));
    }
}

QTEST_MAIN(TestMsgChatPage)
#include "tst_msgchatpage.moc"
