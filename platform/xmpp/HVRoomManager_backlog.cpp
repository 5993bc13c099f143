// The kept lines' handover as the room manager follows it: what begins and
// ends it, and the rooms joined or returned to once the store has its lines.
#include "HVRoomManager.h"

#include "HVContextServiceImpl.h"
#include "HVHeldRoomLines.h"
#include "HVImAccount.h"
#include "HVMUCRoom.h"
#include "HVPlatform.h"
#include "HVRoomLineStore.h"

#include <QMutexLocker>

#include <gloox/iq.h>

#include <memory>

void HVRoomManager::backlogBegins()
{
    finishBacklog();
    m_backlog.begin();
    keptLinesComing(true);
}

void HVRoomManager::keptLinesComing(bool coming)
{
    if (HVContextServiceImpl* context = HVPlatform::instance()->getContextServiceImpl())
        context->KeptLinesComing(coming);
}

void HVRoomManager::handleIqID(const gloox::IQ&, int context)
{
    // A result or an error alike: the server has sent what came before it.
    if (context == kBacklogEnd)
        backlogEnded();
}

void HVRoomManager::backlogEnded()
{
    const quint64 ending = m_backlog.end();
    // The catch-ups and the joins start from what the kept lines left, once
    // the store has them all; the stream reads on meanwhile, and what it
    // brings is stored behind them.
    std::weak_ptr<char> alive = m_alive;
    m_lines->afterStored([this, alive, ending] {
        m_account->post([this, alive, ending] {
            if (!alive.expired())
                keptLinesStored(ending);
        });
    });
}

void HVRoomManager::finishBacklog()
{
    if (!m_backlog.ending())
        return;
    m_lines->drain();
    keptLinesStored(m_backlog.current());
}

void HVRoomManager::keptLinesStored(quint64 ending)
{
    // A stream that began or ended since finished it itself.
    if (!m_backlog.stored(ending))
        return;
    keptLinesComing(false);
    for (const HVRoomBacklog::Join& join : m_backlog.takeJoins()) {
        {
            // Quit meanwhile: its lines went with it.
            QMutexLocker lock(&m_roomMutex);
            if (m_quitRoomIds.contains(join.roomId))
                continue;
        }
        if (join.returning)
            returnTo(join.roomId);
        else
            joinForLine(join.roomId);
    }
}

void HVRoomManager::returnTo(const QString& roomId)
{
    HVMUCRoom* room = getRoomPtr(roomId);
    HVContextServiceImpl* held = HVPlatform::instance()->getContextServiceImpl();
    const bool paged = room && held && held->CatchUpAfterReturn(roomId);
    // Entered meanwhile (a line of hers went), its join asked already.
    if (!paged || room->entered()) {
        joinForLine(roomId);
        return;
    }
    // What came meanwhile is the catch-up's to page, as at a login: the
    // join asks the room's history for nothing, which would bring the same
    // lines a second time.
    m_held->askedSince(roomId, 0);
    room->setRequestHistory(0, gloox::MUCRoom::HistoryMaxStanzas);
    room->Join(gloox::Presence::Available);
    if (!room->awaitsOccupants())
        releaseLines(roomId);
}
