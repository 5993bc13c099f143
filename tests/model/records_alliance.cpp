// Alliances and their member organisations. Records whose map form throws are tested
// in their own test file.
#include "RecordRegistry.h"

#include "ApplyBody.h"
#include "ApplyInfo.h"
#include "OrganDetails.h"
#include "OrganDetailsBody.h"
#include "UnionDetailBody.h"
#include "UnionInfo.h"
#include "UnionInfoOrganNames.h"
#include "UnionMember.h"
#include "UnionMemberBody.h"
#include "UnionOrganInfo.h"
#include "UnionOrganInfoBody.h"
#include "UnionOrganListBody.h"
#include "UnionVehicleVos.h"
#include "UnionVehiclesBody.h"
#include "UnionsBody.h"
#include "UnitOrgInfo.h"
#include "UnitOrgInfoBody.h"
#include "WorkRoleBody.h"

// Pairs each alliance record type with the keys its map form writes, given as one space-separated
// string. Keys that a record reads but does not write stay out of the string: UnionOrganInfo also
// loads phone, recordID and buID, and UnitOrgInfo also loads mmbno, yet neither string names them.
// UnionDetailBody ties the records together, with one alliance map under union beside lists such
// as members and friends. The strings have to follow the written keys in spelling and number, so a
// field added to UnionInfo, now 29 keys, changes its entry here and its count in
// tst_businessrecords.cpp.
QUORVEL_RECORD(UnionInfo,
    "unionOrganName unionTypeStr unionStatusStr statusStr secretaryNickName type id unionType unionCode unionName "
    "telephone logoPath unionOrganID unionUserID secretaryUserID unionStatus status isDelete createUID createOID "
    "createTime updateUID updateTime introduction unionPicture isUnityPayment pinYin isHide isUnityBill")
QUORVEL_RECORD(UnionInfoOrganNames, "count organNames")
QUORVEL_RECORD(UnionsBody, "unions")
QUORVEL_RECORD(WorkRoleBody, "isSecretary isObserver")
QUORVEL_RECORD(ApplyInfo,
    "approver createOID createTime createUID id introduction isDelete logoPath telephone unionName unionOrganID "
    "unionStatus unionType updateTime")
QUORVEL_RECORD(ApplyBody, "applies")
QUORVEL_RECORD(UnionVehicleVos,
    "id unionID organID type brandID brandName makeID makeName seriesID seriesName createUID createTime updateUID "
    "updateTime")
QUORVEL_RECORD(UnionVehiclesBody, "vehicleVos")
QUORVEL_RECORD(
    UnionMember, "recordID organID organName logoPath telephone buID majorBusine unionOrganID makeName buyerUnions")
QUORVEL_RECORD(UnionMemberBody, "organs")
QUORVEL_RECORD(UnionOrganInfo, "isDelete isUnionFriend isUnionMember logoPath organID organName status telephone")
QUORVEL_RECORD(UnionOrganInfoBody, "organs")
QUORVEL_RECORD(UnionOrganListBody, "organs")
QUORVEL_RECORD(OrganDetails, "unionID organID organName organAbbr makeName organEmployeeList")
QUORVEL_RECORD(OrganDetailsBody, "organDetails")
QUORVEL_RECORD(UnitOrgInfo, "id orgid orgName shortName initial orgType cellphone bossuid boid status")
QUORVEL_RECORD(UnitOrgInfoBody, "org")
QUORVEL_RECORD(UnionDetailBody, "union members friends vehicleVos labelDetails")
