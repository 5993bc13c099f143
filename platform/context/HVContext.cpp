/*
 * Holds the store's records of users, organisations, unions, sessions and notices, and tells the
 * named lists about changes. An add copies the caller's record under its container's lock, then
 * releases that lock before offering the pointer to the lists, since a list's accept may call back
 * into the store. Messages are reached through their session, so each message call looks the
 * session up first. Deleted organisations, unions and sessions, and users deleted with destroy
 * set, move to a removed list, so pointers handed out earlier stay usable until the destructor
 * runs.
 */
#include "HVContext.h"

#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVOrganize.h"
#include "HVSession.h"
#include "HVUnion.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "ListManager.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSet>

namespace {

Q_LOGGING_CATEGORY(lcContext, "hv_platform")

// List-item types are the records' value types.
constexpr unsigned int kUserItem = 0;
constexpr unsigned int kOrgItem = 1;
constexpr unsigned int kSessionItem = 2;
constexpr unsigned int kUnionItem = 4;

// Scans in list order, so of several records with one id the earliest added wins. The caller holds
// the lock of the list it passes.
template <typename T> T* findById(const QList<T*>& list, const QString& id)
{
    for (T* record : list) {
        if (record->getID() == id)
            return record;
    }
    return nullptr;
}

} // namespace

HVContext::HVContext()
    : m_mySelf(new HVUser)
{
    // Being in m_users makes this record findable through getUser, and also means that the
    // destructor frees it with the other users; a separate delete would free it twice.
    m_users.append(m_mySelf);
}

HVContext::~HVContext()
{
    delete m_loginInfo.load();
    // One list may be defined under two names, or be replaced under one and still serve another.
    // The set holds each pointer once, so each list is deleted once.
    QSet<ListManager*> lists;
    for (ListManager* list : qAsConst(m_lists))
        lists.insert(list);
    for (ListManager* list : qAsConst(m_replacedLists))
        lists.insert(list);
    qDeleteAll(lists);
    qDeleteAll(m_users);
    qDeleteAll(m_removedUsers);
    qDeleteAll(m_notices);
    qDeleteAll(m_replacedNotices);
    qDeleteAll(m_sessions);
    qDeleteAll(m_removedSessions);
    qDeleteAll(m_orgs);
    qDeleteAll(m_removedOrgs);
    qDeleteAll(m_unions);
    qDeleteAll(m_removedUnions);
}

// Returns a snapshot, so that callers run list code after m_listsLock is released. A list defined
// meanwhile is not in it.
QList<ListManager*> HVContext::allLists()
{
    QMutexLocker locker(&m_listsLock);
    return m_lists.values();
}

ListManager* HVContext::findList(const QString& name)
{
    QMutexLocker locker(&m_listsLock);
    return m_lists.value(name, nullptr);
}

void HVContext::defineList(QString name, ListManager* list)
{
    if (!list)
        return;
    // Named before it enters the map, so that a move it reports already carries the name. A list
    // defined again under a second name reports under that one from then on.
    list->setName(name);
    QMutexLocker locker(&m_listsLock);
    ListManager* previous = m_lists.value(name, nullptr);
    // A reader may still be working with the old list: keep it until the end.
    if (previous && previous != list)
        m_replacedLists.append(previous);
    m_lists.insert(name, list);
}

void HVContext::setMySelf(const HVUser& user)
{
    // Copied into the existing record, so pointers from getMySelf and the entry in m_users still
    // refer to the same object.
    m_mySelf->copy(user);
}

HVUser* HVContext::getMySelf()
{
    return m_mySelf;
}

void HVContext::setLoginInfo(const HVLoginInfo& info)
{
    auto* copy = new HVLoginInfo(info);
    delete m_loginInfo.exchange(copy);
    // From here on getUser finds the own record under the login's id.
    m_mySelf->setID(copy->getID());
}

HVLoginInfo* HVContext::getLoginInfo()
{
    return m_loginInfo.load();
}

