// The session chat view: title menu by kind and role, first load, sending
// with the service notice, room-error prompts, pushed notices and the
// title-menu actions, against a fake REST service and a recording IM service.
#include "ApiServiceBase.h"
#include "CHVChatViewItemTalk.h"
#include "CHVRichEdit.h"
#include "CListItemWidgetData.h"
#include "CMsgChatView.h"
#include "CTKSGraphicsView.h"
#include "ChatDrafts.h"
#include "ChatMessage.h"
#include "ChatNotices.h"
#include "ChatRoomWidget.h"
#include "ChatSession.h"
#include "ChatViewFixture.h"
#include "ChatViewItemFactory.h"
#include "EventMessageReceiver.h"
#include "FakeLogin.h"
#include "FakePlugins.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVLoginInfo.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "MsgChatViewForm.h"
#include "PushMessageReceiver.h"
#include "QIconMenuButton.h"
#include "RecordingImService.h"
#include "SessionData.h"
#include "TestHome.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

// Looked up at each call, because the context service belongs to the platform, which is brought up
// in initTestCase and taken down in cleanupTestCase. It holds the users, sessions and messages
// that outlast a single test.
IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

constexpr auto kRest = "/ctx/tks2/";

// restPath("rms004") gives "/ctx/tks2/rms004". The same string selects a scripted reply in
// setReply and finds the recorded calls in requests, so both must be built the same way.
QString restPath(const char* code)
{
    return QLatin1String(kRest) + QLatin1String(code);
}

// Success lies in the envelope's retCode, the payload under "result". Without an argument the
// result is an empty map: the call succeeds but tells nothing, which for the agent request cs003
// means that no agent was found.
FakeRestServer::Reply ok(const QVariant& result = QVariantMap())
{
    return FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", result } });
}

// The refusal is a well-formed answer whose retCode is "500" and which has no "result". Tests use
// it to check that a change the user asked for is not applied when the server says no.
FakeRestServer::Reply failed()
{
    return FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "errMsg", "refused" } });
}

// The short organisation name is "O" plus the id, so organisation 9 gives "Org 9" and "O9".
// Expected titles such as "O5", "Wu" and topics such as "Li-O9" are built on this short form, so
// changing it here breaks them.
HVUser makeUser(const QString& id, int extId, const QString& nick, const QString& organId)
{
    HVUser user;
    user.setID(id);
    user.setExtID(extId);
    user.setNick(nick);
    user.setOrgId(organId);
    user.setOrgName(QStringLiteral("Org ") + organId);
    user.setOrgsName(QStringLiteral("O") + organId);
    user.setBelongingtoEnterprise(true);
    return user;
}

// As the input box makes it: a text message, shown in the chat view as a bubble.
HVMessage textMessage(const QString& sessionId, const QString& text)
{
    // The message leaves here with neither id nor sender. Sending has to fill them in, and
    // agentsAndOtherKindsSendAtOnce checks that the one that went out has sender 1001 and an id
    // starting with "1001_".
    ChatMessage message;
    message.setType(2);
    message.setSessionId(sessionId);
    message.setText(text);
    return message;
}

// The data a test wants in its session, handed to addSession in one piece. Fields left alone stay
// empty, so a test names just what its case depends on; the kind of chat is not among them, since
// it comes from the session id.
struct SessionSetup
{
    QStringList members;
    QStringList admins;
    QString organId;
    QString organAbbr;
    QString nick;
    QString buid;
    QString userId;
    // "0" stands for no business group: a room created from such a session gets an id starting
    // with jzt_1_, while "25" leads to one starting with jzt_3_ and ending in _25.
    QString unionId = QStringLiteral("0");
    QString unionName;
    QString name;
};

// Puts a session into the context store and returns the stored object, not the local one it was
// built from. Views look it up by id later, so the session has to be stored before openChatView is
// called with that id.
HVSession* addSession(const QString& id, const SessionSetup& setup)
{
    // Data rows often reuse an id, and sessions stay in the store after a test. Removing the old
    // one first keeps its messages and members out of the new row. The removal also leaves the old
    // room, which the IM service records as a quit.
    if (HVSession* old = ChatSession::findSession(id))
        ctx()->OnDeleteSession(old);
    HVSession session;
    session.setID(id);
    session.setType(HV_SESSION_ROOM);
    session.setName(setup.name);
    for (const QString& member : setup.members)
        session.addUser(member);
    for (const QString& admin : setup.admins)
        session.addAdmin(admin);
    HVSession* stored = ctx()->OnAddSession(session);
    // ChatSession wraps the stored session, so it is built on the pointer OnAddSession returned.
    // Values set through a wrapper on the local session would not reach the object that the views
    // and later wrappers read.
    ChatSession chat(stored);
    chat.setOrganId(setup.organId);
    chat.setOrganAbbr(setup.organAbbr);
    chat.setNick(setup.nick);
    chat.setBuid(setup.buid);
    chat.setUserId(setup.userId);
    chat.setUnionId(setup.unionId);
    chat.setUnionName(setup.unionName);
    // The test's data stand; no background completion rewrites them.
    chat.setDetailLoaded(true);
    // With the history marked as loaded, opening a view takes the messages from the local store
    // instead of asking rms004. historyFromServerOrLocal sets the flag back to false for the one
    // session that should ask.
    chat.setHistoryLoaded(true);
    return stored;
}

// Reads the buttons out of the layout in their order on screen, so a comparison checks order as
// well as presence. The prefix of the object name is cut off: "titleMenuQuote" becomes "Quote". It
// does not look at visibility, so a hidden button would be listed too.
QStringList titleButtons(CMsgChatView& view)
{
    QStringList names;
    QLayout* layout = view.form()->horizontalLayoutTitleMenu;
    for (int i = 0; i < layout->count(); ++i) {
        // Spacers have no widget and give a null pointer here, which qobject_cast passes on as
        // null, so they are skipped like widgets of other types.
        if (auto* button = qobject_cast<QIconMenuButton*>(layout->itemAt(i)->widget()))
            names << button->objectName().mid(int(qstrlen("titleMenu")));
    }
    return names;
}

// A title line shows its name isolated (U+2068 … U+2069): the name inside,
// or the line as it is, marked, when it is not isolated.
QString isolatedName(const QLabel* label)
{
    // Six characters made of "Nick" and the two marks give "Nick". A text without the marks comes
    // back with a prefix, so the comparison in the test fails and prints what the label really
    // showed.
    const QString shown = label->text();
    if (shown.size() >= 2 && shown.startsWith(QChar(0x2068)) && shown.endsWith(QChar(0x2069)))
        return shown.mid(1, shown.size() - 2);
    return QStringLiteral("not isolated: ") + shown;
}

// The title has three forms: one line, organisation and nick of one contact, or the same pair for
// two contacts. The length of the list therefore tells which form is on: one, two or four entries.
QStringList titleLines(CMsgChatView& view)
{
    Ui::msgchatview* form = view.form();
    // isHidden tells whether the label itself was hidden. isVisible would also need the window to
    // be on screen, and most tests here do not call show on the view.
    if (!form->labelTitle->isHidden())
        return { isolatedName(form->labelTitle) };
    if (!form->labelOrgan2->isHidden())
        return { isolatedName(form->labelOrgan1), isolatedName(form->labelNick1), isolatedName(form->labelOrgan2),
            isolatedName(form->labelNick2) };
    return { isolatedName(form->labelOrgan1), isolatedName(form->labelNick1) };
}

// The tab key and parameters of the web page an action asked for.
struct OpenedPage
{
    QString type;
    QVariantMap param;
};

} // namespace

// QtTest runs the private slots in the order of their declaration, feeds a test from the slot of
// the same name ending in _data, and calls init and cleanup around each data row. The whole class
// shares one login, one fake server and one recording IM service, so a test has to work with the
// sessions that earlier ones left in the store.
class TestMsgChatView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void titleMenuByKindAndRole_data();
    void titleMenuByKindAndRole();
    void titleMenuNotDuplicated();
    void stickStateBeforeMenu();
    void historyFromServerOrLocal();

    void serviceNoticeFollowsMessage_data();
    void serviceNoticeFollowsMessage();
    void closingWhileWaitingLosesNothing();
    void noticeWaitEndsAtDeadline();
    void agentsAndOtherKindsSendAtOnce_data();
    void agentsAndOtherKindsSendAtOnce();
    void ownBubbleShowsTheTimeStored_data();
    void ownBubbleShowsTheTimeStored();
    void keptTextComesBackInItsConversation();

    void projectRoomTitleFollowsSender();
    void memberPanelReloadsOnce();
    void roomErrorPromptOnce();
    void roomErrorOfOtherSessionIgnored();
    void pushedNoticeOwnedByView_data();
    void pushedNoticeOwnedByView();

    void purchaseAndQuotePages();
    void quoteCancelledInGroup();
    void agentHandOver_data();
    void agentHandOver();
    void colleagueHandOver_data();
    void colleagueHandOver();
    void groupChatCreatesRoom_data();
    void groupChatCreatesRoom();
    void renameOnSuccessOnly_data();
    void renameOnSuccessOnly();
    void exitAndEndService_data();
    void exitAndEndService();
    void indoorStaffAddedAsDelta_data();
    void indoorStaffAddedAsDelta();

