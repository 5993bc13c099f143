#pragma once

#include <QString>

// The avatar and logo cache of users, organisations and business groups.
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

private:
    CFriendsImpl() = default;
};
