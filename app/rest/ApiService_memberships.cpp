// Membership grades, fees and payments on behalf.
#include "ApiService.h"

#include "EndpointParams.h"
#include "OrganVipExtBody.h"
#include "VipCharge.h"
#include "VipDetailBody.h"
#include "VipGradeDescBody.h"

using namespace EndpointParams;

// Takes the same grade and months as getVipCharge, which asks for the charge instead. Pass both
// calls the same pair, or the charge shown belongs to a different purchase.
void ApiService::buyVip(int newGrade, int months, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/mmb1001"),
        { { QStringLiteral("newGrade"), newGrade }, { QStringLiteral("months"), months } }, reply);
}

void ApiService::setVipAutoFee(int autoFee, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/mmb1002"), { { QStringLiteral("autoFee"), autoFee } }, reply);
}

// The key is orgId here, not the queryOrganId used by the directory calls.
void ApiService::getOrganVip(int orgId, ApiResponse<OrganVipExtBody>* reply)
{
    send(QStringLiteral("tks2/mmb1004"), { { QStringLiteral("orgId"), orgId } }, reply);
}

void ApiService::getVipDetail(ApiResponse<VipDetailBody>* reply)
{
    send(QStringLiteral("tks2/mmb1005"), {}, reply);
}

void ApiService::getVipCharge(int newGrade, int months, ApiResponse<VipCharge>* reply)
{
    send(QStringLiteral("tks2/mmb1008"),
        { { QStringLiteral("newGrade"), newGrade }, { QStringLiteral("months"), months } }, reply);
}

// The keys are converted by textList before they enter the map, and they travel as one list in a
// single request.
void ApiService::getVipGradeDescs(const QStringList& keys, ApiResponse<VipGradeDescBody>* reply)
{
    send(QStringLiteral("tks2/mbq007"), { { QStringLiteral("keys"), textList(keys) } }, reply);
}
