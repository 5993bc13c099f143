// The chat-history window: one day fetched from the server and shown as
// [midnight, next midnight) of UTC+8, a failed fetch still showing the local
// day, closing while a fetch runs, stale replies, keyword search and newly
// arrived messages.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include "ApiServiceBase.h"
#include "CHistoryRecord.h"
#include "ChatViewFixture.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVUser.h"
#include "IHVCodec.h"
#include "TestHome.h"

using namespace chatfixture;

namespace {

constexpr auto kHistory = "/ctx/tks2/rms004";
const QDate kDate(2025, 12, 12); // kDay is its midnight in UTC+8

// Bodies are "<id>|<type>|<text>".
class TypedCodec final : public IHVCodec
{
public:
    QString Encode(HVMessage message) override { return message.getID(); }
    void Decode(HVMessage& message, QString body) override
    {
        const QStringList parts = body.split(QLatin1Char('|'));
        if (parts.size() != 3)
            return;
        message.setID(parts[0]);
        message.setType(parts[1].toUInt());
        message.setIsShow(true);
        ChatMessage(message).setText(parts[2]);
    }
    void DecodePubSub(HVMessage&, QHash<QString, QVariant>) override { }
};

QVariantMap record(const QString& id, int type, qint64 secs)
{
    return QVariantMap { { "body", QStringLiteral("%1|%2|server %1").arg(id).arg(type) },
        { "timePeg", secs * 1000 }, { "sengderJid", "2002@im.test" } };
}

FakeRestServer::Reply ok(const QVariantList& records)
{
    return FakeRestServer::json(
        QVariantMap { { "retCode", "200" }, { "result", QVariantMap { { "msgList", records } } } });
}

FakeRestServer::Reply failed()
{
    return FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "down" } });
}

// Waits until every pool task is done and their results have been handed over.
void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestHistoryRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void unknownConversationHasItsOwnSession();
    void dateSearch_data();
    void dateSearch();
    void closingWhileFetching();
    void newerDateWins();
    void keywordSearch();
    void emptyKeyIsRefused();
    void arrivingMessages();
    void dialogCaption_data();
    void dialogCaption();

private:
    QString newRoom();

    TestHome m_home;
    FakeRestServer m_server;
    QString m_room;
};

void TestHistoryRecord::initTestCase()
{
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVConfiger::instance()->setImServer(QStringLiteral("im.test"), QStringLiteral("127.0.0.1"), 1);
    HVPlatform::instance()->init(nullptr, nullptr, new TypedCodec);
    ctx()->GetMySelf()->setID(QStringLiteral("1001"));
}

void TestHistoryRecord::init()
{
    m_server.clearRequests();
    m_server.setReply(QLatin1String(kHistory), failed());
    m_room = newRoom();
}

// A room holding messages of three days.
QString TestHistoryRecord::newRoom()
{
    static int rooms = 0;
    const QString id = QStringLiteral("jzt_1_history%1").arg(++rooms);
    addSession(id);
    addMessage(makeMessage(id, QStringLiteral("before"), 2, kDay - 1));
    addMessage(makeMessage(id, QStringLiteral("first"), 2, kDay));
    addMessage(makeMessage(id, QStringLiteral("file"), 6, kDay + 100));
    addMessage(makeMessage(id, QStringLiteral("pic"), 5, kDay + 200));
    addMessage(makeMessage(id, QStringLiteral("last"), 2, kDay + 86399));
    addMessage(makeMessage(id, QStringLiteral("next"), 2, kDay + 86400));
    return id;
}

void TestHistoryRecord::unknownConversationHasItsOwnSession()
{
    auto* window = new CHistoryRecord(QStringLiteral("jzt_1_unknown"));
    QVERIFY(window->ownsSession());
    QVERIFY(window->session());
    QCOMPARE(window->session()->getID(), QStringLiteral("jzt_1_unknown"));
    QVERIFY(!ctx()->GetSession(QStringLiteral("jzt_1_unknown")));
    for (int page = 0; page < 4; ++page)
        QCOMPARE(window->view(page)->getCount(), 0);
    delete window;

    // A known one is used as it is, and the views start with the whole of it.
    CHistoryRecord known(m_room);
    QVERIFY(!known.ownsSession());
    QCOMPARE(known.session(), ctx()->GetSession(m_room));
    QCOMPARE(known.view(0)->getCount(), 6);
    QCOMPARE(shownIds(*known.view(1)), QStringList { "file" });
    QCOMPARE(shownIds(*known.view(2)), QStringList { "pic" });
}

