#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <atomic>
#include <shared_mutex>

class HVLoginInfo;
class HVMessage;
class HVOrganize;
class HVSession;
class HVUnion;
class HVUser;
class ListManager;

// The in-memory model of the logged-in session. It keeps its own copies of
// every record handed to it and hands out pointers to them. Each container
// has its own lock, taken only around the container access; no operation
// holds two of them, and named lists are called outside them.
class HVContext
{
public:
    HVContext();
    HVContext(const HVContext&) = delete;
    HVContext& operator=(const HVContext&) = delete;
    virtual ~HVContext();

    // Takes ownership of the list.
    void defineList(QString name, ListManager* list);

    void setMySelf(const HVUser& user);
    HVUser* getMySelf();
    void setLoginInfo(const HVLoginInfo& info);
    HVLoginInfo* getLoginInfo();

    HVUser* addUser(const HVUser& user);
    void updateUser(const HVUser& user);
    void batchUser(QList<HVUser> users);
    void delUser(const QString& id, bool destroy);
    HVUser* getUser(const QString& id);
    // A copy taken under the list's lock.
    QList<HVUser*> getUsers() const;

    HVOrganize* addOrg(const HVOrganize& org);
    void batchOrg(QMap<QString, HVOrganize> orgs);
    void deleteOrg(HVOrganize* org);
    HVOrganize* getOrg(const QString& id);

    HVSession* addSession(const HVSession& session);
    void batchSession(QMap<QString, HVSession> sessions);
    void deleteSession(HVSession* session);
    HVSession* getSession(const QString& id);

    HVUnion* addUnion(const HVUnion& unionRecord);
    void batchUnion(QMap<QString, HVUnion> unions);
    void deleteUnion(HVUnion* unionRecord);
    HVUnion* getUnion(const QString& id);

    void addNotifyMessage(const HVMessage& notice);
    HVMessage* getNotifyMessage(const QString& id);
    void delNotifyMessage(const QString& id);
    virtual QHash<QString, HVMessage*> getAllNotifyMessage();
    void batchNotifyMessage(QMap<QString, HVMessage> notices);

    void addMessge(const HVMessage& message);
    void delMessage(const HVMessage& message);
    HVMessage* getMessage(const QString& sessionId, const QString& messageId);
    QList<HVMessage*> getMessageList(const QString& sessionId);
    void batchMessage(const QString& sessionId, QMap<QString, HVMessage> messages);

    QList<void*> getSpecificList(QString name);
    bool filterSpecificList(const QString& name, QHash<QString, QVariant> conditions);
    QList<void*> getSpecificFilterList(QString name);

private:
    QList<ListManager*> allLists();
    ListManager* findList(const QString& name);

    std::atomic<HVLoginInfo*> m_loginInfo { nullptr };
    HVUser* m_mySelf;
    QList<HVUser*> m_users;
    QList<HVOrganize*> m_orgs;
    QList<HVUnion*> m_unions;
    QList<HVSession*> m_sessions;
    QHash<QString, HVSession*> m_sessionIndex; // the first listed session of each id
    QHash<QString, HVMessage*> m_notices;
    QMap<QString, ListManager*> m_lists;

    // Records taken out of the store (or replaced in it) stay valid for
    // whoever still holds them; the store frees them when it ends.
    QList<HVUser*> m_removedUsers;
    QList<HVOrganize*> m_removedOrgs;
    QList<HVUnion*> m_removedUnions;
    QList<HVSession*> m_removedSessions;
    QList<HVMessage*> m_replacedNotices;
    QList<ListManager*> m_replacedLists;

    mutable QMutex m_usersLock;
    QMutex m_orgsLock;
    // Shared by look-ups. A standard lock: ThreadSanitizer follows it.
    std::shared_mutex m_sessionsLock;
    QMutex m_noticesLock;
    QMutex m_unionsLock;
    QMutex m_listsLock;
};