// Appends without looking for a record of the same id; updateUser and batchUser look first. With a
// duplicate, getUser goes on returning the earlier record.
HVUser* HVContext::addUser(const HVUser& user)
{
    auto* stored = new HVUser(user);
    {
        QMutexLocker locker(&m_usersLock);
        m_users.append(stored);
    }
    // Uses setData, not addData, so that a list the user enters reports it through the update
    // notifier.
    for (ListManager* list : allLists())
        list->setData(kUserItem, stored);
    return stored;
}

void HVContext::updateUser(const HVUser& user)
{
    {
        QMutexLocker locker(&m_usersLock);
        // A known user is overwritten in place, which keeps pointers to it valid. The lists are
        // not offered it again on this path.
        if (HVUser* stored = findById(m_users, user.getID())) {
            stored->copy(user);
            return;
        }
    }
    // Called after the block above has released m_usersLock: addUser takes the same non-recursive
    // mutex and would otherwise deadlock.
    addUser(user);
}

void HVContext::batchUser(QList<HVUser> users)
{
    // Only adds: a user already held is left as it is, not updated. If the batch names one id
    // twice, the first entry is stored and the second is skipped.
    for (const HVUser& user : qAsConst(users)) {
        if (!getUser(user.getID()))
            addUser(user);
    }
}

// Takes the user out of the lists in either case; without destroy the record stays in m_users and
// getUser still finds it.
void HVContext::delUser(const QString& id, bool destroy)
{
    HVUser* user = getUser(id);
    if (!user)
        return;
    for (ListManager* list : allLists())
        list->delData(kUserItem, user);
    // Myself stays the first user for as long as the store lives.
    if (!destroy || user == m_mySelf)
        return;
    // A list that still refuses to let it go keeps pointing at it, so the
    // record is freed with the store rather than at once.
    QMutexLocker locker(&m_usersLock);
    // Of two threads deleting the same user, only one gets true here, so the record enters
    // m_removedUsers once and is freed once.
    if (m_users.removeOne(user))
        m_removedUsers.append(user);
}

HVUser* HVContext::getUser(const QString& id)
{
    QMutexLocker locker(&m_usersLock);
    return findById(m_users, id);
}

QList<HVUser*> HVContext::getUsers() const
{
    QMutexLocker locker(&m_usersLock);
    // Shares no data with the list: Qt decides whether to write shared data in
    // place by a relaxed read of its count.
    QList<HVUser*> copy = m_users;
    copy.detach();
    return copy;
}

HVOrganize* HVContext::addOrg(const HVOrganize& org)
{
    HVOrganize* stored = nullptr;
    {
        // Look-up and append under one hold, so two threads adding the same
        // organisation end with one record.
        QMutexLocker locker(&m_orgsLock);
        stored = findById(m_orgs, org.getID());
        if (stored) {
            // Only the entries: the stored list of user ids stays.
            stored->ValueObject::copy(org);
        } else {
            stored = new HVOrganize(org);
            m_orgs.append(stored);
        }
    }
    // Runs for an updated organisation too: a list that refused it before may accept it now, and
    // addData skips one already listed.
    for (ListManager* list : allLists())
        list->addData(kOrgItem, stored);
    return stored;
}

void HVContext::batchOrg(QMap<QString, HVOrganize> orgs)
{
    // Each record goes in under its own id; the map's keys are not used.
    for (auto it = orgs.cbegin(); it != orgs.cend(); ++it)
        addOrg(it.value());
}

void HVContext::deleteOrg(HVOrganize* org)
{
    {
        QMutexLocker locker(&m_orgsLock);
        // Settles who deletes: a pointer that is not held, or was deleted already, returns here,
        // so the record is kept for freeing only once and the lists are not called again.
        if (!m_orgs.removeOne(org))
            return;
        m_removedOrgs.append(org);
    }
    for (ListManager* list : allLists())
        list->delData(kOrgItem, org);
}

HVOrganize* HVContext::getOrg(const QString& id)
{
    QMutexLocker locker(&m_orgsLock);
    return findById(m_orgs, id);
}

