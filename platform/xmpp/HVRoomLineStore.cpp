#include "HVRoomLineStore.h"

#include "HVConfiger.h"
#include "HVContextServiceImpl.h"
#include "HVHeldRoomLines.h"
#include "HVPlatform.h"
#include "HVUtils.h"
#include "IContextService.h"
#include "IHVCodec.h"
#include "PersistenceWriteBatch.h"

#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

class HVRoomLineStore::Queue final : public QThread
{
public:
    Queue() { setObjectName(QStringLiteral("room lines")); }

    ~Queue() override
    {
        {
            std::lock_guard<std::mutex> locker(m_lock);
            m_stopping = true;
        }
        m_wake.notify_one();
        wait();
    }

    void post(std::function<void()> task, bool after = false)
    {
        {
            std::lock_guard<std::mutex> locker(m_lock);
            m_tasks.push_back({ std::move(task), after });
            if (m_tasks.size() > 1 || m_busy)
                return;
        }
        if (!isRunning())
            start();
        m_wake.notify_one();
    }

    bool idle()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_tasks.empty() && !m_busy;
    }

    void drain()
    {
        std::unique_lock<std::mutex> locker(m_lock);
        m_idle.wait(locker, [this] { return m_tasks.empty() && !m_busy; });
    }

protected:
    void run() override
    {
        std::unique_lock<std::mutex> locker(m_lock);
        for (;;) {
            // Stopping still stores what was handed over: the server will
            // not send those lines again.
            m_wake.wait(locker, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            std::deque<Task> tasks;
            tasks.swap(m_tasks);
            m_busy = true;
            locker.unlock();
            // What gathered meanwhile is stored in one go, up to a task that
            // waits for it to be written.
            for (auto it = tasks.cbegin(); it != tasks.cend();) {
                if (!it->after) {
                    PersistenceWriteBatch batch(HVPlatform::instance()->getDataPersistence());
                    HVContextServiceImpl::LineBurst burst(HVPlatform::instance()->getContextServiceImpl());
                    for (; it != tasks.cend() && !it->after; ++it)
                        it->run();
                }
                for (; it != tasks.cend() && it->after; ++it)
                    it->run();
            }
            locker.lock();
            m_busy = false;
            if (m_tasks.empty())
                m_idle.notify_all();
        }
    }

private:
    struct Task
    {
        std::function<void()> run;
        bool after = false;
    };
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Task> m_tasks;
    bool m_busy = false;
    bool m_stopping = false;
};

HVRoomLineStore::HVRoomLineStore(std::function<QString()> ownId, const HVHeldRoomLines& held)
    : m_ownId(std::move(ownId))
    , m_held(held)
    , m_queue(std::make_unique<Queue>())
{
}

HVRoomLineStore::~HVRoomLineStore() = default;

QString HVRoomLineStore::roomAddress(const QString& roomId, const QString& nick)
{
    return roomId + HVConfiger::instance()->getMucDomain() + QLatin1Char('/') + nick;
}

void HVRoomLineStore::deliver(HVMessage line, const QString& body, const QString& sender, const QString& nick,
                              bool system, bool history, bool queued)
{
    if (!queued && m_queue->idle()) {
        store(std::move(line), body, sender, nick, system, history);
        return;
    }
    m_queue->post([this, line = std::move(line), body, sender, nick, system, history]() mutable {
        store(std::move(line), body, sender, nick, system, history);
    });
}

void HVRoomLineStore::drain()
{
    m_queue->drain();
}

void HVRoomLineStore::afterStored(std::function<void()> done)
{
    m_queue->post(std::move(done), true);
}

void HVRoomLineStore::store(HVMessage message, const QString& body, const QString& sender, const QString& nick,
                            bool system, bool history)
{
    IContextService* ctx = HVPlatform::instance()->getContextService();
    if (!ctx)
        return;
    IHVCodec* codec = HVPlatform::instance()->getCodecImpl();
    // The context service itself, which also answers for what is stored.
    HVContextServiceImpl* held = HVPlatform::instance()->getContextServiceImpl();
    const auto known = [held](const HVMessage& line) { return held->KnowsMessage(line.getSessionId(), line.getID()); };
    // A room whose hold overflowed stored lines under the room address,
    // which the join's history brings again under their posters' ids.
    HVMessage spilledCopy;
    if (history && !system && codec) {
        const QString spilledAs = roomAddress(message.getSessionId(), nick);
        if (sender != spilledAs && m_held.spilled(message.getSessionId())) {
            spilledCopy.copy(message);
            spilledCopy.setSenderId(spilledAs);
        }
    }
    message.setSenderId(sender);
    if (system) {
        message.setType(1);
        message.setBody(body);
    } else if (codec) {
        codec->Decode(message, body);
    }
    // A line whose body names no key of its sender's gets an id of its own;
    // made only then, not for every line that the decode names anyway.
    if (message.getID().isEmpty())
        message.setID(QStringLiteral("%1_%2").arg(sender, HVUtils::createObjGuid()));
    message.setSendStatus(HVMessage::Sent);
    const QString own = m_ownId();
    // The history since the newest line in memory, asked in whole seconds,
    // repeats that second's other lines, which after a restart are only on
    // disk. Live lines are new: only history costs a look-up.
    if (history && known(message)) {
        // Her own line, whose echo a resumed stream brings late: the room
        // took it.
        if (sender == own) {
            const HVMessage* mine = ctx->GetHVMessage(message.getSessionId(), message.getID());
            if (mine && mine->getSendStatus() != HVMessage::Sent)
                ctx->OnUpdateMessage(message);
        }
        // Kept for the user while away, but brought first by the room's
        // history: held uncounted, it counts now as a kept line.
        if (message.isKept() && ctx->GetHVMessage(message.getSessionId(), message.getID()))
            ctx->OnAddMessage(message, false);
        return;
    }
    if (!spilledCopy.getSenderId().isEmpty()) {
        codec->Decode(spilledCopy, body);
        if (!spilledCopy.getID().isEmpty() && known(spilledCopy))
            return;
    }
    // Under the room address, a line whose poster the room did not name (a
    // hold that ended without the occupant list: a refused join, a closed
    // stream). The history names its lines by their posters: where it
    // brought this one first, it is held under its poster's id already.
    if (!system && codec && sender == roomAddress(message.getSessionId(), nick)) {
        HVMessage named;
        named.copy(message);
        named.setSenderId(nick);
        codec->Decode(named, body);
        if (!named.getID().isEmpty() && named.getID() != message.getID() && known(named)) {
            // It may count now, as the line that came by another road.
            if (ctx->GetHVMessage(named.getSessionId(), named.getID()))
                ctx->OnAddMessage(named, false);
            return;
        }
        // Where it brings this one later, it is the line held here.
        if (held && !named.getID().isEmpty() && named.getID() != message.getID())
            held->NoteRoomAddressCopy(message.getSessionId(), named.getID(), message.getID());
    }
    if (sender != own)
        ctx->OnAddMessage(message, true);
    else
        ctx->OnUpdateMessage(message);
}
