// A room's history with a stretch this home never fetched: the chat view
// marks it where it is, and scrolling up to the mark fetches its lines in
// order, stored once; the mark outlasts a restart until the gap is filled.
#include "ApiServiceBase.h"
#include "CHVChatViewItem.h"
#include "CHistoryRecord.h"
#include "CMsgChatView.h"
#include "CTKSGraphicsView.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "ChatViewFixture.h"
#include "DefaultPersistenceService.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVContextServiceImpl.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVSessionListManager.h"
#include "HVUser.h"
#include "HeldOrder.h"
#include "IContextService.h"
#include "IHVCodec.h"
#include "MsgChatViewForm.h"
#include "MsgRecordsBody.h"
#include "RoomHistoryPager.h"
#include "RoomHistoryService.h"
#include "ServerClock.h"
#include "SessionData.h"
#include "TestHome.h"

#include <QScrollBar>
#include <QtTest>

#include <atomic>
#include <limits>
#include <memory>

namespace {

constexpr auto kHistory = "/ctx/tks2/rms004";
constexpr qint64 kStart = 1700000000000ll;

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

FakeRestServer::Reply ok(const QVariant& result)
{
    return FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", result } });
}

FakeRestServer::Reply failed()
{
    return FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "down" } });
}

// Text lines: bodies are "<id>|<text>".
class TextCodec final : public IHVCodec
{
public:
    QString Encode(HVMessage message) override { return message.getID(); }
    void Decode(HVMessage& message, QString body) override
    {
        message.setID(body.section(QLatin1Char('|'), 0, 0));
        message.setType(2);
        message.setIsShow(true);
        ChatMessage(message).setText(body.section(QLatin1Char('|'), 1));
    }
    void DecodePubSub(HVMessage&, QHash<QString, QVariant>) override { }
};

// A room's archive, oldest first: line i ("<room>:<i>") a second after
// line i - 1, but the lines of a burst share their first line's
// millisecond.
struct Archive
{
    QString room;
    int lines = 0;
    int burstFrom = -1;
    int burstTo = -1; // last line of the burst

    QString idOf(int i) const { return QStringLiteral("%1:%2").arg(room).arg(i); }
    QStringList ids(int from, int to) const
    {
        QStringList all;
        for (int i = from; i <= to; ++i)
            all << idOf(i);
        return all;
    }

    qint64 timeOf(int i) const
    {
        if (burstFrom >= 0 && i >= burstFrom && i <= burstTo)
            i = burstFrom;
        return kStart + i * 1000ll;
    }
    // Lines from..to (both included), oldest first.
    MsgRecordsBody records(int from, int to) const
    {
        MsgRecordsBody body;
        for (int i = from; i <= to; ++i)
            body.msgList << record(i);
        return body;
    }
    MsgRecord record(int i) const
    {
        MsgRecord line;
        line.sengderJid = QStringLiteral("2002@im.test");
        line.timePeg = timeOf(i);
        line.body = idOf(i) + QStringLiteral("|text %1").arg(i);
        return line;
    }
    // As the room service answers: after a time peg oldest first, before
    // one newest first (lines of one millisecond the other way round too).
    FakeRestServer::Reply answer(const FakeRestServer::Recorded& call) const
    {
        const QVariantMap param = call.map().value(QStringLiteral("param")).toMap();
        const bool newestFirst = param.value(QStringLiteral("orderMode")).toString() == QLatin1String("desc");
        const qint64 peg = param.value(QStringLiteral("timePeg")).toLongLong();
        const int size = param.value(QStringLiteral("size")).toInt();
        QVariantList records;
        for (int n = 0; n < lines; ++n) {
            const int i = newestFirst ? lines - 1 - n : n;
            if (peg > 0 && (newestFirst ? timeOf(i) >= peg : timeOf(i) <= peg))
                continue;
            if (size > 0 && records.size() >= size)
                break;
            records << record(i).toMap();
        }
        return ok(QVariantMap { { "msgList", records } });
    }
};

