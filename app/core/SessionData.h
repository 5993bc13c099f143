#pragma once

#include "UserInfo.h"

#include <QString>

// Process-wide data of the logged-in user. Values are replaced whole by their
// setters, possibly while request threads read them, so every getter hands
// out a copy taken under the lock.
namespace SessionData {

QString getAccessToken();
void setAccessToken(const QString& token);

UserInfo getUserInfo();
// In single-group mode a business-user id without the group suffix gets
// "a<group>" appended.
void setUserInfo(const UserInfo& user);

// Set by the login step when the login reply's "hctRoot" is "O".
bool isHctRoot();
void setHctRoot(bool hctRoot);

} // namespace SessionData
