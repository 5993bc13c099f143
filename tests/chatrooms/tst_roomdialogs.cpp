// The small room dialogs: apply-to-join texts, the theme field's validator,
// the phone number fetched in the background and the complaint's request.
#include "ApiServiceBase.h"
#include "ApplyJoinChatDlg.h"
#include "ChatThemeDlg.h"
#include "ComplainDlg.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "MessageBoxWatcher.h"
#include "PhoneDlg.h"
#include "TestHome.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// These share the /ctx/tks2/ prefix of the API address set in initTestCase; a path that differs
// would not match the request.
constexpr auto kPhone = "/ctx/tks2/oum117";
constexpr auto kOrgan = "/ctx/tks2/osss003";
constexpr auto kGroups = "/ctx/tks2/gis006";
constexpr auto kComplain = "/ctx/tks2/gcpt001";

// The result map is what the dialogs read their values from. An empty one is still a success,
// which init uses as the default answer.
FakeRestServer::Reply ok(const QVariantMap& result)
{
    return FakeRestServer::json(
        QVariantMap { { QStringLiteral("retCode"), QStringLiteral("200") }, { QStringLiteral("result"), result } });
}

FakeRestServer::Reply failed()
{
    return FakeRestServer::json(QVariantMap { { QStringLiteral("retCode"), QStringLiteral("500") },
        { QStringLiteral("retMsg"), QStringLiteral("服务繁忙") } });
}

// The values a service sends lie under param in the request body. If that is absent the map is
// empty, and the comparisons fail instead of crashing.
QVariantMap param(const FakeRestServer::Recorded& request)
{
    return request.map().value(QStringLiteral("param")).toMap();
}

// Keeps the shared single-group setting for the length of a scope. Being a destructor, the restore
// also runs when a failing QCOMPARE leaves the test early. Create it before changing the setting.
struct SingleGroupGuard
{
    QString saved = HVConfiger::instance()->getSingleGroup();
    ~SingleGroupGuard() { HVConfiger::instance()->setSingleGroup(saved); }
};

// Runs the dialog modally, doing action from inside its loop.
int execWith(QDialog& dialog, const std::function<void()>& action)
{
    // The timer fires once exec has started its event loop. The action must end by closing the
    // dialog, or exec does not return; a failing QVERIFY inside it leaves only the action.
    QTimer::singleShot(0, &dialog, action);
    return dialog.exec();
}

} // namespace

class TestRoomDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void applyJoinTexts_data();
    void applyJoinTexts();
    void applyJoinAcceptsOnlyByApply();

    void themeFieldRefusesWhatTheValidatorRefuses_data();
    void themeFieldRefusesWhatTheValidatorRefuses();
    void themeOkNeedsText();
    void themeGivenByTheCallerIsKept();

    void phoneWaitsThenShowsTheNumber_data();
    void phoneWaitsThenShowsTheNumber();
    void lateReplyForAClosedPhoneDialog();

    void complaintSubmitted_data();
    void complaintSubmitted();
    void complaintNeedsContent();
    void failedComplaintStaysOpen();

private:
    TestHome m_home;
    FakeRestServer m_server;
};

void TestRoomDialogs::initTestCase()
{
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    // Starts without a single group, since that setting changes the text shown after a complaint.
    HVConfiger::instance()->setSingleGroup(QString());
}

void TestRoomDialogs::init()
{
    m_server.clearRequests();
    // Requests for which a test sets no reply of its own succeed with an empty result.
    m_server.setDefaultReply(ok({}));
}

