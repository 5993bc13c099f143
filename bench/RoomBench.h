// What the room benchmarks share: a chat platform with its store and a room
// service answering from rooms of generated lines, rooms held as a returning
// login's catch-up leaves them, and a meter of the GUI thread's stalls.
#pragma once

#include "BenchPairs.h"
#include "QuietHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ApiServiceBase.h"
#include "CMsgChatView.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "DefaultPersistenceService.h"
#include "FakeRestServer.h"
#include "GeneratedLine.h"
#include "HVCodecImpl.h"
#include "HVConfiger.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVSessionListManager.h"
#include "HVUser.h"
#include "IContextService.h"
#include "MsgRecordsBody.h"
#include "SessionData.h"

namespace roombench {

constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
constexpr qint64 kStart = 1765468800000ll;
constexpr int kWaitMs = 60000;

inline IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

inline DefaultPersistenceService* g_store = nullptr;
// Each room's lines oldest first, as the room service keeps them.
inline QHash<QString, QList<MsgRecord>> g_archives;

// Seven in ten texts, then files, voice clips, cards and notices.
inline int typeOf(int i)
{
    static const int kTypes[] = { 2, 2, 2, 2, 2, 2, 2, 6, 2, 2, 7, 9, 2, 8, 2, 10, 2, 12, 2, 11 };
    return kTypes[i % 20];
}

// Ids follow the sender's scheme, as the codec wants them.
inline QString senderOf(int i)
{
    return i % 3 ? QStringLiteral("2002") : QStringLiteral("1001");
}

inline QString lineId(const QString& room, int i)
{
    return QStringLiteral("%1_%2_%3").arg(senderOf(i), room).arg(i);
}

inline MsgRecord recordOf(const QString& room, int i)
{
    ChatMessage m;
    m.setID(lineId(room, i));
    m.setSessionId(room);
    const int type = typeOf(i);
    m.setType(uint(type));
    bench::fillGenerated(m, i, type);
    MsgRecord record;
    record.sengderJid = senderOf(i) + HVConfiger::instance()->getDomain();
    record.timePeg = kStart + i * 1000ll;
    record.body = HVCodecImpl().Encode(m);
    return record;
}

// The room service: a room's newest lines, newest first.
inline FakeRestServer::Reply answer(const FakeRestServer::Recorded& call)
{
    const QVariantMap ok { { "retCode", "200" } };
    if (!call.request.path.endsWith(QLatin1String("rms004")))
        return FakeRestServer::json(ok);
    const QVariantMap param = call.map().value(QStringLiteral("param")).toMap();
    const QList<MsgRecord> archive = g_archives.value(param.value(QStringLiteral("roomId")).toString());
    const int size = param.value(QStringLiteral("size")).toInt();
    QVariantList records;
    for (int i = archive.size() - 1; i >= 0 && records.size() < size; --i)
        records << archive.at(i).toMap();
    QVariantMap reply = ok;
    reply.insert(QStringLiteral("result"), QVariantMap { { "msgList", records } });
    return FakeRestServer::json(reply);
}

// A room whose lines came in this run and are stored, not opened yet.
inline QString holdRoom(int lines)
{
    static int round = 0;
    const QString id = QStringLiteral("jzt_1_open%1_%2").arg(lines).arg(round++);
    HVSession room;
    room.setID(id);
    room.setType(HV_SESSION_ROOM);
    HVSession* session = context()->OnAddSession(room);
    ChatSession(session).setDetailLoaded(true);
    MsgRecordsBody body;
    for (int i = 0; i < lines; ++i)
        body.msgList << recordOf(id, i);
    g_archives.insert(id, body.msgList);
    // Off the GUI thread, as the program's catch-up merges: thousands of
    // lines decoded here would leave this thread's heap with their
    // temporaries to sort out in the panel's first allocations.
    static QThreadPool catchUps;
    catchUps.start([session, &body] { ChatSession::mergeHistoryMessages(session, body, true, false); });
    catchUps.waitForDone();
    g_store->waitForWrites();
    return id;
}

// Closes the room's panel and forgets the room, its lines and its archive, so
// that each repetition opens a room of its own.
inline void closeRoom(std::unique_ptr<CMsgChatView>& view, const QString& id)
{
    view.reset();
    if (HVSession* session = context()->GetSession(id))
        context()->OnDeleteSession(session);
    g_archives.remove(id);
    QCoreApplication::processEvents();
}

// Measures the longest the event loop did not come round.
class StallMeter final : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start(5);
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    double longestMs() const { return m_longest / 1e6; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

inline bool settled(CMsgChatView* view)
{
    return view->isMessagesLoaded() && QThreadPool::globalInstance()->activeThreadCount() == 0;
}

inline bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > kWaitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

inline void printStalls(const std::map<int, std::vector<double>>& stallsMs, const char* what, double goalMs)
{
    for (const auto& [lines, stalls] : stallsMs) {
        if (stalls.empty())
            continue;
        std::vector<double> sorted = stalls;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted.size() % 2 ? sorted[sorted.size() / 2]
                                                : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
        const bench::Spread spread = bench::middleHalfOf(sorted);
        std::printf("longest GUI-thread stall %s %d lines: %.1f ms (goal <= %.0f; reference %.0f ms)%s"
                    "  [n=%zu, spread %.1f-%.1f ms, worst %.1f ms]\n",
            what, lines, median, goalMs, goalMs, bench::verdict(median, goalMs, spread), sorted.size(), spread.lo,
            spread.hi, sorted.back());
    }
}

// Sets the platform up, runs the cases and takes it down; returns their code.
inline int run(int argc, char** argv, const std::function<int(int, char**)>& cases)
{
    QTemporaryDir home;
    bench::quietHome(home);
    QApplication app(argc, argv);

    FakeRestServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the room service did not start\n");
        return 1;
    }
    server.setHandler(&answer);
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVConfiger::instance()->setImServer(QStringLiteral("im.test"), QStringLiteral("127.0.0.1"), 1);
    g_store = new DefaultPersistenceService;
    HVPlatform::instance()->init(nullptr, g_store, new HVCodecImpl);
    context()->DefineList(QStringLiteral("Session"), new HVSessionListManager);
    HVUser* me = context()->GetMySelf();
    me->setID(QStringLiteral("1001"));
    me->setOrgId(QStringLiteral("1"));
    UserInfo user;
    user.buID = QStringLiteral("1001");
    SessionData::setUserInfo(user);

    const int result = cases(argc, argv);
    QThreadPool::globalInstance()->waitForDone();
    HVPlatform::instance()->uninit();
    return result;
}

} // namespace roombench
