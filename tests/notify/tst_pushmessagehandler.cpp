// The notification handler: the arrival branches by code, the detail
// actions (page scripts, app events, windows), the card rules and the answer
// to a business-group invitation, against a fake REST peer and a recording
// IM service.
#include "ApiServiceBase.h"
#include "ChatMessage.h"
#include "ApplyJoinChatDlg.h"
#include "ChatSession.h"
#include "DealMsgItemWidget.h"
#include "EventMessageReceiver.h"
#include "FakeLogin.h"
#include "FakePlugins.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "JsOperations.h"
#include "MessageBoxWatcher.h"
#include "PushMessageHandler.h"
#include "RecordingImService.h"
#include "SessionData.h"
#include "TestHome.h"
#include "WhenWindowShown.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

namespace {

// Shorthand for the platform's context service, which holds the users, rooms and messages that the
// tests prepare and inspect.
IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// A success answer. An invalid QVariant leaves the "result" key out, while an empty map is still
// valid and is sent as an empty result; tradeCardJoin relies on that difference.
FakeRestServer::Reply ok(const QVariant& result = QVariant())
{
    QVariantMap body { { "retCode", "200" } };
    if (result.isValid())
        body.insert("result", result);
    return FakeRestServer::json(body);
}

// A refusal carried in the body: the reply is ordinary JSON whose retCode is not "200".
FakeRestServer::Reply failed()
{
    return FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "errMsg", "refused" } });
}

// Nick and organisation name are derived from the ids: "2002" in organisation "9" becomes "U2002"
// and "O9". The organisation id is what makes a user a colleague, since the logged-in user is in
// "5".
HVUser makeUser(const QString& id, int extId, const QString& organId)
{
    HVUser user;
    user.setID(id);
    user.setExtID(extId);
    user.setNick(QStringLiteral("U") + id);
    user.setOrgId(organId);
    user.setOrgsName(QStringLiteral("O") + organId);
    return user;
}

// Goes through loadMap, as a server notice would, so sourceMessage stays null and there is no
// stored message to flag. Tests that check flags use storedNotice instead.
PushMessage notice(int noticeType, const QString& code, const QVariantMap& params = {}, const QString& seq = "s1")
{
    PushMessage push;
    push.loadMap({ { "seq", seq }, { "noticeType", noticeType }, { "busiType", code }, { "title", "T" },
        { "content", "C" }, { "params", params } });
    return push;
}

// The notice or join line a room got: "link text/kind" for a join line, the
// text otherwise; empty when none.
QString roomLine(const QString& roomId)
{
    for (HVMessage* message : ctx()->GetHVMessageList(roomId)) {
        const ChatMessage line(*message);
        // Type 12 is the kind of message the expected notice and join lines have; anything else in
        // the room is skipped.
        if (line.getType() != 12)
            continue;
        // The first type 12 message decides the result. A join line gives for example
        // "同意/muc_agreejoin", a plain notice its text.
        if (line.getBusinessType().startsWith("muc_"))
            return line.getLocalParam("linkText").toString() + "/" + line.getBusinessType();
        return line.getText();
    }
    return QString();
}

// The admin is not added as a member automatically; a caller that wants both passes the id twice,
// as tradeCardJoin does.
void addRoom(const QString& id, const QStringList& members, const QString& admin = QString())
{
    HVSession room;
    room.setID(id);
    room.setType(HV_SESSION_ROOM);
    for (const QString& member : members)
        room.addUser(member);
    if (!admin.isEmpty())
        room.addAdmin(admin);
    ctx()->OnAddSession(room);
}

// A notice message in the store, so that flags can be set on it.
PushMessage storedNotice(int noticeType, const QString& code, const QString& seq, const QVariantMap& params = {})
{
    HVMessage message;
    message.setID(seq);
    // The notice's map is kept as the "msg_map" parameter in the "business" group, the same group
    // in which the tests later look for "Handled" and "Readed".
    message.setExtendParam("msg_map",
        QVariantMap { { "seq", seq }, { "noticeType", noticeType }, { "busiType", code }, { "title", "群" },
            { "params", params } },
        "business");
    ctx()->OnAddNotifyMessage(message);
    PushMessage push = notice(noticeType, code, params, seq);
    push.title = QStringLiteral("群");
    // Looked up only after the message was added, because the record must point at the stored
    // message: a flag set through the record is then visible to the test through the same pointer.
    push.sourceMessage = ctx()->GetNotifyMessage(seq);
    return push;
}

} // namespace

// Runs the PushMessageHandler singleton against fakes and checks what it leaves behind: events,
// dialogs, REST requests, IM calls and room messages. initTestCase logs in once and replaces the
// handler's dialogs with lambdas that record into the members below. init empties those records
// before each run and cleanup waits for background work, so that a late result cannot reach the
// next test. Rooms and stored messages are not reset, which is why the tests use room ids and seqs
// of their own.
class TestPushMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init and cleanup around each data row too, not just around each test function,
    // so rows start with empty records.
    void init();
    void cleanup();

    void cardRules_data();
    void cardRules();
    void detailScripts_data();
    void detailScripts();
    void detailEventsAndWindows();
    void noticePagesOnlyOverHttp_data();
    void noticePagesOnlyOverHttp();
    void agreementStatusFailureOpensGroupPage();
    void agreementAcceptedMarksHandled();
    void announcementLowersCountOnce();
    void documentOpensOncePerNotice();
    void customerServiceSession();
    void payableOrders_data();
    void payableOrders();
    void removedFromRoomOffersJoin();
    void roomArrivals_data();
    void roomArrivals();
    void tradeCardJoin_data();
    void tradeCardJoin();
    void quoteNoticeCreatesRoom();
    void invitationByGrade();

private:
    // Returns the recorded events of one type, in the order they arrived.
    QList<QPair<uint, HVEventMessage>> events(uint type) const;
    // Waits for the pool's tasks and delivers their results.
    void settle();

    TestHome m_home;
    FakeRestServer m_server;
    // Set by the factory during login and used here only for reading and clearing; the test never
    // deletes it.
    RecordingImService* m_im = nullptr;
    QList<QPair<uint, HVEventMessage>> m_events;
    // One call of the replaced group dialog. In the tests below mode 1 goes with the agreement and
    // mode 2 with the announcement; -1 means not set.
    struct Opened
    {
        int mode = -1;
        bool readOnly = false;
        int agreementId = 0;
    };
    QList<Opened> m_groupDialogs;
    // The answer the replaced group dialog gives: true stands for the user accepting.
    bool m_acceptGroupDialog = false;
    bool m_holdAnnouncements = false;
    // Callbacks of announcements held open. Calling one tells the handler that this announcement
    // was closed.
    QList<std::function<void()>> m_announcementClosers;
    QStringList m_prompts;
    QStringList m_successes;
    QList<QUrl> m_pages;
    QList<int> m_organs;
    // Active thread count of the global pool when nothing is running. It is below zero after
    // login, so settle compares with this value and not with 0.
    int m_idleThreads = 0;
};