private:
    QList<OpenedPage> openedPages() const;
    int noticesIn(HVSession* session, const QString& businessType) const;

    TestHome m_home;
    FakeRestServer m_server;
    // Set by the factory when the platform asks for its IM service. The test does not delete it;
    // it keeps the pointer to read what was sent, created, added or quit. init uses it without a
    // null check, so the login must have run the factory by then.
    RecordingImService* m_im = nullptr;
    // Program events in the order they arrived, each with its type. openedPages filters the
    // web-page requests out of it, and groupChatCreatesRoom looks in it for the id of the room
    // that was opened.
    QList<QPair<uint, HVEventMessage>> m_events;
};

// The order matters: the server must run before the program is pointed at it, and the factory must
// be in place before the login. If a check fails here, QtTest runs none of the test functions, so
// they may rely on the login and on m_im.
void TestMsgChatView::initTestCase()
{
    QVERIFY(m_server.start());
    // Calls that a test does not script succeed with an empty result, so background requests made
    // while a view opens do not end in errors that would disturb the check at hand.
    m_server.setDefaultReply(ok());
    useFakePeers(m_home, m_server);
    HVPlatform::instance()->setImServiceFactory([this] {
        m_im = new RecordingImService;
        return m_im;
    });
    QVERIFY(logInWithPlugins(new FakeBusiness, new FakePersistence, new FakeCodec));

    // The logged-in user is 1001 of organisation 5. A "colleague" in the tests below is a user of
    // organisation 5 too, and many expected strings, such as "Me-O5", come from the nick and short
    // organisation name set here.
    HVUser* me = ctx()->GetMySelf();
    QVERIFY(me);
    me->setNick(QStringLiteral("Me"));
    me->setOrgId(QStringLiteral("5"));
    me->setOrgsName(QStringLiteral("O5"));
    me->setExtID(1);
    me->setBelongingtoEnterprise(true);
    me->setAvatar(QStringLiteral("me.png"));
    UserInfo mine;
    mine.buID = QStringLiteral("1001");
    mine.organID = 5;
    SessionData::setUserInfo(mine);
    // Li belongs to organisation 9 and Zhao to 7, so both are outsiders; Wu and Qian are
    // colleagues in 5. The ids 9009 and 9999 used further down are not registered here on purpose
    // of their tests: nothing is known about those users but the id.
    ctx()->OnAddUser(makeUser(QStringLiteral("2002"), 2002, QStringLiteral("Li"), QStringLiteral("9")));
    ctx()->OnAddUser(makeUser(QStringLiteral("3003"), 3003, QStringLiteral("Wu"), QStringLiteral("5")));
    ctx()->OnAddUser(makeUser(QStringLiteral("3005"), 3005, QStringLiteral("Qian"), QStringLiteral("5")));
    ctx()->OnAddUser(makeUser(QStringLiteral("4004"), 4004, QStringLiteral("Zhao"), QStringLiteral("7")));

    // With this object as the context, the lambda runs in the test's own thread even if an event
    // is sent from another one, so m_events needs no lock. An event from another thread arrives
    // only when the event loop runs.
    connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, this,
        [this](uint type, HVEventMessage msg) { m_events << qMakePair(type, msg); });
}

void TestMsgChatView::init()
{
    // Background tasks are let finish before the records are cleared. A task still running would
    // otherwise add its request to the new test's list and upset the counts, several of which are
    // exact.
    QThreadPool::globalInstance()->waitForDone();
    m_im->clear();
    m_server.clearRequests();
    m_server.setDefaultReply(ok());
    m_events.clear();
    SessionData::setCustomerService(false);
    SessionData::setVekOrgan(false);
    HVConfiger::instance()->setSingleGroup(QString());
    // The wait is a static setting, so the 200 ms of noticeWaitEndsAtDeadline would stay in force
    // for later tests. Thirty seconds is far beyond the 300 ms replies used below, so there the
    // answer ends the wait and not the deadline.
    CMsgChatView::setServiceNoticeWaitMs(30000);
    // The dialog callbacks are static as well, and tests fill them with lambdas that capture local
    // variables by reference. Those variables are gone when the test returns, so the callbacks are
    // replaced before the next test can reach them.
    CMsgChatView::dialogs() = CMsgChatView::Dialogs();
}

void TestMsgChatView::cleanup()
{
    // This runs after the test function has returned and its view is destroyed. Tasks that the
    // view left behind finish here, while the replies scripted for them are still in place.
    QThreadPool::globalInstance()->waitForDone();
}

void TestMsgChatView::cleanupTestCase()
{
    // The platform goes down while m_server and m_home still exist; as members they are destroyed
    // later, together with the test object.
    HVPlatform::instance()->uninit();
}

// Rebuilds the requested pages from the events. A type 1006 event carries a script of the form
// window.jsBundle.openTab('{...}'), whose JSON argument holds the tab's "type" and its "param"
// map. Other events and other scripts are passed over, and the order of the requests is kept.
QList<OpenedPage> TestMsgChatView::openedPages() const
{
    QList<OpenedPage> pages;
    const QString prefix = QStringLiteral("window.jsBundle.openTab('");
    for (const auto& event : m_events) {
        if (event.first != 1006)
            continue;
        QString script = event.second.getInfoString();
        if (!script.startsWith(prefix) || !script.endsWith(QStringLiteral("')")))
            continue;
        // Taking away the prefix and the last two characters, the closing quote and bracket,
        // leaves the bare JSON. Text that does not parse gives an empty map, so it still yields an
        // entry, with an empty type, and shows up in a test's page count.
        script = script.mid(prefix.size(), script.size() - prefix.size() - 2);
        const QVariantMap opened = QJsonDocument::fromJson(script.toUtf8()).toVariant().toMap();
        pages << OpenedPage { opened.value("type").toString(), opened.value("param").toMap() };
    }
    return pages;
}

int TestMsgChatView::noticesIn(HVSession* session, const QString& businessType) const
{
    // Type 12 messages are the notices kept in the session; their business type tells the prompts
    // apart. The count covers the stored messages, so notices a view shows without storing them do
    // not enter it.
    int count = 0;
    for (HVMessage* message : ChatSession::getSortedMessages(session)) {
        if (message->getType() == 12 && ChatMessage(*message).getBusinessType() == businessType)
            ++count;
    }
    return count;
}

// ---- Title --------------------------------------------------------------------------

