#pragma once

#include "EmployeeExt.h"
#include "OrganInfo.h"
#include "UserInfo.h"

#include <QList>
#include <QString>

// The avatar and logo cache of users, organisations and business groups, and
// the context-store users made from employee records. GUI thread only.
class CFriendsImpl
{
public:
    // Picture kinds, the first argument of the path operations.
    enum ImageKind
    {
        UserAvatar = 0,
        OrganLogo = 1,
        OrganPicture = 2,
        UnionLogo = 3,
        BusinessPicture = 4,
        MessagePicture = 5,
        CarLogo = 6,
    };

    static CFriendsImpl* instance();

    // Where the picture of id is cached in the user's folders (created when
    // missing). Kinds 2, 4 and 5 are named after the remote file; without a
    // remote path, and for other kinds, the "avatar" folder itself. Empty
    // when an id or file name would leave the folder, or before a login.
    QString getLocalImagePath(int kind, const QString& id, const QString& remotePath);
    // Object key of the pictures with one file per owner (kinds 0, 1, 3).
    QString getRemoteImageKey(int kind, const QString& id);
    // The local path at once, with a fresh copy of the picture queued for
    // download (kinds 0, 1, 3; other kinds only give the path).
    QString getImagePath(int kind, const QString& id, const QString& remotePath);

    // One context-store user per employee, in list order.
    void addEmployees(const QString& organId, const QString& organName, const QString& organAbbreviation,
        const QList<EmployeeExt>& employees);

    // The organisation, or the user, into the context store, with its picture
    // path (the picture itself is fetched in the background).
    void addOrganize(const OrganInfo& organ);
    void addUser(const UserInfo& user);

private:
    CFriendsImpl() = default;
};
