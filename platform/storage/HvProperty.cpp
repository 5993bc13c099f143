/*
 * Copies a key and a value into one list entry.
 */
#include "HvProperty.h"

HvProperty::HvProperty(const QString& key, const QVariant& value)
    : m_key(key)
    , m_value(value)
{
}
