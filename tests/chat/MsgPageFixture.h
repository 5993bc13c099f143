#pragma once

// Shared by the conversation list and message page tests: a seeded context
// store, a persistence that records what is saved, and row helpers.
#include "CHVList.h"
#include "CHVListItem.h"
#include "ChatSession.h"
#include "EventMessageReceiver.h"
#include "HVEventMessage.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"

#include <QMap>
#include <QMutex>
#include <QMetaType>
#include <QStringList>

#include <functional>

Q_DECLARE_METATYPE(CHVListItem*)

namespace msgpage {

inline IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// Keeps the unread count of every session saved, by id.
class RecordingPersistence final : public IDataPersitenceService
{
public:
    void SaveLoginInfo(HVLoginInfo*) override {}
    QMap<QString, HVLoginInfo> LoadLoginInfos(QStringList) override { return {}; }
    void SaveSession(HVSession* session) override
    {
        QMutexLocker locker(&mutex);
        saved.insert(session->getID(), session->getInc());
    }
    QMap<QString, HVSession> LoadSessions() override { return {}; }
    bool IsDatabaseExisting() override { return true; }
    void DeleteSession(HVSession*) override {}
    void SaveMessage(HVMessage* message) override
    {
        if (onSaveMessage)
            onSaveMessage(message);
    }
    QMap<QString, HVMessage> LoadMessages(QString id, int) override
    {
        QMutexLocker locker(&mutex);
        return stored.value(id);
    }

    bool wasSaved(const QString& id, unsigned int inc)
    {
        QMutexLocker locker(&mutex);
        return saved.contains(id) && saved.value(id) == inc;
    }
    void clear()
    {
        QMutexLocker locker(&mutex);
        saved.clear();
        stored.clear();
        onSaveMessage = nullptr;
    }

    QMutex mutex;
    QMap<QString, unsigned int> saved;
    // Lines a login reads in, by session id.
    QMap<QString, QMap<QString, HVMessage>> stored;
    // Called with each message saved, on the saving thread.
    std::function<void(HVMessage*)> onSaveMessage;
};

// Last times in milliseconds; push sessions keep seconds.
inline HVSession* addSession(const QString& id, unsigned long long lastTime, unsigned int unread = 0,
                             bool hidden = false, const QString& name = QString())
{
    HVSession session;
    session.setType(HV_SESSION_ROOM);
    session.setID(id);
    session.setName(name.isEmpty() ? id : name);
    session.setLastTime(lastTime);
    session.setInc(unread);
    // Flagged before it is added: the store announces it at once.
    ChatSession(&session).setIsHidden(hidden);
    HVSession* stored = ctx()->OnAddSession(session);
    stored->setInc(unread);
    stored->setLastTime(lastTime);
    ChatSession(stored).setIsHidden(hidden);
    return stored;
}

// Rooms "jzt_1_<letter>00", "jzt_1_<letter>01", …, each a little older
// than the one before; their ids in that order.
inline QStringList addRooms(char letter, int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        ids << QStringLiteral("jzt_1_%1%2").arg(QLatin1Char(letter)).arg(i, 2, 10, QLatin1Char('0'));
        addSession(ids.last(), 100000 - i * 100);
    }
    return ids;
}

inline HVSession* addPushSession(int category, unsigned long long lastSeconds)
{
    HVSession* stored = ChatSession::getPushSession(category, true);
    stored->setLastTime(lastSeconds);
    return stored;
}

inline void removeAllSessions()
{
    const QList<void*> all = ctx()->GetSpecificList(QStringLiteral("Session"));
    for (void* item : all)
        ctx()->OnDeleteSession(static_cast<HVSession*>(item));
}

inline HVMessage* addMessage(const QString& sessionId, const QString& id, const QString& sender, bool shown = true)
{
    HVMessage message;
    message.setID(id);
    message.setType(1);
    message.setSessionId(sessionId);
    message.setSenderId(sender);
    message.setBody(QStringLiteral("hello"));
    message.setIsShow(shown);
    ctx()->OnAddMessage(message, false);
    return ctx()->GetHVMessage(sessionId, id);
}

inline void sendEvent(uint type, const QString& id, const QString& info = QString())
{
    HVEventMessage event;
    event.setID(id);
    event.setInfoString(info);
    EventMessageReceiver::instance()->sendEvent(type, event);
}

// Visible rows from the top: "#cs" and "#organ" for the pinned rows, else
// the session id.
inline QStringList rowOrder(CHVList* list)
{
    QStringList order;
    for (int i = 0; i < list->count(); ++i) {
        auto* row = dynamic_cast<CHVListItem*>(list->item(i));
        if (!row || row->isHidden())
            continue;
        if (row->getItemType() == 4)
            order << QStringLiteral("#cs");
        else if (row->getItemType() == 5)
            order << QStringLiteral("#organ");
        else
            order << row->getSessionID();
    }
    return order;
}

} // namespace msgpage
