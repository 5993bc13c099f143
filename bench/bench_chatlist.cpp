// A user with many rooms: the conversation list fed as the platform feeds it
// on a first login (the chat server lists the rooms, each becomes a session
// on the XMPP thread and is announced to the window queued, each room's
// newest line is fetched over REST, then the joins bring a few messages per
// room), beside a plain list view given the same rows in the same order.
// Then the list after a restart: made from the stored rooms and painted, and
// scrolled from top to bottom one row at a time, beside the plain list (for
// the scroll the longest gap between two frames counts).
// Run: build/bin/bench_chatlist (offscreen unless QT_QPA_PLATFORM is set).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <memory>

#include "ApiServiceBase.h"
#include "BenchPairs.h"
#include "CHVList.h"
#include "CHVListItem.h"
#include "CMsgChatList.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "DefaultPersistenceService.h"
#include "EventMessageReceiver.h"
#include "FakeRestServer.h"
#include "HVCodecImpl.h"
#include "HVConfiger.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVSessionListManager.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"
#include "SessionData.h"
#include "TestHome.h"

namespace {

constexpr auto kServiceRoom = "jzt_0_service";
constexpr int kMessagesPerRoom = 3;
constexpr qint64 kBaseTime = 1700000000000;

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

QString roomId(int i)
{
    return QStringLiteral("jzt_1_room%1").arg(i, 4, 10, QLatin1Char('0'));
}

// The rooms of the restart: ids of their own, as the platform remembers
// which rooms a login read in with lines for the rest of the process.
QString storedRoomId(int i)
{
    return QStringLiteral("jzt_1_kept%1").arg(i, 4, 10, QLatin1Char('0'));
}

// The line a stored room holds. Its id is in its sender's scheme, as the
// service's copy decodes to the same id only then: the catch-up then finds
// it held.
QString keptLineId(int i)
{
    return QStringLiteral("2002_kept%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Activity spread over the rooms in no particular order.
qint64 roomTime(int i)
{
    return kBaseTime + qint64((i * 7919) % 100003) * 60000;
}

FakeRestServer::Reply ok(const QVariant& result)
{
    return FakeRestServer::json(
        QVariantMap { { QStringLiteral("retCode"), QStringLiteral("200") }, { QStringLiteral("result"), result } });
}

struct Peer
{
    TestHome home;
    FakeRestServer server;
};

Peer& peer()
{
    static Peer* p = [] {
        auto* made = new Peer;
        made->server.start();
        made->server.setHandler([](const FakeRestServer::Recorded& call) {
            const QVariantMap param = call.map().value(QStringLiteral("param")).toMap();
            const QString room = param.value(QStringLiteral("roomId")).toString();
            if (!call.request.path.endsWith(QLatin1String("/rms004")))
                return ok(QVariantMap { { QStringLiteral("roomId"), QString::fromLatin1(kServiceRoom) } });
            // Each room's one line: for the restart's rooms, the one they
            // hold. Asked for what is newer than a time, only if it is.
            const bool kept = room.startsWith(storedRoomId(0).left(10));
            const int i = room.right(4).toInt();
            if (param.value(QStringLiteral("orderMode")).toString() == QLatin1String("asc")
                && roomTime(i) <= param.value(QStringLiteral("timePeg")).toLongLong())
                return ok(QVariantMap { { QStringLiteral("roomId"), room }, { QStringLiteral("msgList"), QVariantList {} } });
            // As the service keeps a line: its body as the sender encoded it.
            HVMessage line;
            line.setID(kept ? keptLineId(i) : QStringLiteral("2002_h%1").arg(i));
            line.setType(2);
            ChatMessage(line).setContentParam(QStringLiteral("text"), QStringLiteral("最新的一条 hi"));
            const QVariantMap record { { QStringLiteral("sengderJid"), QStringLiteral("2002") },
                { QStringLiteral("timePeg"), roomTime(i) }, { QStringLiteral("body"), HVCodecImpl().Encode(line) } };
            return ok(QVariantMap { { QStringLiteral("roomId"), room }, { QStringLiteral("msgList"), QVariantList { record } } });
        });
        ApiServiceBase::RetryInterval = 0;
        HVConfiger::instance()->setApiUrl(made->server.baseUrl() + QStringLiteral("/ctx/tks2/"));
        HVConfiger::instance()->setSingleGroup(QString());
        HVPlatform::instance()->init(nullptr, new DefaultPersistenceService, new HVCodecImpl);
        ctx()->DefineList(QStringLiteral("Session"), new HVSessionListManager);
        ctx()->GetMySelf()->setID(QStringLiteral("1001"));
        UserInfo me;
        me.buID = QStringLiteral("1001");
        SessionData::setUserInfo(me);
        EventMessageReceiver::instance();
        ChatSession::getServiceSession();
        CMsgChatList::setDetailLoader([](const QString&, bool) {});
        return made;
    }();
    return *p;
}

void removeRooms()
{
    const QList<void*> all = ctx()->GetSpecificList(QStringLiteral("Session"));
    for (void* item : all) {
        auto* session = static_cast<HVSession*>(item);
        if (session->getID() != QLatin1String(kServiceRoom))
            ctx()->OnDeleteSession(session);
    }
}

HVMessage roomMessage(int room, int n, const QString& sessionId = QString())
{
    HVMessage message;
    message.setID(QStringLiteral("m-%1-%2").arg(room).arg(n));
    message.setType(1);
    message.setSessionId(sessionId.isEmpty() ? roomId(room) : sessionId);
    message.setSenderId(QStringLiteral("2002"));
    message.setBody(QStringLiteral("消息 %1").arg(n));
    message.setTime(static_cast<unsigned long long>(roomTime(room) + n * 1000));
    message.setIsShow(true);
    return message;
}

// The XMPP thread's part of a first login: the room list, then the joins.
class PlatformFeed final : public QThread
{
public:
    explicit PlatformFeed(int rooms)
        : m_rooms(rooms)
    {
    }

protected:
    void run() override
    {
        for (int i = 0; i < m_rooms; ++i) {
            HVSession session;
            session.setID(roomId(i));
            session.setName(QStringLiteral("配件群 %1").arg(i));
            session.setType(HV_SESSION_ROOM);
            ctx()->OnAddSession(session);
        }
        for (int i = 0; i < m_rooms; ++i) {
            for (int n = 0; n < kMessagesPerRoom; ++n)
                ctx()->OnAddMessage(roomMessage(i, n), true);
        }
    }

private:
    int m_rooms;
};

int listedRooms(CHVList* list)
{
    int listed = 0;
    for (int i = 0; i < list->count(); ++i) {
        auto* row = dynamic_cast<CHVListItem*>(list->item(i));
        if (row && !row->isHidden() && row->getSessionID().startsWith(QLatin1String("jzt_1_room")))
            ++listed;
    }
    return listed;
}

void BM_ChatListFirstLogin(benchmark::State& state)
{
    peer();
    const int rooms = int(state.range(0));
    for (auto _ : state) {
        removeRooms();
        QApplication::processEvents();
        auto list = std::make_unique<CMsgChatList>();
        list->resize(261, 700);
        list->show();
        QApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        PlatformFeed feed(rooms);
        feed.start();
        // Complete: every room listed, the joins' messages in, nothing queued.
        while (!feed.isFinished() || list->list()->count() < rooms || listedRooms(list->list()) < rooms) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (timer.elapsed() > 600000) {
                state.SkipWithError("list not complete in time");
                break;
            }
        }
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        list->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        feed.wait();
    }
}

// The same rows in the same order, as plain text rows of a list widget.
void BM_PlainListFirstLogin(benchmark::State& state)
{
    peer();
    const int rooms = int(state.range(0));
    for (auto _ : state) {
        QListWidget list;
        list.resize(261, 700);
        list.show();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        QList<qint64> times;
        for (int i = 0; i < rooms; ++i) {
            const qint64 last = roomTime(i) + (kMessagesPerRoom - 1) * 1000;
            const auto at = std::lower_bound(times.begin(), times.end(), last, std::greater<qint64>());
            const int row = int(at - times.begin());
            times.insert(row, last);
            auto* item = new QListWidgetItem(QStringLiteral("配件群 %1\n消息 %2").arg(i).arg(kMessagesPerRoom - 1));
            item->setSizeHint(QSize(260, 60));
            list.insertItem(row, item);
            QApplication::processEvents();
        }
        list.repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

// Scrolls from top to bottom one row a frame; the iteration time is the
// longest gap between two frames.
double scrollThrough(QListWidget* list, QWidget* window)
{
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(0);
    window->repaint();
    QApplication::processEvents();
    double longest = 0;
    QElapsedTimer timer;
    const int step = std::max(1, bar->singleStep());
    for (int value = 0; value <= bar->maximum(); value += step) {
        timer.start();
        bar->setValue(value);
        QApplication::processEvents();
        list->viewport()->repaint();
        longest = std::max(longest, double(timer.nsecsElapsed()) / 1e9);
    }
    return longest;
}

// The rooms as an earlier run stored them, each with a line, read in as a
// login reads them: rooms held with lines ask the room service for nothing.
void storeRooms(int rooms)
{
    removeRooms();
    IDataPersitenceService* store = HVPlatform::instance()->getDataPersistence();
    QMap<QString, HVSession> sessions;
    for (int i = 0; i < rooms; ++i) {
        HVSession session;
        session.setID(storedRoomId(i));
        session.setName(QStringLiteral("配件群 %1").arg(i));
        session.setType(HV_SESSION_ROOM);
        session.setLastTime(static_cast<unsigned long long>(roomTime(i)));
        store->SaveSession(&session);
        HVMessage line = roomMessage(i, 0, session.getID());
        line.setID(keptLineId(i));
        store->SaveMessage(&line);
        sessions.insert(session.getID(), session);
    }
    ctx()->OnBatchSession(sessions);
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

void BM_ChatListScrollAfterRestart(benchmark::State& state)
{
    peer();
    const int rooms = int(state.range(0));
    storeRooms(rooms);
    for (auto _ : state) {
        CMsgChatList list;
        list.resize(261, 700);
        list.show();
        QApplication::processEvents();
        state.SetIterationTime(scrollThrough(list.list(), &list));
    }
}

// The stored rooms as plain text rows, in the chat list's size.
void fillPlainList(QListWidget* list, int rooms)
{
    list->resize(261, 700);
    for (int i = 0; i < rooms; ++i) {
        auto* item = new QListWidgetItem(QStringLiteral("配件群 %1\n消息 0").arg(i), list);
        item->setSizeHint(QSize(260, 60));
    }
}

// A restart: the list made from the stored rooms and painted once, beside a
// plain list given as many rows.
void BM_ChatListRestart(benchmark::State& state)
{
    peer();
    const int rooms = int(state.range(0));
    storeRooms(rooms);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        CMsgChatList list;
        list.resize(261, 700);
        list.show();
        QApplication::processEvents();
        list.repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

void BM_PlainListRestart(benchmark::State& state)
{
    const int rooms = int(state.range(0));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QListWidget list;
        fillPlainList(&list, rooms);
        list.show();
        QApplication::processEvents();
        list.repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

void BM_PlainListScroll(benchmark::State& state)
{
    const int rooms = int(state.range(0));
    for (auto _ : state) {
        QListWidget list;
        fillPlainList(&list, rooms);
        list.show();
        QApplication::processEvents();
        state.SetIterationTime(scrollThrough(&list, &list));
    }
}

void configure(benchmark::internal::Benchmark* b)
{
    b->Arg(100)->Arg(500)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

// A few milliseconds each: ten in a repetition, for a steadier median.
void configureShort(benchmark::internal::Benchmark* b)
{
    b->Arg(100)->Arg(500)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ChatListFirstLogin)->Apply(configure);
BENCHMARK(BM_PlainListFirstLogin)->Apply(configure);
BENCHMARK(BM_ChatListRestart)->Apply(configureShort);
BENCHMARK(BM_PlainListRestart)->Apply(configureShort);
BENCHMARK(BM_ChatListScrollAfterRestart)->Apply(configure);
BENCHMARK(BM_PlainListScroll)->Apply(configure);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program writes its log to files; here it would only fill the terminal.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    std::vector<char*> args(argv, argv + argc);
    // A first login is one iteration of a few dozen milliseconds, with five
    // threads at work: three repetitions left medians that moved by more than
    // the goals' margins from one run to the next.
    char repetitions[] = "--benchmark_repetitions=15";
    const bool given = std::any_of(args.begin() + 1, args.end(), [](const char* a) {
        return std::strstr(a, "repetitions");
    });
    if (!given)
        args.insert(args.begin() + 1, repetitions);
    // A first login with five times the rooms: within twice the time at
    // most, as a user sees it, so the list's own part must grow no worse
    // than the rooms do.
    return bench::runPairs(int(args.size()), args.data(),
        { { "BM_ChatListFirstLogin/100", "BM_PlainListFirstLogin/100" },
            { "BM_ChatListFirstLogin/500", "BM_PlainListFirstLogin/500" },
            { "BM_ChatListFirstLogin/500", "BM_ChatListFirstLogin/100", 5.5 },
            { "BM_ChatListRestart/100", "BM_PlainListRestart/100" },
            { "BM_ChatListRestart/500", "BM_PlainListRestart/500" },
            { "BM_ChatListRestart/500", "BM_ChatListRestart/100" },
            { "BM_ChatListScrollAfterRestart/100", "BM_PlainListScroll/100" },
            { "BM_ChatListScrollAfterRestart/500", "BM_PlainListScroll/500" } });
}
