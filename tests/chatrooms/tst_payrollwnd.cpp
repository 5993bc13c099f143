// The pay-on-behalf card: its layout by mode, filling from the order, the
// balance, order and confirmation checks, and the two chat notices that only
// a successful payment sends.
#include "ApiServiceBase.h"
#include "CChatViewBase.h"
#include "CHVMessageBox.h"
#include "CPayrollWnd.h"
#include "ChatDialogTestKit.h"
#include "ChatMessage.h"
#include "FakeLogin.h"
#include "FakePlugins.h"
#include "HVAvatar.h"
#include "HVConfiger.h"
#include "HVLoginInfo.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "TestHome.h"

#include <QFrame>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr auto kPay = "/ctx/tks2/mmb1011";
constexpr auto kSession = "room_pay";

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// A flat copy of one sent message, taken while it is being sent, so the tests need not decode it
// again.
struct Sent
{
    QString sessionId;
    QString id;
    QString sender;
    QString messageSession;
    int type = 0;
    int subtype = -1;
    QString text;
};

// Stands in for the chat service and keeps what would have gone out. The lock allows sending on
// another thread than the one that reads the list.
class RecordingIm : public FakeImService
{
public:
    void SendIMMessage(const QString& sessionId, HVMessage message) override
    {
        // Decoded before the lock is taken, so the lock is held just for the append.
        const ChatMessage chat(message);
        QMutexLocker locker(&m_lock);
        m_sent << Sent { sessionId, message.getID(), message.getSenderId(), message.getSessionId(),
            int(message.getType()), chat.getSubtype(), chat.getText() };
    }
    // Returns a copy made under the lock; a later send does not change the list a test is walking
    // through.
    QList<Sent> sent()
    {
        QMutexLocker locker(&m_lock);
        return m_sent;
    }
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_sent.clear();
    }

private:
    QMutex m_lock;
    QList<Sent> m_sent;
};

// The end of validity is noon local time on 2026-12-31, in seconds. The card shows only the date,
// and the value still fits in an int.
PaymentInfo order(int id, int fee)
{
    PaymentInfo info;
    info.id = id;
    info.fee = fee;
    info.describe = QStringLiteral("续费高级会员12个月");
    info.invalidTime = int(QDateTime(QDate(2026, 12, 31), QTime(12, 0)).toSecsSinceEpoch());
    return info;
}

// Gives null when the card has no label of that name, and the callers use the result unchecked.
QLabel* label(QWidget* card, const char* name)
{
    return card->findChild<QLabel*>(QString::fromLatin1(name));
}

QPushButton* payButton(QWidget* card)
{
    return card->findChild<QPushButton*>(QStringLiteral("pushButtonPay"));
}

} // namespace

class TestPayrollWnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layoutByMode_data();
    void layoutByMode();
    void filledFromTheOrder_data();
    void filledFromTheOrder();
    void unknownPayerLeavesTheCard();
    void lowBalanceAsksForRecharge();
    void invalidOrderIsRefused();
    void cancelledConfirmationPaysNothing();
    void paidOrderSendsBothNotices();
    void failedPaymentSendsNothingAndStaysOpen();
    void closingTheCardClearsTheFlag();

private:
    // The chat panel of the open session, its pay card marked open.
    std::unique_ptr<CChatViewBase> makePanel();
    // An order id of 0 gives the card an order that it refuses to pay.
    std::unique_ptr<CPayrollWnd> payableCard(QWidget* panel, int balance, int fee, int orderId = 88);

    TestHome m_home;
    FakeRestServer m_server;
    // Set when the service factory runs. init() uses it before each test, so logging in must have
    // created the service by then.
    RecordingIm* m_im = nullptr;
};