// Lets pool threads finish and their results arrive before the next test. Deferred deletions are
// asked for by type, because the plain call can leave them pending outside an event loop.
void TestRoomDialogs::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The calls column lists the setApplied calls to make in turn. An empty list checks the dialog as
// constructed: no text, but the apply caption already set.
void TestRoomDialogs::applyJoinTexts_data()
{
    QTest::addColumn<QList<bool>>("calls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::newRow("not set") << QList<bool>() << QString() << QStringLiteral("申请加入");
    QTest::newRow("applied") << QList<bool> { true }
                             << QStringLiteral("您已申请过加入会话，正在等待会话中成员同意，是否再次申请？")
                             << QStringLiteral("再次申请");
    QTest::newRow("not applied") << QList<bool> { false } << QStringLiteral("您当前未参与该会话，是否申请加入？")
                                 << QStringLiteral("申请加入");
    QTest::newRow("last call wins") << QList<bool> { true, false }
                                    << QStringLiteral("您当前未参与该会话，是否申请加入？")
                                    << QStringLiteral("申请加入");
}

void TestRoomDialogs::applyJoinTexts()
{
    QFETCH(QList<bool>, calls);
    QFETCH(QString, text);
    QFETCH(QString, button);
    ApplyJoinChatDlg dialog;
    for (bool applied : calls)
        dialog.setApplied(applied);
    QCOMPARE(dialog.labelText->text(), text);
    QCOMPARE(dialog.pushButtonApply->text(), button);
    // The size stays the same for the long text, the short one and none.
    QCOMPARE(dialog.size(), QSize(270, 150));
}

// exec gives 1 for accepted and 0 for rejected. The same dialog runs twice, so the second result
// also shows that the first acceptance does not linger.
void TestRoomDialogs::applyJoinAcceptsOnlyByApply()
{
    ApplyJoinChatDlg dialog;
    QCOMPARE(execWith(dialog, [&] { dialog.pushButtonApply->click(); }), 1);
    QCOMPARE(execWith(dialog, [&] { dialog.pushButtonClose->click(); }), 0);
}

// A refused character is dropped alone, and typing goes on after it. The rows keep letters,
// digits, ideographs, underscore, dot and dash, and lose spaces and full-width punctuation.
void TestRoomDialogs::themeFieldRefusesWhatTheValidatorRefuses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("space refused") << QStringLiteral("一汽大众 polo") << QStringLiteral("一汽大众polo");
    QTest::newRow("underscores") << QStringLiteral("___") << QStringLiteral("___");
    QTest::newRow("dot, dash, digits") << QStringLiteral("A6L-2.0_t") << QStringLiteral("A6L-2.0_t");
    QTest::newRow("full-width punctuation") << QStringLiteral("奥迪，宝马！") << QStringLiteral("奥迪宝马");
    // 龦 is refused although Unicode counts it as an ideograph: the field accepts a fixed range,
    // not the whole script.
    QTest::newRow("outside the ideograph range") << QStringLiteral("龦車a") << QStringLiteral("車a");
    // 30 characters fit; the 31st is dropped and the text before it stays.
    QTest::newRow("31st character") << QString(31, QLatin1Char('x')) << QString(30, QLatin1Char('x'));
}

void TestRoomDialogs::themeFieldRefusesWhatTheValidatorRefuses()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    ChatThemeDlg dialog;
    // One key press per character, as typing gives (QTest's key clicks are Latin-1 only).
    for (const QChar c : typed) {
        // The key code is 0 because the line edit inserts the text carried by the event. Sending
        // the string whole would not do: one bad character would make the validator refuse all of
        // it.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(dialog.lineEditTheme, &press);
    }
    QCOMPARE(dialog.lineEditTheme->text(), kept);
}

