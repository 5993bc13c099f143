#include "FakePlugins.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVUser.h"
#include "HeldOrder.h"
#include "IRoomHistorySource.h"
#include "LoggerHelper.h"
#include "RoomHistoryPager.h"
#include "ServerClock.h"
#include "TestHome.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <functional>
#include <utility>

using PresenceSteps = QList<QPair<bool, QString>>;

namespace {

constexpr qint64 kHeld = 1700000000000;

HVMessage message(const QString& session, const QString& id, const QString& sender = QStringLiteral("peer"))
{
    HVMessage m;
    m.setID(id);
    m.setSessionId(session);
    m.setSenderId(sender);
    m.setBody(QStringLiteral("询价 ") + id);
    m.setIsShow(true);
    m.setTime(1700000000000ULL);
    return m;
}

HVSession session(const QString& id)
{
    HVSession s;
    s.setID(id);
    return s;
}

// A room's history: lines "h<n>" a second apart from a start; records what
// it was asked and what a catch-up left out.
class FakeHistory final : public IRoomHistorySource
{
public:
    FakeHistory(qint64 start, int lines)
    {
        for (int n = 0; n < lines; ++n)
            m_lines.append({ QStringLiteral("peer"), start + n * 1000, QStringLiteral("h%1|line").arg(n), {}, {} });
    }
    qint64 timeOf(int n) const { return m_lines.at(n).time; }
    void dateAt(int n, qint64 time) { m_lines[n].time = time; }
    // Lines from..to share the first one's millisecond.
    void burst(int from, int to)
    {
        for (int n = from; n <= to; ++n)
            m_lines[n].time = m_lines.at(from).time;
    }
    // The service answers this many more requests, then fails (-1: always
    // answers); the newest lines fail with them unless newestToo is false.
    void answerOnly(int requests, bool newestToo = true)
    {
        QMutexLocker lock(&m_mutex);
        m_answers = requests;
        m_newestFails = newestToo;
    }
    // Only the first `lines` are written yet (-1: all).
    void writtenUpTo(int lines)
    {
        QMutexLocker lock(&m_mutex);
        m_written = lines;
    }
    // A stretch an earlier run left owed.
    void owe(qint64 from, qint64 to)
    {
        QMutexLocker lock(&m_mutex);
        m_owed << qMakePair(from, to);
    }
    bool NewestLines(const QString&, int count, QList<RoomHistoryLine>* into) override
    {
        log(QStringLiteral("newest %1").arg(count));
        if (m_newestFails && fails())
            return false;
        const QList<RoomHistoryLine> lines = written();
        *into += lines.mid(std::max(0, int(lines.size()) - count));
        return true;
    }
    // Runs once, at the next page asked, before it is answered.
    std::function<void()> onNextPage;
    bool LinesAfter(const QString&, qint64 after, int count, QList<RoomHistoryLine>* into) override
    {
        log(QStringLiteral("after %1").arg(after));
        std::function<void()> hook;
        {
            QMutexLocker lock(&m_mutex);
            hook = std::exchange(onNextPage, nullptr);
        }
        if (hook)
            hook();
        if (fails())
            return false;
        for (const RoomHistoryLine& line : written()) {
            if (line.time > after && count-- > 0)
                into->append(line);
        }
        return true;
    }
    void LinesLeftOut(const QString&, qint64 after, qint64 before) override
    {
        log(QStringLiteral("left out %1 %2").arg(after).arg(before));
        QMutexLocker lock(&m_mutex);
        QList<QPair<qint64, qint64>> apart;
        for (const auto& mark : qAsConst(m_leftOut)) {
            if (mark.second < after || mark.first > before) {
                apart << mark;
            } else {
                after = std::min(after, mark.first);
                before = std::max(before, mark.second);
            }
        }
        apart << qMakePair(after, before);
        std::sort(apart.begin(), apart.end());
        m_leftOut = apart;
    }
    void LinesOwed(const QString&, qint64 after, qint64 before) override
    {
        log(QStringLiteral("owed %1 %2").arg(after).arg(before));
    }
    QList<QPair<qint64, qint64>> OwedStretches(const QString&) override
    {
        QMutexLocker lock(&m_mutex);
        return m_owed;
    }
    QList<QPair<qint64, qint64>> LeftOutStretches(const QString&) override
    {
        QMutexLocker lock(&m_mutex);
        return m_leftOut;
    }
    void LinesFetched(const QString&, qint64 after, qint64 before) override
    {
        log(QStringLiteral("fetched %1 %2").arg(after).arg(before));
        QMutexLocker lock(&m_mutex);
        QList<QPair<qint64, qint64>> left;
        for (const auto& mark : qAsConst(m_leftOut)) {
            if (mark.second <= after || mark.first >= before) {
                left << mark;
                continue;
            }
            if (mark.first < after)
                left << qMakePair(mark.first, after);
            if (before < mark.second)
                left << qMakePair(before, mark.second);
        }
        m_leftOut = left;
    }
    QStringList asked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_asked;
    }
    // Only the pages asked, in order.
    QStringList pagesAsked() const
    {
        QMutexLocker lock(&m_mutex);
        QStringList pages;
        for (const QString& ask : m_asked) {
            if (ask.startsWith(QLatin1String("after ")) || ask.startsWith(QLatin1String("newest ")))
                pages << ask;
        }
        return pages;
    }
    // The stretches still marked left out, a page having covered none of
    // them since, oldest first.
    // Whether a stretch still marked left out holds the time.
    bool leftOutHolds(qint64 time) const
    {
        QMutexLocker lock(&m_mutex);
        return std::any_of(m_leftOut.cbegin(), m_leftOut.cend(),
            [time](const QPair<qint64, qint64>& mark) { return mark.first <= time && time <= mark.second; });
    }
    QStringList leftOut() const
    {
        QMutexLocker lock(&m_mutex);
        QStringList marks;
        for (const auto& mark : m_leftOut)
            marks << QStringLiteral("left out %1 %2").arg(mark.first).arg(mark.second);
        return marks;
    }

private:
    void log(const QString& what)
    {
        QMutexLocker lock(&m_mutex);
        m_asked << what;
    }
    QList<RoomHistoryLine> written() const
    {
        QMutexLocker lock(&m_mutex);
        return m_written < 0 ? m_lines : m_lines.mid(0, m_written);
    }
    bool fails()
    {
        QMutexLocker lock(&m_mutex);
        if (m_answers < 0)
            return false;
        if (m_answers == 0)
            return true;
        --m_answers;
        return false;
    }
    QList<RoomHistoryLine> m_lines;
    mutable QMutex m_mutex;
    QStringList m_asked;
    int m_answers = -1;
    bool m_newestFails = true;
    int m_written = -1;
    QList<QPair<qint64, qint64>> m_owed;
    QList<QPair<qint64, qint64>> m_leftOut;
};

// A service that answers whatever it is asked with every line it has:
// lines before what was asked, many more than asked, and one dated far
// ahead.
class LooseHistory final : public IRoomHistorySource
{
public:
    LooseHistory(qint64 start, int lines)
    {
        for (int n = 0; n < lines; ++n)
            m_lines.append({ QStringLiteral("peer"), start + n, QStringLiteral("x%1|line").arg(n), {}, {} });
        m_lines.append({ QStringLiteral("peer"), QDateTime(QDate(2255, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(),
            QStringLiteral("ahead|line"), {}, {} });
    }
    bool NewestLines(const QString&, int, QList<RoomHistoryLine>* into) override
    {
        *into += m_lines;
        return true;
    }
    bool LinesAfter(const QString&, qint64, int, QList<RoomHistoryLine>* into) override
    {
        *into += m_lines;
        return true;
    }

private:
    QList<RoomHistoryLine> m_lines;
};

// Every room's history as one line newer than any held; records the rooms
// asked, in order, and fails each room of `failing` once.
class RoomsHistory final : public IRoomHistorySource
{
public:
    explicit RoomsHistory(QStringList failing)
        : m_failing(std::move(failing))
    {
    }
    bool NewestLines(const QString& room, int, QList<RoomHistoryLine>* into) override { return answer(room, into); }
    bool LinesAfter(const QString& room, qint64, int, QList<RoomHistoryLine>* into) override
    {
        return answer(room, into);
    }
    void LinesLeftOut(const QString&, qint64, qint64) override { }
    QStringList asked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_asked;
    }

private:
    bool answer(const QString& room, QList<RoomHistoryLine>* into)
    {
        QMutexLocker lock(&m_mutex);
        m_asked << room;
        if (m_failing.removeOne(room))
            return false;
        into->append({ QStringLiteral("peer"), 1750000000000, room + QStringLiteral("-new|line"), {}, {} });
        return true;
    }
    mutable QMutex m_mutex;
    QStringList m_failing;
    QStringList m_asked;
};

} // namespace

class TestHVContextService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addMessageOnceOnly();
    void listenerReadsTheAddedMessage();
    void filterDropsEverything();
    void unknownSessionIsCreatedFirst();
    void withoutNotifyStillSaves();
    void unreadCounting_data();
    void unreadCounting();
    void everyRoadCountsByOneRule_data();
    void everyRoadCountsByOneRule();
    void updateMessage();
    void hiddenMessageNeverBecomesLast();
    void heldMessageSharesTheCallersEntries();
    void readersRaceTheWriter();
    void updateSessionKinds_data();
    void updateSessionKinds();
    void addSessionTwice();
    void presenceMerge_data();
    void presenceMerge();
    void subAccounts();
    void finishedLoginLoadsSessionsAndNotices();
    void failedLoginLoadsNothing();
    void burstSavesEachSessionOnceAtItsEnd();
    void knownMessagesAskTheStoreOnlyForWhatIsNotHeld_data();
    void knownMessagesAskTheStoreOnlyForWhatIsNotHeld();
    void sessionAddedLaterIsLookedAtOnDiskOnce_data();
    void sessionAddedLaterIsLookedAtOnDiskOnce();
    void deleteSessionBeforeAndAfterImStartUp();
    void pluginCallbacksDoNotDeadlock();
    void pubSubBecomesNotice();
    void concurrentChangesFinish();
    void catchUpPagesForwardToItsBound();
    void keptLineOlderThanTheCatchUpAsksForTheLinesBetween_data();
    void keptLineOlderThanTheCatchUpAsksForTheLinesBetween();
    void roomsAskedAgainCatchUpOnlyWhatIsDue();
    void catchUpPagesFromTheNewestLineTheServerDated_data();
    void catchUpPagesFromTheNewestLineTheServerDated();
    void aFailedPageLeavesAGapAskedAgainWithTheRoom_data();
    void aFailedPageLeavesAGapAskedAgainWithTheRoom();
    void aMillisecondOfMoreLinesThanAPageComesWhole_data();
    void aMillisecondOfMoreLinesThanAPageComesWhole();
    void historyAnswersAreTakenOnlyAsAsked();
    void catchUpMergesOffTheGuiThread();
    void aRoomLeftWhileItsCatchUpSavesGetsNoRows();
    void aFullStoreIsPagedPastItsNewestKeptLine_data();
    void aFullStoreIsPagedPastItsNewestKeptLine();
    void aStoreFillingAfterItsLinesBetweenWereAskedIsPagedPastItsNewestKeptLine();
    void aRoomsHistoryWaitsForTheKeptLines();
    void aLineKeptInTheSecondOfTheNewestLiveOneComesAfterIt_data();
    void aLineKeptInTheSecondOfTheNewestLiveOneComesAfterIt();
    void aHeldLineTheHistoryDatesAnewIsStoredWithItsTime();
    void aDroppedStreamLosesNoLine_data();
    void aDroppedStreamLosesNoLine();
    void anOwedStretchIsFetchedAndCountedInALaterRun();
    void aStreamThatEndsBeforeTheCatchUpRanMarksItsStretch_data();
    void aStreamThatEndsBeforeTheCatchUpRanMarksItsStretch();
    void aLineKeptWhileAPageWasReadCountsWhenItComesInTheNextRun();
    void everyRoomsStretchIsMarkedBeforeAnyRoomAsks();
    void aNewestPageCutInsideItsOldestMillisecondLeavesTheRestMarked();
    void aStreamEndingBeforeItsKeptLinesCountsNoLineAnEarlierRunJudged_data();
    void aStreamEndingBeforeItsKeptLinesCountsNoLineAnEarlierRunJudged();