void TestMsgChatView::titleMenuByKindAndRole_data()
{
    // The id decides the kind of chat by its beginning, and the role follows from the admins, the
    // members and the agent flag. "buttons" is compared with its order, "lines" with the title
    // labels, and "tools" lists the input-area buttons that must show; those not listed must be
    // hidden.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("admins");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QString>("organId");
    QTest::addColumn<bool>("agent");
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("vek");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("tools");

    const QStringList none;
    // The peer's organisation is 5, the same as the user's own. Among colleagues the title leaves
    // out the organisation and shows the nick alone, and there is neither a quote nor a member
    // list.
    QTest::newRow("organ, colleague") << "organ_0_colleague" << none << none << "5" << false << false << false
                                      << QStringList { "ChatStick", "GroupChat" } << QStringList { "Nick" }
                                      << QStringList { "phone" };
    // Both admins are colleagues: Quote is asked for twice, shown once.
    QTest::newRow("organ, not admin") << "organ_0_guest" << QStringList { "3003", "3005" } << none << "9" << false
                                      << false << false
                                      << QStringList { "ChatStick", "Quote", "GroupChat", "ChatMember" }
                                      << QStringList { "O5", "Wu", "O5", "Qian" } << none;
    // The same chat as the row above with a single group set: Quote disappears, while the title
    // with the two admins stays as it was.
    QTest::newRow("organ, not admin, single group")
        << "organ_0_guest1" << QStringList { "3003", "3005" } << none << "9" << false << true << false
        << QStringList { "ChatStick", "GroupChat", "ChatMember" } << QStringList { "O5", "Wu", "O5", "Qian" } << none;
    // User 1001 is the admin here, so the title names the peer from the session's own fields,
    // "Abbr" and "Nick", instead of listing the admins as in the rows for non-admins.
    QTest::newRow("organ, admin") << "organ_0_admin" << QStringList { "1001" } << none << "9" << false << false << false
                                  << QStringList { "ChatStick", "Quote", "TransferOrder", "GroupChat", "OrganDetail",
                                         "ChatMember" }
                                  << QStringList { "Abbr", "Nick" } << QStringList { "phone", "applyStick" };
    QTest::newRow("organ, admin, vek") << "organ_0_vek" << QStringList { "1001" } << none << "9" << false << false
                                       << true
                                       << QStringList { "ChatStick", "Purchase", "Quote", "TransferOrder", "GroupChat",
                                              "OrganDetail", "ChatMember" }
                                       << QStringList { "Abbr", "Nick" } << QStringList { "phone", "applyStick" };
    // Single group outweighs vek: compared with the row above, both Purchase and Quote are gone,
    // and the rest of the menu stays.
    QTest::newRow("organ, admin, vek, single group")
        << "organ_0_vek1" << QStringList { "1001" } << none << "9" << false << true << true
        << QStringList { "ChatStick", "TransferOrder", "GroupChat", "OrganDetail", "ChatMember" }
        << QStringList { "Abbr", "Nick" } << QStringList { "phone", "applyStick" };
    QTest::newRow("alliance, admin") << "union_admin" << QStringList { "1001" } << none << "9" << false << false
                                     << false
                                     << QStringList { "ChatStick", "Quote", "TransferOrder", "GroupChat", "OrganDetail",
                                            "ChatMember", "Complain" }
                                     << QStringList { "Abbr", "Nick" } << QStringList { "phone", "applyStick" };
    // This row and the next have the same kind of id and differ in the agent flag and the members.
    // The agent sees the customer's organisation and nick and can hand over or end the service;
    // the customer gets a fixed service title and an empty menu.
    QTest::newRow("service, agent") << "jzt_0_agent" << none << QStringList { "2002" } << "9" << true << false << false
                                    << QStringList { "TransferOrder", "OrganDetail", "ExitChat" }
                                    << QStringList { "Abbr", "Nick" } << QStringList { "quickReply", "phone" };
    QTest::newRow("service, customer") << "jzt_0_customer" << none << none << "9" << false << false << false << none
                                       << QStringList { "锦栈通客服" } << QStringList { "phone" };
    // Members 1001 and 2002 belong to organisations 5 and 9. The next row has both members from
    // organisation 5 and another user as admin, and there Quote and EditTitle are both missing.
    QTest::newRow("group, admin, two organisations")
        << "jzt_1_admin" << QStringList { "1001" } << QStringList { "1001", "2002" } << "" << false << false << false
        << QStringList { "ChatStick", "EditTitle", "Quote", "ChatMember" } << QStringList { "Room" }
        << QStringList { "applyStick" };
    QTest::newRow("group, member, one organisation")
        << "jzt_3_8_member" << QStringList { "3003" } << QStringList { "1001", "3003" } << "" << false << false << false
        << QStringList { "ChatStick", "ChatMember" } << QStringList { "Room" } << none;
    QTest::newRow("group service, agent") << "jzt_4_agent" << none << none << "9" << true << false << false
                                          << QStringList { "ChatStick", "TransferOrder", "OrganDetail", "ExitChat" }
                                          << QStringList { "Abbr", "Nick" } << QStringList { "phone" };
    // The customer sees the word for customer service joined to the session's group name, "Union".
    // In the single-group row that follows the name is dropped, and ChatStick goes with it.
    QTest::newRow("group service, customer")
        << "jzt_4_customer" << none << none << "9" << false << false << false << QStringList { "ChatStick" }
        << QStringList { "客服-Union" } << QStringList { "phone" };
    QTest::newRow("group service, customer, single group")
        << "jzt_4_customer1" << none << none << "9" << false << true << false << none << QStringList { "客服" }
        << QStringList { "phone" };
    // The empty first line tells the test to skip the title comparison. A project room's title
    // follows the sender of its messages, which projectRoomTitleFollowsSender covers; here the
    // menu and the tools are checked.
    QTest::newRow("project room") << "hctprojectroom_p" << none << none << "9" << false << false << false << none
                                  << QStringList { "" } << none;
}

void TestMsgChatView::titleMenuByKindAndRole()
{
    QFETCH(QString, id);
    QFETCH(QStringList, admins);
    QFETCH(QStringList, members);
    QFETCH(QString, organId);
    QFETCH(bool, agent);
    QFETCH(bool, single);
    QFETCH(bool, vek);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, tools);

    SessionData::setCustomerService(agent);
    SessionData::setVekOrgan(vek);
    // An empty string switches single group off, as init does before each row, so the rows do not
    // depend on the one before.
    HVConfiger::instance()->setSingleGroup(single ? QStringLiteral("7") : QString());
    // All rows use the same names and peer. Differences in the titles therefore come from the kind
    // of chat, the role and the flags, not from the data.
    SessionSetup setup;
    setup.admins = admins;
    setup.members = members;
    setup.organId = organId;
    setup.organAbbr = QStringLiteral("Abbr");
    setup.nick = QStringLiteral("Nick");
    setup.buid = QStringLiteral("2002");
    setup.unionName = QStringLiteral("Union");
    setup.name = QStringLiteral("Room");
    addSession(id, setup);

    auto view = chatfixture::openChatView(id);
    view->updateTitleInfo();
    QCOMPARE(titleButtons(*view), buttons);
    if (!lines.isEmpty() && !lines.first().isEmpty())
        QCOMPARE(titleLines(*view), lines);
    Ui::msgchatview* form = view->form();
    QCOMPARE(!form->pushButtonPhone->isHidden(), tools.contains("phone"));
    QCOMPARE(!form->pushButtonQuickReply->isHidden(), tools.contains("quickReply"));
    QCOMPARE(!form->pushButtonApplyStick->isHidden(), tools.contains("applyStick"));
}

void TestMsgChatView::titleMenuNotDuplicated()
{
    SessionSetup setup;
    setup.admins = QStringList { QStringLiteral("1001") };
    setup.organId = QStringLiteral("9");
    addSession(QStringLiteral("organ_0_twice"), setup);
    auto view = chatfixture::openChatView(QStringLiteral("organ_0_twice"));
    view->updateTitleInfo();
    const QStringList first = titleButtons(*view);
    view->updateTitleInfo();
    // ChatStick is in the menu already and ExitChat is not. Adding both must put one new button at
    // the end and leave the order of the others alone, which is why the expected list is the first
    // one plus "ExitChat".
    view->addTitleMenuButtons(CMsgChatView::ExitChat | CMsgChatView::ChatStick);
    QCOMPARE(titleButtons(*view), first + QStringList { "ExitChat" });
}

void TestMsgChatView::stickStateBeforeMenu()
{
    SessionSetup setup;
    setup.organId = QStringLiteral("5");
    addSession(QStringLiteral("organ_0_stick"), setup);
    auto view = chatfixture::openChatView(QStringLiteral("organ_0_stick"));
    QSignalSpy stick(view.get(), &CMsgChatView::sgChatStick);
    // The state is given before updateTitleInfo is called. The button must pick it up when the
    // title is refreshed, showing itself checked and with the text for undoing the pin.
    view->setStickState(true);
    view->updateTitleInfo();
    QIconMenuButton* button = view->titleMenuButton(CMsgChatView::ChatStick);
    QVERIFY(button);
    QVERIFY(button->isChecked());
    QCOMPARE(button->textLabel()->text(), QStringLiteral("取消置顶"));
    // Setting the state from code must not emit sgChatStick; the signal stands for a click by the
    // user. Otherwise a state that was merely passed to the view would be reported as a new wish.
    QCOMPARE(stick.count(), 0);

    // The click unchecks the button, so the signal carries the new state, false, and not the one
    // before the click. The text changes along with it, as it names what the next click will do.
    button->click();
    QCOMPARE(stick.count(), 1);
    QCOMPARE(stick.first().first().toBool(), false);
    QVERIFY(!view->stickState());
    QCOMPARE(button->textLabel()->text(), QStringLiteral("置顶"));
}

