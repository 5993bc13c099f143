#include "CFriendsImpl.h"

#include "UserFiles.h"

namespace {

// A cached file name is made from server values: no separators, no "..".
bool isSafeFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

CFriendsImpl* CFriendsImpl::instance()
{
    static CFriendsImpl friends;
    return &friends;
}

QString CFriendsImpl::getLocalImagePath(int kind, const QString& id, const QString& remotePath)
{
    const QString avatarDir = getUserFileDir(QStringLiteral("avatar"));
    if (avatarDir.isEmpty())
        return QString();
    const char* pattern = nullptr;
    switch (kind) {
    case UserAvatar:
        pattern = "avatar_user_%1@100h_100w.png";
        break;
    case OrganLogo:
        pattern = "avatar_organize_%1@100h_100w.png";
        break;
    case UnionLogo:
        pattern = "avatar_union_%1@100h_100w.png";
        break;
    case CarLogo: {
        if (!isSafeFileName(id))
            return QString();
        const QString dir = getUserFileDir(QStringLiteral("CarLogo"));
        return dir.isEmpty() ? QString() : dir + QStringLiteral("%1@30h_30w.png").arg(id);
    }
    default:
        break;
    }
    if (pattern) {
        if (!isSafeFileName(id))
            return QString();
        return avatarDir + QString::fromLatin1(pattern).arg(id);
    }

    QString folder;
    if (kind == OrganPicture)
        folder = QStringLiteral("Organize");
    else if (kind == BusinessPicture)
        folder = QStringLiteral("Bussiness");
    else if (kind == MessagePicture)
        folder = QStringLiteral("Message");
    if (folder.isEmpty() || remotePath.isEmpty())
        return avatarDir;
    const QString name = remotePath.mid(remotePath.lastIndexOf(QLatin1Char('/')) + 1);
    if (!isSafeFileName(name))
        return QString();
    const QString dir = getUserFileDir(folder);
    return dir.isEmpty() ? QString() : dir + name;
}