private:
    // A fresh service over the same plug-ins, as a program started again.
    void startService();
    // A room this home held at login with one line the server dated, at
    // kHeld, and the lines given besides.
    void holdRoomAtLogin(const QList<HVMessage>& more = {});
    // Lines "h<from>".."h<to - 1>" of the history as they reach this home,
    // in one burst: kept for her, or live.
    void deliver(const FakeHistory& history, int from, int to, bool kept);
    std::unique_ptr<FakeBusiness> m_business;
    std::unique_ptr<FakePersistence> m_persistence;
    std::unique_ptr<FakeCodec> m_codec;
    std::unique_ptr<FakeImService> m_im;
    bool m_imStarted = false;
    std::unique_ptr<HVContextServiceImpl> m_service;
    std::unique_ptr<EventLog> m_events;
};

void TestHVContextService::init()
{
    m_business = std::make_unique<FakeBusiness>();
    m_persistence = std::make_unique<FakePersistence>();
    m_codec = std::make_unique<FakeCodec>();
    m_im = std::make_unique<FakeImService>();
    m_imStarted = false;
    startService();
}

void TestHVContextService::startService()
{
    m_service = std::make_unique<HVContextServiceImpl>([this] {
        HVContextServiceImpl::Plugins p;
        p.business = m_business.get();
        p.persistence = m_persistence.get();
        p.codec = m_codec.get();
        p.imService = m_imStarted ? m_im.get() : nullptr;
        return p;
    });
    m_events = std::make_unique<EventLog>();
    // Direct: the log sees events in raising order, from any thread.
    connect(m_service->eventHub(), &HVContextEvent::HVEvent, m_events.get(), &EventLog::onEvent, Qt::DirectConnection);
    HVLoginInfo info;
    info.setID(QStringLiteral("1001"));
    m_service->OnSetLoginInfo(info);
}

void TestHVContextService::cleanup()
{
    m_service.reset();
    m_events.reset();
}

void TestHVContextService::addMessageOnceOnly()
{
    m_service->OnAddSession(session("s1"));
    m_events->clear();
    const HVMessage m = message("s1", "m1");
    m_service->OnAddMessage(m, true);
    m_service->OnAddMessage(m, true);
    QCOMPARE(m_service->GetHVMessageList("s1").size(), 1);
    QCOMPARE(m_service->GetSession("s1")->getInc(), 1u);
    QCOMPARE(m_events->count(16), 1);
    QCOMPARE(m_persistence->count("message:m1"), 1);
}

void TestHVContextService::listenerReadsTheAddedMessage()
{
    m_service->OnAddSession(session("s1"));
    // A listener on the adding thread runs inside OnAddMessage.
    HVMessage* seen = nullptr;
    connect(
        m_service->eventHub(), &HVContextEvent::HVEvent, m_events.get(),
        [&](uint type, HVEventMessage msg) {
            if (type == 16)
                seen = m_service->GetHVMessage(msg.getID(), msg.getInfoString());
        },
        Qt::DirectConnection);
    m_service->OnAddMessage(message("s1", "m1"), true);
    QVERIFY(seen);
    QCOMPARE(seen->getID(), QStringLiteral("m1"));
}

void TestHVContextService::filterDropsEverything()
{
    m_business->filter = [](HVMessage*) { return false; };
    m_service->OnAddMessage(message("s1", "m1"), true);
    QVERIFY(!m_service->GetSession("s1"));
    QVERIFY(m_events->entries().isEmpty());
    QVERIFY(m_persistence->calls().isEmpty());
}

void TestHVContextService::unknownSessionIsCreatedFirst()
{
    m_service->OnAddMessage(message("s9", "m1"), true);
    QCOMPARE(m_events->types(), (QList<uint> { 18, 16 }));
    const QStringList calls = m_persistence->calls();
    QVERIFY(calls.indexOf("session:s9") < calls.indexOf("message:m1"));
    QCOMPARE(m_service->GetHVMessageList("s9").size(), 1);
    QCOMPARE(m_service->GetSession("s9")->getMessage("m1")->getID(), QStringLiteral("m1"));
}

void TestHVContextService::withoutNotifyStillSaves()
{
    m_service->OnAddSession(session("s1"));
    m_events->clear();
    m_service->OnAddMessage(message("s1", "m1"), false);
    QCOMPARE(m_events->count(16), 0);
    QCOMPARE(m_persistence->count("message:m1"), 1);
    QCOMPARE(m_persistence->count("session:s1"), 2);
}

void TestHVContextService::unreadCounting_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<uint>("unread");
    QTest::newRow("peer, shown") << "peer" << true << 1u;
    QTest::newRow("myself") << "1001" << true << 0u;
    QTest::newRow("hidden") << "peer" << false << 0u;
}

void TestHVContextService::unreadCounting()
{
    QFETCH(QString, sender);
    QFETCH(bool, shown);
    QFETCH(uint, unread);
    HVMessage m = message("s1", "m1", sender);
    m.setIsShow(shown);
    m_service->OnAddMessage(m, true);
    QCOMPARE(m_service->GetSession("s1")->getInc(), unread);
}

void TestHVContextService::everyRoadCountsByOneRule_data()
{
    // Lines as "id sender minute [kept] [delayed] [read] [hidden] [receipt]":
    // "kept" when the server kept it for me (1001) while I was away from
    // every computer, "delayed" a room's history delivered on joining,
    // "read" when the server lists me among its readers.
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QStringList>("later");
    // After the history; after the later lines; after every history line
    // came live.
    QTest::addColumn<uint>("unread");
    QTest::addColumn<uint>("afterLater");
    QTest::addColumn<uint>("delivered");
    // How many lines the server keeps (0: its default); the history comes
    // by scrolling to a gap.
    QTest::addColumn<int>("keepLimit");
    QTest::addColumn<bool>("scrolled");
    const QStringList none;
    QTest::newRow("nothing held: another's line")
        << none << QStringList { "k1 peer 5" } << none << 0u << 0u << 1u << 0 << false;
    QTest::newRow("nothing held: my own line last")
        << none << QStringList { "k1 peer 5", "k2 1001 6" } << none << 0u << 0u << 1u << 0 << false;
    QTest::newRow("nothing held: what came after my line")
        << none << QStringList { "k1 1001 5", "k2 peer 6", "k3 peer 7" } << none << 0u << 0u << 2u << 0 << false;
    QTest::newRow("nothing held: what came after a line I read elsewhere")
        << none << QStringList { "k1 peer 5 read", "k2 peer 6" } << none << 0u << 0u << 2u << 0 << false;
    QTest::newRow("nothing held: hidden and refused lines")
        << none << QStringList { "k1 peer 5 hidden", "k2 peer 6 receipt" } << none << 0u << 0u << 0u << 0 << false;
    QTest::newRow("held: older history is old news")
        << QStringList { "h1 peer 10" } << QStringList { "k1 peer 5", "k2 peer 9" } << none << 0u << 0u << 2u << 0
        << false;
    QTest::newRow("held: newer history came to another computer")
        << QStringList { "h1 peer 10" } << QStringList { "k1 peer 9", "k2 peer 11" } << none << 0u << 0u << 2u << 0
        << false;
    QTest::newRow("held: the held line again")
        << QStringList { "h1 peer 10" } << QStringList { "h1 peer 10", "k2 peer 11" } << none << 0u << 0u << 1u << 0
        << false;
    QTest::newRow("kept: older history is no backlog")
        << QStringList { "h1 peer 10 kept" } << QStringList { "k1 peer 5", "k2 peer 9" } << none << 0u << 0u << 2u
        << 0 << false;
    QTest::newRow("kept: a kept line in the history counts once")
        << QStringList { "h1 peer 10 kept" } << QStringList { "k1 peer 5", "h1 peer 10" } << none << 0u << 0u << 1u
        << 0 << false;
    // Kept lines short of the server's limit are all that came while I was
    // away: a newer line not kept went to another of my computers.
    QTest::newRow("kept below the limit: newer history went to another computer")
        << QStringList { "h1 1001 8 kept" } << QStringList { "k1 peer 5", "k2 peer 9" } << none << 0u << 0u << 2u
        << 0 << false;
    QTest::newRow("kept: my own kept line, newer history counts")
        << QStringList { "h1 1001 8 kept" } << QStringList { "k1 peer 5", "k2 peer 9" } << none << 1u << 1u << 2u
        << 1 << false;
    QTest::newRow("kept: a line I read elsewhere is no read point")
        << QStringList { "h1 peer 10 kept" } << QStringList { "k1 peer 5 read", "k2 peer 17 read" } << none << 1u
        << 1u << 2u << 1 << false;
    QTest::newRow("kept: history between and past the kept lines")
        << QStringList { "h1 peer 10 kept", "h2 peer 20 kept" }
        << QStringList { "k0 peer 5", "k1 peer 15", "k2 peer 25" } << none << 0u << 0u << 3u << 0 << false;
    // At the limit the server refused what came after its newest kept line;
    // a line between two kept ones went elsewhere all the same.
    QTest::newRow("kept at the limit: history between and past the kept lines")
        << QStringList { "h1 peer 10 kept", "h2 peer 20 kept" }
        << QStringList { "k0 peer 5", "k1 peer 15", "k2 peer 25" } << none << 1u << 1u << 3u << 2 << false;
    QTest::newRow("history first, then an older kept line")
        << none << QStringList { "k1 peer 5", "k2 peer 9", "k3 peer 12" } << QStringList { "k2 peer 9 kept" } << 0u
        << 1u << 3u << 0 << false;
    QTest::newRow("history first, then an older kept line at the limit")
        << none << QStringList { "k1 peer 5", "k2 peer 9", "k3 peer 12" } << QStringList { "k2 peer 9 kept" } << 0u
        << 2u << 3u << 1 << false;
    QTest::newRow("a join's history past the kept lines went elsewhere")
        << QStringList { "h1 peer 10 kept" } << none << QStringList { "j1 peer 8 delayed", "j2 peer 12 delayed" }
        << 0u << 0u << 0u << 0 << false;
    QTest::newRow("a join's history counts past the kept lines at the limit")
        << QStringList { "h1 peer 10 kept" } << none << QStringList { "j1 peer 8 delayed", "j2 peer 12 delayed" }
        << 0u << 1u << 1u << 1 << false;
    // She reads what she scrolls to.
    QTest::newRow("a gap's lines never count")
        << QStringList { "h1 peer 10 kept" } << QStringList { "k1 peer 5", "k2 peer 15" } << none << 0u << 0u << 0u
        << 1 << true;
}