void TestMsgChatView::historyFromServerOrLocal()
{
    SessionSetup setup;
    HVSession* fresh = addSession(QStringLiteral("jzt_1_fresh"), setup);
    // Undoes the flag that addSession sets, so this view has to ask the server for the history.
    ChatSession(fresh).setHistoryLoaded(false);
    HVSession* known = addSession(QStringLiteral("jzt_1_known"), setup);
    ChatMessage local;
    local.setText(QStringLiteral("hi"));
    local.setID(QStringLiteral("local-1"));
    local.setSessionId(QStringLiteral("jzt_1_known"));
    local.setSenderId(QStringLiteral("2002"));
    local.setType(2);
    local.setBody(QStringLiteral("hi"));
    ctx()->OnAddMessage(local, false);

    auto freshView = chatfixture::openChatView(QStringLiteral("jzt_1_fresh"));
    QTRY_COMPARE(m_server.requests(restPath("rms004")).size(), 1);
    QCOMPARE(m_server.requests(restPath("rms004")).first().map().value("param").toMap().value("size").toInt(), 100);

    // The requests of the first view are dropped here, so the count of zero at the end speaks for
    // the second view alone.
    m_server.clearRequests();
    auto knownView = chatfixture::openChatView(QStringLiteral("jzt_1_known"));
    // Checked right after opening, without waiting: messages from the local store have to be there
    // at once, as no server answer is involved.
    QVERIFY(knownView->isMessagesLoaded());
    QVERIFY(knownView->form()->graphicsViewChat->hasMessageItem(QStringLiteral("local-1")));
    // A check that something did not happen needs the background tasks to be over first. A request
    // made by mistake is then already on record when the count is read.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(m_server.requests(restPath("rms004")).size(), 0);
    Q_UNUSED(known)
}

// ---- Sending ------------------------------------------------------------------------

void TestMsgChatView::serviceNoticeFollowsMessage_data()
{
    // "sent" starts with the customer's message, followed by the notice if there is one. An empty
    // reply gives the built-in text, a "prompt" from the server takes its place, and a "userJId"
    // means an agent was assigned, so no notice follows.
    QTest::addColumn<QVariantMap>("agentReply");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("no agent free") << QVariantMap {} << QStringList { "hello", "客服暂时失联，请稍候再试..." };
    QTest::newRow("server prompt") << QVariantMap { { "prompt", "稍等" } } << QStringList { "hello", "稍等" };
    QTest::newRow("agent assigned") << QVariantMap { { "userJId", "9009" } } << QStringList { "hello" };
}

// A customer's message in a service chat is held until the agent request cs003 is answered. The
// test first looks at the state during the wait, then at the order in which everything went out.
void TestMsgChatView::serviceNoticeFollowsMessage()
{
    QFETCH(QVariantMap, agentReply);
    QFETCH(QStringList, sent);
    SessionSetup setup;
    setup.members = QStringList { QStringLiteral("1001") };
    HVSession* session = addSession(QStringLiteral("jzt_0_ask"), setup);
    // The delay keeps the answer back long enough for the checks on the waiting state to run
    // before it arrives.
    m_server.setReply(restPath("cs003"), FakeRestServer::delayed(300, ok(agentReply)));
    auto view = chatfixture::openChatView(QStringLiteral("jzt_0_ask"));

    view->sendMessage(textMessage(QStringLiteral("jzt_0_ask"), QStringLiteral("hello")));
    QVERIFY(view->isWaitingServiceNotice());
    // Stored and shown at once, sent only after the agent request...
    QVERIFY(m_im->sent().isEmpty());
    QCOMPARE(ChatSession::getSortedMessages(session).size(), 1);
    CTKSGraphicsView* chat = view->form()->graphicsViewChat;
    // The bubble is found by the id of the stored message, which was given one although it has not
    // been sent yet.
    const QString heldId = ChatSession::getSortedMessages(session).first()->getID();
    QTRY_VERIFY(chat->hasMessageItem(heldId));
    auto* held = dynamic_cast<CHVChatViewItemTalk*>(chat->messageItem(heldId));
    QVERIFY(held);
    // ...and its send time-out, should it run out meanwhile, fails nothing.
    held->on_sendedfailed();
    QVERIFY(ChatSession::findMessage(QStringLiteral("jzt_0_ask"), heldId)->getSendStatus() != HVMessage::SendFailed);
    // A second message waits behind it, without a notice of its own.
    view->sendMessage(textMessage(QStringLiteral("jzt_0_ask"), QStringLiteral("again")));
    // The second message must not overtake the first. It is stored and shown like it, but both
    // stay unsent until the one agent request is answered.
    QVERIFY(m_im->sent().isEmpty());
    QCOMPARE(ChatSession::getSortedMessages(session).size(), 2);

    QTRY_VERIFY(!view->isWaitingServiceNotice());
    // Both held messages go out in the order they were written, then the notice. Without a free
    // agent that is "hello", "again" and the built-in text; with an agent assigned, sent.mid(1) is
    // empty and just the two messages remain.
    QCOMPARE(m_im->sentBodies(), (QStringList { "hello", "again" } + sent.mid(1)));
    QCOMPARE(m_server.requests(restPath("cs003")).size(), 1);
    // Still two stored messages even when three were sent: the notice goes out to the room but is
    // not added to the session here.
    QCOMPARE(ChatSession::getSortedMessages(session).size(), 2);
    // The time-out counts from the send.
    QVERIFY(held->isTimeoutTimerActive());
}

void TestMsgChatView::closingWhileWaitingLosesNothing()
{
    SessionSetup setup;
    setup.members = QStringList { QStringLiteral("1001") };
    HVSession* session = addSession(QStringLiteral("jzt_0_close"), setup);
    m_server.setReply(restPath("cs003"), FakeRestServer::delayed(300, ok()));
    auto view = chatfixture::openChatView(QStringLiteral("jzt_0_close"));
    view->sendMessage(textMessage(QStringLiteral("jzt_0_close"), QStringLiteral("bye")));
    // Destroys the view while the agent request is still open. The held message and the notice
    // decision must outlive it, or what the customer wrote would be stored and shown but not sent.
    view.reset();

    QTRY_COMPARE(m_im->sentBodies(), (QStringList { "bye", "客服暂时失联，请稍候再试..." }));
    QCOMPARE(ChatSession::getSortedMessages(session).size(), 1);
}

void TestMsgChatView::noticeWaitEndsAtDeadline()
{
    SessionSetup setup;
    setup.members = QStringList { QStringLiteral("1001") };
    addSession(QStringLiteral("jzt_4_late"), setup);
    // The wait ends after 200 ms and the answer comes after 1500 ms, so the deadline is certain to
    // win. Then the message goes out by itself, without a notice, because nothing is known about
    // an agent yet.
    CMsgChatView::setServiceNoticeWaitMs(200);
    m_server.setReply(restPath("cs003"), FakeRestServer::delayed(1500, ok()));
    auto view = chatfixture::openChatView(QStringLiteral("jzt_4_late"));
    view->sendMessage(textMessage(QStringLiteral("jzt_4_late"), QStringLiteral("late")));
    QTRY_COMPARE(m_im->sentBodies(), QStringList { "late" });
    QVERIFY(!view->isWaitingServiceNotice());
    // The task's late result is dropped.
    QThreadPool::globalInstance()->waitForDone();
    // The finished task's result may still be queued for this thread. Running the event loop for a
    // moment delivers it, so the last comparison would see a notice sent too late.
    QTest::qWait(50);
    QCOMPARE(m_im->sentBodies(), QStringList { "late" });
}

void TestMsgChatView::agentsAndOtherKindsSendAtOnce_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("agent");
    QTest::addColumn<QStringList>("members");
    QTest::newRow("agent") << "jzt_0_byagent" << true << QStringList { "1001" };
    QTest::newRow("group chat") << "jzt_1_plain" << false << QStringList { "1001" };
    // The difference from the chats that wait is the second member, 9009: with someone besides the
    // customer in the room, no agent has to be asked for.
    QTest::newRow("agent already in") << "jzt_0_served" << false << QStringList { "1001", "9009" };
}

void TestMsgChatView::agentsAndOtherKindsSendAtOnce()
{
    QFETCH(QString, id);
    QFETCH(bool, agent);
    QFETCH(QStringList, members);
    SessionData::setCustomerService(agent);
    SessionSetup setup;
    setup.members = members;
    addSession(id, setup);
    auto view = chatfixture::openChatView(id);
    view->sendMessage(textMessage(id, QStringLiteral("direct")));
    QVERIFY(!view->isWaitingServiceNotice());
    QCOMPARE(m_im->sentBodies(), QStringList { "direct" });
    // Entries in sent pair the room id with the message. The text message was made without sender
    // and id, so both values checked here were filled in on the way out.
    const HVMessage sent = m_im->sent().first().second;
    QCOMPARE(sent.getSenderId(), QStringLiteral("1001"));
    QVERIFY(sent.getID().startsWith(QStringLiteral("1001_")));
    // The agent request would run in the background, so its absence can be judged only when the
    // pool is idle.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(m_server.requests(restPath("cs003")).size(), 0);
}