void TestPushMessageHandler::initTestCase()
{
    QVERIFY(m_server.start());
    // A path without a scripted reply gets a plain success with no result, so a test has to script
    // only the answers it depends on.
    m_server.setDefaultReply(ok());
    useFakePeers(m_home, m_server);
    // Installed before the login, so that the service made for the session is the recording one
    // and m_im is set by the time init calls clear on it.
    HVPlatform::instance()->setImServiceFactory([this] {
        m_im = new RecordingImService;
        return m_im;
    });
    QVERIFY(logInWithPlugins(new FakeBusiness, new FakePersistence, new FakeCodec));
    // The login gives up one pool thread for good: that is the idle count.
    QTRY_VERIFY(QThreadPool::globalInstance()->activeThreadCount() < 0);
    // Taken only after the count has dropped below zero. An earlier reading would give settle a
    // number the pool does not return to.
    m_idleThreads = QThreadPool::globalInstance()->activeThreadCount();
    // The logged-in user is "1001" with numeric id 77 in organisation 5. The id and organisation
    // are set in several places: on the user object, in the session data and in the user list.
    ctx()->GetMySelf()->setOrgId(QStringLiteral("5"));
    UserInfo me;
    me.id = 77;
    me.buID = QStringLiteral("1001");
    me.organID = 5;
    SessionData::setUserInfo(me);
    ctx()->OnAddUser(makeUser("1001", 77, "5"));
    // 2002 belongs to organisation 9 and 3003 to the user's own organisation 5. The room tests use
    // the pair as outsider and colleague.
    ctx()->OnAddUser(makeUser("2002", 2002, "9"));
    ctx()->OnAddUser(makeUser("3003", 3003, "5"));

    // Records every event the receiver emits, in order, so tests can check both that an event came
    // and that none did.
    connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, this,
        [this](uint type, HVEventMessage msg) { m_events.append({ type, msg }); });

    PushMessageHandler::Dialogs dialogs;
    dialogs.groupDialog = [this](const PushMessage&, int mode, bool readOnly, int agreementId, int* role,
                              std::function<void()> closed) {
        // Recorded before the closed callback runs, so the entry exists even if closing leads to
        // further work at once.
        m_groupDialogs.append({ mode, readOnly, agreementId });
        *role = 1;
        // An announcement stays open while the test holds it.
        if (mode == 2 && m_holdAnnouncements)
            m_announcementClosers << closed;
        else if (closed)
            closed();
        // Returned to the handler at once, also for a held announcement; only the closed callback
        // is delayed.
        return m_acceptGroupDialog;
    };
    // Keeps only the tip, the text that invitationByGrade compares.
    dialogs.joinPrompt = [this](const QString&, const QString& tip, bool) { m_prompts << tip; };
    dialogs.success = [this](const QString&, const QString& text) { m_successes << text; };
    dialogs.openPage = [this](const QUrl& url) { m_pages << url; };
    dialogs.organDetails = [this](int organId) { m_organs << organId; };
    // The handler is a singleton, so these replacements stay in force for all tests of the run.
    PushMessageHandler::instance()->setDialogs(dialogs);
}

void TestPushMessageHandler::init()
{
    m_events.clear();
    m_groupDialogs.clear();
    // Back to declining: a test that needs an accepted agreement has to say so itself.
    m_acceptGroupDialog = false;
    m_holdAnnouncements = false;
    m_announcementClosers.clear();
    m_prompts.clear();
    m_successes.clear();
    m_pages.clear();
    m_organs.clear();
    m_im->clear();
    m_server.clearRequests();
    // Drops a request handler, but no path's scripted reply is put back here. A test whose reply
    // would disturb others has to restore it, as roomArrivals does.
    m_server.setHandler(nullptr);
    // cardRules and the agreement test configure a single group, which changes what other notices
    // open.
    HVConfiger::instance()->setSingleGroup(QString());
}

void TestPushMessageHandler::cleanup()
{
    // Work still running in the pool would otherwise record its dialogs and events into the next
    // test's lists.
    settle();
}

void TestPushMessageHandler::settle()
{
    // Waits up to 20 seconds for the pool to return to its idle count. A timeout fails the test
    // but returns only from settle, so the caller's remaining lines still run.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), m_idleThreads, 20000);
    // A finished task may have left its result as a posted event for this thread. Delivering it
    // now makes a following check that nothing happened meaningful.
    QCoreApplication::sendPostedEvents();
}

QList<QPair<uint, HVEventMessage>> TestPushMessageHandler::events(uint type) const
{
    QList<QPair<uint, HVEventMessage>> found;
    for (const auto& event : m_events) {
        if (event.first == type)
            found << event;
    }
    return found;
}

// One table serves five rules; the first column names the function to ask, the others describe the
// notice. singleGroup tells whether a single group is configured for the row.
void TestPushMessageHandler::cardRules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("noticeType");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<bool>("singleGroup");
    QTest::addColumn<bool>("expected");
    const QVariantMap none;
    // The address travels as base64 in the params; noticePagesOnlyOverHttp builds it the same way.
    // For this rule it matters only that it is present.
    const QVariantMap url { { "url", "aHR0cHM6Ly9leGFtcGxlLmNvbQ==" } };
    const QVariantMap room { { "roomId", "r1" } };
    QTest::newRow("detail 1203 without url") << "detail" << 300 << "1203" << none << false << false;
    QTest::newRow("detail 1203 with url") << "detail" << 300 << "1203" << url << false << true;
    QTest::newRow("detail 1202") << "detail" << 300 << "1202" << none << false << true;
    QTest::newRow("detail logistics") << "detail" << 300 << "JDS_R_001" << none << false << true;
    QTest::newRow("detail other system code") << "detail" << 300 << "11001" << none << false << false;
    QTest::newRow("detail 8013") << "detail" << 200 << "8013" << none << false << true;
    // The same notice as the row above: the configured single group alone turns the answer from
    // true to false.
    QTest::newRow("detail 8013 single group") << "detail" << 200 << "8013" << none << true << false;
    QTest::newRow("detail 8005") << "detail" << 200 << "8005" << none << false << false;
    QTest::newRow("detail 8006") << "detail" << 200 << "8006" << none << false << true;
    QTest::newRow("detail REP trade") << "detail" << 100 << "REP_S_001" << none << false << false;
    QTest::newRow("detail INQ trade") << "detail" << 100 << "INQ_S_001" << none << false << true;
    QTest::newRow("detail payment") << "detail" << 500 << "ORD_DFT_002" << none << false << false;
    QTest::newRow("detail brand service") << "detail" << 600 << "XYZ" << none << false << true;
    // The middle part of a trade code decides here: P gives no buyer action, S does. Codes without
    // parts are judged individually, so 1020 has the action and 1019 has not.
    QTest::newRow("buyer P side") << "buyer" << 100 << "INQ_P_001" << none << false << false;
    QTest::newRow("buyer S side") << "buyer" << 100 << "INQ_S_001" << none << false << true;
    QTest::newRow("buyer 1020") << "buyer" << 100 << "1020" << none << false << true;
    QTest::newRow("buyer 1019") << "buyer" << 100 << "1019" << none << false << false;
    QTest::newRow("buyer REP") << "buyer" << 100 << "REP_S_001" << none << false << false;
    // A code that qualifies as a trade notice (type 100) does not under another notice type.
    QTest::newRow("buyer not trade") << "buyer" << 300 << "INQ_S_001" << none << false << false;
    QTest::newRow("seller W side") << "seller" << 100 << "QUO_W_001" << none << false << false;
    QTest::newRow("seller D side") << "seller" << 100 << "INQ_D_001" << none << false << true;
    // The D side alone is not enough: "INQ_D_001" has a seller action, the same side in the ORD
    // family has none.
    QTest::newRow("seller ORD") << "seller" << 100 << "ORD_D_001" << none << false << false;
    QTest::newRow("seller 1020") << "seller" << 100 << "1020" << none << false << true;
    // Splits into INQ, D, 0 and 1. A code with four parts does not count, although its first two
    // match the accepted row above.
    QTest::newRow("seller four parts") << "seller" << 100 << "INQ_D_0_1" << none << false << false;
    QTest::newRow("chat with room") << "chat" << 100 << "INQ_S_001" << room << false << true;
    QTest::newRow("chat without room") << "chat" << 100 << "INQ_S_001" << none << false << false;
    // Even with a room in the params, this code and 1019 offer no chat.
    QTest::newRow("chat ORD_S_004") << "chat" << 100 << "ORD_S_004" << room << false << false;
    QTest::newRow("chat 1019") << "chat" << 100 << "1019" << room << false << false;
    // A complaint needs both code 1019 and a group id other than 0: 25 passes, 0 fails, and 25
    // with code 1020 fails.
    QTest::newRow("complain group 0") << "complain" << 100 << "1019" << QVariantMap { { "grpId", 0 } } << false
                                      << false;
    QTest::newRow("complain group 25") << "complain" << 100 << "1019" << QVariantMap { { "grpId", 25 } } << false
                                       << true;
    QTest::newRow("complain other code") << "complain" << 100 << "1020" << QVariantMap { { "grpId", 25 } } << false
                                         << false;
}

