#include "CFriendsImpl.h"

#include "HVFileInfo.h"
#include "HVOrganize.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "UserFiles.h"

namespace {

// A cached file name is made from server values: no separators, no "..".
bool isSafeFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Object keys of the pictures with one file per owner.
const char* avatarKey(int kind)
{
    switch (kind) {
    case CFriendsImpl::UserAvatar:
        return "logo/user/%1_logo";
    case CFriendsImpl::OrganLogo:
        return "logo/organ/%1_logo";
    case CFriendsImpl::UnionLogo:
        return "logo/union/%1_logo";
    default:
        return nullptr;
    }
}

constexpr auto kAvatarSuffix = "@100h_100w.png";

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

QString CFriendsImpl::getRemoteImageKey(int kind, const QString& id)
{
    const char* key = avatarKey(kind);
    return key ? QString::fromLatin1(key).arg(id) : QString();
}

QString CFriendsImpl::getImagePath(int kind, const QString& id, const QString& remotePath)
{
    const QString local = getLocalImagePath(kind, id, remotePath);
    // Only pictures with a file of their own are fetched, never over a folder.
    if (!avatarKey(kind) || local.isEmpty() || local.endsWith(QLatin1Char('/')))
        return local;
    HVFileInfo info;
    info.setFile(local);
    info.url = (remotePath.isEmpty() ? getRemoteImageKey(kind, id) : remotePath) + QString::fromLatin1(kAvatarSuffix);
    info.override = true;
    HVOssInterface::GetInstance()->AddTask(info, TaskDownload, TaskPriorNormal);
    return local;
}

void CFriendsImpl::addEmployees(const QString& organId, const QString& organName, const QString& organAbbreviation,
    const QList<EmployeeExt>& employees)
{
    IContextService* context = HVPlatform::instance()->getContextService();
    if (!context)
        return;
    for (const EmployeeExt& employee : employees) {
        HVUser user;
        user.setID(employee.buId);
        user.setName(employee.nickName);
        user.setNick(employee.nickName);
        user.setPhone(employee.bindPhone);
        user.setIsBoss(employee.isMain != 0);
        user.setExtID(employee.userId);
        user.setStaffName(employee.staffName);
        user.setStatus(employee.isOnline != 0);
        user.setStatusSdec(employee.sdesc);
        user.setOrgId(organId);
        user.setOrgName(organName);
        user.setOrgsName(organAbbreviation);
        user.setAvatar(getImagePath(UserAvatar, QString::number(employee.userId), QString()));
        context->OnAddUser(user);
    }
}

void CFriendsImpl::addOrganize(const OrganInfo& organ)
{
    IContextService* context = HVPlatform::instance()->getContextService();
    if (!context)
        return;
    const QString id = QString::number(organ.id);
    const QString group = QStringLiteral("business");
    HVOrganize record;
    record.setName(organ.organName);
    record.setID(id);
    record.setExtendParam(QStringLiteral("organAbbreviation"), organ.organAbbr, group);
    record.setExtendParam(QStringLiteral("organizePhone"), organ.telephone, group);
    record.setExtendParam(QStringLiteral("organType"), organ.organTypes, group);
    record.setExtendParam(QStringLiteral("organCertificate"), organ.isCertified, group);
    if (!organ.logoPath.isEmpty())
        record.setExtendParam(QStringLiteral("organizeAvatar"), getImagePath(OrganLogo, id, organ.logoPath), group);
    context->OnAddOrg(record);
}

void CFriendsImpl::addUser(const UserInfo& user)
{
    IContextService* context = HVPlatform::instance()->getContextService();
    if (!context)
        return;
    HVUser record;
    record.setID(user.buID);
    record.setName(user.nickName);
    record.setNick(user.nickName);
    record.setPhone(user.bindPhone);
    record.setIsBoss(user.isMain != 0);
    record.setStaffName(user.staffName);
    record.setStatus(user.workStatus != 0);
    record.setExtID(user.id);
    const QString organId = QString::number(user.organID);
    if (HVOrganize* organ = context->GetOrg(organId)) {
        record.setOrgName(organ->getName());
        record.setOrgsName(
            organ->getExtendParam(QStringLiteral("organAbbreviation"), QStringLiteral("business")).toString());
    }
    record.setOrgId(organId);
    record.setAvatar(getImagePath(UserAvatar, QString::number(user.id), user.avatar));
    context->OnAddUser(record);
}
