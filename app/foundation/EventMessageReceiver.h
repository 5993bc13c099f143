#pragma once

#include "HVEventMessage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QVector>

class HVSession;
class ValueObject;
template <typename T> class HVSingletonHolder;

// The program's one receiver of platform events and its event bus: chat
// message and connection events get a little handling of their own and are
// then passed on unchanged; notices go to the push hub instead. The
// program's own UI events (1001 and up) travel on the same signal.
class EventMessageReceiver : public QObject
{
    Q_OBJECT

public:
    static EventMessageReceiver* instance();
    ~EventMessageReceiver() override = default;

    // Emits at once on the calling thread; listeners on other threads get it
    // queued.
    void sendEvent(uint type, HVEventMessage msg);

    // The session's business parameter "isPmsoundMute".
    static bool isSessionSoundMuted(ValueObject* session);

signals:
    void eventReceived(uint type, HVEventMessage msg);

public slots:
    // Raised on this thread: handled at once. Queued from the platform's
    // threads: handled in their order, a slice of time each pass of the
    // event loop, so that a burst (hundreds of rooms caught up at login)
    // does not hold the loop from paints and input until its last event.
    void on_message_event(uint type, HVEventMessage msg);

protected:
    bool event(QEvent* event) override;

private:
    friend class HVSingletonHolder<EventMessageReceiver>;
    EventMessageReceiver() = default;
    static EventMessageReceiver* createInstance();

    struct Pending
    {
        uint type;
        HVEventMessage msg;
    };
    void handle(uint type, const HVEventMessage& msg);
    // True while this pass's slice lasts; the first event of a pass opens
    // one, and the next pass goes on with what waits.
    bool sliceLeft();
    void nextSlice();

    bool m_queuedCall = false; // a queued call is being delivered
    bool m_sliceOpen = false;
    QElapsedTimer m_slice;
    QVector<Pending> m_pending;

    // False when the event is to be dropped.
    bool onMessageAdded(const QString& sessionId, const QString& messageId);
    bool onMessageUpdated(const QString& sessionId, const QString& messageId);
    void onImConnected();
    void onMemberRemoved(HVSession* session, const QString& senderId, const QString& removedId);
};
