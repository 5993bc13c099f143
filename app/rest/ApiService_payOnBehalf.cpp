// Membership fees paid on behalf of another organisation.
#include "ApiService.h"

#include "EndpointParams.h"
#include "PayReplaceBody.h"
#include "PaymentRespBody.h"

using namespace EndpointParams;

// The caller supplies totalFee; nothing here works it out from newGrade and months. All five
// values are ints, so only their order at the call keeps them apart.
void ApiService::requestVipPayOnBehalf(
    int newGrade, int months, int rUserID, int rOrganID, int totalFee, ApiResponse<PaymentRespBody>* reply)
{
    send(QStringLiteral("tks2/mmb1009"),
        {
            { QStringLiteral("newGrade"), newGrade },
            { QStringLiteral("months"), months },
            { QStringLiteral("rUserID"), rUserID },
            { QStringLiteral("rOrganID"), rOrganID },
            { QStringLiteral("totalFee"), totalFee },
        },
        reply);
}

// Looks up a request by its replaceId, the same key that payOnBehalf sends to tks2/mmb1011.
void ApiService::getPayReplace(int replaceId, ApiResponse<PayReplaceBody>* reply)
{
    send(QStringLiteral("tks2/mmb1010"), { { QStringLiteral("replaceId"), replaceId } }, reply);
}
