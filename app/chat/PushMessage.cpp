#include "PushMessage.h"

namespace {

constexpr auto kTimeFormat = "yyyy-MM-dd hh:mm:ss";

const int kRegistered = qRegisterMetaType<PushMessage>("PushMessage");

QDateTime readTime(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.type() == QVariant::DateTime)
        return value.toDateTime();
    bool number = false;
    const qint64 msecs = value.toLongLong(&number);
    if (number && value.type() != QVariant::String)
        return QDateTime::fromMSecsSinceEpoch(msecs);
    const QString text = value.toString();
    QDateTime time = QDateTime::fromString(text, QLatin1String(kTimeFormat));
    if (!time.isValid() && number)
        time = QDateTime::fromMSecsSinceEpoch(msecs);
    return time;
}

} // namespace

void PushMessage::loadMap(const QVariantMap& map)
{
    Q_UNUSED(kRegistered)
    seq = map.value(QStringLiteral("seq")).toString();
    busiType = map.value(QStringLiteral("busiType")).toString();
    content = map.value(QStringLiteral("content")).toString();
    params = map.value(QStringLiteral("params")).toMap();
    createTime = readTime(map.value(QStringLiteral("createTime")));
    noticeType = map.value(QStringLiteral("noticeType")).toInt();
}