// The lines the view shows, top to bottom.
QStringList shownLines(CTKSGraphicsView* view)
{
    QStringList ids;
    for (int i = 0; i < view->getCount(); ++i) {
        if (view->rowKey(i).contains(QLatin1Char(':')))
            ids << view->rowKey(i);
    }
    return ids;
}

// The stored lines of a session in the order a later run reads them.
QStringList storedLines(DefaultPersistenceService* store, const QString& id)
{
    const QMap<QString, HVMessage> rows = store->LoadMessages(id, 0);
    // Records share their tables when copied: sorted by pointer.
    QList<const HVMessage*> order;
    for (const HVMessage& row : rows)
        order << &row;
    QStringList ids;
    for (const HVMessage* row : inHeldOrder(order))
        ids << row->getID();
    return ids;
}

// Scrolls up as a user would until a gap's mark is on screen.
bool scrollUpToMark(CTKSGraphicsView* view)
{
    QScrollBar* bar = view->verticalScrollBar();
    for (int step = 0; step < 1000; ++step) {
        QCoreApplication::processEvents();
        if (!view->gapMarksOnScreen().isEmpty())
            return true;
        if (bar->value() == 0)
            return false;
        bar->setValue(bar->value() - bar->pageStep() / 2);
    }
    return false;
}

// A room session as the list adds it.
HVSession* addRoom(const QString& id)
{
    HVSession room;
    room.setID(id);
    room.setType(HV_SESSION_ROOM);
    return ctx()->OnAddSession(room);
}

// One step of a user who goes on scrolling up until no gap is marked.
bool scrolledPastEveryGap(CTKSGraphicsView* view)
{
    if (view->gapMarkCount() == 0)
        return true;
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(std::max(0, bar->value() - bar->pageStep() / 2));
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Archive)

class TestHistoryGaps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void scrollingUpFillsTheGapInOrder_data();
    void scrollingUpFillsTheGapInOrder();
    void aFailedPageKeepsTheMarkForTheNextScroll();
    void gapsOutlastARestartUntilFilled();
    void gapsJoinOrStayApart_data();
    void gapsJoinOrStayApart();
    void anOpenRoomShowsWhatItsCatchUpBrings();
    void aLiveLineDuringAFillKeepsTheReadingPlace();
    void aGapToTheEndOfTimeIsAskedFromItsEnd();
    void aTrimmedRoomIsReachableToItsFirstLineAfterARestart_data();
    void aTrimmedRoomIsReachableToItsFirstLineAfterARestart();
    void aFirstFullPageMarksTheLinesAboveIt_data();
    void aFirstFullPageMarksTheLinesAboveIt();
    void aWideMillisecondComesWholeOrStaysMarked_data();
    void aWideMillisecondComesWholeOrStaysMarked();

private:
    // A room holding the archive's lines outside [gapFrom, gapTo] but the
    // gap's ends themselves, stored, with the gap marked.
    HVSession* holdRoom(const QString& id, const Archive& archive, int gapFrom, int gapTo, bool unread = false);
    // The room service answers from the archive.
    void serve(const Archive& archive)
    {
        m_server.setHandler([archive](const FakeRestServer::Recorded& call) { return archive.answer(call); });
    }

    TestHome m_home;
    FakeRestServer m_server;
    DefaultPersistenceService* m_store = nullptr;
};

void TestHistoryGaps::initTestCase()
{
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVConfiger::instance()->setImServer(QStringLiteral("im.test"), QStringLiteral("127.0.0.1"), 1);
    m_store = new DefaultPersistenceService;
    HVPlatform::instance()->init(nullptr, m_store, new TextCodec);
    ctx()->DefineList(QStringLiteral("Session"), new HVSessionListManager);
    ctx()->GetMySelf()->setID(QStringLiteral("1001"));
    UserInfo me;
    me.buID = QStringLiteral("1001");
    SessionData::setUserInfo(me);
}

void TestHistoryGaps::init()
{
    m_server.clearRequests();
    m_server.setDefaultReply(ok(QVariantMap()));
}