void TestMsgChatView::ownBubbleShowsTheTimeStored_data()
{
    // Times of the day 2025-12-12 at UTC+8, in seconds; the server's stamp
    // of the line as it went out, in milliseconds.
    constexpr qint64 kDayStart = 1765468800;
    // at(18, 7, 40) is 1765468800 + 65260 = 1765534060 seconds. The stamp column multiplies by
    // 1000 for milliseconds and adds 4 in the first row, so that a stamp off the full second is
    // covered too.
    const auto at = [](int h, int m, int s) { return kDayStart + h * 3600 + m * 60 + s; };
    QTest::addColumn<qint64>("written");
    QTest::addColumn<bool>("failedFirst");
    QTest::addColumn<qint64>("stampMs");
    QTest::addColumn<QString>("shown");
    QTest::newRow("stamped a minute on") << at(18, 7, 40) << false << at(18, 8, 0) * 1000 + 4 << "18:08";
    QTest::newRow("sent again after it failed") << at(18, 13, 5) << true << at(18, 15, 0) * 1000 << "18:15";
}

void TestMsgChatView::ownBubbleShowsTheTimeStored()
{
    QFETCH(qint64, written);
    QFETCH(bool, failedFirst);
    QFETCH(qint64, stampMs);
    QFETCH(QString, shown);
    // The view's clock runs an hour ahead of the writing time. In the first row the line is
    // written at 18:07:40 and the clock says 19:07:40, so neither of them can be mistaken for the
    // expected 18:08.
    setChatViewClock([written] { return written + 3600; });
    // A failed check returns from the middle of the function, so the clock is reset by a guard.
    // The view is declared later and is therefore destroyed first, while the set clock is still in
    // force.
    const auto clock = qScopeGuard([] { setChatViewClock(nullptr); });
    // Each row gets its own session: jzt_1_times0 for the plain case and jzt_1_times1 for the one
    // sent again.
    const QString id = QStringLiteral("jzt_1_times%1").arg(int(failedFirst));
    SessionSetup setup;
    setup.members = QStringList { QStringLiteral("1001"), QStringLiteral("2002") };
    addSession(id, setup);
    auto view = chatfixture::openChatView(id);
    HVMessage line = textMessage(id, QStringLiteral("on time"));
    line.setTime(static_cast<unsigned long long>(written) * 1000);
    view->sendMessage(line);
    QTRY_COMPARE(m_im->sent().size(), 1);
    const QString lineId = m_im->sent().first().second.getID();
    CTKSGraphicsView* chat = view->form()->graphicsViewChat;
    QTRY_VERIFY(chat->hasMessageItem(lineId));
    auto* bubble = dynamic_cast<CHVChatViewItemTalk*>(chat->messageItem(lineId));
    QVERIFY(bubble);
    HVMessage* stored = ChatSession::findMessage(id, lineId);

    if (failedFirst) {
        // The failure is written into a copy and passed through OnUpdateMessage, as a change from
        // outside would be, instead of altering the stored message directly. The notification with
        // 10 on the bubble then makes the view send the line again, hence the second entry in
        // sent.
        HVMessage failed;
        failed.copy(*stored);
        failed.setSendStatus(HVMessage::SendFailed);
        ctx()->OnUpdateMessage(failed);
        chat->OnItemNotify(10, bubble);
        QTRY_COMPARE(m_im->sent().size(), 2);
    }
    // The server's stamp comes back with the line, as the room echoes it.
    HVMessage echo;
    echo.copy(*stored);
    echo.setTime(static_cast<unsigned long long>(stampMs));
    echo.setSendStatus(HVMessage::Sent);
    ctx()->OnUpdateMessage(echo);

    // The pointer was taken before the updates and still shows the new time: OnUpdateMessage
    // changes the stored message in place. The bubble must follow, which is checked with a retry.
    QCOMPARE(stored->getTime(), static_cast<unsigned long long>(stampMs));
    QTRY_COMPARE(bubble->getTime(), shown);
}

// ---- Room errors and pushed notices --------------------------------------------------

