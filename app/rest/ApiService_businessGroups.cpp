// Business groups: details, membership, invitations, agreements, advertisements.
#include "ApiService.h"

#include "BusiGroupAdBody.h"
#include "BusiGroupMembersBody.h"
#include "BusinessGroupBody.h"
#include "BusinessGroupDetailBody.h"
#include "GroupAgreementBody.h"
#include "GroupAgreementStatus.h"
#include "GroupAgreementsBody.h"
#include "GrpAdBody.h"
#include "GrpAdDetail.h"

void ApiService::submitBusinessGroupRequest(int grpId, int type, ApiResponse<void*>* reply)
{
    // Both numbers are passed through unchecked; the meaning of type is left to the service.
    QVariantMap params { { QStringLiteral("grpId"), grpId }, { QStringLiteral("type"), type } };
    callEndpoint(QStringLiteral("tks2/gis008"), params, reply);
}

void ApiService::replyGroupInvitation(
    int grpId, int createOrganId, int createUserId, int inviteEmpId, int type, ApiResponse<int>* reply)
{
    // Five int arguments in a row can be swapped without a compiler warning. Check their order at
    // the call against the keys inserted here.
    QVariantMap params;
    params.insert(QStringLiteral("grpId"), grpId);
    params.insert(QStringLiteral("createOrganId"), createOrganId);
    params.insert(QStringLiteral("createUserId"), createUserId);
    params.insert(QStringLiteral("inviteEmpId"), inviteEmpId);
    params.insert(QStringLiteral("type"), type);
    // The answer is reduced to the one number under "status", which becomes the reply's body.
    requestValue(QStringLiteral("tks2/gis016"), params, QStringLiteral("status"), reply, true);
}

void ApiService::agreeJoinBusinessGroup(int grpId, ApiResponse<void*>* reply)
{
    callEndpoint(QStringLiteral("tks2/grpagree007"), { { QStringLiteral("grpId"), grpId } }, reply);
}

void ApiService::getBusinessGroupDetail(
    int grpId, int queryObserver, int querySellerMode, int querySetting, ApiResponse<BusinessGroupDetailBody>* reply)
{
    // The three query switches are plain ints and are sent even when they are 0, so the service
    // sees an explicit value for each of them.
    QVariantMap params;
    params.insert(QStringLiteral("grpId"), grpId);
    params.insert(QStringLiteral("queryObserver"), queryObserver);
    params.insert(QStringLiteral("querySellerMode"), querySellerMode);
    params.insert(QStringLiteral("querySetting"), querySetting);
    callEndpoint(QStringLiteral("tks2/gis001"), params, reply);
}

void ApiService::getMyBusinessGroups(ApiResponse<BusinessGroupBody>* reply)
{
    callEndpoint(QStringLiteral("tks2/gis006"), QVariantMap(), reply);
}

void ApiService::searchBusinessGroups(const QString& queryKey, ApiResponse<BusinessGroupBody>* reply)
{
    // An empty queryKey is still sent as an empty text; it doesn't turn this into the
    // parameterless request of getMyBusinessGroups.
    callEndpoint(QStringLiteral("tks2/gis007"), { { QStringLiteral("queryKey"), queryKey } }, reply);
}

void ApiService::getBusiGroupMembers(
    int grpId, const QString& queryKey, int querySell, ApiResponse<BusiGroupMembersBody>* reply)
{
    // No paging header is built here, so a caller can narrow the list by queryKey or querySell but
    // can't ask for one page of it.
    QVariantMap params;
    params.insert(QStringLiteral("grpId"), grpId);
    params.insert(QStringLiteral("queryKey"), queryKey);
    params.insert(QStringLiteral("querySell"), querySell);
    callEndpoint(QStringLiteral("tks2/gis013"), params, reply);
}

void ApiService::getGroupAgreementStatus(int grpId, ApiResponse<GroupAgreementStatus>* reply)
{
    callEndpoint(QStringLiteral("tks2/gis017"), { { QStringLiteral("grpId"), grpId } }, reply);
}

void ApiService::getGroupAgreement(int grpId, int id, ApiResponse<GroupAgreementBody>* reply)
{
    // An agreement is addressed by group and id together, whereas getGroupAgreements sends just
    // the group.
    QVariantMap params { { QStringLiteral("grpId"), grpId }, { QStringLiteral("id"), id } };
    callEndpoint(QStringLiteral("tks2/grpagree003"), params, reply);
}

void ApiService::getGroupAgreements(int grpId, ApiResponse<GroupAgreementsBody>* reply)
{
    callEndpoint(QStringLiteral("tks2/grpagree006"), { { QStringLiteral("grpId"), grpId } }, reply);
}

void ApiService::getGroupAds(int grpId, ApiResponse<GrpAdBody>* reply)
{
    callEndpoint(QStringLiteral("tks2/grpad306"), { { QStringLiteral("grpId"), grpId } }, reply);
}

// Shares its endpoint with getGroupAdDetail but takes its arguments in the opposite order and
// fills another body class. For advertisement 7 of group 3 the calls are getBusiGroupAdDetail(7,
// 3) and getGroupAdDetail(3, 7). Since both arguments are ints, a swap compiles and asks for
// advertisement 3 of group 7.
void ApiService::getBusiGroupAdDetail(int id, int grpId, ApiResponse<BusiGroupAdBody>* reply)
{
    QVariantMap params { { QStringLiteral("id"), id }, { QStringLiteral("grpId"), grpId } };
    callEndpoint(QStringLiteral("tks2/grpad307"), params, reply);
}

void ApiService::getGroupAdDetail(int grpId, int id, ApiResponse<GrpAdDetail>* reply)
{
    // QVariantMap sorts by key, so the order of insertion doesn't matter: this map equals the one
    // in getBusiGroupAdDetail for the same advertisement. A change to the request has to be made
    // in both methods.
    QVariantMap params { { QStringLiteral("grpId"), grpId }, { QStringLiteral("id"), id } };
    callEndpoint(QStringLiteral("tks2/grpad307"), params, reply);
}
