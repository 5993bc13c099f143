/*
 * Keeps a list of record pointers and the subset left by the last filter, both guarded by one
 * mutex. The items are untyped, so a change whose type differs from the list's own is dropped
 * before accept sees the pointer. addData and delData change the list silently, while setData
 * compares membership with what accept says and reports a move. Calls to accept, match and the
 * notifier work on copies or run between two holds of the mutex.
 */
#include "ListManager.h"

#include "ValueObject.h"

#include <QMutexLocker>
#include <QReadWriteLock>

namespace {

// Built on first use, so it is ready even for a call made during static initialisation.
QReadWriteLock& notifierLock()
{
    static QReadWriteLock lock;
    return lock;
}

ListManager::UpdateNotifier& notifierSlot()
{
    static ListManager::UpdateNotifier notifier;
    return notifier;
}

} // namespace

ListManager::ListManager(unsigned int type)
    : m_type(type)
{
}

ListManager::ListManager(const ListManager& other)
{
    QMutexLocker locker(&other.m_mutex);
    m_items = other.m_items;
    m_filtered = other.m_filtered;
    m_type = other.m_type;
    m_name = other.m_name;
}

ListManager& ListManager::operator=(const ListManager& other)
{
    if (this == &other)
        return *this;
    // Copied through locals so that the two mutexes are never held together; otherwise a = b on
    // one thread and b = a on another could deadlock.
    QList<void*> items;
    QList<void*> filtered;
    QString name;
    unsigned int type = 0;
    {
        QMutexLocker locker(&other.m_mutex);
        items = other.m_items;
        filtered = other.m_filtered;
        type = other.m_type;
        name = other.m_name;
    }
    QMutexLocker locker(&m_mutex);
    m_items = items;
    m_filtered = filtered;
    m_type = type;
    m_name = name;
    return *this;
}

ListManager::~ListManager() = default;

void ListManager::setName(const QString& name)
{
    QMutexLocker locker(&m_mutex);
    m_name = name;
}

QString ListManager::getName() const
{
    QMutexLocker locker(&m_mutex);
    return m_name;
}

unsigned int ListManager::getDataType() const
{
    QMutexLocker locker(&m_mutex);
    return m_type;
}

void ListManager::addData(unsigned int type, void* item)
{
    if (type != getDataType() || !accept(item))
        return;
    QMutexLocker locker(&m_mutex);
    if (!m_items.contains(item))
        m_items.append(item);
}

// An item that accept refuses stays listed, so a derived list can hold on to it.
void ListManager::delData(unsigned int type, void* item)
{
    if (type != getDataType() || !accept(item))
        return;
    QMutexLocker locker(&m_mutex);
    m_items.removeOne(item);
}

void ListManager::setData(unsigned int type, void* item)
{
    if (type != getDataType())
        return;
    const bool listed = getDataIndex(item) >= 0;
    const bool accepted = accept(item);
    // Listed and accepted, or neither, needs no change. Otherwise accepted gives the direction:
    // true enters, false leaves.
    if (listed == accepted)
        return;

    QString name;
    {
        // Looked at again under the lock: of two threads offering the same
        // change, only one makes it and reports it.
        QMutexLocker locker(&m_mutex);
        if (accepted) {
            if (m_items.contains(item))
                return;
            m_items.append(item);
        } else if (!m_items.removeOne(item)) {
            return;
        }
        // Copied under the lock because notifyUpdate runs after it is released.
        name = m_name;
    }
    notifyUpdate(name, item, accepted);
}

bool ListManager::filter(QHash<QString, QVariant> conditions)
{
    // Matches against a snapshot, so match may call back into this list. Later adds and deletes do
    // not touch the result until the next filter replaces it.
    const QList<void*> items = getDataList();
    QList<void*> matched;
    for (void* item : items) {
        if (match(item, conditions))
            matched.append(item);
    }
    QMutexLocker locker(&m_mutex);
    m_filtered = matched;
    return true;
}

int ListManager::getDataIndex(void* item) const
{
    QMutexLocker locker(&m_mutex);
    return m_items.indexOf(item);
}

QList<void*> ListManager::getDataList() const
{
    QMutexLocker locker(&m_mutex);
    return m_items;
}

QList<void*> ListManager::getFilterList() const
{
    QMutexLocker locker(&m_mutex);
    return m_filtered;
}

void ListManager::setUpdateNotifier(UpdateNotifier notifier)
{
    QWriteLocker locker(&notifierLock());
    notifierSlot() = std::move(notifier);
}

void ListManager::notifyUpdate(const QString& listName, void* item, bool added)
{
    // The notifier is copied out so that it runs without the lock and may itself install another
    // one.
    UpdateNotifier notifier;
    {
        QReadLocker locker(&notifierLock());
        notifier = notifierSlot();
    }
    if (!notifier || !item)
        return;
    // Every list item is a record of the store.
    notifier(listName, static_cast<ValueObject*>(item)->getID(), added);
}