void TestMsgChatView::keptTextComesBackInItsConversation()
{
    // Kept by the program that ended for a new login, this user's and
    // another's on the same computer.
    const QString me = ctx()->GetMySelf()->getID();
    QVERIFY(!me.isEmpty());
    const QString first = addSession(QStringLiteral("jzt_1_kept_first"), SessionSetup())->getID();
    const QString second = addSession(QStringLiteral("jzt_1_kept_second"), SessionSetup())->getID();
    const QString path = ChatDrafts::filePath(me);
    // Two calls for the same user, each with one conversation. The second has to add to what is
    // kept and not replace it, or the first draft would be missing when its view opens. The third
    // call uses another user's id and so another file.
    QVERIFY(ChatDrafts::keep(me, { { first, QStringLiteral("第一行\n第二行") } }));
    QVERIFY(ChatDrafts::keep(me, { { second, QStringLiteral("另一句") } }));
    QVERIFY(ChatDrafts::keep(me + QLatin1Char('9'), { { first, QStringLiteral("别人的") } }));
    // The drafts are private text, so the file is readable and writable for its owner alone. Qt
    // reports the current user's rights besides the owner's, which is why both pairs are expected.
    QCOMPARE(QFile::permissions(path),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    {
        auto view = chatfixture::openChatView(first);
        CHVRichEdit* input = view->form()->textEditSendMsg;
        QCOMPARE(input->toPlainText(), QStringLiteral("第一行\n第二行"));
        // The cursor stands behind the restored text, so typing goes on where it had stopped.
        QCOMPARE(input->textCursor().position(), input->toPlainText().size());
        QCOMPARE(view->unsentText(), QStringLiteral("第一行\n第二行"));
    }
    // Back once: the conversation opened again starts empty.
    {
        auto view = chatfixture::openChatView(first);
        QVERIFY(view->form()->textEditSendMsg->toPlainText().isEmpty());
        QVERIFY(view->unsentText().isEmpty());
    }
    // The draft of the second conversation has not been fetched yet, so the file must still be
    // there. It disappears when the last draft is taken out, which is checked after the second
    // view.
    QVERIFY(QFile::exists(path));
    {
        auto view = chatfixture::openChatView(second);
        QCOMPARE(view->form()->textEditSendMsg->toPlainText(), QStringLiteral("另一句"));
        // Blanks are nothing to keep.
        view->form()->textEditSendMsg->setPlainText(QStringLiteral("  \n "));
        QVERIFY(view->unsentText().isEmpty());
    }
    QVERIFY(!QFile::exists(path));
    // The other user's draft is for the same conversation id, yet it was neither shown above nor
    // lost when this user's file was removed.
    QCOMPARE(ChatDrafts::take(me + QLatin1Char('9'), first), QStringLiteral("别人的"));

    // An id that is not a plain name names no file.
    QVERIFY(ChatDrafts::filePath(QStringLiteral("../") + me).isEmpty());
    // With "../" in front, the id would lead out of the drafts' folder if it were used as part of
    // a path. keep has to report failure then, not write somewhere else.
    QVERIFY(!ChatDrafts::keep(QStringLiteral("../") + me, { { first, QStringLiteral("x") } }));
}

void TestMsgChatView::projectRoomTitleFollowsSender()
{
    SessionSetup setup;
    setup.name = QStringLiteral("Project");
    addSession(QStringLiteral("hctprojectroom_t"), setup);
    auto view = chatfixture::openChatView(QStringLiteral("hctprojectroom_t"));
    ChatMessage mine;
    mine.setID(QStringLiteral("p-1"));
    mine.setSessionId(QStringLiteral("hctprojectroom_t"));
    mine.setSenderId(QStringLiteral("1001"));
    mine.setType(2);
    mine.setText(QStringLiteral("own"));
    mine.setContentParam(QStringLiteral("organAbbr"), QStringLiteral("O5"));
    mine.setContentParam(QStringLiteral("nick"), QStringLiteral("Me"));
    ctx()->OnAddMessage(mine, true);
    QVERIFY(titleLines(*view) != QStringList { QStringLiteral("O5-Me") });

    // The sender fields name the writer; a content's own "nick" and
    // organisation (a forward's first writer) do not.
    ChatMessage theirs = mine;
    theirs.setID(QStringLiteral("p-2"));
    theirs.setSenderId(QStringLiteral("2002"));
    theirs.setContentParam(QStringLiteral("organAbbr"), QStringLiteral("O1"));
    theirs.setContentParam(QStringLiteral("nick"), QStringLiteral("Wang"));
    theirs.setLocalParam(QStringLiteral("organAbbr"), QStringLiteral("O9"));
    theirs.setLocalParam(QStringLiteral("nick"), QStringLiteral("Li"));
    ctx()->OnAddMessage(theirs, true);
    QTRY_COMPARE(titleLines(*view), QStringList { QStringLiteral("O9-Li") });
}

void TestMsgChatView::memberPanelReloadsOnce()
{
    SessionSetup setup;
    setup.members = QStringList { QStringLiteral("1001"), QStringLiteral("2002") };
    addSession(QStringLiteral("jzt_1_panel"), setup);
    auto view = chatfixture::openChatView(QStringLiteral("jzt_1_panel"));
    // The panel is checked with isVisible, which is true only if the window around it is shown as
    // well.
    view->show();
    QVERIFY(!view->form()->widgetChatRoom->isVisible());
    // Opening the view may have asked for members already. From here on, exactly one request has
    // to come from opening the panel.
    m_server.clearRequests();
    view->on_pushButtonChatMember_clicked();
    QVERIFY(view->form()->widgetChatRoom->isVisible());
    QTRY_COMPARE(m_server.requests(restPath("rms002")).size(), 1);
    // The first load is finished before the second click, so the click meets a panel that is open
    // and loaded, not one still loading.
    QThreadPool::globalInstance()->waitForDone();
    // Open already: nothing more is asked.
    view->on_pushButtonChatMember_clicked();
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(m_server.requests(restPath("rms002")).size(), 1);
}

void TestMsgChatView::roomErrorPromptOnce()
{
    // A colleague administers the chat: the prompt joins directly.
    SessionSetup setup;
    setup.members = QStringList { QStringLiteral("1001"), QStringLiteral("3003") };
    setup.admins = QStringList { QStringLiteral("3003") };
    HVSession* session = addSession(QStringLiteral("organ_0_error"), setup);
    auto view = chatfixture::openChatView(QStringLiteral("organ_0_error"));
    HVEventMessage error;
    error.setID(QStringLiteral("organ_0_error"));

    // Two errors in a row, as a room may report several before the user reacts. They must produce
    // one prompt, since the first still has its link. User 1001 is also taken out of the members,
    // as the error shows that the user is not in the room.
    EventMessageReceiver::instance()->sendEvent(26, error);
    EventMessageReceiver::instance()->sendEvent(26, error);
    QTRY_COMPARE(noticesIn(session, QStringLiteral("muc_directJoin")), 1);
    QVERIFY(!session->members().contains(QStringLiteral("1001")));
    // The messages are sorted, so the loop ends with the last one. It cannot stay null here: the
    // check above has already found a notice in this session.
    HVMessage* prompt = nullptr;
    for (HVMessage* message : ChatSession::getSortedMessages(session))
        prompt = message;
    const ChatMessage shown(*prompt);
    QCOMPARE(shown.getText(), QStringLiteral("您当前未参与该会话，是否立即加入？"));
    QCOMPARE(shown.getLocalParam(QStringLiteral("linkText")).toString(), QStringLiteral("立即加入"));
    QCOMPARE(shown.getSubtype(), 0);

    // Once its link was used, a new error asks again.
    setMessageLinkText(prompt, QString());
    EventMessageReceiver::instance()->sendEvent(26, error);
    QTRY_COMPARE(noticesIn(session, QStringLiteral("muc_directJoin")), 2);

    // Without a colleague the prompt applies to join instead.
    SessionSetup strangers;
    // Li belongs to organisation 9, so no colleague is in this chat who could let the user in
    // directly.
    strangers.members = QStringList { QStringLiteral("1001"), QStringLiteral("2002") };
    HVSession* other = addSession(QStringLiteral("jzt_1_strangers"), strangers);
    auto otherView = chatfixture::openChatView(QStringLiteral("jzt_1_strangers"));
    error.setID(QStringLiteral("jzt_1_strangers"));
    EventMessageReceiver::instance()->sendEvent(26, error);
    QTRY_COMPARE(noticesIn(other, QStringLiteral("muc_applyjoin")), 1);
}

void TestMsgChatView::roomErrorOfOtherSessionIgnored()
{
    SessionSetup setup;
    setup.members = QStringList { QStringLiteral("1001") };
    HVSession* session = addSession(QStringLiteral("jzt_1_calm"), setup);
    auto view = chatfixture::openChatView(QStringLiteral("jzt_1_calm"));
    HVEventMessage error;
    error.setID(QStringLiteral("jzt_1_elsewhere"));
    EventMessageReceiver::instance()->sendEvent(26, error);
    // Delivers whatever may be queued, so a wrong reaction would have shown itself before the
    // members and messages are checked.
    QCoreApplication::processEvents();
    QVERIFY(session->members().contains(QStringLiteral("1001")));
    QCOMPARE(ChatSession::getSortedMessages(session).size(), 0);
}

void TestMsgChatView::pushedNoticeOwnedByView_data()
{
    QTest::addColumn<QString>("busiType");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<bool>("shown");
    QTest::newRow("4003 same organisation") << "4003" << QVariantMap { { "organId", "9" } } << true;
    // The server may send the organisation as a number or as a string; 9 and "9" must both match
    // the session's "9".
    QTest::newRow("4004 numeric organisation") << "4004" << QVariantMap { { "organId", 9 } } << true;
    QTest::newRow("other organisation") << "4003" << QVariantMap { { "organId", "8" } } << false;
    QTest::newRow("no organisation") << "4003" << QVariantMap {} << false;
    QTest::newRow("other code") << "4005" << QVariantMap { { "organId", "9" } } << false;
}

void TestMsgChatView::pushedNoticeOwnedByView()
{
    QFETCH(QString, busiType);
    QFETCH(QVariantMap, params);
    QFETCH(bool, shown);
    SessionSetup setup;
    setup.organId = QStringLiteral("9");
    HVSession* session = addSession(QStringLiteral("organ_0_push"), setup);
    auto view = chatfixture::openChatView(QStringLiteral("organ_0_push"));
    PushMessage push;
    push.busiType = busiType;
    push.params = params;
    push.content = QStringLiteral("对方企业已认证");
    emit PushMessageReceiver::instance()->messageReceived(push);
    // Read right after the signal, without running the event loop. The notice exists in the view
    // alone: it is not stored in the session and not sent to the room.
    QCOMPARE(view->transientNoticeCount(), shown ? 1 : 0);
    QCOMPARE(ChatSession::getSortedMessages(session).size(), 0);
    QVERIFY(m_im->sent().isEmpty());
}

// ---- Title-menu actions -------------------------------------------------------------

void TestMsgChatView::purchaseAndQuotePages()
{
    SessionSetup setup;
    setup.admins = QStringList { QStringLiteral("1001") };
    setup.organId = QStringLiteral("9");
    setup.organAbbr = QStringLiteral("Abbr");
    setup.nick = QStringLiteral("Nick");
    setup.buid = QStringLiteral("2002");
    setup.userId = QStringLiteral("2002");
    setup.unionId = QStringLiteral("25");
    setup.unionName = QStringLiteral("Union");
    addSession(QStringLiteral("organ_0_pages"), setup);
    auto view = chatfixture::openChatView(QStringLiteral("organ_0_pages"));
    // The slots are called directly, so this test does not depend on which buttons the title menu
    // offers for this role.
    view->on_pushButtonPurchase_clicked();
    view->on_pushButtonQuote_clicked();
    QList<OpenedPage> pages = openedPages();
    QCOMPARE(pages.size(), 2);
    // The maps are compared as a whole, so an extra or missing key fails too. The two pages spell
    // one key differently, "recvBuId" here and "recvBuid" for the quote, and keys are
    // case-sensitive.
    QCOMPARE(pages[0].type, QStringLiteral("t_behalfinquiry"));
    QCOMPARE(pages[0].param,
        (QVariantMap { { "roomId", "organ_0_pages" }, { "recvOID", "9" }, { "recvOrg", "Abbr" }, { "recvUID", "2002" },
            { "recvName", "Nick" }, { "recvBuId", "2002" }, { "quoUnionID", "25" }, { "union", "Union" } }));
    QCOMPARE(pages[1].type, QStringLiteral("t_quotoactive"));
    QCOMPARE(pages[1].param,
        (QVariantMap { { "roomId", "organ_0_pages" }, { "recvOID", "9" }, { "recvOrg", "Abbr" }, { "recvUID", "2002" },
            { "recvName", "Nick" }, { "recvBuid", "2002" }, { "quoUnionID", "25" }, { "union", "Union" } }));

    // Not an admin: the last admin of another organisation receives the quote.
    m_events.clear();
    SessionSetup guest = setup;
    // Of the three admins, 3003 is a colleague and drops out. 2002 and 4004 are from other
    // organisations, and the last one, 4004, is taken. Its own organisation name "O7" replaces the
    // session's "Abbr", although the session fields still name 2002.
    guest.admins = QStringList { QStringLiteral("2002"), QStringLiteral("3003"), QStringLiteral("4004") };
    addSession(QStringLiteral("organ_0_guestq"), guest);
    auto guestView = chatfixture::openChatView(QStringLiteral("organ_0_guestq"));
    guestView->on_pushButtonQuote_clicked();
    pages = openedPages();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages[0].param.value("recvBuid").toString(), QStringLiteral("4004"));
    QCOMPARE(pages[0].param.value("recvUID").toString(), QStringLiteral("4004"));
    QCOMPARE(pages[0].param.value("recvOrg").toString(), QStringLiteral("O7"));
}

