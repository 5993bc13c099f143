// Business groups: details, membership, invitations, agreements, advertisements.
#include "ApiService.h"

void ApiService::submitBusinessGroupRequest(int grpId, int type, ApiResponse<void*>* reply)
{
    QVariantMap params { { QStringLiteral("grpId"), grpId }, { QStringLiteral("type"), type } };
    callEndpoint(QStringLiteral("tks2/gis008"), params, reply);
}

void ApiService::replyGroupInvitation(
    int grpId, int createOrganId, int createUserId, int inviteEmpId, int type, ApiResponse<int>* reply)
{
    QVariantMap params;
    params.insert(QStringLiteral("grpId"), grpId);
    params.insert(QStringLiteral("createOrganId"), createOrganId);
    params.insert(QStringLiteral("createUserId"), createUserId);
    params.insert(QStringLiteral("inviteEmpId"), inviteEmpId);
    params.insert(QStringLiteral("type"), type);
    requestValue(QStringLiteral("tks2/gis016"), params, QStringLiteral("status"), reply, true);
}

void ApiService::agreeJoinBusinessGroup(int grpId, ApiResponse<void*>* reply)
{
    callEndpoint(QStringLiteral("tks2/grpagree007"), { { QStringLiteral("grpId"), grpId } }, reply);
}
