#pragma once

#include "ValueObject.h"

#include <QString>

// One stored login; the id is the account name. The login time is in seconds.
class HVLoginInfo : public ValueObject
{
public:
    HVLoginInfo();

    void setPassword(const QString& password);
    QString getPassword() const;
    void setRememberPwd(bool remember);
    bool getRememberPwd() const;
    void setAutoLogin(bool autoLogin);
    bool getAutoLogin() const;
    void setLoginModel(unsigned int model);
    unsigned int getLoginModel() const;
    void setLoginTime(qint64 seconds);
    qint64 getLoginTime() const;
};
