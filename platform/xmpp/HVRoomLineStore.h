#pragma once

#include "HVMessage.h"

#include <QString>

#include <functional>
#include <memory>

class HVHeldRoomLines;

// Stores the lines rooms bring. While the server hands over what it kept,
// its lines come faster than one thread both reads and stores them: the
// connection thread reads, a thread of this store's own stores, each line in
// the order it came.
class HVRoomLineStore
{
public:
    // ownId names the user (her own lines update what she sent); held tells
    // which rooms had lines stored under the room address.
    HVRoomLineStore(std::function<QString()> ownId, const HVHeldRoomLines& held);
    ~HVRoomLineStore();

    // A room occupant's address: where a line whose poster the room did not
    // name is stored.
    static QString roomAddress(const QString& roomId, const QString& nick);

    // Stores line (a room message as far as it does not depend on its
    // sender) as sender's, body decoded; a system line keeps body as text.
    // A history line (delayed) this client already has, in memory or
    // stored, is not added again; nor is one stored under the room address
    // and nick when the room's hold overflowed.
    // Queued (or behind lines still queued), it is stored on the store's
    // thread in the order it came; otherwise here and now.
    void deliver(HVMessage line, const QString& body, const QString& sender, const QString& nick, bool system,
                 bool history, bool queued);
    // Returns once every line handed over so far is stored.
    void drain();
    // Runs done on the store's thread once every line handed over so far is
    // stored and written; the lines handed over later wait for it.
    void afterStored(std::function<void()> done);

private:
    void store(HVMessage line, const QString& body, const QString& sender, const QString& nick, bool system,
               bool history);

    class Queue;
    std::function<QString()> m_ownId;
    const HVHeldRoomLines& m_held;
    std::unique_ptr<Queue> m_queue;
};
