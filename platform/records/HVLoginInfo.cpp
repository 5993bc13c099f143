/*
 * Keeps the fields of a login as named entries in the parameter table of ValueObject, with no
 * members of its own. Each getter converts the entry its setter wrote, so both must use the same
 * name, and an invalid value reads as an empty string, false or 0.
 */
#include "HVLoginInfo.h"

HVLoginInfo::HVLoginInfo()
    : ValueObject(5)
{
}

void HVLoginInfo::setPassword(const QString& password)
{
    setParam(QStringLiteral("password"), password);
}

QString HVLoginInfo::getPassword() const
{
    return getParam(QStringLiteral("password")).toString();
}

void HVLoginInfo::setRememberPwd(bool remember)
{
    setParam(QStringLiteral("remember_password"), remember);
}

bool HVLoginInfo::getRememberPwd() const
{
    return getParam(QStringLiteral("remember_password")).toBool();
}

void HVLoginInfo::setAutoLogin(bool autoLogin)
{
    setParam(QStringLiteral("auto_login"), autoLogin);
}

bool HVLoginInfo::getAutoLogin() const
{
    return getParam(QStringLiteral("auto_login")).toBool();
}

void HVLoginInfo::setLoginModel(unsigned int model)
{
    setParam(QStringLiteral("login_model"), model);
}

unsigned int HVLoginInfo::getLoginModel() const
{
    return getParam(QStringLiteral("login_model")).toUInt();
}

void HVLoginInfo::setLoginTime(qint64 seconds)
{
    // HVSession uses the same entry name for milliseconds.
    setParam(QStringLiteral("last_time"), seconds);
}

qint64 HVLoginInfo::getLoginTime() const
{
    return getParam(QStringLiteral("last_time")).toLongLong();
}