void TestPayrollWnd::initTestCase()
{
    CHVMessageBox::m_gWidth = 360;
    CHVMessageBox::m_gHeight = 254;
    QVERIFY(m_server.start());
    useFakePeers(m_home, m_server);
    // Installed before logging in, so that the session gets the recording service and m_im is set.
    HVPlatform::instance()->setImServiceFactory([this] {
        m_im = new RecordingIm;
        return m_im;
    });
    QVERIFY(logInWithPlugins(new FakeBusiness, new FakePersistence, new FakeCodec));

    HVUser* me = ctx()->GetMySelf();
    // This name and organisation appear joined in the notice for the other side, as "张伟-华东".
    me->setName(QStringLiteral("张伟"));
    me->setOrgsName(QStringLiteral("华东"));

    HVUser payer;
    payer.setID(QStringLiteral("2002"));
    payer.setName(QStringLiteral("李四"));
    payer.setOrgsName(QStringLiteral("华南"));
    // The avatar is looked up by this business id: the card must show "52", not the chat id
    // "2002".
    payer.setExtendParam(QStringLiteral("userId"), 52, QStringLiteral("business"));
    ctx()->OnAddUser(payer);

    HVSession session;
    session.setID(QString::fromLatin1(kSession));
    ctx()->OnAddSession(session);
}

void TestPayrollWnd::init()
{
    m_server.clearRequests();
    // Set anew each time, because the failed payment test leaves a failing reply behind.
    m_server.setReply(QString::fromLatin1(kPay), okReply(QVariant()));
    m_im->clear();
}

void TestPayrollWnd::cleanup()
{
    QCoreApplication::sendPostedEvents();
}

std::unique_ptr<CChatViewBase> TestPayrollWnd::makePanel()
{
    auto panel = std::make_unique<CChatViewBase>(nullptr, QString::fromLatin1(kSession));
    // Set by hand, as no chat opens the card here; the tests then see whether the card clears it.
    panel->setPayCardOpen(true);
    return panel;
}

// Destroying the card clears the flag on its panel, so the panel has to outlive it. Callers
// declare the panel first, which makes the card go first.
std::unique_ptr<CPayrollWnd> TestPayrollWnd::payableCard(QWidget* panel, int balance, int fee, int orderId)
{
    auto card = std::make_unique<CPayrollWnd>(2, panel);
    card->setPaymentInfo(QStringLiteral("2002"), order(orderId, fee), balance, QString(), 1);
    card->show();
    return card;
}

void TestPayrollWnd::layoutByMode_data()
{
    // Only mode 2 has the bottom frame, and it is 130 pixels higher for it: 488 against 358. An
    // empty tip in a row means that the tip label is hidden.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("bottomShown");
    QTest::addColumn<QString>("tip");
    QTest::newRow("paid") << 0 << 358 << false << "代付款成功！";
    QTest::newRow("not yet paid") << 1 << 358 << false << "还没有人为你付款";
    QTest::newRow("payable") << 2 << 488 << true << "";
}

void TestPayrollWnd::layoutByMode()
{
    QFETCH(int, mode);
    QFETCH(int, height);
    QFETCH(bool, bottomShown);
    QFETCH(QString, tip);
    CPayrollWnd card(mode);
    card.show();
    QCOMPARE(dialogTitle(&card), QStringLiteral("帮Ta付款"));
    QCOMPARE(card.height(), height);
    QVERIFY(card.minimumWidth() >= 396);
    QCOMPARE(card.findChild<QFrame*>(QStringLiteral("frameBottomMenu"))->isVisible(), bottomShown);
    QCOMPARE(label(&card, "labelPaytip")->isVisible(), !tip.isEmpty());
    if (!tip.isEmpty())
        QCOMPARE(label(&card, "labelPaytip")->text(), tip);
}

// The tip label hides when the tip is empty and the status is 0, even in mode 0, which has a text
// of its own. With status 1 that text stays, and a tip that is not empty shows in any case listed
// here.
void TestPayrollWnd::filledFromTheOrder_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("payable");
    QTest::addColumn<bool>("tipShown");
    QTest::newRow("payable, no tip, status 0") << 2 << "" << 0 << 1 << false;
    QTest::newRow("paid card, empty tip, status 0 hides the tip") << 0 << "" << 0 << 1 << false;
    QTest::newRow("paid card keeps its tip when status is not 0") << 0 << "" << 1 << 1 << true;
    QTest::newRow("a tip is shown") << 2 << "已过期" << 0 << 0 << true;
}

