#pragma once

#include "IMapConvertible.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <type_traits>

// Turns a decoded variant into a typed value: a scalar or list of exactly the
// variant's type, a plain map, or a record that loads itself from a map.
// Failures are thrown as a QString.
class QVariantHelper
{
public:
    template <typename T> static void convert(const QVariant& value, T* out)
    {
        const int type = value.userType();
        switch (type) {
        case QMetaType::UnknownType:
            return;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::QString:
            innerConvert(value, checkedTarget(type, out));
            return;
        case QMetaType::QVariantMap:
            if constexpr (std::is_base_of_v<IMapConvertible, T>)
                innerConvert(value.toMap(), static_cast<IMapConvertible*>(out));
            else if constexpr (std::is_same_v<T, QVariantMap>)
                innerConvert(value.toMap(), static_cast<QVariantMap*>(out));
            else
                throw failureText();
            return;
        case QMetaType::QVariantList:
            innerConvert(QVariant(value.toList()), checkedTarget(QMetaType::QVariantList, out));
            return;
        default:
            throw QStringLiteral("QVariantHelper不支持类型%1的转换").arg(QString::fromLatin1(value.typeName()));
        }
    }

private:
    // Writes the variant's value, in its own type, into the object at ptr.
    static void innerConvert(const QVariant& value, void* ptr);
    static void innerConvert(const QVariantMap& map, IMapConvertible* obj);
    static void innerConvert(const QVariantMap& map, QVariantMap* out);

    static QString failureText();

    // The raw write above is only safe into an object of the variant's type.
    template <typename T> static void* checkedTarget(int type, T* out)
    {
        if constexpr (QMetaTypeId2<T>::Defined) {
            if (qMetaTypeId<T>() == type)
                return out;
        }
        Q_UNUSED(type);
        Q_UNUSED(out);
        throw failureText();
    }
};