void TestPushMessageHandler::cardRules()
{
    QFETCH(QString, rule);
    QFETCH(int, noticeType);
    QFETCH(QString, code);
    QFETCH(QVariantMap, params);
    QFETCH(bool, singleGroup);
    QFETCH(bool, expected);
    // Set for both cases, so a row never depends on the configuration of the one before. The value
    // only has to be non-empty.
    HVConfiger::instance()->setSingleGroup(singleGroup ? QStringLiteral("12") : QString());
    const PushMessage push = notice(noticeType, code, params);
    bool actual = false;
    // A rule name that matches none of the first four is tested as canComplain, so a new rule
    // needs a branch of its own here.
    if (rule == "detail")
        actual = PushMessageHandler::hasDetail(push);
    else if (rule == "buyer")
        actual = PushMessageHandler::hasBuyerAction(push);
    else if (rule == "seller")
        actual = PushMessageHandler::hasSellerAction(push);
    else if (rule == "chat")
        actual = PushMessageHandler::hasChatActions(push);
    else
        actual = PushMessageHandler::canComplain(push);
    QCOMPARE(actual, expected);
}

void TestPushMessageHandler::detailScripts_data()
{
    QTest::addColumn<int>("noticeType");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("script");
    // The expected script is made with the same builder the application has, so a row checks the
    // tab key and its parameters, not the script's wording.
    const auto tab = [](const QString& key, const QVariantMap& param) { return makeOpenTabScript(key, param); };
    // Like tab, but for business pages; the second argument is the same for every row. The rows
    // differ in page type and parameters.
    const auto business = [](const QString& type, const QVariantMap& param) {
        return PushMessageHandler::openBusinessScript(type, "jzt", param);
    };
    // The order number is cut at the underscore for this page: "P2018_3" becomes "P2018". Code 002
    // leads to the purchase menu and 001, in the next row, to the sales menu.
    QTest::newRow("payment PWT purchase")
        << 500 << "ORD_DFT_002" << QVariantMap { { "appChan", "PWT" }, { "payType", 1 }, { "orderSn", "P2018_3" } }
        << tab("t_account", { { "menu", "purchase" }, { "orderSN", "P2018" } });
    QTest::newRow("payment PWT sales")
        << 500 << "ORD_DFT_001" << QVariantMap { { "appChan", "PWT" }, { "payType", 1 }, { "orderSn", "P7" } }
        << tab("t_account", { { "menu", "sales" }, { "orderSN", "P7" } });
    // With payType 2 the notice no longer opens the account tab but the general order page, with
    // cateAmt 0 because the params give none.
    QTest::newRow("payment PWT other pay type")
        << 500 << "ORD_DFT_002" << QVariantMap { { "appChan", "PWT" }, { "payType", 2 }, { "orderSn", "P9" } }
        << business("order", { { "orderuniqsn", "P9" }, { "isHCTUser", "0" }, { "from", "system" }, { "cateAmt", 0 } });
    QTest::newRow("payment page 2") << 500 << "ORD_DFT_009" << QVariantMap { { "peername", "甲" } }
                                    << tab("dft_index", { { "name", "甲" }, { "appcode", "HVP" }, { "page", 2 } });
    // Code 009 above adds page 2; a code outside the table opens the same tab with no page key at
    // all.
    QTest::newRow("payment code outside the table")
        << 500 << "ORD_DFT_004" << QVariantMap { { "peername", "乙" } }
        << tab("dft_index", { { "name", "乙" }, { "appcode", "HVP" } });
    // Here the order number stays whole: "S_1" is not cut at the underscore as it is for the PWT
    // payments.
    QTest::newRow("trade ORD_S_004") << 100 << "ORD_S_004" << QVariantMap { { "orderSn", "S_1" } }
                                     << tab("t_sales", { { "menu", "sales" }, { "orderSN", "S_1" } });
    // The params also hold an "id", which must not reach the script.
    QTest::newRow("trade inquiry")
        << 100 << "INQ_S_001" << QVariantMap { { "inqUniqSN", "X1" }, { "id", "9" } }
        << business("inq", { { "inqUniqSN", "X1" }, { "isHCTUser", "0" }, { "from", "tradeAlert" }, { "cateAmt", 0 } });
    // Both numbers are present and "sn" wins over "quoteSn". The amount arrives as text "3" and is
    // passed on as a number.
    QTest::newRow("trade quote sn first")
        << 100 << "QUO_P_001" << QVariantMap { { "sn", "Q0" }, { "quoteSn", "Q1" }, { "cateAmt", "3" } }
        << business("quo", { { "quoUniqSN", "Q0" }, { "isHCTUser", "0" }, { "from", "tradeAlert" }, { "cateAmt", 3 } });
    // An unknown family still opens a page, with an empty type and without the serial number,
    // since no key is known for it.
    QTest::newRow("trade unknown family") << 100 << "ABC_S_001" << QVariantMap { { "sn", "Z" } }
                                          << business("", { { "isHCTUser", "0" }, { "from", "tradeAlert" }, { "cateAmt", 0 } });
    // Two parts are enough to recognise the ORD family.
    QTest::newRow("trade two parts")
        << 100 << "ORD_1" << QVariantMap { { "orderSn", "O1" } }
        << business("order", { { "orderuniqsn", "O1" }, { "isHCTUser", "0" }, { "from", "tradeAlert" }, { "cateAmt", 0 } });
    // The names change on the way: the notice's "saleSN" becomes the page's "proSaleSN". showType
    // depends on the code and is 4, 1 or 3 in the sale rows of this table.
    QTest::newRow("brand sale") << 600 << "EXC_S_002" << QVariantMap { { "proSaleID", "7" }, { "saleSN", "SS" } }
                                << tab("hct_saledetail", { { "showType", "4" }, { "proSaleID", "7" }, { "proSaleSN", "SS" } });
    QTest::newRow("brand purchase") << 600 << "PRO_P_014" << QVariantMap { { "proPurID", "8" }, { "purSN", "PP" } }
                                    << tab("hct_loadingpage", { { "proPurID", "8" }, { "proPurSN", "PP" } });
    QTest::newRow("brand tally") << 600 << "PRO_T_010" << QVariantMap { { "proTallyID", "5" } }
                                 << tab("hct_taskdetails", { { "proTallyID", "5" } });
    // "saleSN" serves as the tab's title here and "inqInSN" as its key, unlike in the sale rows.
    QTest::newRow("brand quote")
        << 600 << "PRO_P_006" << QVariantMap { { "inqInID", "1" }, { "saleSN", "t" }, { "inqInSN", "k" } }
        << tab("hct_quotedetail", { { "inqInID", "1" }, { "tabTitle", "t" }, { "tabKey", "k" } });
    // Missing params are passed as empty texts; the keys themselves must stay in the script.
    QTest::newRow("brand sale 1") << 600 << "PRO_S_007" << QVariantMap {}
                                  << tab("hct_saledetail", { { "showType", "1" }, { "proSaleID", "" }, { "proSaleSN", "" } });
    QTest::newRow("brand sale 3") << 600 << "PRO_S_015" << QVariantMap {}
                                  << tab("hct_saledetail", { { "showType", "3" }, { "proSaleID", "" }, { "proSaleSN", "" } });
    // A brand notice with an unlisted code still posts a script, with an empty tab key and no
    // parameters.
    QTest::newRow("brand other code") << 600 << "PRO_X_001" << QVariantMap {} << tab("", {});
    QTest::newRow("system logistics") << 300 << "JSB_LW_002" << QVariantMap { { "tydSn", "W1" } }
                                      << tab("logistics_details", { { "billSN", "W1" }, { "type", "2" } });
    // The system order page gets no cateAmt, while the payment and trade rows carry it even when
    // it is 0.
    QTest::newRow("system order")
        << 300 << "YXS_005" << QVariantMap { { "orderSn", "Y1" } }
        << business("order", { { "orderuniqsn", "Y1" }, { "isHCTUser", "0" }, { "from", "system" } });
    QTest::newRow("group member management") << 200 << "8007" << QVariantMap { { "grpId", 25 } }
                                             << tab("t_businessindex", { { "type", "t_membermng" }, { "grpId", 25 } });
    // The group id comes as text here and as a number in the row above; the script has to contain
    // the number 25 in both cases.
    QTest::newRow("group main page") << 200 << "8013" << QVariantMap { { "grpId", "25" } }
                                     << tab("t_groupmindex", { { "grpId", 25 } });
    // The organisation's name becomes the search word of the complaint page.
    QTest::newRow("group complaint")
        << 200 << "8015" << QVariantMap { { "grpId", 25 }, { "organName", "华东" } }
        << tab("t_businessindex", { { "type", "t_complain" }, { "keyWord", "华东" }, { "grpId", 25 } });
}