HVSession* HVContext::addSession(const HVSession& session)
{
    // Only a warning: the session is still stored and offered to the lists, though getSession
    // returns null for an empty id.
    if (session.getID().isEmpty())
        qCWarning(lcContext) << " session id is empty when add";
    auto* stored = new HVSession(session);
    // Filled in before the session is shared, so no other thread sees it with a time of 0.
    if (stored->getLastTime() == 0)
        stored->setLastTime(HVUtils::getCurrentTimestamp());
    {
        std::unique_lock<std::shared_mutex> locker(m_sessionsLock);
        m_sessions.append(stored);
        const QString id = stored->getID();
        // Sessions are appended even when the id is already held. Adding "a" twice gives two
        // entries in m_sessions, while the index keeps the first, as insert would overwrite it
        // without this check.
        if (!m_sessionIndex.contains(id))
            m_sessionIndex.insert(id, stored);
    }
    for (ListManager* list : allLists())
        list->addData(kSessionItem, stored);
    return stored;
}

void HVContext::batchSession(QMap<QString, HVSession> sessions)
{
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it)
        addSession(it.value());
}

void HVContext::deleteSession(HVSession* session)
{
    {
        std::unique_lock<std::shared_mutex> locker(m_sessionsLock);
        if (!m_sessions.removeOne(session))
            return;
        m_removedSessions.append(session);
        // Searched by value, not by id: a session whose id changed in place may be indexed under
        // its old and its new id, and each such entry has to go.
        for (auto it = m_sessionIndex.begin(); it != m_sessionIndex.end();) {
            if (it.value() == session)
                it = m_sessionIndex.erase(it);
            else
                ++it;
        }
    }
    for (ListManager* list : allLists())
        list->delData(kSessionItem, session);
}

HVSession* HVContext::getSession(const QString& id)
{
    if (id.isEmpty())
        return nullptr;
    HVSession* found = nullptr;
    {
        // Looked up for every row and event, on every thread: shared, so
        // that the window does not wait while another thread looks up. By
        // the index, checked, since a held session's id can be changed in
        // place; the list decides otherwise.
        std::shared_lock<std::shared_mutex> reading(m_sessionsLock);
        // Say a session indexed under "a" now has the id "b". Asking for "b" misses the index,
        // finds it by the scan and indexes it under "b"; asking for "a" hits the old entry, sees
        // the id differ and falls back to the scan.
        const auto indexed = m_sessionIndex.constFind(id);
        if (indexed != m_sessionIndex.constEnd() && indexed.value()->getID() == id)
            return indexed.value();
        found = findById(m_sessions, id);
        if (!found)
            return nullptr;
    }
    // A shared hold cannot be turned into an exclusive one, and asking for the second while
    // keeping the first would deadlock. The shared hold therefore ends with the block above, which
    // leaves a gap in which the session can be deleted.
    std::unique_lock<std::shared_mutex> writing(m_sessionsLock);
    // Deleted meanwhile, it must not come back through the index.
    if (m_sessions.contains(found))
        m_sessionIndex.insert(id, found);
    // Returned even if it was deleted in that gap; the record stays allocated in
    // m_removedSessions.
    return found;
}

HVUnion* HVContext::addUnion(const HVUnion& unionRecord)
{
    HVUnion* stored = nullptr;
    {
        QMutexLocker locker(&m_unionsLock);
        stored = findById(m_unions, unionRecord.getID());
        if (stored) {
            stored->ValueObject::copy(unionRecord);
            // Unlike the user ids of a known organisation, the members of a known union are
            // replaced by the new ones.
            stored->m_members = unionRecord.m_members;
        } else {
            stored = new HVUnion(unionRecord);
            m_unions.append(stored);
        }
    }
    for (ListManager* list : allLists())
        list->addData(kUnionItem, stored);
    return stored;
}

void HVContext::batchUnion(QMap<QString, HVUnion> unions)
{
    for (auto it = unions.cbegin(); it != unions.cend(); ++it)
        addUnion(it.value());
}

void HVContext::deleteUnion(HVUnion* unionRecord)
{
    {
        QMutexLocker locker(&m_unionsLock);
        if (!m_unions.removeOne(unionRecord))
            return;
        m_removedUnions.append(unionRecord);
    }
    for (ListManager* list : allLists())
        list->delData(kUnionItem, unionRecord);
}

HVUnion* HVContext::getUnion(const QString& id)
{
    QMutexLocker locker(&m_unionsLock);
    return findById(m_unions, id);
}