void TestHistoryRecord::dateSearch_data()
{
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QStringList>("all");
    QTest::addColumn<QStringList>("pictures");

    QTest::newRow("merged with the server's day")
        << true << QStringList { "first", "s_early", "file", "pic", "s_pic", "last" } << QStringList { "pic", "s_pic" };
    QTest::newRow("server down: the local day")
        << false << QStringList { "first", "file", "pic", "last" } << QStringList { "pic" };
}

void TestHistoryRecord::dateSearch()
{
    QFETCH(bool, serverUp);
    QFETCH(QStringList, all);
    QFETCH(QStringList, pictures);

    if (serverUp)
        m_server.setReply(QLatin1String(kHistory),
            ok({ record(QStringLiteral("s_early"), 2, kDay + 50), record(QStringLiteral("s_pic"), 5, kDay + 300),
                record(QStringLiteral("s_next"), 2, kDay + 86400) }));
    CHistoryRecord window(m_room);
    QSignalSpy shown(&window, &CHistoryRecord::sgDateShown);
    window.searchDate(kDate, 0);
    QCOMPARE(window.view(0)->getCount(), 0); // cleared at once
    QCOMPARE(window.fromTime(), uint(kDay));
    QCOMPARE(window.toTime(), uint(kDay + 86400));
    QVERIFY(shown.wait());
    QCOMPARE(shownIds(*window.view(0)), all);
    QCOMPARE(shownIds(*window.view(1)), QStringList { "file" });
    QCOMPARE(shownIds(*window.view(2)), pictures);
    QCOMPARE(window.labelCalendarVal->text(), QStringLiteral("2025-12-12"));

    const QVariantMap param = m_server.lastRequest(QLatin1String(kHistory)).map().value("param").toMap();
    QCOMPARE(param.value("roomId").toString(), m_room);
    QCOMPARE(param.value("day").toString(), QStringLiteral("2025-12-12"));
    QCOMPARE(param.value("orderMode").toString(), QStringLiteral("asc"));
}

void TestHistoryRecord::closingWhileFetching()
{
    // The window's own session, and a reply that comes after the window is gone.
    m_server.setReply(QLatin1String(kHistory),
        FakeRestServer::delayed(200, ok({ record(QStringLiteral("late"), 2, kDay + 5) })));
    auto* window = new CHistoryRecord(QStringLiteral("jzt_1_closing"));
    QVERIFY(window->ownsSession());
    window->searchDate(kDate, 0);
    QVERIFY(m_server.waitForRequests(QLatin1String(kHistory), 1));
    delete window;
    settle();
    QVERIFY(!ctx()->GetSession(QStringLiteral("jzt_1_closing")));

    // Closing during the opener's delay: the fetch never starts.
    m_server.clearRequests();
    window = new CHistoryRecord(m_room);
    window->searchDate(kDate, 100);
    delete window;
    QTest::qWait(150); // past the delay; there is no signal of a fetch that must not happen
    settle();
    QCOMPARE(m_server.requestCount(QLatin1String(kHistory)), 0);
}

void TestHistoryRecord::newerDateWins()
{
    m_server.setReplies(QLatin1String(kHistory),
        { FakeRestServer::delayed(200, ok({ record(QStringLiteral("old_day"), 2, kDay - 86400 + 5) })),
            ok({ record(QStringLiteral("new_day"), 2, kDay + 7) }) });
    CHistoryRecord window(m_room);
    QSignalSpy shown(&window, &CHistoryRecord::sgDateShown);
    window.searchDate(kDate.addDays(-1), 0);
    QVERIFY(m_server.waitForRequests(QLatin1String(kHistory), 1));
    window.searchDate(kDate, 0);
    QVERIFY(shown.wait());
    settle();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0][0].toDate(), kDate);
    QCOMPARE(shownIds(*window.view(0)), (QStringList { "first", "new_day", "file", "pic", "last" }));
}