void TestPushMessageHandler::detailScripts()
{
    QFETCH(int, noticeType);
    QFETCH(QString, code);
    QFETCH(QVariantMap, params);
    QFETCH(QString, script);
    PushMessageHandler::instance()->openPushMessageDetail(notice(noticeType, code, params), nullptr);
    // Event 1006 carries the script for the page in its info string. It is checked without
    // waiting, so these notices must be handled within the call itself.
    const auto posted = events(1006);
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted.first().second.getInfoString(), script);
}

void TestPushMessageHandler::detailEventsAndWindows()
{
    PushMessageHandler* handler = PushMessageHandler::instance();
    // The organisation's mode in the login response decides what code 1202 does: the first call
    // runs with mode 0, the second with mode 1. init does not reset this, so mode 1 stays set
    // afterwards.
    LoginRespBody login;
    login.organ.mode = 0;
    SessionData::setLoginResp(login);
    handler->openPushMessageDetail(notice(300, "1202"), nullptr);
    login.organ.mode = 1;
    SessionData::setLoginResp(login);
    handler->openPushMessageDetail(notice(300, "1202"), nullptr);
    handler->openPushMessageDetail(notice(300, "4001"), nullptr);
    handler->openPushMessageDetail(notice(300, "4002"), nullptr);
    handler->openPushMessageDetail(notice(200, "9002"), nullptr);
    // With an organisation id the details window opens; the same code without one, in the next
    // call, opens nothing.
    handler->openPushMessageDetail(notice(300, "9001", { { "organId", 31 } }), nullptr);
    handler->openPushMessageDetail(notice(300, "9001"), nullptr);
    handler->openPushMessageDetail(notice(300, "11001"), nullptr);
    handler->openPushMessageDetail(notice(400, "1202"), nullptr);
    QList<uint> types;
    for (const auto& event : m_events)
        types << event.first;
    // Read in call order: 1202 gives 1022 in mode 0 and 1023 in mode 1, then 4001, 4002 and 9002
    // give 1009, 1008 and 1022. The remaining four calls add no event, not even 1202 under notice
    // type 400.
    QCOMPARE(types, (QList<uint> { 1022, 1023, 1009, 1008, 1022 }));
    QCOMPARE(m_organs, QList<int> { 31 });
}

void TestPushMessageHandler::noticePagesOnlyOverHttp_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://shop.example.com/page?id=1" << true;
    QTest::newRow("http") << "http://shop.example.com/" << true;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    // Without a scheme the address is not completed to http; it is refused.
    QTest::newRow("no scheme") << "shop.example.com/page" << false;
    // The scheme alone is not enough: this address has no host.
    QTest::newRow("garbage") << "http://" << false;
}

void TestPushMessageHandler::noticePagesOnlyOverHttp()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    // Encodes the UTF-8 bytes as base64, the form in which the notice carries its address.
    const QVariantMap params { { "url", QString::fromLatin1(address.toUtf8().toBase64()) } };
    PushMessageHandler::instance()->openPushMessageDetail(notice(300, "1203", params), nullptr);
    // The page is opened within the call, so a count of 0 right afterwards already proves the
    // refusal.
    QCOMPARE(m_pages.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(m_pages.first(), QUrl(address));
}

void TestPushMessageHandler::agreementStatusFailureOpensGroupPage()
{
    // gis017 is asked for the agreement's status before any dialog opens; here that question is
    // refused.
    m_server.setReply("/ctx/tks2/gis017", failed());
    PushMessageHandler::instance()->openPushMessageDetail(notice(200, "8001", { { "grpId", 25 } }), nullptr);
    // The answer comes through a pool task, so the event has to be waited for.
    QTRY_COMPARE(events(1006).size(), 1);
    QCOMPARE(events(1006).first().second.getInfoString(), makeOpenTabScript("t_groupmindex", { { "grpId", 25 } }));
    QVERIFY(m_groupDialogs.isEmpty());

    // With a single group configured a failure opens nothing.
    m_events.clear();
    HVConfiger::instance()->setSingleGroup("25");
    PushMessageHandler::instance()->openPushMessageDetail(notice(200, "8001", { { "grpId", 25 } }), nullptr);
    // Two requests, because the one from the first half is still on record. Without this wait and
    // the settle after it, the check for no events could pass before the failure was even handled.
    QVERIFY(m_server.waitForRequests("/ctx/tks2/gis017", 2));
    settle();
    QVERIFY(events(1006).isEmpty());
}