// A line counts unread once, by one rule whichever road brings it first:
// it came to this computer, or the server kept it while the user was away
// from every computer, or, once the kept lines filled the server's store, a
// history brought it past the newest kept line. What a history brings
// beyond that came to another computer; what she scrolls to she reads.
void TestHVContextService::everyRoadCountsByOneRule()
{
    QFETCH(QStringList, held);
    QFETCH(QStringList, history);
    QFETCH(QStringList, later);
    QFETCH(uint, unread);
    QFETCH(uint, afterLater);
    QFETCH(uint, delivered);
    QFETCH(int, keepLimit);
    QFETCH(bool, scrolled);
    if (keepLimit > 0)
        m_service->SetKeptLineLimit(keepLimit);
    m_business->filter = [](HVMessage* m) { return m->getType() != 16; };
    const auto line = [](const QString& spec) {
        const QStringList parts = spec.split(QLatin1Char(' '));
        HVMessage m = message("s1", parts.at(0), parts.at(1));
        m.setTime(1700000000000ULL + parts.at(2).toULongLong() * 60000);
        m.setReadmates(parts.contains("read") ? QStringLiteral("2002,1001") : QStringLiteral("2002"));
        m.setIsShow(!parts.contains("hidden"));
        m.setDelay(parts.contains("kept") || parts.contains("delayed"));
        m.setKept(parts.contains("kept"));
        if (parts.contains("receipt"))
            m.setType(16);
        return m;
    };
    m_service->OnAddSession(session("s1"));
    for (const QString& spec : held)
        m_service->OnAddMessage(line(spec), true);
    HVSession* stored = m_service->GetSession("s1");
    stored->setInc(0);
    const int savedBefore = m_persistence->count("session:s1");

    QList<HVMessage> batch;
    QSet<QString> ids;
    for (const QString& spec : held + history)
        ids << spec.section(QLatin1Char(' '), 0, 0);
    for (const QString& spec : history)
        batch << line(spec);
    if (scrolled)
        m_service->OnBatchAddGapMessage(batch);
    else
        m_service->OnBatchAddMessage(batch);
    QCOMPARE(stored->getInc(), unread);
    QCOMPARE(m_service->GetHVMessageList("s1").size(), ids.size());
    // What is counted is kept with the session.
    QCOMPARE(m_persistence->count("session:s1") - savedBefore, unread > 0 ? 1 : 0);

    for (const QString& spec : later)
        m_service->OnAddMessage(line(spec), true);
    QCOMPARE(stored->getInc(), afterLater);

    // Delivered live after all, each line counts once; a new one counts.
    m_events->clear();
    for (const HVMessage& m : qAsConst(batch)) {
        HVMessage live;
        live.copy(m);
        live.setID(m.getID());
        live.setDelay(false);
        live.setKept(false);
        m_service->OnAddMessage(live, true);
    }
    QCOMPARE(stored->getInc(), delivered);
    QCOMPARE(m_events->count(16), 0);
    m_service->OnAddMessage(line("n1 peer 30"), true);
    QCOMPARE(stored->getInc(), delivered + 1);
}

void TestHVContextService::updateMessage()
{
    // Unknown: behaves as an add with notification.
    m_service->OnUpdateMessage(message("s1", "m1"));
    QCOMPARE(m_events->types(), (QList<uint> { 18, 16 }));

    HVMessage later = message("s1", "m2");
    later.setTime(1700000000500ULL);
    m_service->OnAddMessage(later, true);
    m_events->clear();

    // The server's corrected time makes m1 the newest.
    HVMessage corrected = message("s1", "m1");
    corrected.setTime(1700000000900ULL);
    corrected.setSendStatus(HVMessage::SendStatus(2));
    m_service->OnUpdateMessage(corrected);
    HVSession* s = m_service->GetSession("s1");
    QCOMPARE(s->getMessage("m1")->getSendStatus(), 2u);
    QCOMPARE(s->getLastMessage()->getID(), QStringLiteral("m1"));
    QCOMPARE(m_events->types(), (QList<uint> { 17 }));

    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("invalid message\\(no id\\)"));
    m_service->OnUpdateMessage(message("s1", ""));
}

void TestHVContextService::hiddenMessageNeverBecomesLast()
{
    m_service->OnAddMessage(message("s1", "shown"), true);
    HVMessage hidden = message("s1", "hidden");
    hidden.setIsShow(false);
    hidden.setTime(1600000000000ULL);
    m_service->OnAddMessage(hidden, true);

    // The server's correction makes the hidden one the newest of all.
    HVMessage corrected = message("s1", "hidden");
    corrected.setTime(1800000000000ULL);
    m_service->OnUpdateMessage(corrected);
    HVSession* s = m_service->GetSession("s1");
    QCOMPARE(s->getMessage("hidden")->getTime(), 1800000000000ULL);
    QCOMPARE(s->getLastMessage()->getID(), QStringLiteral("shown"));
    QCOMPARE(s->getLastTime(), 1700000000000ULL);
}

void TestHVContextService::heldMessageSharesTheCallersEntries()
{
    // Both paths: a session created for the message, and a known one.
    HVMessage first = message("s1", "m1");
    m_service->OnAddMessage(first, true);
    HVMessage second = message("s1", "m2");
    m_service->OnAddMessage(second, true);

    first.setSendStatus(HVMessage::Sent);
    second.setReadmates(QStringLiteral("bob"));
    QCOMPARE(m_service->GetHVMessage("s1", "m1")->getSendStatus(), 2u);
    QCOMPARE(m_service->GetHVMessage("s1", "m2")->readmates(), QStringLiteral("bob"));
}

void TestHVContextService::readersRaceTheWriter()
{
    // One writer grows session tables (each growth rehashes the table) while
    // readers list and look up the messages of the session being filled.
    constexpr int kSessions = 30;
    constexpr int kPerSession = 2000;
    constexpr int kBatch = 50;
    constexpr int kReaders = 3;
    for (int k = 0; k < kSessions; ++k)
        m_service->OnAddSession(session(QStringLiteral("s%1").arg(k)));
    std::atomic<bool> done { false };
    std::atomic<int> current { 0 };
    std::atomic<qint64> seen { 0 };
    QThreadPool pool;
    pool.setMaxThreadCount(kReaders + 1);
    QList<QFuture<void>> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers << QtConcurrent::run(&pool, [&] {
            while (!done.load()) {
                const QString id = QStringLiteral("s%1").arg(current.load());
                const QList<HVMessage*> list = m_service->GetHVMessageList(id);
                for (HVMessage* m : list)
                    seen += m->getTime() > 0 ? 1 : 0;
                m_service->GetHVMessage(id, QStringLiteral("w1"));
            }
        });
    }
    QFuture<void> writer = QtConcurrent::run(&pool, [&] {
        for (int k = 0; k < kSessions; ++k) {
            current = k;
            const QString id = QStringLiteral("s%1").arg(k);
            for (int i = 0; i < kPerSession; i += kBatch) {
                QList<HVMessage> batch;
                for (int j = i; j < i + kBatch; ++j)
                    batch << message(id, QStringLiteral("w%1").arg(j));
                m_service->OnBatchAddMessage(batch);
            }
        }
        done = true;
    });
    writer.waitForFinished();
    for (auto& f : readers)
        f.waitForFinished();
    for (int k = 0; k < kSessions; ++k)
        QCOMPARE(m_service->GetHVMessageList(QStringLiteral("s%1").arg(k)).size(), kPerSession);
    QVERIFY(seen.load() > 0);
}

void TestHVContextService::updateSessionKinds_data()
{
    QTest::addColumn<uint>("kind");
    QTest::addColumn<int>("event");
    QTest::addColumn<bool>("saved");
    QTest::newRow("name") << 0u << 19 << true;
    QTest::newRow("members") << 1u << 20 << true;
    QTest::newRow("other") << 2u << 21 << true;
    QTest::newRow("kind 3") << 3u << 3 << false;
    QTest::newRow("silent") << 1000u << -1 << true;
}

void TestHVContextService::updateSessionKinds()
{
    QFETCH(uint, kind);
    QFETCH(int, event);
    QFETCH(bool, saved);
    HVSession given = session("r1");
    given.setName("采购群");
    given.addUser("u1");
    given.addUser("u2");
    given.addAdmin("u1");
    given.setOwner("u1");
    // Unknown id: a copy is stored first.
    m_service->OnUpdateSession(given, kind);
    HVSession* stored = m_service->GetSession("r1");
    QVERIFY(stored);
    QCOMPARE(m_events->types(), event < 0 ? QList<uint> {} : QList<uint> { uint(event) });
    QCOMPARE(m_persistence->count("session:r1"), saved ? 1 : 0);

    HVSession renamed = session("r1");
    renamed.setName("新名字");
    renamed.addUser("u3");
    m_service->OnUpdateSession(renamed, kind);
    QCOMPARE(stored->getName() == "新名字", kind == 0);
    QCOMPARE(stored->members() == QList<QString> { "u3" }, kind == 1);

    // The stored session itself as the change: its members and admins stay.
    stored->addUser("u4");
    stored->addAdmin("u4");
    const QList<QString> members = stored->members();
    m_service->OnUpdateSession(*stored, kind);
    QCOMPARE(stored->members(), members);
    QVERIFY(stored->admins().contains("u4"));
}

