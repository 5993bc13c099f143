#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <functional>

// A named view over one kind of record of the context store: the records the
// list accepts, in arrival order, and the subset that matched the last filter.
// The list does not own the records. Derived lists decide what belongs and
// how a filter condition matches.
class ListManager
{
public:
    // Told when an item enters (added) or leaves a list through setData.
    using UpdateNotifier = std::function<void(const QString& listName, const QString& itemId, bool added)>;

    explicit ListManager(unsigned int type);
    ListManager(const ListManager& other);
    ListManager& operator=(const ListManager& other);
    virtual ~ListManager();

    virtual bool accept(void* item) = 0;
    virtual bool match(void* item, QHash<QString, QVariant> conditions) = 0;

    void setName(const QString& name);
    QString getName() const;
    unsigned int getDataType() const;

    void addData(unsigned int type, void* item);
    void delData(unsigned int type, void* item);
    // Follows a change of the item: enters or leaves the list as accept now
    // says, and reports either move through the update notifier.
    void setData(unsigned int type, void* item);
    bool filter(QHash<QString, QVariant> conditions);

    int getDataIndex(void* item) const;
    QList<void*> getDataList() const;
    QList<void*> getFilterList() const;

    // The context service installs the notifier that turns list moves into
    // platform events; without one, moves are not reported.
    static void setUpdateNotifier(UpdateNotifier notifier);

private:
    static void notifyUpdate(const QString& listName, void* item, bool added);

    // Guards both lists and the name. Never held while accept, match or the
    // notifier run: those may call back into the store.
    mutable QMutex m_mutex;
    QList<void*> m_items;
    QList<void*> m_filtered;
    unsigned int m_type;
    QString m_name;
};