void TestPushMessageHandler::agreementAcceptedMarksHandled()
{
    // The status answer: agreement 0, not yet accepted, and id 41, which the dialog must receive
    // as its agreement id.
    m_server.setReply("/ctx/tks2/gis017", ok(QVariantMap { { "agreement", 0 }, { "id", 41 } }));
    // Answers are given in turn: the first acceptance is refused, the second succeeds.
    m_server.setReplies("/ctx/tks2/grpagree007", { failed(), ok() });
    m_acceptGroupDialog = true;
    // Needs a stored message, because "Handled" is set on it and read again when the notice is
    // opened the third time.
    const PushMessage push = storedNotice(200, "8001", "agree-1", { { "grpId", 25 } });

    // A refused acceptance leaves the notice open.
    PushMessageHandler::instance()->openPushMessageDetail(push, nullptr);
    QTRY_COMPARE(m_groupDialogs.size(), 1);
    QCOMPARE(m_groupDialogs.first().mode, 1);
    QCOMPARE(m_groupDialogs.first().agreementId, 41);
    QCOMPARE(m_groupDialogs.first().readOnly, false);
    QVERIFY(m_server.waitForRequests("/ctx/tks2/grpagree007", 1));
    // The request having arrived does not mean its answer was processed; only after settling does
    // a missing flag prove anything.
    settle();
    QVERIFY(!push.sourceMessage->getExtendParam("Handled", "business").toBool());

    PushMessageHandler::instance()->openPushMessageDetail(push, nullptr);
    QTRY_VERIFY(push.sourceMessage->getExtendParam("Handled", "business").toBool());
    // The group id comes from the notice's params and has to reach the server in the acceptance.
    QCOMPARE(m_server.lastRequest("/ctx/tks2/grpagree007").map().value("param").toMap().value("grpId").toInt(), 25);

    // Handled: the agreement opens read-only.
    PushMessageHandler::instance()->openPushMessageDetail(push, nullptr);
    // One dialog for each of the three openings: refused, accepted, and now read-only.
    QTRY_COMPARE(m_groupDialogs.size(), 3);
    QCOMPARE(m_groupDialogs.last().readOnly, true);
}

void TestPushMessageHandler::announcementLowersCountOnce()
{
    const PushMessage push = storedNotice(200, "8006", "ad-1", { { "grpId", 25 }, { "noticeId", 3 } });
    const PushMessage second = storedNotice(200, "8006", "ad-2", { { "grpId", 25 }, { "noticeId", 4 } });
    // Set after the arrivals, which count too: one unread left.
    HVSession* session = ChatSession::getPushSession(200, true);
    // The two notices stored above have already raised the count, so it is set to a known 1.
    session->setInc(1);
    // Absent flag: unread.
    PushMessageHandler::instance()->openPushMessageDetail(push, nullptr);
    // Reading lowers the count from 1 to 0, sets "Readed" on the stored message and posts one
    // event 1005.
    QCOMPARE(session->getInc(), 0u);
    QVERIFY(push.sourceMessage->getExtendParam("Readed", "business").toBool());
    QCOMPARE(events(1005).size(), 1);
    QCOMPARE(m_groupDialogs.size(), 1);
    QCOMPARE(m_groupDialogs.first().mode, 2);

    // Opened again: read already, the count stays.
    PushMessageHandler::instance()->openPushMessageDetail(push, nullptr);
    QCOMPARE(session->getInc(), 0u);
    // The count alone could not show this, as it is 0 anyway; the missing second event shows that
    // an already read notice is not counted again.
    QCOMPARE(events(1005).size(), 1);

    // Another unread one while the count is already 0: never below 0.
    PushMessageHandler::instance()->openPushMessageDetail(second, nullptr);
    QCOMPARE(session->getInc(), 0u);
    // The second notice was unread, so it posts its own event although the count had nothing left
    // to lower.
    QCOMPARE(events(1005).size(), 2);
}

void TestPushMessageHandler::documentOpensOncePerNotice()
{
    // The agreement's status is still being asked for when the card is
    // clicked again: one request, one dialog.
    m_server.setReply("/ctx/tks2/gis017", FakeRestServer::delayed(300, ok(QVariantMap { { "agreement", 0 }, { "id", 41 } })));
    const PushMessage agreement = storedNotice(200, "8001", "twice-1", { { "grpId", 25 } });
    PushMessageHandler::instance()->openPushMessageDetail(agreement, nullptr);
    // Falls within the 300 ms before the status answer, when no dialog exists yet. The notice must
    // therefore count as open from the moment of the request.
    PushMessageHandler::instance()->openPushMessageDetail(agreement, nullptr);
    QTRY_COMPARE(m_groupDialogs.size(), 1);
    // Gives a possible second request time to finish; without it the two counts below could be
    // read too early.
    settle();
    QCOMPARE(m_server.requestCount("/ctx/tks2/gis017"), 1);
    QCOMPARE(m_groupDialogs.size(), 1);
    // Closed: it opens again.
    PushMessageHandler::instance()->openPushMessageDetail(agreement, nullptr);
    // The replaced dialog declines, so the agreement is still unhandled and a further click has to
    // ask and open once more.
    QTRY_COMPARE(m_groupDialogs.size(), 2);
    settle();

    // An announcement still open: a second click opens nothing.
    m_groupDialogs.clear();
    // From here on the announcements' closed callbacks are kept instead of being run, so the
    // handler sees them as still open.
    m_holdAnnouncements = true;
    const PushMessage ad = storedNotice(200, "8006", "twice-2", { { "grpId", 25 }, { "noticeId", 3 } });
    const PushMessage otherAd = storedNotice(200, "8006", "twice-3", { { "grpId", 25 }, { "noticeId", 4 } });
    PushMessageHandler::instance()->openPushMessageDetail(ad, nullptr);
    PushMessageHandler::instance()->openPushMessageDetail(ad, nullptr);
    QCOMPARE(m_groupDialogs.size(), 1);
    // The guard is per notice: while the first announcement is open, another one still opens.
    PushMessageHandler::instance()->openPushMessageDetail(otherAd, nullptr);
    QCOMPARE(m_groupDialogs.size(), 2);
    QCOMPARE(m_announcementClosers.size(), 2);
    // Closes the first announcement only, after which that notice may open a third dialog.
    m_announcementClosers.takeFirst()();
    PushMessageHandler::instance()->openPushMessageDetail(ad, nullptr);
    QCOMPARE(m_groupDialogs.size(), 3);
    // Two announcements are still held, the other one and the reopened first. The handler outlives
    // this test, so they are closed before leaving.
    for (const auto& closer : qAsConst(m_announcementClosers))
        closer();
}