void HVContext::addNotifyMessage(const HVMessage& notice)
{
    const QString id = notice.getID();
    // Notices are keyed by id, so those without one would overwrite each other.
    if (id.isEmpty())
        return;
    QMutexLocker locker(&m_noticesLock);
    auto* held = new HVMessage(notice);
    HVMessage* previous = m_notices.value(id, nullptr);
    if (previous) {
        // The new copy keeps its place among notices of the same time.
        if (const quint64 arrival = previous->arrival())
            held->setArrival(arrival);
        m_replacedNotices.append(previous);
    }
    // Still 0 only if neither the notice nor a previous copy brought a number. If the previous
    // copy had 7, the new one has 7 as well, whatever it came with.
    if (held->arrival() == 0)
        held->setArrival(HVMessage::nextArrival());
    m_notices.insert(id, held);
}

HVMessage* HVContext::getNotifyMessage(const QString& id)
{
    QMutexLocker locker(&m_noticesLock);
    return m_notices.value(id, nullptr);
}

void HVContext::delNotifyMessage(const QString& id)
{
    HVMessage* notice = nullptr;
    {
        QMutexLocker locker(&m_noticesLock);
        // An unknown id gives null, and deleting null does nothing. Of two threads removing the
        // same notice, only one receives the pointer.
        notice = m_notices.take(id);
    }
    delete notice;
}

QHash<QString, HVMessage*> HVContext::getAllNotifyMessage()
{
    QMutexLocker locker(&m_noticesLock);
    return m_notices;
}

void HVContext::batchNotifyMessage(QMap<QString, HVMessage> notices)
{
    for (auto it = notices.cbegin(); it != notices.cend(); ++it)
        addNotifyMessage(it.value());
}

void HVContext::addMessge(const HVMessage& message)
{
    HVSession* session = getSession(message.getSessionId());
    // A message for a session that is not held is dropped; no session is created for it.
    if (!session)
        return;
    HVMessage* stored = session->getMessage(message.getID());
    if (!stored) {
        session->addMessage(message);
        return;
    }
    // A message seen again (echo, receipt, delayed copy): only its time and
    // delivery state change.
    stored->setTime(message.getTime());
    stored->setRoommates(message.roommates());
    stored->setReadmates(message.readmates());
    if (!stored->getIsShow())
        return;
    HVMessage* last = session->getLastMessage();
    // An equal time does not displace the last message: against a last time of 200, another
    // message needs at least 201. The message that is already last is set again whatever its new
    // time.
    if (!last || last == stored || stored->getTime() > last->getTime())
        session->setLastMessage(stored);
}

void HVContext::delMessage(const HVMessage& message)
{
    // Messages live inside their sessions and are not removed one by one.
    getSession(message.getSessionId());
}

HVMessage* HVContext::getMessage(const QString& sessionId, const QString& messageId)
{
    HVSession* session = getSession(sessionId);
    return session ? session->getMessage(messageId) : nullptr;
}

QList<HVMessage*> HVContext::getMessageList(const QString& sessionId)
{
    HVSession* session = getSession(sessionId);
    return session ? session->getMsgList() : QList<HVMessage*>();
}

void HVContext::batchMessage(const QString& sessionId, QMap<QString, HVMessage> messages)
{
    // As in addMessge, messages for an unknown session are dropped.
    if (HVSession* session = getSession(sessionId))
        session->batchMessage(messages);
}

QList<void*> HVContext::getSpecificList(QString name)
{
    // An unknown name gives an empty result, the same as a list without items.
    ListManager* list = findList(name);
    return list ? list->getDataList() : QList<void*>();
}

bool HVContext::filterSpecificList(const QString& name, QHash<QString, QVariant> conditions)
{
    ListManager* list = findList(name);
    if (!list)
        return false;
    // The matches are kept in the list and fetched with getSpecificFilterList. True means that the
    // list exists, not that anything matched.
    list->filter(conditions);
    return true;
}

QList<void*> HVContext::getSpecificFilterList(QString name)
{
    ListManager* list = findList(name);
    return list ? list->getFilterList() : QList<void*>();
}
