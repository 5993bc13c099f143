#include "SessionData.h"

#include "HVConfiger.h"

#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

namespace {

struct Values
{
    QReadWriteLock lock;
    QString accessToken;
    UserInfo user;
    bool hctRoot = false;
};

Values& values()
{
    static Values v;
    return v;
}

} // namespace

namespace SessionData {

QString getAccessToken()
{
    QReadLocker locker(&values().lock);
    return values().accessToken;
}

void setAccessToken(const QString& token)
{
    QWriteLocker locker(&values().lock);
    values().accessToken = token;
}

UserInfo getUserInfo()
{
    QReadLocker locker(&values().lock);
    return values().user;
}

void setUserInfo(const UserInfo& user)
{
    UserInfo stored = user;
    const QString group = HVConfiger::instance()->getSingleGroup();
    if (!group.isEmpty() && !stored.buID.contains(QLatin1Char('a')))
        stored.buID += QLatin1Char('a') + group;
    QWriteLocker locker(&values().lock);
    values().user = stored;
}

bool isHctRoot()
{
    QReadLocker locker(&values().lock);
    return values().hctRoot;
}

void setHctRoot(bool hctRoot)
{
    QWriteLocker locker(&values().lock);
    values().hctRoot = hctRoot;
}

} // namespace SessionData