void TestPushMessageHandler::customerServiceSession()
{
    // A listed room: members reset to me and the customer.
    HVSession room;
    room.setID("cs_room_1");
    room.setType(HV_SESSION_ROOM);
    room.addUser("1001");
    room.addUser("4444");
    room.addUser("5555");
    ctx()->OnAddSession(room);
    // The notice names the room and the customer, 2002, who is not yet a member. 4444 and 5555
    // must go.
    PushMessageHandler::instance()->dispatchPushMessage(
        notice(100, "CS_S_001", { { "roomId", "cs_room_1" }, { "buId", "2002" } }));
    HVSession* stored = ChatSession::findSession("cs_room_1");
    QCOMPARE(QStringList(stored->members()), (QStringList { "1001", "2002" }));
    // The room was listed before, so the IM service is asked to change it and not to create it.
    QCOMPARE(m_im->modified(), QStringList { "cs_room_1" });
    QCOMPARE(events(1001).size(), 1);
    QCOMPARE(events(1001).first().second.getID(), QStringLiteral("cs_room_1"));
    QVERIFY(m_im->created().isEmpty());
    // The notice line arrives once the customer is known.
    const auto hasLine = [](const QString& roomId) {
        const QList<HVMessage*> messages = ctx()->GetHVMessageList(roomId);
        return std::any_of(messages.cbegin(), messages.cend(),
            [](HVMessage* message) { return message->getType() == 12 && ChatMessage(*message).getText() == "C"; });
    };
    // Waited for, unlike the checks above: the line is not necessarily there when the dispatch
    // returns.
    QTRY_VERIFY(hasLine("cs_room_1"));

    // Without a customer: created with me alone, still opened.
    m_events.clear();
    // Announced before the call that logs it. Qt Test also fails the test if the expected warning
    // never appears, so this is a check and not just a filter.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^no client  buid :"));
    PushMessageHandler::instance()->dispatchPushMessage(notice(100, "CS_S_002", { { "roomId", "cs_room_2" } }));
    QCOMPARE(m_im->created(), QStringList { "cs_room_2" });
    QCOMPARE(QStringList(ChatSession::findSession("cs_room_2")->members()), QStringList { "1001" });
    QCOMPARE(events(1001).size(), 1);

    // No room: a warning and nothing else.
    m_events.clear();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^no room id :"));
    PushMessageHandler::instance()->dispatchPushMessage(notice(100, "CS_S_001", { { "buId", "2002" } }));
    QVERIFY(m_events.isEmpty());
}

void TestPushMessageHandler::payableOrders_data()
{
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QStringList>("ids");
    const QVariantMap order { { "orderTitle", "刹车片" }, { "orderPrice", "¥12" }, { "orderSn", "N1" } };
    const QVariantList three { order, order, order };
    // 77 is the numeric id given to the logged-in user in initTestCase. Cards are sent only when
    // the buyer is that user and the order type is 0.
    QVariantMap mine { { "roomId", "pay_room" }, { "buyerUserId", 77 }, { "orderType", 0 } };
    QVariantMap list = mine;
    list.insert("orderList", three);
    // Each card's id is "pay", the notice's seq and the order's index: with seq "s9" the three
    // orders give pays9_0 to pays9_2.
    QTest::newRow("three orders") << list << QStringList { "pays9_0", "pays9_1", "pays9_2" };
    QVariantMap single = mine;
    // With an empty list the order's fields are read from the params themselves, and the single
    // card gets the id without an index.
    single.insert("orderList", QVariantList {});
    for (auto it = order.cbegin(); it != order.cend(); ++it)
        single.insert(it.key(), it.value());
    QTest::newRow("single order") << single << QStringList { "pays9" };
    QVariantMap other = list;
    // One more than the user's own id, everything else unchanged: no card may go out.
    other.insert("buyerUserId", 78);
    QTest::newRow("another buyer") << other << QStringList {};
    QVariantMap typeOne = list;
    typeOne.insert("orderType", 1);
    QTest::newRow("order type 1") << typeOne << QStringList {};
    QVariantMap noRoom = list;
    noRoom.remove("roomId");
    QTest::newRow("no room") << noRoom << QStringList {};
    // The push names the room: only one the user is a member of takes cards.
    QVariantMap unknownRoom = list;
    unknownRoom.insert("roomId", "pay_room_unknown");
    QTest::newRow("room not listed") << unknownRoom << QStringList {};
    QVariantMap othersRoom = list;
    othersRoom.insert("roomId", "pay_room_others");
    QTest::newRow("room of others") << othersRoom << QStringList {};
}

void TestPushMessageHandler::payableOrders()
{
    QFETCH(QVariantMap, params);
    QFETCH(QStringList, ids);
    // Two listed rooms: the user is a member of "pay_room", while the other has only 2002 and 3003
    // in it.
    for (const char* id : { "pay_room", "pay_room_others" }) {
        HVSession room;
        room.setID(id);
        room.setType(HV_SESSION_ROOM);
        room.addUser(id == QLatin1String("pay_room") ? "1001" : "2002");
        room.addUser("3003");
        ctx()->OnAddSession(room);
    }
    // Applies to the rows "room not listed" and "room of others", which must log a refusal. The
    // row "no room" is refused without this warning, so the row names matter here.
    if (QString::fromLatin1(QTest::currentDataTag()).startsWith("room "))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^order cards for a room without the user refused:"));
    PushMessageHandler::instance()->dispatchPushMessage(notice(500, "ORD_DFT_002", params, "s9"));
    // A room named only by the notice must not be created as a side effect.
    QVERIFY(!ChatSession::findSession("pay_room_unknown"));
    QStringList sent;
    const auto entries = m_im->sent();
    for (const auto& entry : entries) {
        // Each entry pairs the room id with the message sent there.
        QCOMPARE(entry.first, QStringLiteral("pay_room"));
        const ChatMessage card(entry.second);
        QCOMPARE(card.getType(), 10u);
        // The card goes out in the name of the logged-in user, the buyer.
        QCOMPARE(card.getSenderId(), QStringLiteral("1001"));
        QCOMPARE(card.getBusinessParam("isPay").toString(), QStringLiteral("1"));
        QCOMPARE(card.getBusinessParam("linkTitle").toString(), QStringLiteral("刹车片"));
        QCOMPARE(card.getBusinessParam("linkDesc").toString(), QStringLiteral("¥12"));
        QCOMPARE(card.getBusinessParam("linkId").toString(), QStringLiteral("N1"));
        sent << card.getID();
    }
    // Compares the order of sending as well, and for the refused rows that nothing was sent.
    QCOMPARE(sent, ids);
}

void TestPushMessageHandler::removedFromRoomOffersJoin()
{
    // Finds the join line only, skipping plain notices, and gives for example
    // "立即加入/muc_directJoin"; empty while none has arrived, so it can be polled.
    const auto joinLine = [](const QString& roomId) {
        for (HVMessage* message : ctx()->GetHVMessageList(roomId)) {
            const ChatMessage line(*message);
            if (line.getType() == 12 && line.getBusinessType().startsWith("muc_"))
                return line.getLocalParam("linkText").toString() + "/" + line.getBusinessType();
        }
        return QString();
    };
    // A colleague (organisation 5) still administers the organisation room.
    for (const char* id : { "organ_0_5_9", "organ_0_9_8" }) {
        HVSession room;
        room.setID(id);
        room.setType(HV_SESSION_ROOM);
        room.addUser("1001");
        // The administrator makes the difference between the two rooms: 3003 is in the user's
        // organisation 5, 2002 in organisation 9.
        room.addAdmin(id == QLatin1String("organ_0_5_9") ? "3003" : "2002");
        ctx()->OnAddSession(room);
    }
    PushMessageHandler::instance()->dispatchPushMessage(notice(100, "1301", { { "roomId", "organ_0_5_9" } }));
    // The user is taken out of the room at once, but the room stays listed so that the line can be
    // shown in it.
    QVERIFY(!ChatSession::findSession("organ_0_5_9")->hasUser("1001"));
    // A colleague administers this room, so joining directly is offered. The room below is run by
    // an outsider and offers only an application.
    QTRY_COMPARE(joinLine("organ_0_5_9"), QStringLiteral("立即加入/muc_directJoin"));
    PushMessageHandler::instance()->dispatchPushMessage(notice(100, "1301", { { "roomId", "organ_0_9_8" } }));
    QTRY_COMPARE(joinLine("organ_0_9_8"), QStringLiteral("申请加入/muc_applyjoin"));

    // An unknown room: nothing.
    PushMessageHandler::instance()->dispatchPushMessage(notice(100, "1301", { { "roomId", "organ_0_1_2" } }));
    QVERIFY(!ChatSession::findSession("organ_0_1_2"));
}

