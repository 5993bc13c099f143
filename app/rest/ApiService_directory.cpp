// Directory endpoints: users, telephone numbers, organisations and staff.
#include "ApiService.h"

#include "OrganFullInfoBody.h"
#include "OrganMemberBody.h"
#include "SPInfo.h"
#include "ServiceOrganInfo.h"
#include "SessionUserInfo.h"
#include "StoreManage.h"

// Shares its endpoint with getSessionUserInfoByBuId. The key alone tells the two lookups apart:
// queryUserId with a number here, buId with a text there.
void ApiService::getSessionUserInfo(int userId, ApiResponse<SessionUserInfo>* reply)
{
    callEndpoint(QStringLiteral("tks2/oum114"), { { QStringLiteral("queryUserId"), userId } }, reply);
}

void ApiService::getSessionUserInfoByBuId(const QString& buId, ApiResponse<SessionUserInfo>* reply)
{
    callEndpoint(QStringLiteral("tks2/oum114"), { { QStringLiteral("buId"), buId } }, reply);
}

void ApiService::getUserTelephone(const QString& uid, ApiResponse<QString>* reply)
{
    QVariantMap params { { QStringLiteral("uid"), uid } };
    requestValue(QStringLiteral("tks2/oum117"), params, QStringLiteral("telephone"), reply, true);
}

// Uses the endpoint and answer field of getUserTelephone, but adds grpId and sends uid as a number
// instead of a text. grpId is a QString here, although the customer service calls take it as an
// int.
void ApiService::getGroupUserTelephone(const QString& grpId, ApiResponse<QString>* reply)
{
    // The service takes uid -1 as "the group's own number".
    QVariantMap params { { QStringLiteral("uid"), -1 }, { QStringLiteral("grpId"), grpId } };
    requestValue(QStringLiteral("tks2/oum117"), params, QStringLiteral("telephone"), reply, true);
}

void ApiService::getOrganInfo(int organId, ApiResponse<OrganFullInfoBody>* reply)
{
    callEndpoint(QStringLiteral("tks2/oum202"), { { QStringLiteral("queryOrganId"), organId } }, reply);
}

void ApiService::getOrganEmployees(int organId, int type, int purchasing, ApiResponse<OrganMemberBody>* reply)
{
    QVariantMap params;
    params.insert(QStringLiteral("queryOrganId"), organId);
    params.insert(QStringLiteral("type"), type);
    // Zero or less leaves the key out altogether, while type is sent whatever its value. With
    // purchasing 1 the map holds three entries, with 0 only two.
    if (purchasing > 0)
        params.insert(QStringLiteral("purchasing"), purchasing);
    callEndpoint(QStringLiteral("tks2/sps005"), params, reply);
}

// This endpoint's key is spelled roomID. Map keys are case-sensitive, so it must not be aligned
// with the roomId of the customer service calls or the roomid of getSPInfo.
void ApiService::getHctProjectRoomTitle(const QString& roomId, ApiResponse<QString>* reply)
{
    QVariantMap params { { QStringLiteral("roomID"), roomId } };
    requestValue(QStringLiteral("hct/pxt005"), params, QStringLiteral("roomTitle"), reply, true);
}

void ApiService::getStickOrgan(ApiResponse<ServiceOrganInfo>* reply)
{
    callEndpoint(QStringLiteral("tks2/ofm027"), QVariantMap(), reply);
}

// id and status are both int, so a swapped pair would compile and go out under the wrong keys.
void ApiService::handleStoreManage(int id, int status, ApiResponse<StoreManage>* reply)
{
    QVariantMap params { { QStringLiteral("id"), id }, { QStringLiteral("status"), status } };
    callEndpoint(QStringLiteral("tks2/odss007"), params, reply);
}

void ApiService::getSPInfo(const QString& roomId, ApiResponse<SPInfo>* reply)
{
    callEndpoint(QStringLiteral("oc2/iqm012"), { { QStringLiteral("roomid"), roomId } }, reply);
}