void TestRoomDialogs::themeOkNeedsText()
{
    // Has to exist before the dialog runs, so that the box raised by the empty field is noted.
    MessageBoxWatcher boxes;
    ChatThemeDlg dialog;
    QCOMPARE(dialog.pushButtonOk->text(), QStringLiteral("发起聊天"));
    dialog.setOkButtonText(QStringLiteral("修改"));
    QCOMPARE(dialog.pushButtonOk->text(), QStringLiteral("修改"));
    const int result = execWith(dialog, [&] {
        // The field is still empty, so this click raises the box and does not accept the dialog.
        dialog.pushButtonOk->click();
        // Still open after the box.
        QVERIFY(dialog.isVisible());
        // Inserting passes through the validator as one edit; it succeeds because each character
        // here is allowed.
        dialog.lineEditTheme->insert(QStringLiteral("一汽大众polo"));
        dialog.pushButtonOk->click();
    });
    QCOMPARE(result, 1);
    // A single entry: the first click raised the box, the second accepted without one.
    QCOMPARE(boxes.texts, QStringList { QStringLiteral("聊天主题不能为空！") });
    QCOMPARE(dialog.theme(), QStringLiteral("一汽大众polo"));
    QCOMPARE(execWith(dialog, [&] { dialog.pushButtonCancel->click(); }), 0);
}

// Text set by the program is not held to the typing rules: the inner and the trailing space
// survive setTheme, the OK button and theme(). Typed, both would have been dropped.
void TestRoomDialogs::themeGivenByTheCallerIsKept()
{
    ChatThemeDlg dialog;
    dialog.setTheme(QStringLiteral("一汽 大众 "));
    QCOMPARE(dialog.lineEditTheme->text(), QStringLiteral("一汽 大众 "));
    QCOMPARE(dialog.theme(), QStringLiteral("一汽 大众 "));
    QCOMPARE(execWith(dialog, [&] { dialog.pushButtonOk->click(); }), 1);
    QCOMPARE(dialog.theme(), QStringLiteral("一汽 大众 "));
}

// On failure the waiting text gives way to an empty label, so the user is not left with a message
// that never ends.
void TestRoomDialogs::phoneWaitsThenShowsTheNumber_data()
{
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("number") << true << QStringLiteral("13800138000");
    QTest::newRow("failed") << false << QString();
}

void TestRoomDialogs::phoneWaitsThenShowsTheNumber()
{
    QFETCH(bool, succeeds);
    QFETCH(QString, shown);
    FakeRestServer::Reply reply
        = succeeds ? ok({ { QStringLiteral("telephone"), QStringLiteral("13800138000") } }) : failed();
    // The delay of 300 ms leaves time to see the waiting text before the answer replaces it.
    m_server.setReply(QString::fromLatin1(kPhone), FakeRestServer::delayed(300, reply));
    PhoneDlg dialog;
    QCOMPARE(dialog.labelRole->text(), QStringLiteral("手机号："));
    dialog.queryPhone(QStringLiteral("买家手机号："), QStringLiteral("15"));
    QCOMPARE(dialog.labelRole->text(), QStringLiteral("买家手机号："));
    // Read before the event loop runs again, so the answer cannot have been handled yet. The QTRY
    // below then runs the loop until the label changes.
    QCOMPARE(dialog.labelPhone->text(), QStringLiteral("正在获取手机号..."));
    QTRY_COMPARE_WITH_TIMEOUT(dialog.labelPhone->text(), shown, 20000);
    QCOMPARE(dialog.labelRole->text(), QStringLiteral("买家手机号："));
    // The user id must reach the server as given; the labels alone would not show a wrong one.
    QCOMPARE(param(m_server.lastRequest(QString::fromLatin1(kPhone))).value(QStringLiteral("uid")).toString(),
        QStringLiteral("15"));
}

void TestRoomDialogs::lateReplyForAClosedPhoneDialog()
{
    m_server.setReply(QString::fromLatin1(kPhone),
        FakeRestServer::delayed(200, ok({ { QStringLiteral("telephone"), QStringLiteral("1") } })));
    {
        // Destroyed at the end of this block, while the answer is still held back for 200 ms.
        PhoneDlg dialog;
        dialog.queryPhone(QStringLiteral("卖家手机号："), QStringLiteral("16"));
    }
    // The reply lands after the dialog is gone and is dropped quietly.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::processEvents();
    // Shows that the request really went out; without it the test would pass with no late answer
    // at all.
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kPhone)), 1);
}