void TestPushMessageHandler::roomArrivals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("known"); // the room is listed before the notice
    QTest::addColumn<bool>("listed"); // and after it
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("created"); // on the chat server
    QTest::addColumn<bool>("reloaded"); // its members asked for again
    // A changed or added agent matters only in a listed room: its members are loaded again and the
    // notice's text is shown. For an unknown room nothing is asked or created.
    QTest::newRow("agent changed, room known") << "CS_C_002" << true << true << "C" << false << true;
    QTest::newRow("agent added, room known") << "CS_C_003" << true << true << "C" << false << true;
    QTest::newRow("agent changed, room unknown") << "CS_C_002" << false << false << "" << false << false;
    // The end of the service takes the room off the list, so no line is expected either.
    QTest::newRow("service ended, room known") << "CS_S_004" << true << false << "" << false << false;
    QTest::newRow("service ended, room unknown") << "CS_S_004" << false << false << "" << false << false;
    // The opposite of the agent notices: a request to join creates the unknown room on the chat
    // server, because the agree line needs a room to stand in.
    QTest::newRow("asked to join, room unknown") << "1302" << false << true << "同意/muc_agreejoin" << true << false;
    QTest::newRow("asked to join, room known") << "1302" << true << true << "同意/muc_agreejoin" << false << false;
}

void TestPushMessageHandler::roomArrivals()
{
    QFETCH(QString, code);
    QFETCH(bool, known);
    QFETCH(bool, listed);
    QFETCH(QString, line);
    QFETCH(bool, created);
    QFETCH(bool, reloaded);
    // Rooms outlive a row, so each row gets an id of its own, made from its name with underscores
    // for the spaces.
    const QString roomId = QStringLiteral("arrival_") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    if (known)
        addRoom(roomId, { "1001", "2002" });
    // The service's members now: the new agent 4804 in place of 2002; later
    // tests get the default answer again.
    auto restore = qScopeGuard([this] { m_server.setReply("/ctx/tks2/rms002", ok()); });
    // The answer lists only 4804. The scope guard above puts the plain success back even when a
    // check fails and leaves the function early.
    m_server.setReply("/ctx/tks2/rms002",
        ok(QVariantMap { { "info", QVariantMap { { "roomId", roomId } } },
            { "list", QVariantList { QVariantMap { { "buId", "4804" } } } } }));
    PushMessageHandler::instance()->dispatchPushMessage(notice(100, code, { { "roomId", roomId } }));
    // Lets the member request and its answer finish first; otherwise a row expecting no request
    // could pass too early.
    settle();
    QCOMPARE(ChatSession::findSession(roomId) != nullptr, listed);
    if (listed)
        QTRY_COMPARE(roomLine(roomId), line);
    QCOMPARE(m_im->created().contains(roomId), created);
    // Only the service notices are held to a number of member requests; the rows for 1302 skip
    // this part.
    if (code.startsWith(QLatin1String("CS_"))) {
        const auto asked = m_server.requests("/ctx/tks2/rms002");
        QCOMPARE(asked.size(), reloaded ? 1 : 0);
        if (reloaded) {
            QCOMPARE(asked.first().map().value("param").toMap().value("roomId").toString(), roomId);
            HVSession* room = ChatSession::findSession(roomId);
            // The loaded list replaces the old members and is not merged with them: 4804 is in,
            // 2002 is out.
            QVERIFY(room->hasUser(QStringLiteral("4804")));
            QVERIFY(!room->hasUser(QStringLiteral("2002")));
        }
    }

    // Without a room id: a warning and nothing else.
    m_events.clear();
    // The same warning is required for every code of the table.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^no room id :"));
    PushMessageHandler::instance()->dispatchPushMessage(notice(100, code, {}));
    settle();
    QVERIFY(m_events.isEmpty());
}

void TestPushMessageHandler::tradeCardJoin_data()
{
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<QString>("admin"); // of the listed room; none: not listed
    QTest::addColumn<QVariantList>("replies"); // rms012, in turn
    QTest::addColumn<QVariantList>("checks"); // the check of each rms012 asked
    QTest::addColumn<bool>("joined");
    QTest::addColumn<bool>("opened"); // event 1001 for the room
    QTest::addColumn<QStringList>("boxes");
    const QVariantMap exists { { "exist", 1 } };
    const QVariantMap absent { { "exist", 0 }, { "applay", 0 } };
    // 3003 is in the user's organisation, so the user is added directly and the server is never
    // asked; hence no replies and no checks.
    QTest::newRow("a colleague administers the room")
        << "organ_0_9_5_3003_1001" << "3003" << QVariantList {} << QVariantList {} << true << true << QStringList {};
    // The room is not listed here, but the server says the user is already in it. It is opened
    // without joining.
    QTest::newRow("already in the room on the server")
        << "organ_0_9_8_2002_1001" << "" << QVariantList { exists } << QVariantList { 1 } << false << true
        << QStringList {};
    // Two questions in turn: check 1 finds the user neither in the room nor applying, then check 3
    // sends the application once the dialog is accepted. The room does not open, as the
    // application awaits consent.
    QTest::newRow("not in the room: asks to join")
        << "organ_0_9_8_2002_1002" << "2002" << QVariantList { absent, QVariantMap {} } << QVariantList { 1, 3 }
        << false << false << QStringList { "发送申请成功，等待同意！" };
    // The invalid QVariant stands for a refused request. Nothing follows it: no dialog, no second
    // request and no message box.
    QTest::newRow("server refuses") << "organ_0_9_8_2002_1003" << "2002" << QVariantList { QVariant() }
                                    << QVariantList { 1 } << false << false << QStringList {};
}

