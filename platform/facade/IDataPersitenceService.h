#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class HVLoginInfo;
class HVMessage;
class HVSession;

// Local storage of login records, sessions, messages and system notices.
// Called from the platform's threads without serialisation.
class IDataPersitenceService
{
public:
    IDataPersitenceService() = default;
    IDataPersitenceService(const IDataPersitenceService&) = default;
    IDataPersitenceService& operator=(const IDataPersitenceService&) = default;
    virtual ~IDataPersitenceService() = default;

    virtual void SaveLoginInfo(HVLoginInfo* info) = 0;
    virtual QMap<QString, HVLoginInfo> LoadLoginInfos(QStringList ids) = 0;
    virtual void SaveSession(HVSession* session) = 0;
    virtual QMap<QString, HVSession> LoadSessions() = 0;
    virtual bool IsDatabaseExisting() = 0;
    virtual void DeleteSession(HVSession* session) = 0;
    virtual void SaveMessage(HVMessage* message) = 0;
    // The newest limit messages of a session; all of them when limit < 1.
    virtual QMap<QString, HVMessage> LoadMessages(QString sessionId, int limit) = 0;
    // Whether the session's message with this id is stored: one look-up,
    // for lines the server may hand out again. A store that cannot tell
    // knows none.
    virtual bool HasMessage(const QString& sessionId, const QString& id)
    {
        Q_UNUSED(sessionId)
        Q_UNUSED(id)
        return false;
    }
    // Whether every message of the session stored or on its way to the store
    // is one of ids: then one with another id is not stored either. A store
    // that cannot tell says no.
    virtual bool StoresOnlyMessages(const QString& sessionId, const QSet<QString>& ids)
    {
        Q_UNUSED(sessionId)
        Q_UNUSED(ids)
        return false;
    }
    // Saves made on the calling thread from here to the matching end are
    // written together when it comes, in one transaction per table: a burst
    // of rows then pays for one commit, not one each. Batches nest; reads and
    // deletions, on any thread, see the saves made before them, whichever
    // batch holds them. A store that cannot batch writes each save at once.
    virtual void BeginWriteBatch() {}
    virtual void EndWriteBatch() {}
};