void TestMsgChatView::quoteCancelledInGroup()
{
    SessionSetup setup;
    setup.members = QStringList { QStringLiteral("1001"), QStringLiteral("2002") };
    addSession(QStringLiteral("jzt_1_quote"), setup);
    auto view = chatfixture::openChatView(QStringLiteral("jzt_1_quote"));
    bool accept = false;
    // The lambda reads "accept" by reference, so the same callback first cancels and then
    // confirms. It fills in the ids both times: after a cancel they must be ignored.
    CMsgChatView::dialogs().selectQuoteUser = [&](QWidget*, const QString& sessionId, QStringList& ids) {
        // QCOMPARE returns without a value when it fails, which does not compile in a function
        // returning bool. The inner lambda returns void and takes that return; a failure is still
        // recorded for the test.
        [&] { QCOMPARE(sessionId, QStringLiteral("jzt_1_quote")); }();
        ids = QStringList { QStringLiteral("2002") };
        return accept;
    };
    view->on_pushButtonQuote_clicked();
    QVERIFY(openedPages().isEmpty());
    accept = true;
    view->on_pushButtonQuote_clicked();
    QCOMPARE(openedPages().size(), 1);
    // The session has no organisation of its own here, so "9" can come only from the chosen user,
    // Li.
    QCOMPARE(openedPages().first().param.value("recvOID").toString(), QStringLiteral("9"));
}

void TestMsgChatView::agentHandOver_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("success");
    // The mode handed to the staff dialog: 2 for a service chat, 3 for a group service chat. Only
    // with 3 does the session's group id go along.
    QTest::addColumn<int>("mode");
    QTest::newRow("service, taken over") << "jzt_0_hand"
                                         << "cs005" << true << 2;
    QTest::newRow("service, refused") << "jzt_0_hand"
                                      << "cs005" << false << 2;
    QTest::newRow("group service, taken over") << "jzt_4_hand"
                                               << "gpcs005" << true << 3;
    QTest::newRow("group service, refused") << "jzt_4_hand"
                                            << "gpcs005" << false << 3;
}

void TestMsgChatView::agentHandOver()
{
    QFETCH(QString, id);
    QFETCH(QString, path);
    QFETCH(bool, success);
    QFETCH(int, mode);
    SessionData::setCustomerService(true);
    SessionSetup setup;
    // Both kinds of chat get group 25, so the check that mode 2 passes 0 shows that the group is
    // left out on purpose, not for lack of one.
    setup.unionId = QStringLiteral("25");
    addSession(id, setup);
    m_server.setReply(QLatin1String(kRest) + path, success ? ok(QVariantMap { { "roomId", id } }) : failed());
    int askedMode = 0;
    int askedGroup = -1;
    CMsgChatView::dialogs().pickServiceStaff = [&](QWidget*, int pickMode, int groupId, QStringList& ids) {
        askedMode = pickMode;
        askedGroup = groupId;
        ids = QStringList { QStringLiteral("77") };
        return true;
    };
    auto view = chatfixture::openChatView(id);
    view->on_pushButtonTransferOrder_clicked();
    QCOMPARE(askedMode, mode);
    QCOMPARE(askedGroup, mode == 3 ? 25 : 0);
    QTRY_COMPARE(m_server.requests(QLatin1String(kRest) + path).size(), 1);
    QCOMPARE(
        m_server.requests(QLatin1String(kRest) + path).first().map().value("param").toMap().value("toUserId").toInt(),
        77);
    // A successful hand-over removes the session from the agent's list. After a refusal it has to
    // stay: the tasks are finished and their results delivered first, so a wrong removal would
    // have happened by then.
    if (success) {
        QTRY_VERIFY(!ChatSession::findSession(id));
    } else {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(ChatSession::findSession(id));
    }
}

void TestMsgChatView::colleagueHandOver_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::newRow("no message chosen") << QStringList();
    QTest::newRow("two messages") << QStringList { "hand-1", "hand-2" };
}

void TestMsgChatView::colleagueHandOver()
{
    QFETCH(QStringList, chosen);
    SessionSetup setup;
    setup.organId = QStringLiteral("9");
    setup.admins = QStringList { QStringLiteral("1001") };
    setup.buid = QStringLiteral("2002");
    setup.nick = QStringLiteral("Li");
    addSession(QStringLiteral("organ_0_hand"), setup);
    int at = 0;
    // Gives the two messages the ids hand-1 and hand-2, which the second data row names as chosen.
    for (const char* text : { "first", "second" }) {
        ChatMessage message;
        message.setID(QStringLiteral("hand-%1").arg(++at));
        message.setSessionId(QStringLiteral("organ_0_hand"));
        message.setSenderId(QStringLiteral("2002"));
        message.setType(2);
        message.setText(QLatin1String(text));
        ctx()->OnAddMessage(message, false);
    }
    QString excluded;
    CMsgChatView::dialogs().pickColleague
        = [&](QWidget*, const QString& excludedId, const QString&, QStringList& userIds, QStringList& messageIds) {
              excluded = excludedId;
              userIds = QStringList { QStringLiteral("3003") };
              messageIds = chosen;
              return true;
          };
    auto view = chatfixture::openChatView(QStringLiteral("organ_0_hand"));
    view->on_pushButtonTransferOrder_clicked();
    QCOMPARE(excluded, QStringLiteral("1001"));
    // Joining the colleague's session announces me there first; the pack follows.
    auto packSent = [this] {
        for (const auto& sent : m_im->sent()) {
            if (sent.second.getType() == 15)
                return sent;
        }
        return QPair<QString, HVMessage>();
    };
    // Ten seconds instead of QtTest's usual five, because the new session has to be opened and
    // joined before the pack is sent.
    QTRY_VERIFY_WITH_TIMEOUT(!packSent().first.isEmpty(), 10000);
    const auto sent = packSent();
    const ChatMessage pack(sent.second);
    QCOMPARE(pack.getType(), 15u);
    QVERIFY(sent.first.startsWith(QStringLiteral("organ_0_")));
    QVERIFY(sent.first.contains(QStringLiteral("3003")));
    // Under the sender's own id, the only one its echo keeps.
    QVERIFY(pack.getID().startsWith(QStringLiteral("1001_")));
    QCOMPARE(pack.getSenderId(), QStringLiteral("1001"));
    // The pack points back to the session it was taken from, while it is itself sent to the
    // colleague's session with the peer. The title joins the user's own nick and the peer's, "Me"
    // and "Li".
    QCOMPARE(pack.getBusinessParam(QStringLiteral("roomId")).toString(), QStringLiteral("organ_0_hand"));
    QCOMPARE(pack.getBusinessParam(QStringLiteral("linkTitle")).toString(), QStringLiteral("Me-Li聊天记录"));
    // Two chosen messages give "hand-1,hand-2"; none gives an empty text, and then "linkDesc" must
    // be absent altogether. With a choice, the description is the last chosen message as the
    // conversation list would word it.
    QCOMPARE(pack.getBusinessParam(QStringLiteral("text")).toString(), chosen.join(QLatin1Char(',')));
    QCOMPARE(pack.getBusinessParam(QStringLiteral("linkDesc")).isValid(), !chosen.isEmpty());
    if (!chosen.isEmpty())
        QCOMPARE(pack.getBusinessParam(QStringLiteral("linkDesc")).toString(),
            CListItemWidgetData::lastMessageText(
                ChatSession::findMessage(QStringLiteral("organ_0_hand"), chosen.last()), QStringLiteral("1001")));
    // The colleague's private session with the peer was opened.
    QVERIFY(ChatSession::findSession(sent.first));
}

void TestMsgChatView::groupChatCreatesRoom_data()
{
    // The room id depends on the group of the session the chat starts from: "0" gives jzt_1_ and a
    // random-looking part, 25 gives jzt_3_ with _25 at the end. The refused row expects a
    // well-formed id too, since one was already used in the request.
    QTest::addColumn<QString>("unionId");
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("typed"); // empty: the offered topic is kept
    QTest::addColumn<QString>("title");
    QTest::newRow("no business group") << "0"
                                       << "^jzt_1_[0-9a-z]+$" << true << "Brakes"
                                       << "Brakes";
    QTest::newRow("business group 25: the group id ends it") << "25"
                                                             << "^jzt_3_[0-9a-z]+_25$" << true << "Brakes"
                                                             << "Brakes";
    QTest::newRow("server refuses") << "0"
                                    << "^jzt_1_[0-9a-z]+$" << false << "Brakes"
                                    << "Brakes";
    // The ticked people join the topic, each once, unknown ones left out.
    QTest::newRow("offered topic kept") << "0"
                                        << "^jzt_1_[0-9a-z]+$" << true << ""
                                        << "Me-O5、Li-O9、Zhao-O7";
}

