#pragma once

#include <QString>
#include <QVariant>

// One key-value pair of an HvProperties list.
class HvProperty
{
public:
    HvProperty() = default;
    HvProperty(const QString& key, const QVariant& value);

    // Properties are equal only when they are the same object.
    bool operator==(const HvProperty& other) const { return this == &other; }

    const QString& key() const { return m_key; }
    void setKey(const QString& key) { m_key = key; }
    QVariant& value() { return m_value; }
    const QVariant& value() const { return m_value; }
    void setValue(const QVariant& value) { m_value = value; }

private:
    QString m_key;
    QVariant m_value;
};