// The complaint is always about group 5. listedGroup is the id under which the named group is
// listed, so 6 leaves group 5 without a name.
void TestRoomDialogs::complaintSubmitted_data()
{
    QTest::addColumn<bool>("orderRows");
    QTest::addColumn<QString>("orderSN");
    QTest::addColumn<QString>("refundSN");
    QTest::addColumn<int>("listedGroup");
    QTest::addColumn<QString>("singleGroup");
    QTest::addColumn<QString>("success");
    const QString path = QStringLiteral("投诉成功！您可以在：通讯录->我加入的群->%1->我发起的投诉，查看投诉进度。");
    QTest::newRow("from the member panel")
        << false << QString() << QString() << 5 << QString() << path.arg(QStringLiteral("华北配件群"));
    QTest::newRow("from a trade reminder") << true << QStringLiteral("SO20260101") << QStringLiteral("RG77") << 5
                                           << QString() << path.arg(QStringLiteral("华北配件群"));
    // The name in the path is then empty and two arrows meet: 我加入的群->->我发起的投诉.
    QTest::newRow("group not listed") << false << QString() << QString() << 6 << QString() << path.arg(QString());
    // With a single group set, the message points to another menu and names no group, although
    // group 5 is listed.
    QTest::newRow("single group") << false << QString() << QString() << 5 << QStringLiteral("88")
                                  << QStringLiteral("投诉成功！您可以在：业务->我发起的投诉，查看投诉进度。");
}

void TestRoomDialogs::complaintSubmitted()
{
    QFETCH(bool, orderRows);
    QFETCH(QString, orderSN);
    QFETCH(QString, refundSN);
    QFETCH(int, listedGroup);
    QFETCH(QString, singleGroup);
    QFETCH(QString, success);
    // Taken before the setting is changed, so the single group of one row does not reach the next.
    SingleGroupGuard guard;
    HVConfiger::instance()->setSingleGroup(singleGroup);
    m_server.setReply(QString::fromLatin1(kOrgan),
        ok({ { QStringLiteral("strictSelectionInfoExt"),
            QVariantMap { { QStringLiteral("organName"), QStringLiteral("乙公司") } } } }));
    // Group 4 comes first as a decoy: the name has to be found by id, not taken from the head of
    // the list.
    const QVariantList groups { QVariantMap { { QStringLiteral("id"), 4 }, { QStringLiteral("grpName"), "其他群" } },
        QVariantMap { { QStringLiteral("id"), listedGroup }, { QStringLiteral("grpName"), "华北配件群" } } };
    m_server.setReply(QString::fromLatin1(kGroups), ok({ { QStringLiteral("grpInfos"), groups } }));

    MessageBoxWatcher boxes;
    QWidget opener;
    // The opener owns the dialog and is destroyed at the end of the test, so the dialog goes with
    // it on an early return too.
    auto* dialog = new ComplainDlg(orderRows, &opener);
    QCOMPARE(dialog->size(), QSize(350, 270));
    // The arguments are the group, the complaining organ, the organ complained about, the order
    // and the refund. The three ids differ, so a swapped pair shows in the request below.
    dialog->setComplainInfo(5, 7, 9, orderSN, refundSN);
    // The dialog is not shown yet, so isVisible would be false for each row. isVisibleTo tells
    // whether the row would appear once the dialog does.
    for (QWidget* row : { static_cast<QWidget*>(dialog->label2), static_cast<QWidget*>(dialog->labelOrderNo),
             static_cast<QWidget*>(dialog->label3), static_cast<QWidget*>(dialog->labelRefundNo) })
        QCOMPARE(row->isVisibleTo(dialog), orderRows);
    QCOMPARE(dialog->labelOrderNo->text(), orderSN);
    QCOMPARE(dialog->labelRefundNo->text(), refundSN);
    // The name is fetched in the background for organ 9, the organ complained about, and fills the
    // label when it arrives.
    QTRY_COMPARE(dialog->labelUser->text(), QStringLiteral("乙公司"));
    QCOMPARE(param(m_server.lastRequest(QString::fromLatin1(kOrgan))).value(QStringLiteral("organIds")).toInt(), 9);
    // Lets the background lookups finish and be handled before the complaint is sent, since the
    // success text needs the group's name.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::processEvents();

    const int result = execWith(*dialog, [&] {
        // The spaces in front and the line break at the end must be trimmed: the request is
        // expected to carry 货不对板 alone.
        dialog->textEditContent->setPlainText(QStringLiteral("  货不对板\n"));
        dialog->pushButtonSend->click();
    });
    QCOMPARE(result, 1);
    QCOMPARE(boxes.texts, QStringList { success });
    const QVariantMap sent = param(m_server.lastRequest(QString::fromLatin1(kComplain)));
    const QVariantMap expected { { QStringLiteral("grpId"), 5 }, { QStringLiteral("fromOrganId"), 7 },
        { QStringLiteral("toOrganId"), 9 }, { QStringLiteral("content"), QStringLiteral("货不对板") },
        { QStringLiteral("orderSN"), orderSN }, { QStringLiteral("busiType"), 0 }, { QStringLiteral("isNew"), 1 },
        { QStringLiteral("strictSelect"), 0 }, { QStringLiteral("returnGoodsSN"), refundSN } };
    // Comparing the key lists also catches a field too many, which the loop over the expected ones
    // would miss.
    QCOMPARE(sent.keys(), expected.keys());
    // Compared as strings, because numbers that went through JSON need not come back as the int
    // type used in the expected map.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(sent.value(it.key()).toString(), it.value().toString());
}