void TestPayrollWnd::filledFromTheOrder()
{
    QFETCH(int, mode);
    QFETCH(QString, tip);
    QFETCH(int, status);
    QFETCH(int, payable);
    QFETCH(bool, tipShown);
    CPayrollWnd card(mode);
    PaymentInfo info = order(88, 28);
    info.status = status;
    card.setPaymentInfo(QStringLiteral("2002"), info, 100, tip, payable);
    card.show();
    QCOMPARE(label(&card, "labelNick")->text(), QStringLiteral("李四-华南"));
    QCOMPARE(label(&card, "labelPayforInfo")->text(), QStringLiteral("续费高级会员12个月"));
    QCOMPARE(label(&card, "labelPrice")->text(), QStringLiteral("28"));
    QCOMPARE(label(&card, "labelInvalidDate")->text(), QStringLiteral("截止日期：2026-12-31"));
    QCOMPARE(label(&card, "labelPaytip")->isVisible(), tipShown);
    if (!tip.isEmpty())
        QCOMPARE(label(&card, "labelPaytip")->text(), tip);
    // A payable of 0 hides the button in mode 2, as in the row "a tip is shown". The other modes
    // are left out, since they have no bottom frame on show.
    if (mode == 2)
        QCOMPARE(payButton(&card)->isVisible(), payable != 0);
    auto* avatar = card.findChild<HVAvatar*>(QStringLiteral("labelIcon"));
    QCOMPARE(avatar->kind(), int(HVAvatar::User));
    QCOMPARE(avatar->ids(), QStringList { QStringLiteral("52") });
}

// For an id that is not in the store, setPaymentInfo changes nothing: the tip it was given stays
// hidden, a payable of 0 does not hide the button, and the avatar keeps the default picture.
void TestPayrollWnd::unknownPayerLeavesTheCard()
{
    CPayrollWnd card(2);
    card.setPaymentInfo(QStringLiteral("nobody"), order(88, 28), 100, QStringLiteral("tip"), 0);
    card.show();
    QVERIFY(label(&card, "labelNick")->text().isEmpty());
    QVERIFY(!label(&card, "labelPaytip")->isVisible());
    QVERIFY(payButton(&card)->isVisible());
    auto* avatar = card.findChild<HVAvatar*>(QStringLiteral("labelIcon"));
    QCOMPARE(avatar->ids(), QStringList { QStringLiteral(":/Resources/person_bigdefaultavater.png") });
}

void TestPayrollWnd::lowBalanceAsksForRecharge()
{
    auto panel = makePanel();
    auto card = payableCard(panel.get(), 10, 28);
    // Prepared before the click: the box opens inside click(), which returns only after the box is
    // answered, so its texts can be read right below.
    auto box = answerNextBox(QStringLiteral("msgBox_btnOk"));
    payButton(card.get())->click();
    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("温馨提示"));
    QCOMPARE(box->text, QStringLiteral("您当前栈币余额不足，请立即充值。"));
    // The card asks for a recharge by closing as rejected with this flag set; its caller can tell
    // that from a plain cancel. With 10 against a fee of 28 no payment request goes out.
    QVERIFY(card->isRechargeRequested());
    QVERIFY(!card->isVisible());
    QCOMPARE(card->result(), int(QDialog::Rejected));
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kPay)), 0);
    QVERIFY(m_im->sent().isEmpty());
}

void TestPayrollWnd::invalidOrderIsRefused()
{
    auto panel = makePanel();
    // The balance of 100 covers the fee, so only the order id of 0 can stop the payment. Unlike a
    // low balance, this leaves the card open.
    auto card = payableCard(panel.get(), 100, 28, 0);
    auto box = answerNextBox(QStringLiteral("msgBox_btnOk"));
    payButton(card.get())->click();
    QCOMPARE(box->text, QStringLiteral("无效的代付订单。"));
    QVERIFY(card->isVisible());
    QVERIFY(!card->isRechargeRequested());
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kPay)), 0);
}

