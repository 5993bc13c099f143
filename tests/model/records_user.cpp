/*
 * Pairs the user, employee, role, invitation and membership records with the keys of their written
 * maps, each type in one entry of the plain form.
 */
#include "RecordRegistry.h"

#include "EmployeeExt.h"
#include "HctRolesBody.h"
#include "InviteInfo.h"
#include "SessionUserInfo.h"
#include "UserInfo.h"
#include "UserRole.h"
#include "VerificationCodes.h"
#include "VipInfoExt.h"
#include "VipInfoExtBody.h"

// UserInfo and UserRole spell organID with a capital ID, while EmployeeExt and SessionUserInfo
// write organId, userId and buId. These are different map keys, so a string copied from one entry
// to another does not fit.
QUORVEL_RECORD(UserInfo,
    "id userName passWord bindPhone organID avatar isMain status isDelete staffName birthday gender remarks qq email "
    "weChat bnsNo jid organName telephone nickName buID isStaticNode invitationCode workStatus invitationInfo simple "
    "pinYin loginTime pcOnline")
QUORVEL_RECORD(EmployeeExt,
    "id organId userId bindPhone nickName position staffName isMain buId jid positionName sdesc isOnline workStatus")
QUORVEL_RECORD(
    VipInfoExt, "organName status desc id organId grade attaNum isFree autoRenew expireTime delayTime updateTime")
QUORVEL_RECORD(VipInfoExtBody, "mbInfoExt ascore desc")
QUORVEL_RECORD(HctRolesBody, "userRoleList")
QUORVEL_RECORD(UserRole, "userID roleCode organID roleName")
QUORVEL_RECORD(VerificationCodes, "vcode verId")
QUORVEL_RECORD(InviteInfo, "inviteCode inviteType indId")
QUORVEL_RECORD(SessionUserInfo, "userId buId organId organName organAbbr staffName nickName isMain mode")
