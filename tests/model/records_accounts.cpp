// Receive addresses, staff, login identity, payment accounts and membership. Records whose map form throws are tested
// in their own test file.
#include "RecordRegistry.h"

#include "AccountInfo.h"
#include "AccountInfoBody.h"
#include "EmployeeAccountBody.h"
#include "EmployeeParam.h"
#include "EmployeeStation.h"
#include "FriendsSeasonFee.h"
#include "LoginIdentityBody.h"
#include "MyTokenBody.h"
#include "OrganEmployeeBody.h"
#include "OrganHomeBody.h"
#include "OrganMakers.h"
#include "OrganMakersBody.h"
#include "OrganReceiveAddressBody.h"
#include "OrganReceiveAddressInfo.h"
#include "OrganReceiveAddressListBody.h"
#include "OrganVipExt.h"
#include "OrganVipExtBody.h"
#include "PayReplaceBody.h"
#include "PubService.h"
#include "ReceiveAddressParam.h"
#include "VipCharge.h"
#include "VipDetail.h"
#include "VipDetailBody.h"
#include "VipGradeDesc.h"
#include "VipGradeDescBody.h"

// Fills the shared list in RecordRegistry while static objects are initialised: each line defines
// a constant whose initialiser calls add, which stores the key names and the two map functions for
// that type. The type's name becomes part of the constant's name, so it must be a plain identifier
// and can appear once in this file. No line here lists unread keys, so each key is expected to
// survive the round trip. Long key lists are adjacent literals joined by the compiler, so a broken
// line must keep its trailing space: without it, "isDefault" and "isDelete" would become one key,
// "isDefaultisDelete".
QUORVEL_RECORD(OrganReceiveAddressInfo,
    "provinceName cityName districtName fullAddress id organID province city district zipCode address isDefault "
    "isDelete createUID createTime updateUID updateTime contact telPhone addrAlias")
QUORVEL_RECORD(OrganReceiveAddressListBody, "organReceiveAddressExtList")
QUORVEL_RECORD(OrganReceiveAddressBody, "organReceiveAddressExt")
QUORVEL_RECORD(ReceiveAddressParam, "province city district zipCode address contact telPhone isDefault addrAlias")
QUORVEL_RECORD(EmployeeStation, "rightsName id organId position positionName isCfg createTime updateTime rights")
QUORVEL_RECORD(EmployeeParam,
    "employeeID bindPhone department position employeeCode onlySeeEmployee isHide isZpay status workStatus telephone "
    "remarks nickName staffName userName")
QUORVEL_RECORD(EmployeeAccountBody, "organEmployee isSetPwd")
QUORVEL_RECORD(OrganEmployeeBody, "organEmployeeList postList")
QUORVEL_RECORD(OrganHomeBody, "organ organEmployeeList organCategoryList yetVehicles noVehicles makeName")
QUORVEL_RECORD(OrganMakers, "total organName makeID")
QUORVEL_RECORD(OrganMakersBody, "exts")
QUORVEL_RECORD(LoginIdentityBody, "organName bnsNo jid accessToken userID organID")
QUORVEL_RECORD(MyTokenBody, "organID imToken accessToken")
QUORVEL_RECORD(AccountInfo,
    "id organId organName atype ctype accountInfo accountNo createUid createTime updateUid updateTime type accountName "
    "createOrgId")
QUORVEL_RECORD(AccountInfoBody, "pinfo rinfo")
QUORVEL_RECORD(PubService,
    "reqseq reservedmsg retcode retmsg stackTraceMsg bankcode bankname cardname cardtype desc singleamount yamount "
    "isbind")
QUORVEL_RECORD(OrganVipExt, "id organID grade ending autoFee childTotal childNlTotal gradeName")
QUORVEL_RECORD(VipDetail,
    "id grade gradeName gradeDesc fee monthDays childTotal childNlTotal give giveMode giveMonths createUID createTime "
    "updateUID updateTime")
QUORVEL_RECORD(VipGradeDesc, "title content")
QUORVEL_RECORD(VipDetailBody, "organMmbExt cfgList ascore months")
QUORVEL_RECORD(OrganVipExtBody, "organMmbExt ascore")
QUORVEL_RECORD(VipGradeDescBody, "list")
QUORVEL_RECORD(VipCharge, "totalFee baseFee attachFee")
QUORVEL_RECORD(FriendsSeasonFee, "ascore actualFee seasonalFee isDialog")
QUORVEL_RECORD(PayReplaceBody, "replace ascore msg allowPay sTime status")