void TestPushMessageHandler::tradeCardJoin()
{
    QFETCH(QString, roomId);
    QFETCH(QString, admin);
    QFETCH(QVariantList, replies);
    QFETCH(QVariantList, checks);
    QFETCH(bool, joined);
    QFETCH(bool, opened);
    QFETCH(QStringList, boxes);
    // The administrator is also made the room's only member, so the logged-in user is not in it.
    if (!admin.isEmpty())
        addRoom(roomId, { admin }, admin);
    QList<FakeRestServer::Reply> answers;
    // A valid value, even an empty map, becomes a success and an invalid one a refusal.
    for (const QVariant& reply : qAsConst(replies))
        answers << (reply.isValid() ? ok(reply) : failed());
    if (!answers.isEmpty())
        m_server.setReplies("/ctx/tks2/rms012", answers);

    PushMessage push;
    push.loadMap({ { "seq", "deal-" + roomId }, { "noticeType", 100 }, { "busiType", "INQ_S_001" }, { "title", "T" },
        { "content", "C" }, { "params", QVariantMap { { "roomId", roomId } } } });
    DealMsgItemWidget card(push);
    auto* join = card.findChild<QPushButton*>("pushButtonJoin");
    // The card itself is never shown, so the button's visibility is asked relative to the card.
    QVERIFY(join && join->isVisibleTo(&card));
    MessageBoxWatcher watcher;
    bool asked = false;
    // Set up before the click, because the dialog may appear while the test is waiting further
    // down. It is accepted as soon as it shows.
    whenWindowShown<ApplyJoinChatDlg>([&asked](ApplyJoinChatDlg* dialog) {
        asked = true;
        dialog->accept();
    });
    join->click();
    // One question at a time.
    QVERIFY(!join->isEnabled());
    // The button comes back once the question is answered, which also shows that a refusal does
    // not leave it disabled.
    QTRY_VERIFY(join->isEnabled());
    settle();
    // The application is sent only after the first answer and the dialog, so the count may still
    // be growing. The second settle then covers the last answer before the results are compared.
    QTRY_COMPARE(m_server.requestCount("/ctx/tks2/rms012"), checks.size());
    settle();
    QTRY_COMPARE(watcher.texts, boxes);
    QVariantList sent;
    for (const auto& request : m_server.requests("/ctx/tks2/rms012")) {
        const QVariantMap param = request.map().value("param").toMap();
        QCOMPARE(param.value("roomId").toString(), roomId);
        QCOMPARE(param.value("buid").toString(), QStringLiteral("1001"));
        sent << param.value("check").toInt();
    }
    // Compares the kind and order of the questions, for example 1 and then 3.
    QCOMPARE(sent, checks);
    // Two checks mean that an application was sent, and only then may the dialog have appeared.
    QCOMPARE(asked, checks.size() == 2);
    // An added member is recorded as room id, slash and user id.
    QCOMPARE(m_im->added().contains(roomId + "/1001"), joined);
    bool openedRoom = false;
    for (const auto& event : events(1001))
        openedRoom = openedRoom || event.second.getID() == roomId;
    QCOMPARE(openedRoom, opened);
    // Listed on the GUI thread whenever the card asked about it.
    QVERIFY(ChatSession::findSession(roomId));
}

void TestPushMessageHandler::quoteNoticeCreatesRoom()
{
    // The test is about a room that is created by the notice, so it must not be listed beforehand.
    QVERIFY(!ChatSession::findSession("quote_room"));
    PushMessageHandler::instance()->dispatchPushMessage(notice(100, "QUO_R_001", { { "roomId", "quote_room" } }));
    QCOMPARE(m_im->created(), QStringList { "quote_room" });
    const QList<HVMessage*> lines = ctx()->GetHVMessageList("quote_room");
    // Exactly one line, already there when the call returns: a quote notice creates the room and
    // writes its text without waiting for an answer.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(ChatMessage(*lines.first()).getText(), QStringLiteral("C"));
    QCOMPARE(ChatMessage(*lines.first()).getSubtype(), 0);

    // Codes acted on elsewhere change nothing here.
    PushMessageHandler::instance()->dispatchPushMessage(notice(100, "ORD_S_004", { { "roomId", "quote_room_2" } }));
    QVERIFY(m_im->created().size() == 1 && m_im->sent().isEmpty());
}

void TestPushMessageHandler::invitationByGrade()
{
    // -1 while the answer is pending, then 1 for accepted or 0 for not. The third value lets the
    // waits below tell a real 0 from no answer yet.
    int result = -1;
    const auto answer = [&result](const PushMessage& push, int type) {
        // Reset before each call, or the previous call's result would satisfy the next wait at
        // once.
        result = -1;
        PushMessageHandler::instance()->answerGroupInvitation(
            push, type, nullptr, [&result](bool accepted) { result = accepted ? 1 : 0; });
    };
    // The notice's names are not those of the request: inviteOrganId and inviteUserId are sent as
    // createOrganId and createUserId, as checked below.
    const QVariantMap params { { "grpId", 25 }, { "inviteOrganId", 3 }, { "inviteUserId", 4 }, { "inviteEmpId", 5 } };
    m_server.setReply("/ctx/tks2/gis001", ok(QVariantMap { { "grpInfo", QVariantMap { { "type", 1 } } } }));
    VipInfoExt vip;
    // With grade 20 the group is looked up first. Its type 1 closes it to this grade, so the user
    // gets the prompt and no answer is sent.
    vip.grade = "20";
    SessionData::setVipInfo(vip);
    const PushMessage invite = storedNotice(200, "8002", "inv-1", params);
    answer(invite, 1);
    QTRY_COMPARE(result, 0);
    QCOMPARE(m_prompts, QStringList { "您还未认证为联盟版会员，无法加入该群。" });
    // The refusal is local: the server must not be told that the invitation was answered.
    QCOMPARE(m_server.requestCount("/ctx/tks2/gis016"), 0);

    // A failed group look-up counts as open to ordinary members.
    m_server.setReply("/ctx/tks2/gis001", failed());
    // Status 0 means that the answer was taken but still needs approval, which the success text
    // says. Status 1, further down, means joined at once.
    m_server.setReply("/ctx/tks2/gis016", ok(QVariantMap { { "status", 0 } }));
    answer(invite, 2);
    QTRY_COMPARE(result, 1);
    QCOMPARE(m_successes, QStringList { "您已同意加入该群，请等待群秘书长审核！" });
    QVERIFY(invite.sourceMessage->getExtendParam("Handled", "business").toBool());
    const QVariantMap sent = m_server.lastRequest("/ctx/tks2/gis016").map().value("param").toMap();
    QCOMPARE(sent.value("createOrganId").toInt(), 3);
    QCOMPARE(sent.value("createUserId").toInt(), 4);
    QCOMPARE(sent.value("inviteEmpId").toInt(), 5);
    // The second argument of answerGroupInvitation, 2 in this call, is passed on as the request's
    // type.
    QCOMPARE(sent.value("type").toInt(), 2);

    // Grade 30 answers without looking at the group; a refused answer shows nothing.
    vip.grade = "30";
    SessionData::setVipInfo(vip);
    m_server.clearRequests();
    m_successes.clear();
    m_prompts.clear();
    m_server.setReply("/ctx/tks2/gis016", ok(QVariantMap { { "status", 1 } }));
    answer(invite, 1);
    QTRY_COMPARE(result, 1);
    // The group look-up is skipped entirely for grade 30, although it is still scripted to fail.
    QCOMPARE(m_server.requestCount("/ctx/tks2/gis001"), 0);
    QCOMPARE(m_successes, QStringList { "加入群成功！" });
    m_server.setReply("/ctx/tks2/gis016", failed());
    answer(invite, 1);
    QTRY_COMPARE(result, 0);
    // The one text left over from the accepted answer before; the refused one added none.
    QCOMPARE(m_successes.size(), 1);
    QVERIFY(m_prompts.isEmpty());

    // Any other grade sends nothing and prompts with no tip.
    vip.grade = "00";
    SessionData::setVipInfo(vip);
    m_server.clearRequests();
    answer(invite, 1);
    QTRY_COMPARE(result, 0);
    // Checks all paths, so neither the group look-up nor the answer may have been sent.
    QCOMPARE(m_server.requests().size(), 0);
    // The prompt itself does open; only its tip is empty.
    QCOMPARE(m_prompts, QStringList { QString() });
}

// The trade card test builds real widgets, so this program needs the full application object with
// a GUI.
QTEST_MAIN(TestPushMessageHandler)
#include "tst_pushmessagehandler.moc"
