/*
 * Loads and shapes the people a picker can offer, from three sources: colleagues, platform staff
 * and group staff. loadCandidates starts one request for the given source and, on success, writes
 * the result into the caller's CandidateLists before calling loaded; matchingColleagues and
 * staffCandidates then read those lists. Colleagues pass through the context store and are kept as
 * its user pointers, while staff stay plain reply records until storeStaffUser adds one to the
 * store.
 */
#include "PickerCandidates.h"

#include "ApiService.h"
#include "GroupServiceStaffInfoListBody.h"
#include "OrganMemberBody.h"
#include "RoomTask.h"
#include "ServiceStaffListBody.h"
#include "SessionData.h"
#include "CFriendsImpl.h"
#include "HVOrganize.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "PeerText.h"

// Adds the employees first and then reads them back by id, so the result holds the store's own
// objects. If the organisation is unknown nothing is added, and only employees already stored are
// returned; those the store lacks are left out.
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

// Returns the id as text, 42 becoming "42", even when there is no store to add the user to. The
// one name serves as name, nick and staff name.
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

QList<HVUser*> matchingColleagues(const CandidateLists& lists, const QString& filter)
{
    const UserInfo me = SessionData::getUserInfo();
    QList<HVUser*> users;
    // value() gives an empty list for an organisation that has not been loaded, so the result is
    // then simply empty.
    for (HVUser* user : lists.colleagues.value(me.organID)) {
        // The match is case-sensitive: "ab" finds "cab" but not "Abc". An empty filter matches
        // every nick, and the own user is left out in any case.
        if (user->getNick().contains(filter) && user->getID() != me.buID)
            users << user;
    }
    return users;
}

QString colleagueRowText(const HVUser& user, const QString& colour)
{
    // The result is rich text, so nick and status are escaped and the font element stays the only
    // markup. Passing both values to one arg call also keeps a %1 inside the status from being
    // replaced.
    QString text = PeerText::name(user.getNick()).toHtmlEscaped();
    if (!user.getStatusSdec().isEmpty())
        text += QStringLiteral("<font color=%1 >【%2】</font>").arg(colour, user.getStatusSdec().toHtmlEscaped());
    return text;
}

// Brings two record types into one shape; the name comes from nickName for platform staff but from
// staffName for group staff. Colleagues match neither branch and give an empty list.
QList<StaffCandidate> staffCandidates(const CandidateLists& lists, CandidateSource source)
{
    QList<StaffCandidate> staff;
    if (source == CandidateSource::PlatformStaff) {
        for (const ServiceStaffInfo& info : lists.platformStaff)
            staff << StaffCandidate { info.userId, info.organId, info.nickName };
    } else if (source == CandidateSource::GroupStaff) {
        for (const GroupServiceStaffInfo& info : lists.groupStaff)
            staff << StaffCandidate { info.userId, info.organId, info.staffName };
    }
    return staff;
}

// lists is kept as a raw pointer and written when the reply arrives, so it must live until then.
// After a failed request loaded is not called and the lists keep their earlier content. groupId
// matters for GroupStaff only.
void loadCandidates(QObject* owner, CandidateSource source, int groupId, CandidateLists* lists,
    std::function<void()> loaded)
{
    using EmployeeReply = ApiResponse<OrganMemberBody>;
    using StaffReply = ApiResponse<ServiceStaffListBody>;
    using GroupStaffReply = ApiResponse<GroupServiceStaffInfoListBody>;
    switch (source) {
    case CandidateSource::Colleagues:
        startRoomTask<EmployeeReply>(
            owner, [](EmployeeReply* reply) { ApiService::instance()->getEmployeeList(QString(), reply); },
            [lists, loaded](void* data) {
                // Takes ownership of the reply at once, so it is freed on the early return as
                // well.
                std::unique_ptr<EmployeeReply> reply(static_cast<EmployeeReply*>(data));
                if (!reply->isSuccess())
                    return;
                const int organId = SessionData::getUserInfo().organID;
                // Stored under the own organisation's id, the key matchingColleagues looks up; a
                // reload replaces the earlier entry.
                lists->colleagues.insert(organId, storeColleagues(reply->body.employeeList, organId));
                loaded();
            });
        break;
    case CandidateSource::PlatformStaff:
        startRoomTask<StaffReply>(
            owner, [](StaffReply* reply) { ApiService::instance()->getServiceStaff(reply); },
            [lists, loaded](void* data) {
                std::unique_ptr<StaffReply> reply(static_cast<StaffReply*>(data));
                if (!reply->isSuccess())
                    return;
                lists->platformStaff = reply->body.list;
                loaded();
            });
        break;
    case CandidateSource::GroupStaff:
        startRoomTask<GroupStaffReply>(
            owner,
            [groupId](GroupStaffReply* reply) { ApiService::instance()->getGroupServiceStaff(groupId, reply); },
            [lists, loaded](void* data) {
                std::unique_ptr<GroupStaffReply> reply(static_cast<GroupStaffReply*>(data));
                if (!reply->isSuccess())
                    return;
                lists->groupStaff = reply->body.list;
                loaded();
            });
        break;
    }
}