// Content of nothing but spaces, tabs and line breaks counts as empty: the box appears, the dialog
// stays open and no request goes out.
void TestRoomDialogs::complaintNeedsContent()
{
    MessageBoxWatcher boxes;
    ComplainDlg dialog(false);
    dialog.setComplainInfo(5, 7, 9, QString(), QString());
    const int result = execWith(dialog, [&] {
        dialog.textEditContent->setPlainText(QStringLiteral(" \n\t \n"));
        dialog.pushButtonSend->click();
        QVERIFY(dialog.isVisible());
        // Needed to end exec, since the refused send leaves the dialog running.
        dialog.pushButtonCancel->click();
    });
    QCOMPARE(result, 0);
    QCOMPARE(boxes.texts, QStringList { QStringLiteral("投诉内容不能为空") });
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kComplain)), 0);
}

// Both the name lookup and the complaint fail. The user keeps the text and can send it again.
void TestRoomDialogs::failedComplaintStaysOpen()
{
    m_server.setReply(QString::fromLatin1(kOrgan), failed());
    m_server.setReply(QString::fromLatin1(kComplain), failed());
    MessageBoxWatcher boxes;
    ComplainDlg dialog(false);
    dialog.setComplainInfo(5, 7, 9, QString(), QString());
    const int result = execWith(dialog, [&] {
        dialog.textEditContent->setPlainText(QStringLiteral("假货"));
        dialog.pushButtonSend->click();
        // One submission at a time.
        QVERIFY(!dialog.pushButtonSend->isEnabled());
        QVERIFY(m_server.waitForRequests(QString::fromLatin1(kComplain), 1, 20000));
        // The button comes back once the failed answer has been handled; QTRY runs the event loop
        // within the dialog's own loop for that.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.pushButtonSend->isEnabled(), 20000);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.textEditContent->toPlainText(), QStringLiteral("假货"));
        dialog.pushButtonCancel->click();
    });
    QCOMPARE(result, 0);
    // The watcher saw no box, neither for the failed lookup nor for the failed complaint.
    QVERIFY(boxes.texts.isEmpty());
    // With its lookup failed, the name stays empty; that did not keep the complaint from being
    // sent.
    QCOMPARE(dialog.labelUser->text(), QString());
}

QTEST_MAIN(TestRoomDialogs)
#include "tst_roomdialogs.moc"