void TestHVContextService::addSessionTwice()
{
    HVSession* first = m_service->OnAddSession(session("s1"));
    HVSession* second = m_service->OnAddSession(session("s1"));
    QCOMPARE(first, second);
    QCOMPARE(m_events->count(18), 1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no session id"));
    QVERIFY(!m_service->OnAddSession(session("")));
}

void TestHVContextService::presenceMerge_data()
{
    QTest::addColumn<PresenceSteps>("steps");
    QTest::addColumn<QList<uint>>("events");
    QTest::newRow("desktop online") << PresenceSteps { { true, "tkpc" } } << QList<uint> { 15 };
    QTest::newRow("desktop off while phone on")
        << PresenceSteps { { true, "mobile" }, { true, "tkpc" }, { false, "tkpc" } } << QList<uint> { 15 };
    QTest::newRow("both off") << PresenceSteps { { true, "mobile" }, { false, "mobile" } } << QList<uint> { 15, 15 };
    QTest::newRow("other resource") << PresenceSteps { { true, "web" } } << QList<uint> {};
}

void TestHVContextService::presenceMerge()
{
    QFETCH(PresenceSteps, steps);
    QFETCH(QList<uint>, events);
    HVUser u;
    u.setID("2002");
    m_service->OnAddUser(u);
    m_events->clear();
    for (const auto& step : steps)
        m_service->OnRosterPresence(step.first, "2002", step.second);
    m_service->OnRosterPresence(true, "unknown", "tkpc");
    QCOMPARE(m_events->types(), events);
}

void TestHVContextService::subAccounts()
{
    HVUser sub;
    sub.setID("2002a7");
    HVUser* added = m_service->OnAddUser(sub);
    QVERIFY(added);
    QVERIFY(m_service->GetUser("2002"));
    QCOMPARE(m_service->GetUser("2002a7"), added);
    QCOMPARE(m_events->count(12), 1);
    // An "a" at index 0 is an exact look-up.
    QVERIFY(!m_service->GetUser("a2002"));
    QCOMPARE(m_service->GetUser("1001"), m_service->GetMySelf());
}

void TestHVContextService::finishedLoginLoadsSessionsAndNotices()
{
    TestHome home;
    QVERIFY(LoggerHelper::initialize(home.filePath("config/hv4_logs.conf")));
    m_service->GetMySelf()->setUserName("lilei");
    m_persistence->storedSessions.insert("s1", session("s1"));
    m_persistence->storedMessages["s1"].insert("m1", message("s1", "m1"));
    HVMessage notice = message("hv_sys_msg", "n1");
    m_persistence->storedMessages["hv_sys_msg"].insert("n1", notice);

    m_service->OnFinishedLogin(1, QString());
    QCOMPARE(m_business->defineListsCalls.load(), 1);
    QCOMPARE(m_business->sessionsLoadedCalls.load(), 1);
    QVERIFY(m_persistence->calls().contains("loadMessages:s1:1000"));
    QVERIFY(m_persistence->calls().contains("loadMessages:hv_sys_msg:0"));
    QVERIFY(m_service->GetHVMessage("s1", "m1"));
    QVERIFY(m_service->GetNotifyMessage("n1"));
    QCOMPARE(m_events->types(), QList<uint> { 1 });
    QCOMPARE(m_events->entries().first().text, QStringLiteral("未知错误"));
    QVERIFY(LoggerHelper::logFilePath().endsWith("quorvel_lilei.log"));
    LoggerHelper::shutdown();
}

void TestHVContextService::failedLoginLoadsNothing()
{
    m_service->OnFinishedLogin(2, QString());
    QCOMPARE(m_events->types(), QList<uint> { 2 });
    QCOMPARE(m_events->entries().first().text, QStringLiteral("未知错误"));
    QVERIFY(m_persistence->calls().isEmpty());
    QCOMPARE(m_business->defineListsCalls.load(), 0);
}

void TestHVContextService::burstSavesEachSessionOnceAtItsEnd()
{
    m_service->OnAddSession(session("s1"));
    m_service->OnAddSession(session("s2"));
    const QStringList before = m_persistence->calls();
    m_service->BeginLineBurst();
    m_service->BeginLineBurst();
    for (int i = 0; i < 3; ++i)
        m_service->OnAddMessage(message("s1", QStringLiteral("a%1").arg(i)), true);
    m_service->OnAddMessage(message("s2", "b0"), true);
    m_service->EndLineBurst();
    m_service->OnAddMessage(message("s1", "a3"), true);
    // Every line is saved as it comes; the rows wait for the outermost end.
    QCOMPARE(m_persistence->calls().mid(before.size()),
        (QStringList { "message:a0", "message:a1", "message:a2", "message:b0", "message:a3" }));
    // Their events wait for the outermost end as well.
    QCOMPARE(m_events->count(16), 0);
    // The list reads the open room meanwhile.
    m_service->GetSession("s1")->setInc(0);
    m_service->EndLineBurst();
    QStringList told;
    for (const auto& entry : m_events->entries()) {
        if (entry.type == 16)
            told << entry.id + QLatin1Char(':') + entry.text;
    }
    QCOMPARE(told, (QStringList { "s1:a0", "s1:a1", "s1:a2", "s2:b0", "s1:a3" }));
    QCOMPARE(m_persistence->calls().mid(before.size() + 5),
        (QStringList { "session:s1:0", "session:s1", "session:s2:1", "session:s2" }));

    // Outside a burst, each line saves its session.
    m_service->OnAddMessage(message("s2", "b1"), true);
    QCOMPARE(m_persistence->calls().mid(before.size() + 9),
        (QStringList { "message:b1", "session:s2:2", "session:s2" }));

    // A burst is its thread's: another thread's line saves its session at
    // once, and the burst's end saves only what its own lines changed.
    const int mark = m_persistence->calls().size();
    m_service->BeginLineBurst();
    m_service->OnAddMessage(message("s1", "a4"), true);
    QtConcurrent::run([this] { m_service->OnAddMessage(message("s2", "b2"), true); }).waitForFinished();
    QCOMPARE(m_persistence->calls().mid(mark), (QStringList { "message:a4", "message:b2", "session:s2:3", "session:s2" }));
    m_service->EndLineBurst();
    QCOMPARE(m_persistence->calls().mid(mark + 4), (QStringList { "session:s1:1", "session:s1" }));
}

void TestHVContextService::knownMessagesAskTheStoreOnlyForWhatIsNotHeld_data()
{
    QTest::addColumn<bool>("newStore");
    QTest::addColumn<int>("stored"); // messages of s1 on disk
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("asked"); // the store asked
    // Held in memory: never asked.
    QTest::newRow("held") << false << 3 << "s1" << "m0001" << true << false;
    // Read in whole at login: what memory lacks, the disk lacks too.
    QTest::newRow("read in whole") << false << 3 << "s1" << "other" << false << false;
    // Only the newest 1,000 were read in: older ones are on disk only.
    QTest::newRow("older than what was read in") << false << 1001 << "s1" << "m1000" << true << true;
    QTest::newRow("not stored either") << false << 1001 << "s1" << "other" << false << true;
    // Not read in at login, and nothing of it stored (a room new since the
    // last login): looked at once, not a line at a time.
    QTest::newRow("added later") << false << 3 << "s2" << "other" << false << false;
    // A store made at this login holds only what came here since.
    QTest::newRow("new store") << true << 0 << "s2" << "other" << false << false;
}

void TestHVContextService::knownMessagesAskTheStoreOnlyForWhatIsNotHeld()
{
    QFETCH(bool, newStore);
    QFETCH(int, stored);
    QFETCH(QString, sessionId);
    QFETCH(QString, id);
    QFETCH(bool, known);
    QFETCH(bool, asked);
    TestHome home;
    QVERIFY(LoggerHelper::initialize(home.filePath("config/hv4_logs.conf")));
    m_persistence->databaseExisting = !newStore;
    if (stored > 0)
        m_persistence->storedSessions.insert("s1", session("s1"));
    for (int i = 0; i < stored; ++i) {
        const QString messageId = QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0'));
        m_persistence->storedMessages["s1"].insert(messageId, message("s1", messageId));
    }
    m_service->OnFinishedLogin(1, QString());
    m_service->OnAddSession(session("s2"));

    QCOMPARE(m_service->KnowsMessage(sessionId, id), known);
    QCOMPARE(m_persistence->count(QStringLiteral("has:%1:%2").arg(sessionId, id)), asked ? 1 : 0);
}

void TestHVContextService::sessionAddedLaterIsLookedAtOnDiskOnce_data()
{
    QTest::addColumn<QStringList>("kept"); // of s2 on disk before this login
    QTest::addColumn<QStringList>("arrived"); // held and stored since
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<int>("lookUps"); // of one message on disk
    // A room new since the last login, its backlog coming in.
    QTest::newRow("nothing stored") << QStringList {} << QStringList {} << QStringList { "l1", "l2", "l3" } << 0;
    QTest::newRow("only what came since") << QStringList {} << QStringList { "m1" } << QStringList { "m1", "l1", "l2" }
                                          << 0;
    // Its session row lost, its lines kept: they are still found.
    QTest::newRow("lines kept from before") << QStringList { "old" } << QStringList { "m1" }
                                            << QStringList { "old", "l1", "l2" } << 3;
}

void TestHVContextService::sessionAddedLaterIsLookedAtOnDiskOnce()
{
    QFETCH(QStringList, kept);
    QFETCH(QStringList, arrived);
    QFETCH(QStringList, asked);
    QFETCH(int, lookUps);
    TestHome home;
    QVERIFY(LoggerHelper::initialize(home.filePath("config/hv4_logs.conf")));
    for (const QString& id : kept)
        m_persistence->storedMessages["s2"].insert(id, message("s2", id));
    m_service->OnFinishedLogin(1, QString());
    m_service->OnAddSession(session("s2"));
    for (const QString& id : arrived) {
        m_service->OnAddMessage(message("s2", id), true);
        m_persistence->storedMessages["s2"].insert(id, message("s2", id));
    }

    for (const QString& id : asked)
        QCOMPARE(m_service->KnowsMessage("s2", id), kept.contains(id) || arrived.contains(id));
    const QStringList calls = m_persistence->calls();
    QCOMPARE(calls.filter(QRegularExpression("^has:s2:")).size(), lookUps);
    QCOMPARE(m_persistence->count("only:s2"), 1);
}

void TestHVContextService::deleteSessionBeforeAndAfterImStartUp()
{
    m_service->OnDeleteSession(m_service->OnAddSession(session("r1")));
    QVERIFY(!m_service->GetSession("r1"));
    QVERIFY(m_im->quits.isEmpty());

    // Leaving the room may call back into the service (as the room manager's
    // reply path does): it runs after the session lock is released.
    m_imStarted = true;
    m_im->onQuit = [this](const QString&) { m_service->OnAddSession(session("after-quit")); };
    m_service->OnDeleteSession(m_service->OnAddSession(session("r2")));
    QCOMPARE(m_im->quits, QStringList { "r2" });
    QVERIFY(m_service->GetSession("after-quit"));
    QCOMPARE(m_events->count(25), 2);
    QVERIFY(m_persistence->calls().contains("delete:r2"));
}

void TestHVContextService::pluginCallbacksDoNotDeadlock()
{
    // The hooks use what the business plug-in may use: users and sessions.
    m_business->messageAdded = [this](HVMessage* m) {
        m_service->GetUser(m->getSenderId());
        m_service->OnAddSession(session("other-" + m->getSessionId()));
    };
    m_business->sessionAdded = [this](HVSession* s) {
        HVUser u;
        u.setID("member-of-" + s->getID());
        m_service->OnAddUser(u);
        m_service->GetSession(s->getID());
    };
    QFuture<void> done = QtConcurrent::run([this] { m_service->OnAddMessage(message("s1", "m1"), true); });
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 5000);
    QVERIFY(m_service->GetSession("other-s1"));
    QVERIFY(m_service->GetUser("member-of-s1"));
}

void TestHVContextService::pubSubBecomesNotice()
{
    m_service->OnPubSub({ { "seq", " 77 " }, { "content", "订单已支付" } });
    m_service->OnPubSub({ { "content", "no id" } });
    QCOMPARE(m_events->types(), QList<uint> { 23 });
    QCOMPARE(m_events->entries().first().id, QStringLiteral("77"));
    QVERIFY(m_service->GetNotifyMessage("77"));
    QCOMPARE(m_service->GetNotifyMessage("77")->getSessionId(), QStringLiteral("hv_sys_msg"));
}

void TestHVContextService::concurrentChangesFinish()
{
    constexpr int kThreads = 8;
    constexpr int kEach = 60;
    QThreadPool pool;
    pool.setMaxThreadCount(kThreads);
    m_imStarted = true;
    QList<QFuture<void>> futures;
    for (int t = 0; t < kThreads; ++t) {
        futures << QtConcurrent::run(&pool, [this, t] {
            for (int i = 0; i < kEach; ++i) {
                const QString s = QStringLiteral("s%1").arg(i % 5);
                m_service->OnAddMessage(message(s, QStringLiteral("t%1-%2").arg(t).arg(i)), true);
                HVMessage update = message(s, QStringLiteral("t%1-%2").arg(t).arg(i));
                update.setSendStatus(HVMessage::SendStatus(2));
                m_service->OnUpdateMessage(update);
                if (i % 20 == 19 && t == 0)
                    m_service->OnDeleteSession(m_service->GetSession(QStringLiteral("tmp%1").arg(i)));
                m_service->OnAddSession(session(QStringLiteral("tmp%1").arg(i)));
                m_service->OnUpdateSession(session(s), 1000);
            }
        });
    }
    for (auto& f : futures)
        f.waitForFinished();
    QCOMPARE(m_events->count(16), kThreads * kEach);
    QCOMPARE(m_events->count(17), kThreads * kEach);
    int stored = 0;
    for (int i = 0; i < 5; ++i)
        stored += m_service->GetHVMessageList(QStringLiteral("s%1").arg(i)).size();
    QCOMPARE(stored, kThreads * kEach);
}