void TestHistoryGaps::cleanup()
{
    m_server.setHandler({});
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

void TestHistoryGaps::cleanupTestCase()
{
    QThreadPool::globalInstance()->waitForDone();
    HVPlatform::instance()->uninit();
}

HVSession* TestHistoryGaps::holdRoom(const QString& id, const Archive& archive, int gapFrom, int gapTo, bool unread)
{
    HVSession* session = addRoom(id);
    ChatSession chat(session);
    chat.setDetailLoaded(true);
    chat.setHistoryLoaded(true);
    MsgRecordsBody held;
    for (int i = 0; i < archive.lines; ++i) {
        if (i <= gapFrom || i >= gapTo)
            held.msgList << archive.record(i);
    }
    ChatSession::mergeHistoryMessages(session, held, true, false);
    ChatSession::markHistoryGap(id, archive.timeOf(gapFrom), archive.timeOf(gapTo), unread);
    return session;
}

void TestHistoryGaps::scrollingUpFillsTheGapInOrder_data()
{
    QTest::addColumn<Archive>("archive");
    QTest::addColumn<int>("gapFrom");
    QTest::addColumn<int>("gapTo");
    QTest::addColumn<int>("pages");
    // The gap's first line came kept, and the kept lines filled the
    // server's store: what came after it would count, but she reads it.
    QTest::addColumn<bool>("keptFull");
    // Its lines came while she was away: they count as she reads them.
    QTest::addColumn<bool>("unread");
    QTest::newRow("one page") << Archive { "jzt_1_gap_one", 120, -1, -1 } << 59 << 100 << 1 << false << false;
    QTest::newRow("several pages") << Archive { "jzt_1_gap_several", 300, -1, -1 } << 29 << 260 << 3 << false << false;
    // The first page ends inside the burst: its lines come whole with the
    // next one.
    QTest::newRow("a burst across a page's end")
        << Archive { "jzt_1_gap_burst", 300, 98, 104 } << 60 << 200 << 2 << false << false;
    // A page asked before split the burst: the lines held of it and those
    // fetched keep the room's order together.
    QTest::newRow("a burst split before") << Archive { "jzt_1_gap_split", 300, 95, 104 } << 60 << 100 << 1 << false << false;
    // The gap's start shares its millisecond with the burst's first lines.
    QTest::newRow("a burst at the gap's start")
        << Archive { "jzt_1_gap_start", 200, 50, 56 } << 52 << 150 << 2 << false << false;
    QTest::newRow("past a full store's kept line")
        << Archive { "jzt_1_gap_kept", 150, -1, -1 } << 20 << 140 << 2 << true << false;
    // A millisecond of more lines than a page: it comes whole.
    QTest::newRow("a burst wider than a page")
        << Archive { "jzt_1_gap_wide", 400, 100, 349 } << 60 << 380 << 3 << false << false;
    QTest::newRow("owed to her") << Archive { "jzt_1_gap_owed", 150, -1, -1 } << 20 << 140 << 2 << false << true;
}

void TestHistoryGaps::scrollingUpFillsTheGapInOrder()
{
    QFETCH(Archive, archive);
    QFETCH(int, gapFrom);
    QFETCH(int, gapTo);
    QFETCH(int, pages);
    QFETCH(bool, keptFull);
    QFETCH(bool, unread);
    const QString id = archive.room;
    serve(archive);
    HVSession* room = holdRoom(id, archive, gapFrom, gapTo, unread);
    HVContextServiceImpl* impl = HVPlatform::instance()->getContextServiceImpl();
    const auto restoreLimit = qScopeGuard([impl] { impl->SetKeptLineLimit(10000); });
    if (keptFull) {
        impl->SetKeptLineLimit(1);
        // A copy of its own: copies share their tables.
        HVMessage kept;
        kept.copy(*ChatSession::findMessage(id, archive.idOf(gapFrom)));
        kept.setID(archive.idOf(gapFrom));
        kept.setDelay(true);
        kept.setKept(true);
        ctx()->OnAddMessage(kept, false);
    }
    room->setInc(0);

    auto view = chatfixture::openChatView(id, true);
    QVERIFY(view);
    CTKSGraphicsView* chat = view->form()->graphicsViewChat;
    QCOMPARE(chat->gapMarkCount(), 1);
    // The mark sits between the gap's ends.
    const int mark = chat->gapMarkRow(archive.timeOf(gapTo));
    QCOMPARE(chat->rowKey(mark - 1), archive.idOf(gapFrom));
    QCOMPARE(chat->rowKey(mark + 1), archive.idOf(gapTo));
    QCOMPARE(m_server.requestCount(QLatin1String(kHistory)), 0);

    // Each page comes in above what she reads, the mark above it: she
    // scrolls on up to it for the next.
    QTRY_VERIFY_WITH_TIMEOUT(scrolledPastEveryGap(chat), 60000);
    QCOMPARE(m_server.requestCount(QLatin1String(kHistory)), pages);
    // Every line once, in the archive's order, bursts too: shown, held and
    // stored; counted only when owed to her.
    const QStringList all = archive.ids(0, archive.lines - 1);
    QCOMPARE(shownLines(chat), all);
    QStringList held;
    for (HVMessage* message : ChatSession::getSortedMessages(room))
        held << message->getID();
    QCOMPARE(held, all);
    QCOMPARE(storedLines(m_store, id), all);
    CHistoryRecord window(id);
    QCOMPARE(shownLines(window.view(0)), all);
    QCOMPARE(room->getInc(), unread ? unsigned(gapTo - gapFrom - 1) : 0u);
    QVERIFY(ChatSession(room).historyGaps().isEmpty());
}

void TestHistoryGaps::aFailedPageKeepsTheMarkForTheNextScroll()
{
    const Archive archive { "jzt_1_gap_retry", 150, -1, -1 };
    const QString id = archive.room;
    auto down = std::make_shared<std::atomic_bool>(true);
    m_server.setHandler([archive, down](const FakeRestServer::Recorded& call) {
        return *down ? failed() : archive.answer(call);
    });
    HVSession* room = holdRoom(id, archive, 40, 120);
    auto view = chatfixture::openChatView(id, true);
    QVERIFY(view);
    CTKSGraphicsView* chat = view->form()->graphicsViewChat;

    QVERIFY(scrollUpToMark(chat));
    QTRY_VERIFY(m_server.requestCount(QLatin1String(kHistory)) > 0);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(chat->gapMarkCount(), 1);
    QCOMPARE(ChatSession(room).historyGaps().size(), 1);
    QCOMPARE(ChatSession(room).historyGaps().first().to, archive.timeOf(120));
    QCOMPARE(shownLines(chat).size(), 41 + 30);

    // The service is back: scrolling on fetches the gap.
    *down = false;
    QTRY_VERIFY_WITH_TIMEOUT(scrolledPastEveryGap(chat), 60000);
    QCOMPARE(shownLines(chat), archive.ids(0, 149));
}

void TestHistoryGaps::gapsOutlastARestartUntilFilled()
{
    const Archive archive { "jzt_1_gap_restart", 260, -1, -1 };
    const QString id = archive.room;
    serve(archive);
    holdRoom(id, archive, 10, 250);
    const auto gapsAfterRestart = [&] {
        // What a later run reads: the session's row from the store.
        m_store->LoadMessages(id, 1);
        DefaultPersistenceService reopened;
        HVSession stored = reopened.LoadSessions().value(id);
        QList<QPair<qint64, qint64>> gaps;
        for (const ChatSession::HistoryGap& gap : ChatSession(&stored).historyGaps())
            gaps << qMakePair(gap.from, gap.to);
        return gaps;
    };
    QCOMPARE(gapsAfterRestart(), (QList<QPair<qint64, qint64>> { { archive.timeOf(10), archive.timeOf(250) } }));

    // A page shrinks it, from its end.
    QVERIFY(ChatSession::fillHistoryGap(id, archive.timeOf(250)));
    QCOMPARE(gapsAfterRestart(), (QList<QPair<qint64, qint64>> { { archive.timeOf(10), archive.timeOf(151) } }));
    // A page for a gap no longer there asks nothing.
    const int asked = m_server.requestCount(QLatin1String(kHistory));
    QVERIFY(ChatSession::fillHistoryGap(id, archive.timeOf(250)));
    QCOMPARE(m_server.requestCount(QLatin1String(kHistory)), asked);
    QVERIFY(ChatSession::fillHistoryGap(id, archive.timeOf(151)));
    QVERIFY(ChatSession::fillHistoryGap(id, archive.timeOf(52)));
    QCOMPARE(gapsAfterRestart(), (QList<QPair<qint64, qint64>> {}));
    QCOMPARE(storedLines(m_store, id), archive.ids(0, 259));
}

// She comes back again before scrolling: each login's gap is kept, those
// that touch join. A stretch owed to her and one left out keep apart where
// they meet, each with its rule, as the row stores them.
void TestHistoryGaps::gapsJoinOrStayApart_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("gaps");
    QTest::newRow("of later logins") << QStringList { "mark 100 200", "mark 500 600", "mark 201 300", "mark 700 650" }
                                     << QStringList { "100-300", "500-600" };
    QTest::newRow("of either rule")
        << QStringList { "mark 100 400", "owe 200 300", "owe 300 350", "fetched 320 500" }
        << QStringList { "100-200", "200-320 owed" };
    // What is owed stays owed under a later stretch left out.
    QTest::newRow("left out over what is owed") << QStringList { "owe 200 300", "mark 100 400" }
                                                << QStringList { "100-200", "200-300 owed", "300-400" };
}

