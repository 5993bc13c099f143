#include "PickerCandidates.h"

#include "CFriendsImpl.h"
#include "HVOrganize.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"

QList<HVUser*> storeColleagues(const QList<EmployeeExt>& employees, int organId)
{
    IContextService* store = HVPlatform::instance()->getContextService();
    if (!store)
        return {};
    const QString organKey = QString::number(organId);
    if (HVOrganize* organ = store->GetOrg(organKey)) {
        CFriendsImpl::instance()->addEmployees(organKey, organ->getName(),
            organ->getExtendParam(QStringLiteral("organAbbreviation"), QStringLiteral("business")).toString(),
            employees);
    }
    QList<HVUser*> users;
    for (const EmployeeExt& employee : employees) {
        if (HVUser* user = store->GetUser(employee.buId))
            users << user;
    }
    return users;
}

QString storeStaffUser(int userId, int organId, const QString& name)
{
    const QString id = QString::number(userId);
    HVUser user;
    user.setID(id);
    user.setName(name);
    user.setNick(name);
    user.setStaffName(name);
    user.setOrgId(QString::number(organId));
    user.setAvatar(CFriendsImpl::instance()->getImagePath(0, id, QString()));
    if (IContextService* store = HVPlatform::instance()->getContextService())
        store->OnAddUser(user);
    return id;
}
