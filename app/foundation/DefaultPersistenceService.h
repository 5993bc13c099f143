#pragma once

#include "IDataPersitenceService.h"

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

class LoginInfoDB;
class LoginSecretStore;
class MessageDB;

// The platform's persistence plug-in: saved logins in one database of the
// machine, sessions and messages in one database per organisation and user
// (bound to the user logged in at the first session or message operation).
// Failures are logged by the storage base; reads then give empty maps.
// Sessions and messages are written by a thread of the store's own; every
// read or deletion first waits for the saves made before it, held in any
// thread's open batch or queued; a look-up of one message, or of the ids a
// session has stored, answers from the rows not written yet before it asks
// the file.
class DefaultPersistenceService : public IDataPersitenceService
{
public:
    DefaultPersistenceService();
    ~DefaultPersistenceService() override;

    void SaveLoginInfo(HVLoginInfo* info) override;
    QMap<QString, HVLoginInfo> LoadLoginInfos(QStringList ids) override;
    void SaveSession(HVSession* session) override;
    QMap<QString, HVSession> LoadSessions() override;
    bool IsDatabaseExisting() override;
    void DeleteSession(HVSession* session) override;
    void SaveMessage(HVMessage* message) override;
    QMap<QString, HVMessage> LoadMessages(QString sessionId, int limit) override;
    bool HasMessage(const QString& sessionId, const QString& id) override;
    bool StoresOnlyMessages(const QString& sessionId, const QSet<QString>& ids) override;
    void BeginWriteBatch() override;
    void EndWriteBatch() override;

    void removeLoginInfo(QString id);
    void deleteSessionMessages(QString sessionId);
    // Leaves exactly these messages of the session in the store, in one
    // transaction; false (store unchanged) when it fails.
    bool replaceSessionMessages(const QString& sessionId, const QList<HVMessage*>& kept);
    void removeMessage(const QString& sessionId, const QString& id);
    // Returns once every save made before the call is in the file, those
    // held in any thread's open batch included.
    void waitForWrites();
    // The same, waiting at most msecs; false when some are not written by
    // then (they still are, later).
    bool waitForWrites(int msecs);

    // Null until the first session or message operation.
    MessageDB* messageDB() const { return m_messageDB.get(); }

private:
    class Writer;

    MessageDB* ensureMessageDB();

    std::unique_ptr<LoginInfoDB> m_loginDB;
    std::unique_ptr<LoginSecretStore> m_secrets;
    std::unique_ptr<MessageDB> m_messageDB;
    std::mutex m_messageDBLock;
    std::unique_ptr<Writer> m_writer;
    std::unique_ptr<QObject> m_quitWatch;
};