void TestHistoryGaps::gapsJoinOrStayApart()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, gaps);
    const QString id = QStringLiteral("jzt_1_gap_%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    HVSession* session = addRoom(id);
    for (const QString& step : qAsConst(steps)) {
        const qint64 from = step.section(QLatin1Char(' '), 1, 1).toLongLong();
        const qint64 to = step.section(QLatin1Char(' '), 2, 2).toLongLong();
        if (step.startsWith(QLatin1String("fetched")))
            ChatSession::unmarkHistoryGap(id, from, to);
        else
            ChatSession::markHistoryGap(id, from, to, step.startsWith(QLatin1String("owe")));
    }
    QStringList held;
    for (const ChatSession::HistoryGap& gap : ChatSession(session).historyGaps())
        held << QStringLiteral("%1-%2%3").arg(gap.from).arg(gap.to).arg(gap.unread ? " owed" : "");
    QCOMPARE(held, gaps);
}

// A room stored with lines 0-29 is open when its catch-up brings 30-59:
// they show below, the newest in sight.
void TestHistoryGaps::anOpenRoomShowsWhatItsCatchUpBrings()
{
    const Archive archive { "jzt_1_gap_caught", 60, -1, -1 };
    const QString id = archive.room;
    serve(archive);
    // As the last run left it, read in at this login.
    HVSession* room = addRoom(id);
    ChatSession(room).setDetailLoaded(true);
    ChatSession(room).setHistoryLoaded(true);
    ChatSession::mergeHistoryMessages(room, archive.records(0, 29), true, false);
    ctx()->OnBatchSession({ { id, *room } });
    auto view = chatfixture::openChatView(id, true);
    QVERIFY(view);
    CTKSGraphicsView* chat = view->form()->graphicsViewChat;
    QCOMPARE(shownLines(chat), archive.ids(0, 29));

    const auto stop = qScopeGuard([] { ctx()->SetRoomHistorySource(nullptr); });
    ctx()->SetRoomHistorySource(RoomHistoryService::instance());
    ctx()->CatchUpRoom(id);
    QTRY_COMPARE_WITH_TIMEOUT(shownLines(chat), archive.ids(0, 59), 20000);
    QScrollBar* bar = chat->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
}

