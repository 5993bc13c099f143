#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class HVLoginInfo;
class HVMessage;
class HVOrganize;
class HVSession;
class HVUnion;
class HVUser;
class IRoomHistorySource;
class ListManager;

// Everything that changes the logged-in session's state goes through here.
class IContextService
{
public:
    IContextService() = default;
    IContextService(const IContextService&) = default;
    IContextService& operator=(const IContextService&) = default;
    virtual ~IContextService() = default;

    virtual void DefineList(QString name, ListManager* list) { Q_UNUSED(name) Q_UNUSED(list) }
    virtual void OnDataUpdate(QString listName, QString itemId, bool added)
    {
        Q_UNUSED(listName) Q_UNUSED(itemId) Q_UNUSED(added)
    }
    virtual void OnFinishedLogin(unsigned int type, QString text) = 0;
    virtual HVUser* GetMySelf() { return nullptr; }
    virtual void OnSetLoginInfo(const HVLoginInfo& info) { Q_UNUSED(info) }
    virtual HVLoginInfo* GetLoginInfo() { return nullptr; }
    virtual HVUser* OnAddUser(const HVUser& user)
    {
        Q_UNUSED(user)
        return nullptr;
    }
    virtual void OnUpdateUser(const HVUser& user) { Q_UNUSED(user) }
    virtual void OnBatchUser(QList<HVUser> users) { Q_UNUSED(users) }
    virtual void OnDelUser(HVUser* user) { Q_UNUSED(user) }
    virtual HVUser* GetUser(const QString& id) = 0;
    // A copy: the store may grow the list on another thread.
    virtual QList<HVUser*> getUsers() const = 0;
    virtual void OnAddOrg(const HVOrganize& org) { Q_UNUSED(org) }
    virtual void OnBatchOrg(QMap<QString, HVOrganize> orgs) { Q_UNUSED(orgs) }
    virtual void OnDeleteOrg(HVOrganize* org) { Q_UNUSED(org) }
    virtual HVOrganize* GetOrg(const QString& id)
    {
        Q_UNUSED(id)
        return nullptr;
    }
    virtual HVSession* OnAddSession(const HVSession& session) = 0;
    virtual void OnBatchSession(QMap<QString, HVSession> sessions) = 0;
    virtual void OnUpdateSession(const HVSession& session, unsigned int kind) = 0;
    virtual void OnDeleteSession(HVSession* session) = 0;
    virtual HVSession* GetSession(const QString& id) = 0;
    virtual HVUnion* OnAddUnion(const HVUnion& unionRecord)
    {
        Q_UNUSED(unionRecord)
        return nullptr;
    }
    virtual void OnBatchUnion(QMap<QString, HVUnion> unions) { Q_UNUSED(unions) }
    virtual void OnUpdateUnion(const HVUnion& unionRecord) { Q_UNUSED(unionRecord) }
    virtual void OnDeleteUnion(HVUnion* unionRecord) { Q_UNUSED(unionRecord) }
    virtual HVUnion* GetUnion(const QString& id)
    {
        Q_UNUSED(id)
        return nullptr;
    }
    virtual void OnAddMessage(const HVMessage& message, bool notify) = 0;
    virtual void OnBatchAddMessage(const QList<HVMessage>& messages) = 0;
    // Lines of a stretch of a room's history this home had not fetched,
    // brought as she scrolls to it: stored as history, counted unread only
    // when the stretch was marked so (its lines came while she was away).
    virtual void OnBatchAddGapMessage(const QList<HVMessage>& messages, bool unread = false)
    {
        Q_UNUSED(unread)
        OnBatchAddMessage(messages);
    }
    virtual HVMessage* GetHVMessage(const QString& sessionId, const QString& id) = 0;
    // Whether this home's store held lines of the session when this run
    // read it in at login. A session it did not (new in this home, or kept
    // without a line) holds only what this run brought.
    virtual bool HeldLinesAtLogin(const QString& sessionId)
    {
        Q_UNUSED(sessionId)
        return false;
    }
    // The time of the oldest line of the session the server kept for the
    // user while she was away from every computer, as this run met them
    // (milliseconds); 0 for none. The room's history newer than it came
    // while she was away too.
    virtual qint64 OldestKeptLine(const QString& sessionId)
    {
        Q_UNUSED(sessionId)
        return 0;
    }
    // Where rooms catch up from. nullptr: nowhere; the catch-ups under way
    // end first, so the caller may then let the source go.
    virtual void SetRoomHistorySource(IRoomHistorySource* source) { Q_UNUSED(source) }
    // Whether rooms catch up from a source here: each is paged from its
    // newest line the server dated, so a join need ask the chat server for
    // no history of its own.
    virtual bool PagesRoomHistory() { return false; }
    // Brings a room up to date from its history, off the calling thread: a
    // room this home held lines of at login gets what is newer than its
    // newest line, another its newest lines and every line since the oldest
    // one kept for the user; each line stored once in the service's order
    // and counted by the rule above. Asked once a run; a kept line older
    // than what the history reached asks for the lines between by itself.
    // Raises event 27 once the room has been brought (option bits: 1 the
    // service answered, 2 lines were added, 4 lines it held count now).
    virtual void CatchUpRoom(const QString& sessionId) { Q_UNUSED(sessionId) }
    // The same for each of the rooms, in their order: a list's hundreds of
    // rooms cost its caller one call, and each room that has nothing left
    // to ask this run is passed over on the catch-up's own threads.
    virtual void CatchUpRooms(const QStringList& sessionIds)
    {
        for (const QString& id : sessionIds)
            CatchUpRoom(id);
    }
    // Runs `then` once no catch-up of the room is under way or waits for a
    // thread: at once on the calling thread when none is, else on the
    // catch-up's thread as it ends. For a caller that rewrites the room's
    // stored lines, which a pass storing its own meanwhile would undo.
    virtual void AfterCatchUp(const QString& sessionId, std::function<void()> then)
    {
        Q_UNUSED(sessionId)
        then();
    }
    virtual QList<HVMessage*> GetHVMessageList(const QString& sessionId)
    {
        Q_UNUSED(sessionId)
        return {};
    }
    virtual void OnUpdateMessage(const HVMessage& message) = 0;
    virtual void OnAddNotifyMessage(const HVMessage& notice) = 0;
    virtual void OnUpdateNotifyMessage(const HVMessage& notice) { Q_UNUSED(notice) }
    virtual void OnBatchNotifyMessage() {}
    virtual HVMessage* GetNotifyMessage(const QString& id)
    {
        Q_UNUSED(id)
        return nullptr;
    }
    virtual QHash<QString, HVMessage*> GetAllNotifyMessage() { return {}; }
    virtual void OnDelNotifyMessage(HVMessage* notice) { Q_UNUSED(notice) }
    virtual void OnPubSub(QHash<QString, QVariant> item) = 0;
    virtual void OnRosterPresence(bool online, const QString& userId, const QString& resource)
    {
        Q_UNUSED(online) Q_UNUSED(userId) Q_UNUSED(resource)
    }
    virtual QList<void*> GetSpecificList(QString name)
    {
        Q_UNUSED(name)
        return {};
    }
    virtual bool FilterSpecificList(const QString& name, QHash<QString, QVariant> conditions)
    {
        Q_UNUSED(name) Q_UNUSED(conditions)
        return false;
    }
    virtual QList<void*> GetSpecificFilterList(QString name)
    {
        Q_UNUSED(name)
        return {};
    }
};
