#pragma once

#include "HvProperty.h"
#include "IMapConvertible.h"

#include <QHash>
#include <QList>
#include <QStringList>

// Ordered list of unique keys with values: the schema sample of a table. A key
// keeps the position of its first insertion.
class HvProperties : public IMapConvertible
{
public:
    using iterator = QList<HvProperty>::iterator;
    using const_iterator = QList<HvProperty>::const_iterator;

    HvProperties() = default;
    HvProperties(const HvProperties& other) = default;
    explicit HvProperties(const QVariantMap& map);
    explicit HvProperties(const QHash<QString, QVariant>& hash);
    HvProperties& operator=(const HvProperties& other) = default;

    // Appends the key with an invalid value when it is absent.
    QVariant& operator[](const QString& key);
    const QVariant& operator[](const QString& key) const { return get(key); }
    const QVariant& get(const QString& key) const;

    void insert(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void clear() { m_list.clear(); }
    bool contains(const QString& key) const { return findIndex(key) >= 0; }
    int findIndex(const QString& key) const;
    int count() const { return m_list.size(); }
    QStringList keys() const;

    iterator begin() { return m_list.begin(); }
    iterator end() { return m_list.end(); }
    const_iterator begin() const { return m_list.cbegin(); }
    const_iterator end() const { return m_list.cend(); }

    QString toJson() const;
    QVariantMap toMap() const override;
    void loadMap(const QVariantMap& map) override;

    static const QVariant m_defaultVar;

private:
    QList<HvProperty> m_list;
};
