/*
 * Carries out the conversions that the convert template has picked, throwing a text on failure.
 */
#include "QVariantHelper.h"

QString QVariantHelper::failureText()
{
    return QStringLiteral("QVariantHelper::innerConvert(const QVariant & value, void * ptr) 转换失败！");
}

void QVariantHelper::innerConvert(const QVariant& value, void* ptr)
{
    const int type = value.userType();
    if (!ptr || type == QMetaType::UnknownType)
        throw failureText();
    // The target already holds a live value, which must be destroyed before a new one is
    // constructed in its place, or its resources would leak.
    QMetaType::destruct(type, ptr);
    if (!QMetaType::construct(type, ptr, value.constData()))
        throw failureText();
}

void QVariantHelper::innerConvert(const QVariantMap& map, IMapConvertible* obj)
{
    obj->loadMap(map);
}

void QVariantHelper::innerConvert(const QVariantMap& map, QVariantMap* out)
{
    *out = map;
}
