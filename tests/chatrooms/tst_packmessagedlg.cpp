// The packed-message dialog: records fetched for the card's text and room,
// decoded into the dialog's own session with the sender's domain removed,
// shown in its chat view, and nothing added to the context store.
#include "ApiServiceBase.h"
#include "CTKSGraphicsView.h"
#include "ChatMessage.h"
#include "FakeRestServer.h"
#include "HVCodecImpl.h"
#include "HVConfiger.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "IContextService.h"
#include "PackMessageDlg.h"
#include "TestHome.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QtTest>

namespace {

constexpr auto kRecords = "/ctx/tks2/rms014";
constexpr auto kRoom = "room_77";

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// One entry of the server's list. Its ts is a date text and not a number, so the dialog takes the
// message time from timePeg unless a test replaces ts.
QVariantMap record(const QString& sender, qint64 timePeg, const QString& body)
{
    return { { QStringLiteral("sengderJid"), sender }, { QStringLiteral("timePeg"), timePeg },
        { QStringLiteral("ts"), QStringLiteral("2026-12-13 10:00:00") }, { QStringLiteral("body"), body },
        { QStringLiteral("senderName"), QStringLiteral("名字") } };
}

// Both arguments go in with one arg() call, so a "%2" inside the id is not replaced in turn. The
// text is not escaped for JSON: pass none with quotes or backslashes.
QString textBody(const QString& id, const QString& text)
{
    return QStringLiteral(R"({"type":"text","sendMsgKey":"%1","content":{"text":"%2"}})").arg(id, text);
}

// Wraps the entries in the answer of a successful call: retCode "200" with the list at
// result.msgList.
FakeRestServer::Reply records(const QVariantList& list)
{
    return FakeRestServer::json(QVariantMap { { QStringLiteral("retCode"), QStringLiteral("200") },
        { QStringLiteral("result"), QVariantMap { { QStringLiteral("msgList"), list } } } });
}

} // namespace

class TestPackMessageDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void showsDecodedRecordsInItsOwnSession();
    void conversationInTheStoreKeepsItsLinesAndCount();
    void failedOrEmptyReplyShowsNothing_data();
    void failedOrEmptyReplyShowsNothing();
    void closedDialogIgnoresALateReply();
    void recordTimeIsTsElseTimePeg_data();
    void recordTimeIsTsElseTimePeg();

private:
    TestHome m_home;
    FakeRestServer m_server;
};

void TestPackMessageDlg::initTestCase()
{
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVConfiger::instance()->setImServer(QStringLiteral("im.test"), QStringLiteral("127.0.0.1"), 5222);
    // The platform owns the codec.
    HVPlatform::instance()->init(nullptr, nullptr, new HVCodecImpl);
}

void TestPackMessageDlg::cleanupTestCase()
{
    HVPlatform::instance()->uninit();
}

void TestPackMessageDlg::init()
{
    // Requests of an earlier test would otherwise satisfy waitForRequests or be taken for the last
    // request.
    m_server.clearRequests();
}

void TestPackMessageDlg::cleanup()
{
    // First the pool threads run out, then the events they posted are delivered. In the other
    // order a worker could still post a result after the flush, and it would arrive in the next
    // test.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
}