void TestPayrollWnd::cancelledConfirmationPaysNothing()
{
    auto panel = makePanel();
    // A balance equal to the fee is enough.
    auto card = payableCard(panel.get(), 28, 28);
    auto box = answerNextBox(QStringLiteral("msgBox_btnCancel"));
    payButton(card.get())->click();
    QCOMPARE(box->title, QStringLiteral("温馨提示"));
    // The question comes after the balance and order checks, so its text also proves that 28
    // against 28 passed them.
    QCOMPARE(box->text, QStringLiteral("确认代付28栈币？"));
    QVERIFY(card->isVisible());
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kPay)), 0);
    QVERIFY(m_im->sent().isEmpty());
    // Cancelling only ends the question: the card is still open, and the panel must go on saying
    // so.
    QVERIFY(panel->isPayCardOpen());
}

void TestPayrollWnd::paidOrderSendsBothNotices()
{
    auto panel = makePanel();
    auto card = payableCard(panel.get(), 100, 28);
    // The payment ends after click() has returned, so the test waits for the dialog to be
    // accepted. The notices are sent by then and can be read without a further wait.
    QSignalSpy accepted(card.get(), &QDialog::accepted);
    answerNextBox(QStringLiteral("msgBox_btnYes"));
    payButton(card.get())->click();
    QVERIFY(accepted.wait(5000));
    // The order is named to the server by its id alone in this check: 88, the default of
    // payableCard, arrives as replaceId.
    QCOMPARE(
        m_server.lastRequest(QString::fromLatin1(kPay)).map().value("param").toMap().value("replaceId").toInt(), 88);

    const QList<Sent> sent = m_im->sent();
    QCOMPARE(sent.size(), 2);
    // Both notices go to the same session. Subtype 1 speaks to the one who paid and names the
    // payee; subtype 2 speaks to the payee and names the one who paid.
    QCOMPARE(sent.at(0).subtype, 1);
    QCOMPARE(sent.at(0).text, QStringLiteral("您已经帮助李四-华南续费28栈币"));
    QCOMPARE(sent.at(1).subtype, 2);
    QCOMPARE(sent.at(1).text, QStringLiteral("张伟-华东已经帮您续费28栈币"));
    for (const Sent& notice : sent) {
        QCOMPARE(notice.type, 12);
        QCOMPARE(notice.sessionId, QString::fromLatin1(kSession));
        QCOMPARE(notice.messageSession, QString::fromLatin1(kSession));
        QCOMPARE(notice.sender, QStringLiteral("1001"));
        QVERIFY(notice.id.startsWith(QStringLiteral("1001_")));
    }
    // Two notices sent in quick succession must not share an id, or they could not be told apart
    // as messages.
    QVERIFY(sent.at(0).id != sent.at(1).id);
    // The card object still exists here, so accepting it is enough to clear the flag.
    QVERIFY(!panel->isPayCardOpen());
}

void TestPayrollWnd::failedPaymentSendsNothingAndStaysOpen()
{
    m_server.setReply(QString::fromLatin1(kPay), failedReply());
    auto panel = makePanel();
    auto card = payableCard(panel.get(), 100, 28);
    QSignalSpy finished(card.get(), &QDialog::finished);
    answerNextBox(QStringLiteral("msgBox_btnYes"));
    payButton(card.get())->click();
    // Shows that the payment was really tried; the button being enabled afterwards means that the
    // user can try again.
    QVERIFY(m_server.waitForRequests(QString::fromLatin1(kPay), 1));
    QTRY_VERIFY(payButton(card.get())->isEnabled());
    QVERIFY(card->isVisible());
    // Neither accepted nor rejected: the failure must not end the dialog in any way.
    QCOMPARE(finished.count(), 0);
    QVERIFY(m_im->sent().isEmpty());
    QVERIFY(panel->isPayCardOpen());
}

void TestPayrollWnd::closingTheCardClearsTheFlag()
{
    auto panel = makePanel();
    // The card is destroyed at once, with no button pressed and no close() called, so its
    // destruction alone has to clear the flag.
    payableCard(panel.get(), 100, 28).reset();
    QVERIFY(!panel->isPayCardOpen());
}

QTEST_MAIN(TestPayrollWnd)
#include "tst_payrollwnd.moc"