// A room this home held lines of at login asks for what came after its
// newest one, a page of 100 at a time up to ten, then for its newest page;
// what lies between is told as left out. Each line is stored once, in one
// batch, and counted by the rule: no line was kept for the user, so what
// another computer took is not unread here.
void TestHVContextService::catchUpPagesForwardToItsBound()
{
    const qint64 held = kHeld;
    holdRoomAtLogin();
    FakeHistory history(held + 1000, 1100);
    m_service->SetRoomHistorySource(&history);
    m_events->clear();

    m_service->CatchUpRoom("room");
    QTRY_COMPARE(m_events->count(27), 1);
    // Each page after the first asks again from its last line's
    // millisecond, which others may share.
    QStringList asked { QStringLiteral("after %1").arg(held - 1) };
    int last = 99;
    for (int page = 1; page < 10; ++page, last += 99)
        asked << QStringLiteral("after %1").arg(history.timeOf(last) - 1);
    asked << QStringLiteral("newest 20");
    QCOMPARE(history.pagesAsked(), asked);
    QCOMPARE(history.leftOut(),
        QStringList { QStringLiteral("left out %1 %2").arg(history.timeOf(last)).arg(history.timeOf(1080)) });
    // The newest page's oldest millisecond may have been cut by the page:
    // it goes with the stretch left out, to come whole when that is read.
    QCOMPARE(m_service->GetHVMessageList("room").size(), 1 + last + 1 + 19);
    QVERIFY(m_service->GetHVMessage("room", QStringLiteral("h%1").arg(last)));
    QVERIFY(!m_service->GetHVMessage("room", "h1080"));
    QVERIFY(m_service->GetHVMessage("room", "h1081"));
    QVERIFY(!m_service->GetHVMessage("room", QStringLiteral("h%1").arg(last + 1)));
    QCOMPARE(m_service->GetSession("room")->getInc(), 0u);
    QCOMPARE(m_events->entries().constLast().id, QStringLiteral("room"));
    QCOMPARE(m_persistence->count("message:h0"), 1);
    QCOMPARE(m_persistence->count("message:h1099"), 1);
    QCOMPARE(m_persistence->count("message:old"), 0);

    // Asked once a run.
    m_service->CatchUpRoom("room");
    m_service->SetRoomHistorySource(nullptr);
    QCOMPARE(history.pagesAsked().size(), asked.size());
    QCOMPARE(m_events->count(27), 1);
}

// A room new here with no line kept for the user takes its newest line
// alone; the lines kept for her that come after it, older than that line,
// ask for the lines between once their burst is in, which came while she
// was away too: counted, each once. When the server kept that line too, it
// kept every line between: none is asked. Kept lines that come first ask
// for a page of the newest. The kept lines fill the store: their stretch is
// marked left out and what lies past its newest line owed, then asked from
// there.
void TestHVContextService::keptLineOlderThanTheCatchUpAsksForTheLinesBetween_data()
{
    QTest::addColumn<int>("keptTo");
    QTest::addColumn<bool>("keptFirst");
    QTest::addColumn<QStringList>("asked");
    const QString newest = QStringLiteral("newest 1");
    const QString page = QStringLiteral("newest 20");
    // The kept lines' stretch is marked with what lies past it: another
    // computer of hers may have taken lines between them.
    const QStringList past { QStringLiteral("left out the kept lines"), QStringLiteral("owed from the newest kept"),
        QStringLiteral("after from the newest kept"), QStringLiteral("fetched from the newest kept") };
    QTest::newRow("store full before the newest line") << 120 << false << QStringList { newest } + past;
    QTest::newRow("every line kept") << 150 << false << QStringList { newest } + past;
    QTest::newRow("kept first, store full before the newest page") << 120 << true << QStringList { page } + past;
    QTest::newRow("kept first, every line kept") << 150 << true << QStringList { page } + past;
}

void TestHVContextService::keptLineOlderThanTheCatchUpAsksForTheLinesBetween()
{
    QFETCH(int, keptTo);
    QFETCH(bool, keptFirst);
    QFETCH(QStringList, asked);
    m_service->OnAddSession(session("room"));
    FakeHistory history(1700000000000, 150);
    m_service->SetRoomHistorySource(&history);
    // The server kept lines from the 100th on for her, as many as its store
    // holds; they come in one burst, as a room's held lines do.
    m_service->SetKeptLineLimit(keptTo - 100);
    const auto deliverKept = [&] {
        HVContextServiceImpl::LineBurst burst(m_service.get());
        for (int n = 100; n < keptTo; ++n) {
            HVMessage kept = message("room", QStringLiteral("h%1").arg(n));
            kept.setTime(static_cast<unsigned long long>(history.timeOf(n)));
            kept.setDelay(true);
            kept.setKept(true);
            m_service->OnAddMessage(kept, false);
        }
    };
    // Asked past its newest kept line, not through the kept ones.
    const qint64 newestKept = history.timeOf(keptTo - 1);
    asked.replaceInStrings(QStringLiteral("left out the kept lines"),
        QStringLiteral("left out %1 %2").arg(history.timeOf(100)).arg(newestKept));
    asked.replaceInStrings(QStringLiteral("after from the newest kept"), QStringLiteral("after %1").arg(newestKept - 1));
    asked.replaceInStrings(QStringLiteral("from the newest kept"), QString::number(newestKept));
    // A mark's end and a fetch's are the clock's: not compared.
    const auto seen = [&history] {
        QStringList asks = history.asked();
        for (QString& ask : asks) {
            if (ask.startsWith(QLatin1String("owed ")) || ask.startsWith(QLatin1String("fetched ")))
                ask = ask.section(QLatin1Char(' '), 0, 1);
        }
        return asks;
    };
    if (keptFirst)
        deliverKept();
    m_service->CatchUpRoom("room");
    QTRY_VERIFY(m_events->count(27) >= 1);
    if (!keptFirst) {
        QCOMPARE(m_events->count(27), 1);
        QCOMPARE(m_service->GetHVMessageList("room").size(), 1);
        QVERIFY(m_service->GetHVMessage("room", "h149"));
        QCOMPARE(m_service->GetSession("room")->getInc(), 0u);
        deliverKept();
    }
    QTRY_COMPARE(seen(), asked);
    m_service->SetRoomHistorySource(nullptr);
    QCOMPARE(m_service->GetHVMessageList("room").size(), 50);
    QCOMPARE(m_service->GetSession("room")->getInc(), 50u);
    QCOMPARE(m_persistence->count("message:h100"), 1);
    QCOMPARE(m_persistence->count("message:h149"), 1);
}

// A list asks for every room it shows, each time it is made: a room asks
// its history once a run, and again only when its first answer failed or it
// was removed and added again. A room asked by itself with nothing due asks
// nothing either.
void TestHVContextService::roomsAskedAgainCatchUpOnlyWhatIsDue()
{
    HVMessage old = message("held", "old");
    old.setTime(1700000000000ull);
    old.setSendStatus(HVMessage::Sent);
    m_persistence->storedSessions.insert("held", session("held"));
    m_persistence->storedMessages["held"].insert("old", old);
    m_service->OnFinishedLogin(1, QString());
    m_service->OnAddSession(session("new"));
    m_service->OnAddSession(session("failing"));
    RoomsHistory history({ QStringLiteral("failing") });
    m_service->SetRoomHistorySource(&history);
    m_events->clear();
    const QStringList rooms { QStringLiteral("held"), QStringLiteral("new"), QStringLiteral("failing") };

    m_service->CatchUpRooms(rooms);
    QTRY_COMPARE(m_events->count(27), 3);
    QStringList asked = history.asked();
    std::sort(asked.begin(), asked.end());
    QCOMPARE(asked, QStringList({ "failing", "held", "new" }));
    QVERIFY(m_service->GetHVMessage("held", "held-new"));
    QVERIFY(m_service->GetHVMessage("new", "new-new"));

    m_service->CatchUpRooms(rooms);
    QTRY_COMPARE(m_events->count(27), 4);
    QCOMPARE(history.asked().constLast(), QStringLiteral("failing"));
    QVERIFY(m_service->GetHVMessage("failing", "failing-new"));

    m_service->CatchUpRooms(rooms);
    m_service->CatchUpRoom(QStringLiteral("held"));
    m_service->OnDeleteSession(m_service->GetSession("new"));
    m_service->OnAddSession(session("new"));
    m_service->CatchUpRooms(rooms);
    QTRY_COMPARE(m_events->count(27), 5);
    m_service->SetRoomHistorySource(nullptr);
    QCOMPARE(history.asked().size(), 5);
    QCOMPARE(history.asked().constLast(), QStringLiteral("new"));
    QCOMPARE(m_events->count(27), 5);
}

void TestHVContextService::holdRoomAtLogin(const QList<HVMessage>& more)
{
    HVMessage old = message("room", "old");
    old.setTime(static_cast<unsigned long long>(kHeld));
    old.setSendStatus(HVMessage::Sent);
    m_persistence->storedSessions.insert("room", session("room"));
    m_persistence->storedMessages["room"].insert("old", old);
    for (const HVMessage& line : more)
        m_persistence->storedMessages["room"].insert(line.getID(), line);
    m_service->OnFinishedLogin(1, QString());
}

void TestHVContextService::deliver(const FakeHistory& history, int from, int to, bool kept)
{
    HVContextServiceImpl::LineBurst burst(m_service.get());
    for (int n = from; n < to; ++n) {
        HVMessage line = message("room", QStringLiteral("h%1").arg(n));
        line.setTime(static_cast<unsigned long long>(history.timeOf(n)));
        line.setSendStatus(HVMessage::Sent);
        line.setDelay(kept);
        line.setKept(kept);
        m_service->OnAddMessage(line, false);
    }
}

void TestHVContextService::catchUpPagesFromTheNewestLineTheServerDated_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("time");
    const qint64 later = kHeld + 30 * 1000;
    const qint64 ahead = QDateTime::currentMSecsSinceEpoch() + 3 * 24 * 3600 * 1000LL;
    QTest::newRow("my line that failed to go") << "1001" << int(HVMessage::SendFailed) << later;
    QTest::newRow("a notice made here") << "1001" << int(HVMessage::Sending) << later;
    QTest::newRow("a line dated by a clock ahead") << "peer" << int(HVMessage::Sent) << ahead;
}

// The room asks what came after the newest line the server dated: a line
// that never went, or one dated past the clock, would skip what another
// computer took before it.
void TestHVContextService::catchUpPagesFromTheNewestLineTheServerDated()
{
    QFETCH(QString, sender);
    QFETCH(int, status);
    QFETCH(qint64, time);
    HVMessage local = message("room", "local", sender);
    local.setTime(static_cast<unsigned long long>(time));
    local.setSendStatus(static_cast<HVMessage::SendStatus>(status));
    holdRoomAtLogin({ local });
    FakeHistory history(kHeld + 1000, 59);
    m_service->SetRoomHistorySource(&history);

    m_service->CatchUpRoom("room");
    QTRY_COMPARE(m_events->count(27), 1);
    m_service->SetRoomHistorySource(nullptr);
    QCOMPARE(history.pagesAsked().value(0), QStringLiteral("after %1").arg(kHeld - 1));
    QCOMPARE(m_service->GetHVMessageList("room").size(), 2 + 59);
    QVERIFY(m_service->GetHVMessage("room", "h0"));
    QVERIFY(m_service->GetHVMessage("room", "h58"));
}