// She has scrolled up to a gap; while its page is fetched a line comes
// live, its event not yet handled: the line she reads stays where it was.
void TestHistoryGaps::aLiveLineDuringAFillKeepsTheReadingPlace()
{
    const Archive archive { "jzt_1_gap_live", 150, -1, -1 };
    const QString id = archive.room;
    serve(archive);
    holdRoom(id, archive, 40, 120);
    auto view = chatfixture::openChatView(id, true);
    QVERIFY(view);
    CTKSGraphicsView* chat = view->form()->graphicsViewChat;
    // The view settles first: its layout waits for the window's size, then
    // shows the newest line; later sizes leave her place alone.
    QScrollBar* bar = chat->verticalScrollBar();
    view->resize(800, 610);
    bar->setValue(0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    chat->setscrollmax(false);
    // The fill waits for the view: the live line is in the room first.
    QThreadPool::globalInstance()->waitForDone();
    HVSession* room = ChatSession::findSession(id);
    std::atomic_bool lineIn { false };
    m_server.setHandler([&](const FakeRestServer::Recorded& call) {
        QDeadlineTimer deadline(20000);
        while (!lineIn.load() && !deadline.hasExpired())
            QThread::msleep(1);
        return archive.answer(call);
    });
    QVERIFY(scrollUpToMark(chat));
    const int below = chat->gapMarkRow(archive.timeOf(120)) + 1;
    QCOMPARE(chat->rowKey(below), archive.idOf(120));
    const auto topOf = [chat](const QString& key) {
        CHVChatViewItem* item = chat->messageItem(key);
        return item ? chat->mapFromScene(item->sceneBoundingRect().topLeft()).y() : -1;
    };
    const int before = topOf(archive.idOf(120));
    QVERIFY(before >= 0);
    // Added on another thread, as the connection's thread adds it: its
    // event comes after the page's.
    HVMessage live;
    live.setID(QStringLiteral("live-1"));
    live.setSessionId(id);
    live.setSenderId(QStringLiteral("2002"));
    live.setType(2);
    live.setIsShow(true);
    live.setSendStatus(HVMessage::Sent);
    ChatMessage(live).setText(QString(400, QLatin1Char('x')));
    live.setTime(static_cast<unsigned long long>(archive.timeOf(149) + 1000));
    room->addMessage(live);
    lineIn = true;
    QTRY_COMPARE_WITH_TIMEOUT(chat->gapMarkCount(), 0, 20000);
    QCOMPARE(topOf(archive.idOf(120)), before);
}

// A gap marked up to the largest time asks for the newest lines, before a
// time no later than the clock allows, not one that wrapped round.
void TestHistoryGaps::aGapToTheEndOfTimeIsAskedFromItsEnd()
{
    const Archive archive { "jzt_1_gap_endless", 120, -1, -1 };
    const QString id = archive.room;
    serve(archive);
    HVSession* room = holdRoom(id, archive, 59, 119);
    ChatSession::markHistoryGap(id, archive.timeOf(119), std::numeric_limits<qint64>::max());
    QVERIFY(ChatSession::fillHistoryGap(id, std::numeric_limits<qint64>::max()));
    const QList<FakeRestServer::Recorded> asked = m_server.requests(QLatin1String(kHistory));
    QCOMPARE(asked.size(), 1);
    const qint64 peg =
        asked.first().map().value(QStringLiteral("param")).toMap().value(QStringLiteral("timePeg")).toLongLong();
    QVERIFY2(peg > archive.timeOf(119) && peg <= ServerClock::latest() + 1, qPrintable(QString::number(peg)));
    QVERIFY(ChatSession(room).historyGaps().isEmpty());
    QStringList held;
    for (HVMessage* message : ChatSession::getSortedMessages(room))
        held << message->getID();
    QCOMPARE(held, archive.ids(0, 119));
}

// Opening a room of more than 500 stored lines keeps its newest 100 in the
// store; what lies above them is marked, and scrolling up after a restart
// reaches the room's first line, every line once, in order.
void TestHistoryGaps::aTrimmedRoomIsReachableToItsFirstLineAfterARestart_data()
{
    QTest::addColumn<bool>("caughtUpMeanwhile");
    QTest::addColumn<bool>("openedWhileCatchingUp");
    QTest::newRow("alone") << false << false;
    // A catch-up's pass stored every line before the trim and tells them
    // fetched after it.
    QTest::newRow("a catch-up told after the trim") << true << false;
    // Opened while its catch-up pages a stretch an earlier run left owed:
    // the trim waits for the catch-up's end, or the pass would store its
    // lines below the cut.
    QTest::newRow("opened while its catch-up runs") << false << true;
}

void TestHistoryGaps::aTrimmedRoomIsReachableToItsFirstLineAfterARestart()
{
    QFETCH(bool, caughtUpMeanwhile);
    QFETCH(bool, openedWhileCatchingUp);
    const Archive archive {
        QStringLiteral("jzt_1_gap_trimmed%1%2").arg(caughtUpMeanwhile).arg(openedWhileCatchingUp), 620, -1, -1
    };
    const QString id = archive.room;
    serve(archive);
    HVSession* room = nullptr;
    std::atomic_bool paging { false };
    std::atomic_bool release { false };
    const auto stop = qScopeGuard([&release] {
        release = true;
        ctx()->SetRoomHistorySource(nullptr);
    });
    if (openedWhileCatchingUp) {
        room = holdRoom(id, archive, 9, 20, true);
        // The catch-up's pages forward wait; the room's own newest page
        // does not.
        m_server.setHandler([&](const FakeRestServer::Recorded& call) {
            const QVariantMap param = call.map().value(QStringLiteral("param")).toMap();
            if (param.value(QStringLiteral("orderMode")).toString() != QLatin1String("desc")) {
                paging = true;
                QDeadlineTimer deadline(20000);
                while (!release.load() && !deadline.hasExpired())
                    QThread::msleep(1);
            }
            return archive.answer(call);
        });
        ctx()->SetRoomHistorySource(RoomHistoryService::instance());
        ctx()->CatchUpRoom(id);
        QTRY_VERIFY_WITH_TIMEOUT(paging.load(), 20000);
    } else {
        room = addRoom(id);
        ChatSession::mergeHistoryMessages(room, archive.records(0, archive.lines - 1), true, false);
    }
    // Opened: its newest page is asked, and the store trimmed.
    ChatSession::loadHistory(room, 100);
    if (openedWhileCatchingUp) {
        QCOMPARE(storedLines(m_store, id).size(), 610);
        release = true;
        HVPlatform::instance()->getContextServiceImpl()->WaitForCatchUps();
    }
    QCOMPARE(storedLines(m_store, id), archive.ids(520, 619));
    if (caughtUpMeanwhile)
        RoomHistoryService::instance()->LinesFetched(id, 0, archive.timeOf(619));

    // A later run reads the row and the lines from the store.
    m_store->LoadMessages(id, 1);
    DefaultPersistenceService reopened;
    HVSession restarted = reopened.LoadSessions().value(id);
    const QList<ChatSession::HistoryGap> gaps = ChatSession(&restarted).historyGaps();
    QCOMPARE(gaps.size(), 1);
    QCOMPARE(gaps.first().to, archive.timeOf(520));
    // Scrolled up a page at a time, as the view fills its marks.
    for (int page = 0; page < 20 && !ChatSession(room).historyGaps().isEmpty(); ++page)
        QVERIFY(ChatSession::fillHistoryGap(id, ChatSession(room).historyGaps().constLast().to));
    QVERIFY(ChatSession(room).historyGaps().isEmpty());
    QCOMPARE(storedLines(m_store, id), archive.ids(0, 619));
}

// A room opened for the first time asks its newest page: when the page is
// full, what lies above it is marked, from the room's very start.
void TestHistoryGaps::aFirstFullPageMarksTheLinesAboveIt_data()
{
    QTest::addColumn<Archive>("archive");
    QTest::addColumn<bool>("marked");
    QTest::newRow("a full page") << Archive { "jzt_1_gap_first_full", 300, -1, -1 } << true;
    QTest::newRow("a short page") << Archive { "jzt_1_gap_first_short", 60, -1, -1 } << false;
}

void TestHistoryGaps::aFirstFullPageMarksTheLinesAboveIt()
{
    QFETCH(Archive, archive);
    QFETCH(bool, marked);
    const QString id = archive.room;
    serve(archive);
    HVSession* room = addRoom(id);
    ChatSession::loadHistory(room, 100);
    QList<QPair<qint64, qint64>> gaps;
    for (const ChatSession::HistoryGap& gap : ChatSession(room).historyGaps())
        gaps << qMakePair(gap.from, gap.to);
    using Gaps = QList<QPair<qint64, qint64>>;
    QCOMPARE(gaps, marked ? (Gaps { { 0, archive.timeOf(archive.lines - 100) } }) : Gaps());
}

// A gap holding a millisecond of about a page's lines, or of the widest
// page's: one narrower than the widest page comes whole, in order; of a
// wider one, what no page can bring stays marked, on its own, and the lines
// older than it are still fetched.
void TestHistoryGaps::aWideMillisecondComesWholeOrStaysMarked_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("whole");
    QTest::newRow("a page less one") << 99 << true;
    QTest::newRow("a page") << 100 << true;
    QTest::newRow("a page and one") << 101 << true;
    QTest::newRow("four pages and one") << 401 << true;
    QTest::newRow("the widest page less one") << RoomHistoryPager::kWidest - 1 << true;
    // As wide as the widest page: nothing says the page held it all.
    QTest::newRow("the widest page") << RoomHistoryPager::kWidest << false;
    QTest::newRow("the widest page and one") << RoomHistoryPager::kWidest + 1 << false;
    QTest::newRow("the widest page and a page") << RoomHistoryPager::kWidest + 100 << false;
}