void TestPackMessageDlg::showsDecodedRecordsInItsOwnSession()
{
    m_server.setReply(QString::fromLatin1(kRecords),
        records({ record(QStringLiteral("u1@im.test"), 1765600000123LL, textBody("u1_m1", "第一条")),
            record(QStringLiteral("u2"), 1765600005000LL, textBody("u2_m2", "第二条")),
            record(QStringLiteral("u3@IM.TEST"), 1765600009000LL, QStringLiteral("not a body")),
            record(QStringLiteral("u4@im.test/pc"), 1765600010000LL, textBody("u4/pc_m4", "第四条")) }));

    PackMessageDlg dlg;
    // The spy has to exist before loadRecords, or an early signal would be missed.
    QSignalSpy loaded(&dlg, &PackMessageDlg::sgRecordsLoaded);
    dlg.loadRecords(QString::fromLatin1(kRoom), QStringLiteral("bundle-1"));
    QVERIFY(loaded.wait(10000));

    const QVariantMap sent = m_server.lastRequest(QString::fromLatin1(kRecords)).map().value("param").toMap();
    QCOMPARE(sent.value("text").toString(), QStringLiteral("bundle-1"));
    QCOMPARE(sent.value("roomId").toString(), QString::fromLatin1(kRoom));

    // The unreadable record is left out.
    QCOMPARE(loaded.at(0).at(0).toInt(), 3);
    HVSession* session = dlg.session();
    QVERIFY(session);
    QCOMPARE(session->getID(), QString::fromLatin1(kRoom));
    QCOMPARE(session->getMsgList().size(), 3);

    // The ids come from sendMsgKey in each body, and the times from timePeg, since ts holds a date
    // text in these records.
    const struct
    {
        const char* id;
        const char* sender;
        qint64 time;
        const char* text;
    } expected[] = { { "u1_m1", "u1", 1765600000123LL, "第一条" }, { "u2_m2", "u2", 1765600005000LL, "第二条" },
        { "u4/pc_m4", "u4/pc", 1765600010000LL, "第四条" } };
    for (const auto& e : expected) {
        HVMessage* message = session->getMessage(QString::fromLatin1(e.id));
        QVERIFY2(message, e.id);
        QCOMPARE(message->getSenderId(), QString::fromUtf8(e.sender));
        // The cast gives both sides the same type for QCOMPARE and keeps all 64 bits of the
        // milliseconds.
        QCOMPARE(qint64(message->getTime()), e.time);
        QCOMPARE(message->getSessionId(), QString::fromLatin1(kRoom));
        QCOMPARE(message->getSendStatus(), 2u);
        QCOMPARE(ChatMessage(*message).getText(), QString::fromUtf8(e.text));
        // Pointers are compared: the view must hold the session's own message object, not a second
        // copy.
        QCOMPARE(dlg.chatView()->findMessage(QString::fromLatin1(e.id)), message);
        // Nothing reached the context store.
        QCOMPARE(ctx()->GetHVMessage(QString::fromLatin1(kRoom), QString::fromLatin1(e.id)), nullptr);
    }
    // Loading records must not create a conversation for the room either.
    QCOMPARE(ctx()->GetSession(QString::fromLatin1(kRoom)), nullptr);
    QCOMPARE(dlg.chatView()->getCurSession(), session);
    QCOMPARE(dlg.chatView()->getCount(), 3);
}

void TestPackMessageDlg::conversationInTheStoreKeepsItsLinesAndCount()
{
    // The bundle's room is one the user may well hold: records stored into it
    // would count every line of another as unread there and add lines the
    // user never saw in it (and, for a room not held, make a conversation of
    // it). The dialog shows them apart.
    const QString room = QStringLiteral("room_held");
    HVSession held;
    held.setID(room);
    held.setType(HV_SESSION_ROOM);
    QVERIFY(ctx()->OnAddSession(held));
    HVMessage line;
    // The same id as the first fetched record, so the case also covers a record that the store
    // already holds.
    line.setID(QStringLiteral("u1_h1"));
    line.setSessionId(room);
    line.setSenderId(QStringLiteral("u1"));
    line.setBody(QStringLiteral("已有"));
    ctx()->OnAddMessage(line, false);
    HVSession* session = ctx()->GetSession(room);
    QVERIFY(session);
    // Adding the line may have counted it as unread. Starting from zero makes any count left by
    // the dialog show.
    session->setInc(0);
    // Taken after the test's own line is stored, so any growth later comes from loading the
    // records.
    const int lines = session->getMsgList().size();

    m_server.setReply(QString::fromLatin1(kRecords),
        records({ record(QStringLiteral("u1@im.test"), 1765600000000LL, textBody("u1_h1", "已有")),
            record(QStringLiteral("u2@im.test"), 1765600001000LL, textBody("u2_h2", "转来的")),
            record(QStringLiteral("u3@im.test"), 1765600002000LL, textBody("u3_h3", "也是转来的")) }));
    PackMessageDlg dlg;
    QSignalSpy loaded(&dlg, &PackMessageDlg::sgRecordsLoaded);
    dlg.loadRecords(room, QStringLiteral("bundle-5"));
    QVERIFY(loaded.wait(10000));
    // All three are loaded, including u1_h1: a line held in the store does not keep its record out
    // of the dialog.
    QCOMPARE(loaded.at(0).at(0).toInt(), 3);
    QCOMPARE(session->getInc(), 0u);
    QCOMPARE(session->getMsgList().size(), lines);
    QCOMPARE(ctx()->GetHVMessage(room, QStringLiteral("u2_h2")), nullptr);
}

void TestPackMessageDlg::failedOrEmptyReplyShowsNothing_data()
{
    QTest::addColumn<QVariant>("reply"); // a map: the JSON answer; invalid: dropped connection
    QTest::newRow("service error") << QVariant(QVariantMap {
        { QStringLiteral("retCode"), QStringLiteral("500") }, { QStringLiteral("retMsg"), QStringLiteral("失败") } });
    QTest::newRow("empty list") << QVariant(QVariantMap { { QStringLiteral("retCode"), QStringLiteral("200") },
        { QStringLiteral("result"), QVariantMap { { QStringLiteral("msgList"), QVariantList() } } } });
    // A default QVariant is invalid, which makes the test drop the connection instead of
    // answering.
    QTest::newRow("no connection") << QVariant();
}