void TestHVContextService::aFailedPageLeavesAGapAskedAgainWithTheRoom_data()
{
    QTest::addColumn<bool>("newestFails");
    QTest::newRow("the newest page comes") << false;
    QTest::newRow("the newest page fails too") << true;
}

// The service fails after the first page: what was not fetched is marked
// left out, and the room asks for it again when it is asked again (as the
// connection comes back); then the mark goes, every line held once.
void TestHVContextService::aFailedPageLeavesAGapAskedAgainWithTheRoom()
{
    QFETCH(bool, newestFails);
    holdRoomAtLogin();
    FakeHistory history(kHeld + 1000, 300);
    history.answerOnly(1, newestFails);
    m_service->SetRoomHistorySource(&history);

    m_service->CatchUpRoom("room");
    QTRY_COMPARE(m_events->count(27), 1);
    QTRY_COMPARE(m_service->GetHVMessageList("room").size(), newestFails ? 1 + 100 : 1 + 100 + 19);
    const QStringList leftOut = history.leftOut();
    QCOMPARE(leftOut.size(), 1);
    const QString from = QStringLiteral("left out %1 ").arg(history.timeOf(99));
    QVERIFY2(leftOut.first().startsWith(from), qPrintable(leftOut.first()));
    if (!newestFails)
        QCOMPARE(leftOut.first(), from + QString::number(history.timeOf(280)));

    history.answerOnly(-1);
    m_service->CatchUpRooms({ QStringLiteral("room") });
    QTRY_COMPARE(m_events->count(27), 2);
    QTRY_COMPARE(m_service->GetHVMessageList("room").size(), 1 + 300);
    for (int n = 0; n < 300; ++n)
        QVERIFY(m_service->GetHVMessage("room", QStringLiteral("h%1").arg(n)));
    QCOMPARE(history.asked().filter(QStringLiteral("fetched %1 ").arg(history.timeOf(99))).size(), 1);
    QCOMPARE(history.leftOut(), QStringList());
    QCOMPARE(m_service->GetSession("room")->getInc(), 0u);

    // In: nothing is asked again.
    const int asked = history.asked().size();
    m_service->CatchUpRooms({ QStringLiteral("room") });
    m_service->SetRoomHistorySource(nullptr);
    QCOMPARE(history.asked().size(), asked);
}

// Lines of one millisecond about a page, far more, or the widest page: the
// pages go on inside it, none dropped; what no page can bring of it is left
// out from its time on, marked.
void TestHVContextService::aMillisecondOfMoreLinesThanAPageComesWhole_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("whole");
    QTest::newRow("a page less one") << 99 << true;
    QTest::newRow("a page") << 100 << true;
    QTest::newRow("a page and one") << 101 << true;
    QTest::newRow("250") << 250 << true;
    QTest::newRow("more than ten pages") << 2000 << true;
    QTest::newRow("the widest page less one") << RoomHistoryPager::kWidest - 1 << true;
    QTest::newRow("the widest page and one") << RoomHistoryPager::kWidest + 1 << false;
}

void TestHVContextService::aMillisecondOfMoreLinesThanAPageComesWhole()
{
    QFETCH(int, width);
    QFETCH(bool, whole);
    holdRoomAtLogin();
    FakeHistory history(kHeld + 1000, width + 150);
    history.burst(50, 49 + width);
    m_service->SetRoomHistorySource(&history);
    m_service->CatchUpRoom("room");
    QTRY_COMPARE(m_events->count(27), 1);
    m_service->SetRoomHistorySource(nullptr);
    const QStringList leftOut = history.leftOut();
    if (whole) {
        QCOMPARE(m_service->GetHVMessageList("room").size(), 1 + width + 150);
        QVERIFY(leftOut.isEmpty());
        return;
    }
    QCOMPARE(leftOut.size(), 1);
    const qint64 after = leftOut.constFirst().section(QLatin1Char(' '), 2, 2).toLongLong();
    const qint64 before = leftOut.constFirst().section(QLatin1Char(' '), 3, 3).toLongLong();
    QCOMPARE(after, history.timeOf(50));
    for (int n = 0; n < width + 150; ++n) {
        const qint64 time = history.timeOf(n);
        QVERIFY2(m_service->GetHVMessage("room", QStringLiteral("h%1").arg(n)) || (time >= after && time <= before),
            qPrintable(QString::number(n)));
    }
}

// A service that answers more than asked, lines before what was asked, and
// a line dated centuries ahead: a page takes at most what it asked, after
// what it asked, no later than the clock allows.
void TestHVContextService::historyAnswersAreTakenOnlyAsAsked()
{
    holdRoomAtLogin();
    LooseHistory history(kHeld + 1, 20000);
    m_service->SetRoomHistorySource(&history);
    m_service->CatchUpRoom("room");
    QTRY_COMPARE(m_events->count(27), 1);
    m_service->SetRoomHistorySource(nullptr);
    const QList<HVMessage*> held = m_service->GetHVMessageList("room");
    // Ten forward pages and the newest page.
    QVERIFY2(held.size() <= 1 + 10 * 100 + 20, qPrintable(QString::number(held.size())));
    QVERIFY(m_service->GetHVMessage("room", "x0"));
    QVERIFY(m_service->GetHVMessage("room", "x19999"));
    QVERIFY(!m_service->GetHVMessage("room", "ahead"));
    const qint64 latest = ServerClock::latest();
    for (const HVMessage* line : held)
        QVERIFY(static_cast<qint64>(line->getTime()) <= latest);
}

// The window never waits on a catch-up: its lines are judged and merged on
// the catch-up's threads.
void TestHVContextService::catchUpMergesOffTheGuiThread()
{
    QMutex lock;
    QSet<QThread*> threads;
    m_business->filter = [&](HVMessage*) {
        QMutexLocker locked(&lock);
        threads.insert(QThread::currentThread());
        return true;
    };
    holdRoomAtLogin();
    FakeHistory history(kHeld + 1000, 30);
    m_service->SetRoomHistorySource(&history);
    m_service->CatchUpRoom("room");
    QTRY_COMPARE(m_events->count(27), 1);
    m_service->SetRoomHistorySource(nullptr);
    QCOMPARE(m_service->GetHVMessageList("room").size(), 1 + 30);
    QMutexLocker locked(&lock);
    QVERIFY(!threads.isEmpty());
    QVERIFY(!threads.contains(QCoreApplication::instance()->thread()));
    m_business->filter = [](HVMessage*) { return true; };
}

// She leaves a room just as its catch-up stores what it brought: nothing of
// it is stored after the room is gone (such rows came back with the room).
void TestHVContextService::aRoomLeftWhileItsCatchUpSavesGetsNoRows()
{
    holdRoomAtLogin();
    FakeHistory history(kHeld + 1000, 30);
    QSemaphore left;
    std::atomic_bool once { false };
    m_persistence->onSaveMessage = [&](HVMessage* message) {
        if (message->getID() != QLatin1String("h0") || once.exchange(true))
            return;
        // Left on the window's thread while this line is being stored; a
        // leaving that waits for the store is given a moment, no more.
        QMetaObject::invokeMethod(
            this,
            [&] {
                m_service->OnDeleteSession(m_service->GetSession("room"));
                left.release();
            },
            Qt::QueuedConnection);
        left.tryAcquire(1, 500);
    };
    m_service->SetRoomHistorySource(&history);
    m_service->CatchUpRoom("room");
    QTRY_VERIFY(m_events->count(27) > 0);
    QTRY_VERIFY(!m_service->GetSession("room"));
    m_service->SetRoomHistorySource(nullptr);
    m_persistence->onSaveMessage = nullptr;
    const QStringList calls = m_persistence->calls();
    const int deleted = calls.indexOf(QStringLiteral("delete:room"));
    QVERIFY(deleted >= 0);
    QVERIFY(once.load());
    for (int i = deleted + 1; i < calls.size(); ++i) {
        QVERIFY2(!calls.at(i).startsWith(QLatin1String("message:h")), qPrintable(calls.at(i)));
        QVERIFY2(calls.at(i) != QLatin1String("session:room"), qPrintable(calls.at(i)));
    }
}

// The server kept lines of a room, as many as its store holds, and refused
// those after them: the room asks past its newest kept line, not through
// what it kept, marks that stretch owed first, and counts every line that
// came however many, on a new home as on one that held the room before.
// Her other computer may have taken lines between the kept ones, which
// nothing she is given tells apart: the stretch they span stays marked,
// for a page to bring what it lacks, and what another computer took does
// not count.
void TestHVContextService::aFullStoreIsPagedPastItsNewestKeptLine_data()
{
    // Of the room's 1,500 lines, the store kept the first this many.
    QTest::addColumn<int>("kept");
    // Lines her other computer took, from the kept lines' fourth on.
    QTest::addColumn<int>("taken");
    QTest::addColumn<bool>("returning");
    for (const bool returning : { false, true }) {
        const char* home = returning ? "a returning home" : "a new home";
        QTest::addRow("%s", home) << 1200 << 0 << returning;
        // More than the catch-up's pages bring at once.
        QTest::addRow("%s, more refused than a catch-up's bound", home) << 100 << 0 << returning;
        QTest::addRow("%s, another computer took lines between the kept ones", home) << 1200 << 50 << returning;
        QTest::addRow("%s, another computer took lines amid few kept ones", home) << 100 << 5 << returning;
    }
}