void TestHistoryGaps::aWideMillisecondComesWholeOrStaysMarked()
{
    QFETCH(int, width);
    QFETCH(bool, whole);
    // Lines 0-9, the millisecond's lines, ten more; 0-4 and the last five
    // held.
    const Archive archive { QStringLiteral("jzt_1_gap_ms_%1").arg(width), width + 20, 10, 9 + width };
    const QString id = archive.room;
    serve(archive);
    HVSession* room = holdRoom(id, archive, 4, archive.lines - 5);
    // Filled newest gap first, as she scrolls up; one that cannot shrink is
    // scrolled past.
    QSet<qint64> past;
    for (int fill = 0; fill < 20; ++fill) {
        QList<ChatSession::HistoryGap> open = ChatSession(room).historyGaps();
        open.erase(std::remove_if(open.begin(), open.end(),
                       [&past](const ChatSession::HistoryGap& gap) { return past.contains(gap.to); }),
            open.end());
        if (open.isEmpty())
            break;
        if (!ChatSession::fillHistoryGap(id, open.constLast().to))
            past.insert(open.constLast().to);
    }
    const QList<ChatSession::HistoryGap> gaps = ChatSession(room).historyGaps();
    const QStringList stored = storedLines(m_store, id);
    if (whole) {
        QVERIFY(gaps.isEmpty());
        QCOMPARE(stored, archive.ids(0, archive.lines - 1));
        return;
    }
    // The millisecond stays marked alone; the widest page's lines of it,
    // the service's newest, are held, in order, with all the rest.
    QCOMPARE(gaps.size(), 1);
    QCOMPARE(gaps.constFirst().from, archive.timeOf(10));
    QCOMPARE(gaps.constFirst().to, archive.timeOf(10));
    const int missing = width - RoomHistoryPager::kWidest;
    QCOMPARE(stored, archive.ids(0, 9) + archive.ids(10 + missing, archive.lines - 1));
}

QTEST_MAIN(TestHistoryGaps)
#include "tst_historygaps.moc"