void TestPackMessageDlg::failedOrEmptyReplyShowsNothing()
{
    QFETCH(QVariant, reply);
    m_server.setReply(QString::fromLatin1(kRecords),
        reply.isValid() ? FakeRestServer::json(reply) : FakeRestServer::dropped());
    PackMessageDlg dlg;
    QSignalSpy loaded(&dlg, &PackMessageDlg::sgRecordsLoaded);
    dlg.loadRecords(QString::fromLatin1(kRoom), QStringLiteral("bundle-2"));
    // The signal is required on failure too, with a count of 0, so whoever waits for the records
    // learns that loading has ended.
    QVERIFY(loaded.wait(20000));
    QCOMPARE(loaded.at(0).at(0).toInt(), 0);
    // The session is used without a null check: it must exist even when nothing was loaded.
    QVERIFY(dlg.session()->getMsgList().isEmpty());
}

void TestPackMessageDlg::closedDialogIgnoresALateReply()
{
    // The 300 ms delay leaves time to close and destroy the dialog before the answer arrives.
    m_server.setReply(QString::fromLatin1(kRecords),
        FakeRestServer::delayed(300, records({ record(QStringLiteral("u1"), 1, textBody("u1_m9", "晚到")) })));
    // On the heap, because WA_DeleteOnClose makes Qt delete the dialog; a local object would be
    // destroyed twice.
    auto* dlg = new PackMessageDlg;
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
    dlg->loadRecords(QString::fromLatin1(kRoom), QStringLiteral("bundle-3"));
    QPointer<PackMessageDlg> guard(dlg);
    dlg->close();
    // Closing only schedules the deletion. The retry loop runs the event loop until the dialog is
    // gone and the QPointer turns null.
    QTRY_VERIFY(guard.isNull());
    // Without this the test could pass with no request sent, and so with no late reply at all.
    QVERIFY(m_server.waitForRequests(QString::fromLatin1(kRecords), 1));
    // Once the worker has ended, its posted result is delivered with the dialog already destroyed.
    // Code that still used the dialog would run here.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ctx()->GetHVMessage(QString::fromLatin1(kRoom), QStringLiteral("u1_m9")), nullptr);
}

void TestPackMessageDlg::recordTimeIsTsElseTimePeg_data()
{
    QTest::addColumn<QVariant>("ts"); // invalid: the key is absent
    QTest::addColumn<qint64>("timePeg");
    QTest::addColumn<qint64>("expected");
    // Both are valid numbers, and timePeg is 1, so the expected value can only come from ts.
    QTest::newRow("ts wins over timePeg") << QVariant(QStringLiteral("1765600000123")) << 1LL << 1765600000123LL;
    // 4102444800000 does not fit in 32 bits; a conversion through int would change it.
    QTest::newRow("ts beyond 32 bits, no timePeg") << QVariant(QStringLiteral("4102444800000")) << 0LL
                                                   << 4102444800000LL;
    QTest::newRow("ts missing") << QVariant() << 1765600005000LL << 1765600005000LL;
    QTest::newRow("ts not a number") << QVariant(QStringLiteral("2026-12-13 10:00:00")) << 1765600009000LL
                                     << 1765600009000LL;
}

void TestPackMessageDlg::recordTimeIsTsElseTimePeg()
{
    QFETCH(QVariant, ts);
    QFETCH(qint64, timePeg);
    QFETCH(qint64, expected);
    QVariantMap entry = record(QStringLiteral("u1@im.test"), timePeg, textBody("u1_t1", "时间"));
    // record() puts in a ts of its own, so it is removed first and set again only for rows that
    // give one.
    entry.remove(QStringLiteral("ts"));
    if (ts.isValid())
        entry.insert(QStringLiteral("ts"), ts);
    // In the rows 0 stands for an absent key, not for a time of zero.
    if (timePeg == 0)
        entry.remove(QStringLiteral("timePeg"));
    m_server.setReply(QString::fromLatin1(kRecords), records({ entry }));

    PackMessageDlg dlg;
    QSignalSpy loaded(&dlg, &PackMessageDlg::sgRecordsLoaded);
    dlg.loadRecords(QString::fromLatin1(kRoom), QStringLiteral("bundle-4"));
    QVERIFY(loaded.wait(10000));
    HVMessage* message = dlg.session()->getMessage(QStringLiteral("u1_t1"));
    QVERIFY(message);
    QCOMPARE(qint64(message->getTime()), expected);
}

QTEST_MAIN(TestPackMessageDlg)
#include "tst_packmessagedlg.moc"