void TestHVContextService::aFullStoreIsPagedPastItsNewestKeptLine()
{
    QFETCH(int, kept);
    QFETCH(int, taken);
    QFETCH(bool, returning);
    const int refused = 1500 - kept - taken;
    const int takenFrom = kept / 4;
    const int newestKept = kept + taken - 1;
    if (returning)
        holdRoomAtLogin();
    else
        m_service->OnAddSession(session("room"));
    FakeHistory history(kHeld + 1000, 1500);
    m_service->SetKeptLineLimit(kept);
    // Those with lines another computer took go as a login does: the room's
    // catch-up waits for the end of the kept lines.
    const bool login = taken > 0;
    if (login) {
        m_service->SetRoomHistorySource(&history);
        m_service->KeptLinesComing(true);
        m_service->CatchUpRoom("room");
    }
    deliver(history, 0, takenFrom, true);
    deliver(history, takenFrom + taken, newestKept + 1, true);
    if (login) {
        m_service->KeptLinesComing(false);
    } else {
        m_service->SetRoomHistorySource(&history);
        m_service->CatchUpRoom("room");
    }
    QTRY_COMPARE(m_service->GetHVMessageList("room").size(), (returning ? 1 : 0) + kept + refused);
    QTRY_VERIFY(!history.asked().filter(QStringLiteral("fetched %1 ").arg(history.timeOf(newestKept))).isEmpty());
    m_service->SetRoomHistorySource(nullptr);
    // What the other computer took is not fetched, but marked for a page.
    for (int n = takenFrom; n < takenFrom + taken; ++n) {
        QVERIFY(!m_service->GetHVMessage("room", QStringLiteral("h%1").arg(n)));
        QVERIFY2(history.leftOutHolds(history.timeOf(n)), qPrintable(history.leftOut().join(QLatin1Char('\n'))));
    }
    const QStringList asked = history.asked();
    const QString past = QStringLiteral("after %1").arg(history.timeOf(newestKept) - 1);
    QVERIFY2(asked.contains(past), qPrintable(asked.join(QLatin1Char('\n'))));
    // Marked before it is asked; nothing else asked through the kept lines.
    const int marked = asked.indexOf(QRegularExpression(QStringLiteral("owed %1 .*").arg(history.timeOf(newestKept))));
    QVERIFY2(marked >= 0 && marked < asked.indexOf(past), qPrintable(asked.join(QLatin1Char('\n'))));
    for (const QString& ask : asked.filter(QStringLiteral("after "))) {
        const qint64 after = ask.section(QLatin1Char(' '), 1).toLongLong();
        QVERIFY2(after < history.timeOf(0) || after >= history.timeOf(newestKept) - 1, qPrintable(ask));
    }
    // The kept lines' stretch, marked before it is asked past, at a login
    // before anything is (a returning home's from its newest line held,
    // which its first page takes off up to the oldest kept line); in the
    // end only that.
    const QString keptStretch = QStringLiteral("left out %1 %2").arg(history.timeOf(0)).arg(history.timeOf(newestKept));
    const QString keptMark = login && returning
        ? QStringLiteral("left out %1 %2").arg(kHeld).arg(history.timeOf(newestKept))
        : keptStretch;
    QVERIFY2(asked.indexOf(keptMark) >= 0 && asked.indexOf(keptMark) < asked.indexOf(past),
        qPrintable(asked.join(QLatin1Char('\n'))));
    if (login)
        QVERIFY2(history.pagesAsked().isEmpty() || asked.indexOf(keptMark) < asked.indexOf(history.pagesAsked().first()),
            qPrintable(asked.join(QLatin1Char('\n'))));
    QCOMPARE(history.leftOut(), QStringList { keptStretch });
    QCOMPARE(m_service->GetSession("room")->getInc(), unsigned(kept + refused));
    // Scrolled to, the mark's page brings what the other computer took: read
    // there, it does not count here.
    QList<HVMessage> scrolled;
    for (int n = takenFrom; n < takenFrom + taken; ++n) {
        HVMessage line = message("room", QStringLiteral("h%1").arg(n));
        line.setTime(static_cast<unsigned long long>(history.timeOf(n)));
        line.setSendStatus(HVMessage::Sent);
        line.setDelay(true);
        scrolled << line;
    }
    m_service->OnBatchAddGapMessage(scrolled);
    QCOMPARE(m_service->GetHVMessageList("room").size(), (returning ? 1 : 0) + kept + refused + taken);
    QCOMPARE(m_service->GetSession("room")->getInc(), unsigned(kept + refused));
}

// The server's store dates a kept line to the whole second; the line taken
// live before it may carry that second's milliseconds.
void TestHVContextService::aLineKeptInTheSecondOfTheNewestLiveOneComesAfterIt_data()
{
    QTest::addColumn<qint64>("liveAt");
    QTest::addColumn<qint64>("keptAt");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("kept in the live line's second") << kHeld + 51 << kHeld << true << kHeld + 51;
    QTest::newRow("kept in a later second") << kHeld + 51 << kHeld + 1000 << true << kHeld + 1000;
    QTest::newRow("kept in an earlier second") << kHeld + 1051 << kHeld << true << kHeld;
    QTest::newRow("kept stamp to the millisecond") << kHeld + 51 << kHeld + 7 << true << kHeld + 7;
    QTest::newRow("history, not kept") << kHeld + 51 << kHeld << false << kHeld;
    QTest::newRow("no live line") << qint64(0) << kHeld << true << kHeld;
}

void TestHVContextService::aLineKeptInTheSecondOfTheNewestLiveOneComesAfterIt()
{
    QFETCH(qint64, liveAt);
    QFETCH(qint64, keptAt);
    QFETCH(bool, kept);
    QFETCH(qint64, expected);
    m_service->OnAddSession(session("chat"));
    if (liveAt > 0) {
        HVMessage live = message("chat", "live");
        live.setTime(static_cast<unsigned long long>(liveAt));
        m_service->OnAddMessage(live, true);
    }
    HVMessage later = message("chat", "later");
    later.setTime(static_cast<unsigned long long>(keptAt));
    later.setDelay(true);
    later.setKept(kept);
    m_service->OnAddMessage(later, true);
    const HVMessage* held = m_service->GetHVMessage("chat", "later");
    QVERIFY(held);
    QCOMPARE(static_cast<qint64>(held->getTime()), expected);
}

// Bob's line h0 came live; the next, h1, went down with her connection; the
// server kept the third, h2, dated to its second, so it stands at the live
// line's time. The room's history brings all three to the millisecond: the
// kept line comes last again, in memory and in the store, where it is
// written again after h1.
void TestHVContextService::aHeldLineTheHistoryDatesAnewIsStoredWithItsTime()
{
    m_service->OnAddSession(session("room"));
    FakeHistory history(kHeld, 3);
    for (int n = 0; n < 3; ++n)
        history.dateAt(n, kHeld + 100 + 300 * n);
    HVMessage live = message("room", "h0");
    live.setTime(static_cast<unsigned long long>(history.timeOf(0)));
    m_service->OnAddMessage(live, true);
    HVMessage kept = message("room", "h2");
    kept.setDelay(true);
    kept.setKept(true);
    m_service->OnAddMessage(kept, true);
    QCOMPARE(static_cast<qint64>(m_service->GetHVMessage("room", "h2")->getTime()), history.timeOf(0));

    QMutex lock;
    QList<QPair<QString, qint64>> saved;
    m_persistence->onSaveMessage = [&](HVMessage* stored) {
        QMutexLocker locker(&lock);
        saved << qMakePair(stored->getID(), qint64(stored->getTime()));
    };
    m_service->SetRoomHistorySource(&history);
    m_service->CatchUpRoom("room");
    QTRY_COMPARE(m_events->count(27), 1);
    m_service->SetRoomHistorySource(nullptr);
    m_persistence->onSaveMessage = nullptr;

    QStringList order;
    for (const HVMessage* line : inHeldOrder(m_service->GetHVMessageList("room")))
        order << line->getID();
    QCOMPARE(order, (QStringList { "h0", "h1", "h2" }));
    // The live line's time stands: it is not written again.
    using Saved = QList<QPair<QString, qint64>>;
    QCOMPARE(saved, (Saved { { "h1", history.timeOf(1) }, { "h2", history.timeOf(2) } }));
}

// Her stream drops while the server writes lines into it: those it wrote
// and this home had not read are gone with it, and the next stream brings
// what was kept for her meanwhile, newer than them. The stretch from the
// newest line the server dated at the drop is marked owed at once, asked
// once the next stream's kept lines are in, and its lines count as the
// dropped stream's would have: every line held and counted once.
void TestHVContextService::aDroppedStreamLosesNoLine_data()
{
    QTest::addColumn<bool>("caughtUp");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("returned");
    // Her catch-up waits for the kept lines; the rooms were not entered yet.
    QTest::newRow("in the login's kept lines") << false << 100 << 1500 << 60 << false;
    // The room's catch-up ran; it is entered again once the kept lines end.
    QTest::newRow("in a burst taken live") << true << 100 << 12 << 30 << true;
    QTest::newRow("with nothing in flight") << true << 40 << 0 << 5 << true;
}

void TestHVContextService::aDroppedStreamLosesNoLine()
{
    QFETCH(bool, caughtUp);
    QFETCH(int, before);
    QFETCH(int, lost);
    QFETCH(int, after);
    QFETCH(bool, returned);
    const int total = before + lost + after;
    holdRoomAtLogin();
    FakeHistory history(kHeld + 1000, total);
    m_service->SetRoomHistorySource(&history);
    if (caughtUp) {
        history.writtenUpTo(0);
        m_service->CatchUpRoom("room");
        QTRY_COMPARE(m_events->count(27), 1);
        history.writtenUpTo(before);
        deliver(history, 0, before, false);
    } else {
        m_service->KeptLinesComing(true);
        m_service->CatchUpRoom("room");
        deliver(history, 0, before, true);
    }
    const int askedAtDrop = history.asked().size();
    m_service->StreamEnded(caughtUp);
    history.writtenUpTo(-1);
    m_service->KeptLinesComing(true);
    // Marked at once, before anything is asked.
    const QStringList marked = history.asked().mid(askedAtDrop);
    QVERIFY2(!marked.isEmpty() && marked.first().startsWith(QStringLiteral("owed %1 ").arg(history.timeOf(before - 1))),
        qPrintable(marked.join(QLatin1Char('\n'))));
    QVERIFY2(marked.filter(QStringLiteral("after ")).isEmpty(), qPrintable(marked.join(QLatin1Char('\n'))));
    deliver(history, before + lost, total, true);
    m_service->KeptLinesComing(false);
    if (returned)
        QVERIFY(m_service->CatchUpAfterReturn("room"));

    QTRY_COMPARE(m_service->GetHVMessageList("room").size(), 1 + total);
    QTRY_VERIFY(history.asked().filter(QStringLiteral("fetched %1 ").arg(history.timeOf(before - 1))).size() == 1);
    m_service->SetRoomHistorySource(nullptr);
    for (int n = 0; n < total; ++n)
        QVERIFY2(m_service->GetHVMessage("room", QStringLiteral("h%1").arg(n)), qPrintable(QString::number(n)));
    QCOMPARE(m_service->GetSession("room")->getInc(), unsigned(total));
    // A lost line is stored once too.
    if (lost > 0)
        QCOMPARE(m_persistence->count(QStringLiteral("message:h%1").arg(before)), 1);
}

// The stream drops amid the login's kept lines, before any catch-up ran, and
// she quits before the next one: the lines between the kept ones, which
// another computer of hers took, are inside a mark, as the room's first
// pass would have marked them before asking.
void TestHVContextService::aStreamThatEndsBeforeTheCatchUpRanMarksItsStretch_data()
{
    QTest::addColumn<bool>("heldAtLogin");
    QTest::newRow("a room new here") << false;
    QTest::newRow("a room held at login") << true;
}

void TestHVContextService::aStreamThatEndsBeforeTheCatchUpRanMarksItsStretch()
{
    QFETCH(bool, heldAtLogin);
    if (heldAtLogin)
        holdRoomAtLogin();
    else
        m_service->OnAddSession(session("room"));
    FakeHistory history(kHeld + 1000, 3);
    m_service->SetRoomHistorySource(&history);
    m_service->KeptLinesComing(true);
    m_service->CatchUpRoom("room");
    // h1 went to her other computer.
    deliver(history, 0, 1, true);
    deliver(history, 2, 3, true);
    m_service->StreamEnded(false);
    m_service->SetRoomHistorySource(nullptr);

    const qint64 taken = history.timeOf(1);
    bool marked = false;
    for (const QString& mark : history.asked()) {
        const QStringList parts = mark.split(QLatin1Char(' '));
        const bool stretch = mark.startsWith(QLatin1String("left out ")) || mark.startsWith(QLatin1String("owed "));
        if (stretch && parts.value(parts.size() - 2).toLongLong() < taken && parts.constLast().toLongLong() > taken)
            marked = true;
    }
    QVERIFY2(marked, qPrintable(history.asked().join(QLatin1Char('\n'))));
}