void TestMsgChatView::groupChatCreatesRoom()
{
    QFETCH(QString, unionId);
    QFETCH(QString, form);
    QFETCH(bool, success);
    QFETCH(QString, typed);
    QFETCH(QString, title);
    SessionSetup setup;
    setup.organId = QStringLiteral("5");
    setup.members = QStringList { QStringLiteral("1001"), QStringLiteral("2002") };
    setup.buid = QStringLiteral("2002");
    setup.unionId = unionId;
    addSession(QStringLiteral("organ_0_topic"), setup);
    m_server.setReply(restPath("rms001"), success ? ok() : failed());
    QString offeredTopic;
    CMsgChatView::dialogs().selectUsers = [&](QWidget*, const QStringList& members, int group, const QString& topic,
                                              QStringList& ids, QString& chosenTopic) {
        offeredTopic = topic;
        [&] {
            QCOMPARE(members, (QStringList { "1001", "2002" }));
            QCOMPARE(group, unionId.toInt());
        }();
        // Three cases in one choice: Zhao is new, Li is a member already and must not be added
        // twice, and 9999 is a user nobody knows. The last one becomes a member but is left out of
        // the topic, which needs a nick.
        ids = QStringList { QStringLiteral("4004"), QStringLiteral("2002"), QStringLiteral("9999") };
        // Returning the offered topic unchanged means that the user typed nothing. The final title
        // is then extended by the ticked people, from "Me-O5、Li-O9" to "Me-O5、Li-O9、Zhao-O7"; a
        // typed topic is used as it is.
        chosenTopic = typed.isEmpty() ? topic : typed;
        return true;
    };
    auto view = chatfixture::openChatView(QStringLiteral("organ_0_topic"));
    view->updateTitleInfo();
    QIconMenuButton* button = view->titleMenuButton(CMsgChatView::GroupChat);
    QVERIFY(button);
    view->on_pushButtonGroupChat_clicked();
    QCOMPARE(offeredTopic, QStringLiteral("Me-O5、Li-O9"));
    // The button is locked while the room is being created, so a second click cannot start another
    // one. It must come back after a refusal as well, or the user could not try again.
    QVERIFY(!button->isEnabled());

    QTRY_VERIFY(button->isEnabled());
    QString opened;
    // Event 1001 names the room to open. The loop keeps the last such event, and its id must be
    // the one the server was asked to create, in the refused case too.
    for (const auto& event : m_events) {
        if (event.first == 1001)
            opened = event.second.getID();
    }
    QVERIFY2(QRegularExpression(form).match(opened).hasMatch(), qPrintable(opened));
    const auto requests = m_server.requests(restPath("rms001"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().map().value("param").toMap().value("roomId").toString(), opened);
    QCOMPARE(requests.first().map().value("param").toMap().value("title").toString(), title);
    if (success) {
        QCOMPARE(m_im->created(), QStringList { opened });
        HVSession* room = ChatSession::findSession(opened);
        QVERIFY(room);
        QCOMPARE(room->getName(), title);
        // The old members come first in their order, then the new ones, with 2002 listed once.
        QCOMPARE(room->members(), (QStringList { "1001", "2002", "4004", "9999" }));
        QVERIFY(room->admins().contains(QStringLiteral("1001")));
        QCOMPARE(ChatSession(room).getUnionId(), unionId);
    } else {
        // After a refusal nothing may remain: no room on the IM service and no session in the
        // store.
        QVERIFY(m_im->created().isEmpty());
        QVERIFY(!ChatSession::findSession(opened));
    }
}

void TestMsgChatView::renameOnSuccessOnly_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("title");
    QTest::newRow("accepted") << true << "New topic";
    QTest::newRow("refused") << false << "Old topic";
}

void TestMsgChatView::renameOnSuccessOnly()
{
    QFETCH(bool, success);
    QFETCH(QString, title);
    SessionSetup setup;
    setup.name = QStringLiteral("Old topic");
    setup.admins = QStringList { QStringLiteral("1001") };
    HVSession* session = addSession(QStringLiteral("jzt_1_rename"), setup);
    m_server.setReply(restPath("rms008"), success ? ok() : failed());
    CMsgChatView::dialogs().editTheme = [](QWidget*, const QString& theme, QString& chosen) {
        [&] { QCOMPARE(theme, QStringLiteral("Old topic")); }();
        chosen = QStringLiteral("New topic");
        return true;
    };
    auto view = chatfixture::openChatView(QStringLiteral("jzt_1_rename"));
    view->updateTitleInfo();
    view->on_pushButtonEditTitle_clicked();
    // In the refused row the title is right from the start, so a comparison made at once would
    // prove nothing. Waiting for the request and its task ties the check to the server's answer.
    QTRY_COMPARE(m_server.requests(restPath("rms008")).size(), 1);
    QThreadPool::globalInstance()->waitForDone();
    QTRY_COMPARE(titleLines(*view), QStringList { title });
    QCOMPARE(session->getName(), title);
}

void TestMsgChatView::exitAndEndService_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("agent");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("success");
    // "deleted" and "quit" are separate outcomes. Leaving a group chat quits the room but keeps
    // the session in the list, ending a service does both, and a refused ending does neither. An
    // empty path means no server call is scripted for the row.
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("quit");
    // Deleting a session from the store also leaves its room.
    QTest::newRow("leave room") << "jzt_1_leave" << false << true << "" << true << false << true;
    QTest::newRow("stay in room") << "jzt_1_leave" << false << false << "" << true << false << false;
    // The service rows set "confirm" to false and still end the service, so the leave-room
    // question plays no part for agents.
    QTest::newRow("end service") << "jzt_0_end" << true << false << "cs008" << true << true << true;
    QTest::newRow("end service refused") << "jzt_0_end" << true << false << "cs008" << false << false << false;
    QTest::newRow("end group service") << "jzt_4_end" << true << false << "gpcs008" << true << true << true;
}

void TestMsgChatView::exitAndEndService()
{
    QFETCH(QString, id);
    QFETCH(bool, agent);
    QFETCH(bool, confirm);
    QFETCH(QString, path);
    QFETCH(bool, success);
    QFETCH(bool, deleted);
    QFETCH(bool, quit);
    SessionData::setCustomerService(agent);
    SessionSetup setup;
    setup.members = QStringList { QStringLiteral("1001") };
    addSession(id, setup);
    if (!path.isEmpty())
        m_server.setReply(QLatin1String(kRest) + path, success ? ok() : failed());
    // The first row leaves its session in the store, and addSession deletes it for the second,
    // which records a quit for the same id. Clearing must therefore come after addSession, or
    // "stay in room" would see a quit that the button did not cause.
    m_im->quits.clear();
    CMsgChatView::dialogs().confirmExit = [confirm](QWidget*) { return confirm; };
    auto view = chatfixture::openChatView(id);
    view->on_pushButtonExitChat_clicked();
    if (!path.isEmpty())
        QTRY_COMPARE(m_server.requests(QLatin1String(kRest) + path).size(), 1);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(!ChatSession::findSession(id), deleted);
    QCOMPARE(m_im->quits.contains(id), quit);
}

void TestMsgChatView::indoorStaffAddedAsDelta_data()
{
    QTest::addColumn<QString>("singleGroup");
    QTest::addColumn<QString>("member");
    QTest::newRow("full edition") << ""
                                  << "3003";
    // With single group 7 the staff member joins as "3003a7": the user id, the letter a and the
    // group id.
    QTest::newRow("single group") << "7"
                                  << "3003a7";
}

void TestMsgChatView::indoorStaffAddedAsDelta()
{
    QFETCH(QString, singleGroup);
    QFETCH(QString, member);
    HVConfiger::instance()->setSingleGroup(singleGroup);
    SessionSetup setup;
    setup.members = QStringList { QStringLiteral("1001"), QStringLiteral("2002") };
    setup.organId = QStringLiteral("9");
    HVSession* session = addSession(QStringLiteral("organ_0_duty"), setup);
    // The duty map goes from organisation to staff member. The entry for 5, the user's own
    // organisation, names 3003 as the one to add.
    session->setDutyMap(QVariantMap { { "5", "3003" } });
    auto view = chatfixture::openChatView(QStringLiteral("organ_0_duty"));
    view->onAddIndoorStaff();
    QVERIFY(session->members().contains(member));
    // The IM service records an addition as room and member, for example "organ_0_duty/3003".
    // Exactly one addition and no modification means that the whole member list was not sent
    // again, which could overwrite a change made by someone else meanwhile.
    QCOMPARE(m_im->added(), QStringList { QStringLiteral("organ_0_duty/") + member });
    QVERIFY(m_im->modified().isEmpty());
}

// Creates the application object that widgets need before any view exists, then runs the class.
// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestMsgChatView)
#include "tst_msgchatview.moc"