void TestHistoryRecord::keywordSearch()
{
    const QString id = m_room;
    for (const char* text : { "Brake pads", "brake disc", "Brake hose", "Brakes", "filter" }) {
        HVMessage m = makeMessage(id, QLatin1String(text), 2, kDay + 1000 + int(qstrlen(text)));
        ChatMessage(m).setText(QLatin1String(text));
        addMessage(m);
    }
    CHistoryRecord window(id);
    window.lineEditPopUpSearchKey->setText(QStringLiteral("Brake"));
    window.on_pushButtonPopUpSearch_clicked();
    QCOMPARE(window.stackedWidgetChatView->currentIndex(), 3);
    QCOMPARE(window.view(3)->getCount(), 3);
    QCOMPARE(window.labelSearchNum->text(), QStringLiteral("已搜索到3条消息记录"));

    window.pushButtonPic->click();
    window.on_pushButtonReturn_clicked();
    QCOMPARE(window.stackedWidgetChatView->currentIndex(), 2);
    QCOMPARE(window.view(3)->getCount(), 0);

    window.lineEditWideSearchKey->setText(QStringLiteral("filter"));
    window.on_pushButtonWideSearch_clicked();
    QCOMPARE(window.view(3)->getCount(), 1);
}

void TestHistoryRecord::emptyKeyIsRefused()
{
    CHistoryRecord window(m_room);
    QString boxText;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            for (QLabel* label : box->findChildren<QLabel*>())
                boxText += label->text();
            box->close();
        }
    });
    closer.start(10);
    window.on_pushButtonPopUpSearch_clicked();
    closer.stop();
    QVERIFY2(boxText.contains(QStringLiteral("请输入搜索关键字")), qPrintable(boxText));
    QCOMPARE(window.stackedWidgetChatView->currentIndex(), 0);
}

void TestHistoryRecord::arrivingMessages()
{
    CHistoryRecord window(m_room);
    window.searchDate(kDate, 0);
    QSignalSpy shown(&window, &CHistoryRecord::sgDateShown);
    QVERIFY(shown.wait());
    addMessage(makeMessage(m_room, QStringLiteral("arrived"), 5, kDay + 4000));
    HVEventMessage event;
    event.setID(QStringLiteral("jzt_1_other"));
    event.setInfoString(QStringLiteral("arrived"));
    window.onMessageAdded(event);
    QVERIFY(!window.view(0)->hasMessageItem(QStringLiteral("arrived")));
    event.setID(m_room);
    window.onMessageAdded(event);
    QVERIFY(window.view(0)->hasMessageItem(QStringLiteral("arrived")));
    QVERIFY(window.view(2)->hasMessageItem(QStringLiteral("arrived")));
    QVERIFY(!window.view(1)->hasMessageItem(QStringLiteral("arrived")));
}

void TestHistoryRecord::dialogCaption_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::newRow("default") << QString() << QStringLiteral("消息记录");
    QTest::newRow("given") << QStringLiteral("与李四的消息") << QStringLiteral("与李四的消息");
}

void TestHistoryRecord::dialogCaption()
{
    QFETCH(QString, title);
    QFETCH(QString, caption);
    CHistoryRecord* record = CHistoryRecord::openHistoryDialog(m_room, QStringLiteral("2025-12-12 10:00:00"), title);
    QSignalSpy shown(record, &CHistoryRecord::sgDateShown);
    QPointer<QWidget> dialog(record->window());
    QVERIFY(dialog != record);
    QVERIFY2(dialog->windowTitle().endsWith(QLatin1Char('-') + caption), qPrintable(dialog->windowTitle()));
    QVERIFY(dialog->minimumWidth() >= 800 && dialog->minimumHeight() >= 700);
    QVERIFY(dialog->isVisible());
    QVERIFY(shown.wait());
    QCOMPARE(shown[0][0].toDate(), kDate);
    dialog->close();
    QTRY_VERIFY(!dialog);
}

QTEST_MAIN(TestHistoryRecord)
#include "tst_historyrecord.moc"