// Her stream drops while a page is read, and the page holds a line posted
// after the drop, which the server keeps for her. She quits before the next
// stream; at the next start that stream brings the line kept: it counts.
void TestHVContextService::aLineKeptWhileAPageWasReadCountsWhenItComesInTheNextRun()
{
    holdRoomAtLogin();
    m_persistence->onSaveMessage = [this](HVMessage* saved) {
        HVMessage row;
        row.copy(*saved);
        row.setID(saved->getID());
        m_persistence->storedMessages[saved->getSessionId()].insert(row.getID(), row);
    };
    FakeHistory history(QDateTime::currentMSecsSinceEpoch() + 60 * 1000, 1);
    history.onNextPage = [this] { m_service->StreamEnded(); };
    m_service->SetRoomHistorySource(&history);
    m_service->CatchUpRoom("room");
    QTRY_COMPARE(m_events->count(27), 1);
    m_service->SetRoomHistorySource(nullptr);

    startService();
    m_service->OnFinishedLogin(1, QString());
    m_service->KeptLinesComing(true);
    deliver(history, 0, 1, true);
    m_service->KeptLinesComing(false);
    QVERIFY(m_service->GetHVMessage("room", "h0"));
    QCOMPARE(m_service->GetSession("room")->getInc(), 1u);
}

// A room new here whose one kept line is the oldest of a millisecond of
// more lines than its newest page holds (another computer of hers took the
// rest): the lines of that millisecond the page does not hold stay marked.
void TestHVContextService::aNewestPageCutInsideItsOldestMillisecondLeavesTheRestMarked()
{
    m_service->OnAddSession(session("room"));
    FakeHistory history(kHeld + 1000, 25);
    history.burst(0, 24);
    m_service->SetRoomHistorySource(&history);
    m_service->KeptLinesComing(true);
    m_service->CatchUpRoom("room");
    deliver(history, 0, 1, true);
    m_service->KeptLinesComing(false);
    QTRY_VERIFY(m_events->count(27) >= 1);
    m_service->WaitForCatchUps();
    m_service->SetRoomHistorySource(nullptr);

    const qint64 burst = history.timeOf(0);
    for (int n = 1; n < 25; ++n) {
        if (m_service->GetHVMessage("room", QStringLiteral("h%1").arg(n)))
            continue;
        const QStringList marks = history.leftOut();
        QVERIFY2(std::any_of(marks.cbegin(), marks.cend(),
                     [burst](const QString& mark) {
                         const QStringList parts = mark.split(QLatin1Char(' '));
                         return parts.value(2).toLongLong() <= burst && parts.value(3).toLongLong() >= burst;
                     }),
            qPrintable(QStringLiteral("h%1: %2").arg(n).arg(history.asked().join(QLatin1Char('\n')))));
    }
}

// The program may end at any room's first page (its exit deadline past):
// by then each room whose kept lines are stored has the stretch its first
// pass proves marked, though more rooms wait than threads run them. The
// next run pages from the newest kept line; what came before it, taken by
// another computer of hers, is reached only through the mark.
void TestHVContextService::everyRoomsStretchIsMarkedBeforeAnyRoomAsks()
{
    constexpr int kRooms = 9;
    QStringList rooms;
    for (int n = 0; n < kRooms; ++n) {
        const QString id = QStringLiteral("room%1").arg(n);
        HVMessage old = message(id, QStringLiteral("old%1").arg(n));
        old.setTime(static_cast<unsigned long long>(kHeld));
        old.setSendStatus(HVMessage::Sent);
        m_persistence->storedSessions.insert(id, session(id));
        m_persistence->storedMessages[id].insert(old.getID(), old);
        rooms << id;
    }
    m_service->OnFinishedLogin(1, QString());
    FakeHistory history(kHeld + 1000, 2);
    QStringList atFirstPage;
    history.onNextPage = [&history, &atFirstPage] { atFirstPage = history.asked(); };
    m_service->SetRoomHistorySource(&history);
    m_service->KeptLinesComing(true);
    m_service->CatchUpRooms(rooms);
    {
        // The first line of each room went to her other computer.
        HVContextServiceImpl::LineBurst burst(m_service.get());
        for (const QString& id : qAsConst(rooms)) {
            HVMessage kept = message(id, QStringLiteral("h1"));
            kept.setTime(static_cast<unsigned long long>(history.timeOf(1)));
            kept.setSendStatus(HVMessage::Sent);
            kept.setDelay(true);
            kept.setKept(true);
            m_service->OnAddMessage(kept, false);
        }
    }
    m_service->KeptLinesComing(false);
    m_service->WaitForCatchUps();
    m_service->SetRoomHistorySource(nullptr);
    QVERIFY(!atFirstPage.isEmpty());
    QVERIFY2(atFirstPage.filter(QStringLiteral("left out %1 ").arg(kHeld)).size() >= kRooms,
        qPrintable(atFirstPage.join(QLatin1Char('\n'))));
}

// An earlier run's login marked what came after the room's newest line
// left out, its kept lines in (another computer of hers took those lines),
// and ended before its pages were in. This run's first stream drops before
// its first kept line: what came after that mark was kept for her and
// counts, what the mark holds does not; a stretch owed before it counts by
// its own mark.
void TestHVContextService::aStreamEndingBeforeItsKeptLinesCountsNoLineAnEarlierRunJudged_data()
{
    QTest::addColumn<bool>("owedFirst");
    QTest::addColumn<unsigned>("unread");
    QTest::newRow("left out") << false << 1u;
    QTest::newRow("owed, then left out") << true << 2u;
}

void TestHVContextService::aStreamEndingBeforeItsKeptLinesCountsNoLineAnEarlierRunJudged()
{
    QFETCH(bool, owedFirst);
    QFETCH(unsigned, unread);
    holdRoomAtLogin();
    FakeHistory history(kHeld + 1000, 4);
    if (owedFirst)
        history.owe(kHeld, history.timeOf(0));
    history.LinesLeftOut("room", owedFirst ? history.timeOf(0) : kHeld, history.timeOf(2));
    m_service->SetRoomHistorySource(&history);
    m_service->KeptLinesComing(true);
    m_service->CatchUpRoom("room");
    m_service->StreamEnded(false);
    m_service->KeptLinesComing(true);
    m_service->KeptLinesComing(false);
    QVERIFY(m_service->CatchUpAfterReturn("room"));
    QTRY_COMPARE(m_service->GetHVMessageList("room").size(), 1 + 4);
    m_service->WaitForCatchUps();
    m_service->SetRoomHistorySource(nullptr);
    QCOMPARE(m_service->GetSession("room")->getInc(), unread);
}

// A run before was cut short (quit, restart) while its catch-up paged a
// stretch owed to her: the next run reads the mark, fetches the stretch and
// counts its lines, once each.
void TestHVContextService::anOwedStretchIsFetchedAndCountedInALaterRun()
{
    FakeHistory history(kHeld + 1000, 300);
    QList<HVMessage> held;
    for (int n = 0; n < 300; ++n) {
        if (n > 49 && n < 250)
            continue;
        HVMessage line = message("room", QStringLiteral("h%1").arg(n));
        line.setTime(static_cast<unsigned long long>(history.timeOf(n)));
        line.setSendStatus(HVMessage::Sent);
        held << line;
    }
    holdRoomAtLogin(held);
    history.owe(history.timeOf(49), history.timeOf(250));
    m_service->SetRoomHistorySource(&history);

    m_service->CatchUpRoom("room");
    QTRY_COMPARE(m_service->GetHVMessageList("room").size(), 1 + 300);
    QTRY_VERIFY(!history.asked().filter(QStringLiteral("fetched %1 ").arg(history.timeOf(49))).isEmpty());
    m_service->SetRoomHistorySource(nullptr);
    QCOMPARE(m_service->GetSession("room")->getInc(), 200u);
    QCOMPARE(m_persistence->count("message:h50"), 1);
    QCOMPARE(m_persistence->count("message:h249"), 1);
}

// The room's catch-up asked its lines between while the first part of the
// kept lines was in and the store looked short: those pages went through
// what it kept and ended at their bound. Once the rest fill the store, what
// it refused past the newest kept line is asked and counts.
void TestHVContextService::aStoreFillingAfterItsLinesBetweenWereAskedIsPagedPastItsNewestKeptLine()
{
    m_service->OnAddSession(session("room"));
    FakeHistory history(1700000000000, 1500);
    m_service->SetKeptLineLimit(1200);
    m_service->SetRoomHistorySource(&history);
    m_service->CatchUpRoom("room");
    QTRY_COMPARE(m_events->count(27), 1);
    const auto keep = [&](int from, int to) {
        HVContextServiceImpl::LineBurst burst(m_service.get());
        for (int n = from; n < to; ++n) {
            HVMessage kept = message("room", QStringLiteral("h%1").arg(n));
            kept.setTime(static_cast<unsigned long long>(history.timeOf(n)));
            kept.setDelay(true);
            kept.setKept(true);
            m_service->OnAddMessage(kept, false);
        }
    };
    keep(0, 200);
    QTRY_COMPARE(m_events->count(27), 2);
    QVERIFY(!history.asked().filter(QStringLiteral("left out")).isEmpty());
    keep(200, 1200);
    QTRY_COMPARE(m_service->GetHVMessageList("room").size(), 1500);
    QTRY_COMPARE(m_service->GetSession("room")->getInc(), 1500u);
    m_service->SetRoomHistorySource(nullptr);
    QVERIFY2(history.asked().contains(QStringLiteral("after %1").arg(history.timeOf(1199) - 1)),
        qPrintable(history.asked().join(QLatin1Char('\n'))));
}

// The server's store is full at a room's second line, and the third, which
// it refused, was posted in the same millisecond. Asked while the kept lines
// come, the history's newest line would be held first and the kept line of
// its millisecond would then stand after it, as the room's newest.
void TestHVContextService::aRoomsHistoryWaitsForTheKeptLines()
{
    m_service->OnAddSession(session("room"));
    FakeHistory history(1700000000000, 3);
    history.burst(1, 2);
    m_service->SetKeptLineLimit(2);
    m_service->SetRoomHistorySource(&history);
    m_service->KeptLinesComing(true);
    m_service->CatchUpRoom("room");
    QVERIFY2(!QTest::qWaitFor([&] { return !history.asked().isEmpty(); }, 300),
        qPrintable(history.asked().join(QLatin1Char('\n'))));
    {
        HVContextServiceImpl::LineBurst burst(m_service.get());
        for (int n = 0; n < 2; ++n) {
            HVMessage kept = message("room", QStringLiteral("h%1").arg(n));
            kept.setTime(static_cast<unsigned long long>(history.timeOf(n)));
            kept.setDelay(true);
            kept.setKept(true);
            m_service->OnAddMessage(kept, false);
        }
    }
    m_service->KeptLinesComing(false);
    QTRY_VERIFY(m_events->count(27) >= 1);
    m_service->SetRoomHistorySource(nullptr);
    HVSession* room = m_service->GetSession("room");
    QCOMPARE(m_service->GetHVMessageList("room").size(), 3);
    QCOMPARE(room->getLastMessage()->getID(), QStringLiteral("h2"));
    QCOMPARE(room->getInc(), 3u);
}

QTEST_GUILESS_MAIN(TestHVContextService)
#include "tst_hvcontextservice.moc"
